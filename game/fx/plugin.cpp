#include <utility>
#include <vector>

#include "base/env.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/fx/fx.hpp"
#include "game/fx/test_harness.hpp"
#include "game/killcam/killcam.hpp"
#include "game/settings_apply/applied.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/weapons.hpp"

namespace fx {
namespace {

// The blasts a killcam replay passed this frame, played as they were live.
void fx_play_replay_effects(eng::World& world) {
  auto* effects = world.try_resource_mut<killcam::ReplayEffects>();
  if (!effects || effects->plays.empty()) return;
  const std::vector<killcam::ReplayEffects::Play> plays = std::exchange(effects->plays, {});
  for (const auto& play : plays)
    fx_queue_play(world, play.effect,
                  placement_from_transform(eng::Transform::from_translation(play.position).to_matrix()));
}

}  // namespace

void FxPlugin::build(eng::App& app) {
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(kFxVertexPath, std::string(fx_vertex_source()));
    assets->add_shader(kFxPullVertexPath, std::string(fx_pull_vertex_source()));
    assets->add_shader(kFxShaderPath, std::string(fx_fragment_source()));
  }
  eng::init_asset<eng::Mesh>(app);
  eng::init_asset<eng::Image>(app);
  eng::init_asset<eng::StandardMaterial>(app);
  eng::init_asset<eng::CustomMaterial>(app);
  // The pawn's effects (grenades, explosives) come as requests; they are
  // queued before this frame's own effects.
  app.init_resource<PlayRequests>();
  app.add_systems(eng::OnEnter(GameState::InGame), fx_reset_state).in_set(MatchStartSet::Spawn);
  app.add_message<BulletImpact>();
  app.add_systems(eng::Update, fx_take_play_requests)
      .in_set(state::Phase::React)
      .before(fx_place_map_effects)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>>()
      .writes<PlayRequests>();
  app.add_systems(eng::Update, {fx_place_map_effects, play_weapon_effects, fx_impact_effects, fx_play_sounds})
      .in_set(state::Phase::React)
      .chain()
      .after(weapons::WeaponSet::Fire)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>>()
      .reads<splitscreen::LocalPlayerCount>();
  app.add_systems(eng::Update, fx_play_replay_effects)
      .in_set(state::Phase::React)
      .after(killcam::killcam_replay)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>>()
      .writes<killcam::ReplayEffects>();
  app.add_systems(eng::PostUpdate, fx_update)
      .in_set(state::Phase::Present)
      .after(eng::TransformSystems::Propagate)
      .before(eng::VisibilitySystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::Time, settings_apply::AppliedSettings>();
  test::add_test_harness(app);
  if (base::env_present("TARNWICK_FXLOG"))
    app.add_systems(eng::Last, fx_test_log).in_set(state::Phase::Present).run_if(eng::in_state(GameState::InGame));
}

}  // namespace fx
