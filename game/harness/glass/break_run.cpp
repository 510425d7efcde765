/*
 * Shatters all glass panes at once at a moment given by an environment variable, so the break
 * effects can be watched without shooting. The plugin reads the time when the app is built and
 * adds the system, which waits for that time in the game and then acts a single time.
 */
#include "game/harness/glass/break_run.hpp"

#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/glass/glass.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"

namespace harness::glass {
namespace {

struct BreakTest {
  float at = 0.0f;
};

void glass_break_test(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  // Kept by the system between frames. It is set even when no pane exists yet, so a time that is
  // too early breaks nothing later on.
  auto& done = world.local<bool>();
  const float at = world.resource<BreakTest>().at;
  if (done || now < at) return;
  done = true;
  // Gathered first, so the query is finished before any pane is broken.
  std::vector<std::pair<eng::Entity, const ::glass::Pane*>> panes;
  for (auto [e, pane] : world.query<::glass::Pane>()) panes.emplace_back(e, &pane);
  spdlog::info("glass: breaking {} panes", panes.size());
  eng::Commands cmds = world.commands();
  for (auto [e, pane] : panes) ::glass::shatter_pane(cmds, e, *pane, pane->centre, -pane->normal, nullptr, nullptr, now);
}

}  // namespace

void GlassBreakRunPlugin::build(eng::App& app) {
  const auto text = base::env_text("TARNWICK_GLASSBREAK");
  // Unset text and text that is not a number both add nothing. The time is the app's elapsed
  // seconds, so "0" breaks on the first frame in the game.
  if (const auto at = text ? base::parse_f32(*text) : std::nullopt) {
    app.insert_resource(BreakTest{*at});
    app.add_systems(eng::Update, glass_break_test)
        .run_if(eng::in_state(GameState::InGame))
        .in_set(state::Step::Players)
        .reads<eng::State<GameState>, BreakTest, eng::Time>()
        .writes<::glass::Pane, ::glass::Shard, eng::Assets<eng::Mesh>, eng::Name, eng::Mesh3d, eng::MeshMaterial3d, eng::Transform,
                eng::GlobalTransform, eng::Visibility, eng::InheritedVisibility, eng::NotShadowCaster>();
  }
}

}  // namespace harness::glass
