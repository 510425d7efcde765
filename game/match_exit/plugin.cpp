/*
 * Leaves a match by comparison: a snapshot of the living entities is taken before the match, and
 * on exit from InGame the top-level entities not in it are despawned. BeforeMatch carries the
 * snapshot from finish or record_before_match to clear_match, which then sends MatchCleared so
 * that the features' own removals run.
 */
#include "game/match_exit/match_exit.hpp"

#include <spdlog/spdlog.h>

#include "engine/audio/audio.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/pending_rebuild.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/state/game_state.hpp"

namespace match_exit {
namespace {

std::unordered_set<eng::Entity> all_entities(const eng::World& world) {
  auto list = world.entities();
  return {list.begin(), list.end()};
}

// Replaces the whole set, so whatever an earlier match left behind counts as older from now on.
void record_before_match(eng::World& world) {
  auto& before = world.resource_mut<BeforeMatch>();
  before.entities = all_entities(world);
  spdlog::debug("session: {} entities before the match", before.entities.size());
}

void clear_match(eng::World& world) {
  const auto& before = world.resource<const BeforeMatch>();
  auto cmds = world.commands();
  std::size_t level = 0, cleared = 0;
  for (eng::Entity e : world.entities()) {
    if (!is_match_level(world, e)) continue;
    ++level;
    if (before.entities.contains(e)) continue;
    // Deferred, so the world does not change while its entities are being walked.
    cmds.despawn(e);
    ++cleared;
  }
  // Sent even when nothing was despawned, because the match's resources must go regardless.
  world.send(MatchCleared{});
  if (auto* pauses = world.try_resource_mut<eng::TimePauses>()) pauses->release_all();
  spdlog::info("left the match: cleared {} of {} top-level entities", cleared, level);
}

}  // namespace

// Children are left out because they share their root's fate: despawned with it, or kept with an
// older parent.
bool is_match_level(const eng::World& world, eng::Entity e) {
  if (world.has<eng::ChildOf>(e) || world.has<eng::Window>(e)) return false;
  return world.has<eng::Transform>(e) || world.has<eng::GlobalTransform>(e) || world.has<eng::Node>(e) ||
         world.has<eng::audio::PlaybackSettings>(e);
}

void MatchExitPlugin::build(eng::App& app) {
  app.add_message<MatchCleared>();
  app.init_resource<BeforeMatch>();
  app.add_systems(eng::OnEnter(GameState::Loading), record_before_match).writes<match_exit::BeforeMatch>();
  app.add_systems(eng::OnExit(GameState::InGame), clear_match)
      .in_set(MatchExitSet::Clear)
      .reads<match_exit::BeforeMatch, eng::ChildOf>()
      .writes<eng::TimePauses, eng::physics::SpatialQuery, eng::physics::PendingRebuild>()
      .sends<match_exit::MatchCleared>()
          .inserts<eng::Children, eng::Transform>();
}

// Covers an app launched straight into InGame, which never enters Loading and would otherwise
// compare against an empty set.
void MatchExitPlugin::finish(eng::App& app) {
  app.world().resource_mut<BeforeMatch>().entities = all_entities(app.world());
}

}  // namespace match_exit
