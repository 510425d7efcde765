// Transform propagation on a match-like hierarchy: 34 pawns whose skeletons
// (a root and 60 bones in five limbs) are posed every frame, beside a map of
// props with children that never move. The engine's propagation, which
// works out only the subtrees under a changed Transform, is measured beside
// the reference of walking every root's whole tree each frame (what the
// engine did before), in the same run, on the same world.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"

namespace {

constexpr int kPawns = 34;
constexpr int kLimbs = 5;
constexpr int kBonesPerLimb = 12;
constexpr int kPropsPerChild = 8;

struct Bones {
  std::vector<eng::Entity> pawns, list;
};

// The reference: every root with children walks its whole tree, as the
// engine did before; unchanged nodes pass their stored matrix down.
void walk_down(eng::World& w, eng::Entity parent, const glm::mat4& pm, bool parent_dirty) {
  const eng::Children* ch = w.get<const eng::Children>(parent);
  if (!ch) return;
  for (std::size_t i = 0; i < ch->size(); ++i) {
    eng::Entity c = (*ch)[i];
    const eng::Transform* local = w.get<const eng::Transform>(c);
    if (!local) continue;
    const eng::GlobalTransform* global = w.get<const eng::GlobalTransform>(c);
    bool dirty = parent_dirty || !global || w.is_changed<eng::Transform>(c);
    glm::mat4 m = dirty ? pm * local->to_matrix() : global->matrix;
    if (dirty) w.set_if_changed(c, eng::GlobalTransform{m});
    walk_down(w, c, m, dirty);
    ch = w.get<const eng::Children>(parent);
  }
}

void full_walk(eng::World& w) {
  struct Root {
    eng::Entity e;
    glm::mat4 m;
    bool dirty;
  };
  std::vector<Root> roots;
  for (auto [e, local, global, link, children] :
       w.query<const eng::Transform, const eng::GlobalTransform*, const eng::ChildOf*, const eng::Children*>()) {
    if (link && w.has<eng::Transform>(link->parent) && w.has<eng::GlobalTransform>(link->parent)) continue;
    bool dirty = !global || w.is_changed<eng::Transform>(e);
    if (!dirty && (!children || children->empty())) continue;
    roots.push_back({e, dirty ? local.to_matrix() : global->matrix, dirty});
  }
  for (auto& r : roots) {
    if (r.dirty) w.set_if_changed(r.e, eng::GlobalTransform{r.m});
    walk_down(w, r.e, r.m, r.dirty);
  }
}

// Poses every bone and moves every pawn, as animation and movement do.
void pose(eng::World& w) {
  const float t = static_cast<float>(w.change_tick()) * 0.01f;
  for (eng::Entity pawn : w.resource<Bones>().pawns) w.get_mut<eng::Transform>(pawn)->translation.x += 0.001f;
  const auto& bones = w.resource<Bones>().list;
  for (std::size_t i = 0; i < bones.size(); ++i)
    w.get_mut<eng::Transform>(bones[i])->rotation =
        glm::angleAxis(std::sin(t + static_cast<float>(i)) * 0.3f, glm::vec3(1, 0, 0));
}

enum Mode { kEngine, kReference, kNone };

// `props` static props, each a root with kPropsPerChild children of its own
// child. kReference runs the old full walk instead of the engine's plugin;
// kNone propagates nothing (what posing and the schedules cost alone).
void build(eng::App& app, int props, Mode mode) {
  if (mode == kReference) app.add_systems(eng::PostUpdate, full_walk);
  else if (mode == kEngine) app.add_plugin<eng::TransformPlugin>();
  app.add_systems(eng::Update, pose);
  eng::World& w = app.world();
  Bones bones;
  for (int p = 0; p < kPawns; ++p) {
    eng::Entity pawn = w.spawn(eng::Transform::from_xyz(static_cast<float>(p), 0, 0));
    bones.pawns.push_back(pawn);
    for (int l = 0; l < kLimbs; ++l) {
      eng::Entity at = pawn;
      for (int b = 0; b < kBonesPerLimb; ++b) {
        at = w.spawn(eng::Transform::from_xyz(0, 0.1f, 0), eng::ChildOf{at});
        bones.list.push_back(at);
      }
    }
  }
  for (int p = 0; p < props; ++p) {
    eng::Entity prop = w.spawn(eng::Transform::from_xyz(static_cast<float>(p), -1, 0));
    eng::Entity part = w.spawn(eng::Transform::from_xyz(0, 1, 0), eng::ChildOf{prop});
    for (int c = 0; c < kPropsPerChild; ++c) w.spawn(eng::Transform::from_xyz(0, 0, 0.1f * c), eng::ChildOf{part});
  }
  w.insert_resource(std::move(bones));
  app.update();
}

// Args: the Mode (0 the engine's propagation, 1 the reference full walk,
// 2 none) and the number of static props (0 = pawns only).
void BM_MatchFrame(benchmark::State& state) {
  eng::App app;
  build(app, static_cast<int>(state.range(1)), static_cast<Mode>(state.range(0)));
  for (auto _ : state) app.update();
}

}  // namespace

BENCHMARK(BM_MatchFrame)
    ->ArgNames({"mode", "props"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 300})
    ->Args({1, 300})
    ->Args({0, 2000})
    ->Args({1, 2000})
    ->Args({2, 2000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
