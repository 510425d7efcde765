#include "game/models/anim_player.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/dev/timing.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/viewer.hpp"
#include "game/models/zone_model.hpp"

namespace models {
namespace {

using namespace std::chrono_literals;

// A clip moving `bone` along Harnak x from 0 to `inches` over 10 frames at 10 fps.
Clip slide(std::string name, std::string bone, float inches, bool looping = false) {
  auto a = std::make_shared<drelk::DecodedAnim>();
  a->name = std::move(name);
  a->framerate = 10;
  a->numframes = 11;
  a->looping = looping;
  drelk::AnimBoneTracks t;
  t.name = std::move(bone);
  t.translation = drelk::KeyTrack<drelk::AnimVec3>{{0, 10}, {{0, 0, 0}, {inches, 0, 0}}};
  a->bones.push_back(t);
  return a;
}

// A clip turning `bone` a quarter turn about Harnak z, held.
Clip turn(std::string bone) {
  auto a = std::make_shared<drelk::DecodedAnim>();
  a->name = "turn";
  a->framerate = 10;
  a->numframes = 1;
  drelk::AnimBoneTracks t;
  t.name = std::move(bone);
  const float h = std::sqrt(0.5f);
  t.rotation = drelk::KeyTrack<drelk::AnimQuat>{{}, {{0, 0, h, h}}};
  a->bones.push_back(t);
  return a;
}

struct Rig {
  eng::App app;
  eng::Entity root;
  Skeleton sk;

  explicit Rig(std::chrono::nanoseconds step = 100ms) {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(step));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<ModelsPlugin>();
    auto& w = app.world();
    root = w.spawn(eng::Transform{});
    auto m = std::make_shared<ZoneModel>();
    m->name = "rig";
    ModelBone base, arm;
    base.name = "j_base";
    arm.name = "j_arm";
    arm.has_parent = true;
    arm.translation = arm.anim_base = {0, 0.5f, 0};
    m->bones = {base, arm};
    auto cmds = w.commands();
    spawn_skeleton(cmds, sk, {std::nullopt, m, root, std::nullopt, true});
    w.apply_commands();
    w.insert(root, sk);
  }
  AnimPlayer& player() { return *app.world().get_mut<AnimPlayer>(root); }
  const eng::Transform& arm() { return *app.world().get<eng::Transform>(sk.bones[1].entity); }
  const eng::Transform& base() { return *app.world().get<eng::Transform>(sk.bones[0].entity); }
};

TEST(AnimPlayback, AClipMovesABoneToTheSampledPose) {
  Rig r;
  AnimPlayer p;
  animator_play(p, slide("walk", "j_arm", 100), 0);
  r.app.world().insert(r.root, p);
  r.app.update();  // the first frame's delta is 0 on the virtual clock or one step
  r.app.update();
  const float t = r.player().time;
  EXPECT_GT(t, 0.0f);
  // anim_base + the sampled translation (frame 10 t of 100 inches).
  EXPECT_NEAR(r.arm().translation.x, std::min(t * 10.0f, 10.0f) / 10.0f * 2.54f, 1e-4f);
  EXPECT_NEAR(r.arm().translation.y, 0.5f, 1e-6f);
  // A bone the clip does not name stays at rest.
  EXPECT_EQ(r.base().translation, glm::vec3(0));
  // The pose reaches the world transform in the same frame.
  const auto* g = r.app.world().get<eng::GlobalTransform>(r.sk.bones[1].entity);
  EXPECT_NEAR(g->matrix[3].x, r.arm().translation.x, 1e-5f);
}

std::vector<std::string> g_timed;

// With the report's sink installed each run is timed under its name; without
// a sink nothing is measured.
TEST(AnimPlayback, EachRunIsTimedIntoTheReportsTable) {
  Rig r;
  AnimPlayer p;
  animator_play(p, slide("walk", "j_arm", 100), 0);
  r.app.world().insert(r.root, p);
  g_timed.clear();
  dev::install_timing_sink([](std::string_view name, double seconds) {
    EXPECT_GE(seconds, 0.0);
    g_timed.emplace_back(name);
  }, true);
  r.app.update();
  r.app.update();
  dev::install_timing_sink(nullptr, false);
  EXPECT_EQ(std::count(g_timed.begin(), g_timed.end(), "animate_skeletons"), 2);
  g_timed.clear();
  r.app.update();
  EXPECT_TRUE(g_timed.empty());
}

TEST(AnimPlayback, CrossfadeHalfwayAndSnapshot) {
  Rig r;
  AnimPlayer p;
  animator_play(p, slide("hold_a", "j_arm", 0), 0);
  r.app.world().insert(r.root, p);
  r.app.update();
  // Fade over 0.2 s into a clip that holds the arm at +x 100 inches from frame 0.
  auto b = std::make_shared<drelk::DecodedAnim>(*slide("hold_b", "j_arm", 100));
  b->bones[0].translation = drelk::KeyTrack<drelk::AnimVec3>{{}, {{100, 0, 0}}};
  animator_play(r.player(), b, 0.2f);
  EXPECT_EQ(r.player().prev_clip->name, "hold_a");
  EXPECT_TRUE(r.player().bone_map.empty());
  r.app.update();  // blend 0.5: s = 0.5
  EXPECT_NEAR(r.player().blend, 0.5f, 1e-5f);
  EXPECT_NEAR(r.arm().translation.x, 1.27f, 1e-4f);

  // A new fade mid-crossfade starts from the pose shown (the snapshot).
  animator_play(r.player(), slide("hold_c", "j_arm", 0), 0.2f);
  ASSERT_TRUE(r.player().snapshot);
  EXPECT_NEAR((*r.player().snapshot)[1].translation.x, 1.27f, 1e-4f);
  r.app.update();
  EXPECT_NEAR(r.arm().translation.x, 0.635f, 1e-4f);
  r.app.update();  // blend reaches 1
  EXPECT_EQ(r.player().blend, 1.0f);
  r.app.update();
  EXPECT_FALSE(r.player().snapshot);
  EXPECT_NEAR(r.arm().translation.x, 0.0f, 1e-5f);

  // A cut: no previous clip sampled.
  animator_set_clip(r.player(), b, 0);
  EXPECT_FALSE(r.player().prev_clip);
  r.app.update();
  EXPECT_NEAR(r.arm().translation.x, 2.54f, 1e-4f);
}

TEST(AnimPlayback, LayersAndHiddenBones) {
  Rig r;
  AnimPlayer p;
  animator_play(p, slide("walk", "j_arm", 0), 0);
  p.overlay = turn("j_base");
  p.overlay_weight = 1.0f;
  r.app.world().insert(r.root, p);
  skeleton_hide_bone(*r.app.world().get_mut<Skeleton>(r.root), "j_arm");
  r.app.update();
  // The override layer turns the base a quarter turn about engine up.
  EXPECT_NEAR(glm::dot(r.base().rotation * glm::vec3(1, 0, 0), glm::vec3(0, 0, -1)), 1.0f, 1e-5f);
  EXPECT_EQ(r.arm().scale, glm::vec3(0));
  // The base pose is kept from before the override.
  EXPECT_NEAR(r.player().base_pose[0].rotation.w, 1.0f, 1e-6f);

  // Half weight: halfway between rest and the quarter turn.
  r.player().overlay_weight = 0.5f;
  r.app.update();
  EXPECT_NEAR(2.0f * std::acos(std::min(1.0f, r.base().rotation.w)), 0.7853982f, 1e-4f);
}

TEST(AnimPlayback, ThinningIntervals) {
  struct Case {
    float fps, distance;
    std::uint32_t every;
  };
  const Case cases[] = {{100, 40, 1}, {200, 40, 3}, {200, 20, 2}, {200, 10, 1}, {200, 20.0f / 2, 1}, {120, 40, 2}};
  for (const auto& c : cases) EXPECT_EQ(thinning_interval(c.fps, c.distance), c.every) << c.fps << " " << c.distance;
}

TEST(AnimPlayback, BlendPoseTakesTheShortArc) {
  eng::Transform a, b;
  b.rotation = -glm::quat(1, 0, 0, 0);
  b.translation = {2, 0, 0};
  b.scale = {3, 3, 3};
  auto m = blend_pose(a, b, 0.5f);
  EXPECT_NEAR(std::abs(m.rotation.w), 1.0f, 1e-6f);
  EXPECT_EQ(m.translation, glm::vec3(1, 0, 0));
  EXPECT_EQ(m.scale, glm::vec3(3));
}

TEST(AnimPlayback, ThinningZoom) {
  const float deg = 0.017453292f;
  EXPECT_EQ(thinning_zoom(std::nullopt, 65), 1.0f);
  EXPECT_NEAR(thinning_zoom(65 * deg, 65), 1.0f, 1e-5f);
  EXPECT_EQ(thinning_zoom(90 * deg, 65), 1.0f);  // a wider view never lowers it
  // A scope halving the tangent of the view doubles the zoom.
  EXPECT_NEAR(thinning_zoom(2 * std::atan(std::tan(32.5f * deg) / 2), 65), 2.0f, 1e-4f);
  EXPECT_GT(thinning_zoom(0.0f, 65), 100.0f);  // a zero view is bounded, not infinite
}

// A skeleton far from the main camera at 200 frames a second, playing a clip
// that moves its bone every frame: how many of `frames` frames evaluate it.
struct FarRig : Rig {
  eng::Entity camera;
  explicit FarRig(float metres) : Rig(5ms) {
    auto& w = app.world();
    w.get_mut<eng::Transform>(root)->translation = {0, 0, -metres};
    eng::PerspectiveProjection proj;
    proj.fov_y = 65 * 0.017453292f;
    camera = w.spawn(eng::Camera{}, proj, eng::Transform{}, ViewCamera{});
    AnimPlayer p;
    animator_play(p, slide("walk", "j_arm", 100, true), 0);
    w.insert(root, p);
    for (int i = 0; i < 100; ++i) app.update();  // the smoothed rate settles near 200, mid-clip
  }
  int evaluated(int frames) {
    int n = 0;
    for (int i = 0; i < frames; ++i) {
      const glm::vec3 before = arm().translation;
      app.update();
      n += arm().translation != before;
    }
    return n;
  }
  void set_fov(float radians) { app.world().get_mut<eng::PerspectiveProjection>(camera)->fov_y = radians; }
};

TEST(AnimPlayback, FarSkeletonsAreThinnedForOneLocalPlayer) {
  {
    FarRig r(40);
    r.app.world().spawn(LocalViewer{});  // one local player still thins
    EXPECT_EQ(r.evaluated(12), 4);  // every third frame
    // Through a scope halving the view's tangent the skeleton counts as 20 m.
    r.set_fov(2 * std::atan(std::tan(32.5f * 0.017453292f) / 2));
    EXPECT_EQ(r.evaluated(12), 6);
  }
  {
    FarRig r(20);
    EXPECT_EQ(r.evaluated(12), 6);  // beyond 15 m: every second frame
  }
  {
    FarRig r(10);
    EXPECT_EQ(r.evaluated(12), 12);
  }
  {
    // A wider base field of view than the camera's: the camera zooms, so
    // the skeleton counts as about 25 m (every second frame).
    FarRig r(40);
    r.app.world().insert_resource(ViewFov{90});
    EXPECT_EQ(r.evaluated(12), 6);
  }
  {
    FarRig r(40);  // a killcam replay runs: no thinning
    r.app.world().insert_resource(ReplayRunning{true});
    EXPECT_EQ(r.evaluated(12), 12);
    r.app.world().insert_resource(ReplayRunning{false});
    EXPECT_EQ(r.evaluated(12), 4);
  }
  {
    FarRig r(40);  // two local players: no thinning
    r.app.world().spawn(LocalViewer{});
    r.app.world().spawn(LocalViewer{});
    r.app.update();
    EXPECT_EQ(r.evaluated(12), 12);
  }
  {
    FarRig r(40);  // two main cameras: no camera to measure from
    r.app.world().spawn(eng::Camera{}, eng::Transform{}, ViewCamera{});
    r.app.update();
    EXPECT_EQ(r.evaluated(12), 12);
  }
}

}  // namespace
}  // namespace models
