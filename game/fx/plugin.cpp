/*
 * Wires the effects runtime into the app: shader sources, asset stores, resources and the systems
 * that run while a match is in play. A frame's effects flow in one direction. In the Effects step
 * of Update, outside requests are queued first, then map, weapon and impact effects, then sounds,
 * then killcam replay plays, with FxState as the state they share. In PostUpdate, fx_update turns
 * that state into batches, lights and model entities once transforms have been propagated. The
 * ordering calls carry the design, so a system moved out of its place can see a stale or
 * half-filled queue.
 */
#include <utility>
#include <vector>

#include "base/env.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/hitbox.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_routines.hpp"
#include "game/fire/fire.hpp"
#include "game/fx/fx.hpp"
#include "game/fx/order_set.hpp"
#include "game/fx/records/request.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killcam/order_set.hpp"
#include "game/mapfx/mapfx.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/mesh_bounds/order_set.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/match_random.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/terrain/terrain_index.hpp"
#include "game/thirdperson/records/view.hpp"
#include "game/tune/map_look.hpp"
#include "game/viewmodel/records/root.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "nimbra/modern_water/water.hpp"

namespace fx {
namespace {

// The blasts a killcam replay passed this frame, played as they were live.
void fx_play_replay_effects(eng::World& world) {
  // Taking the list out with exchange leaves the resource empty before the first play is queued,
  // so a blast is played once and not again next frame. It also means the loop walks its own
  // vector and no longer depends on the resource while fx_queue_play works on the world.
  auto& effects = world.resource_mut<killcam::ReplayEffects>();
  if (effects.plays.empty()) return;
  const std::vector<killcam::ReplayEffects::Play> plays = std::exchange(effects.plays, {});
  for (const auto& play : plays)
    fx_queue_play(world, play.effect,
                  placement_from_transform(eng::Transform::from_translation(play.position).to_matrix()));
}

}  // namespace

void FxPlugin::build(eng::App& app) {
  // Particles, marks and shell casings land on the collision world.
  // The effects' sounds are queued.
  eng::needs<FxPlugin, eng::physics::PhysicsPlugin, audio::SfxPlugin>(app);
  // An app without RenderAssets skips the shader registration and still gets the resources and
  // systems below. The paths are the keys by which materials name their shaders, so the path
  // constants here and in the effect materials have to be the same.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(kFxVertexPath, std::string(fx_vertex_source()));
    assets->add_shader(kFxPullVertexPath, std::string(fx_pull_vertex_source()));
    assets->add_shader(kFxShaderPath, std::string(fx_fragment_source()));
  }
  // fx_update declares writes to these asset stores, so they are set up here and not left to
  // whichever other plugin happens to use them.
  eng::init_asset<eng::Mesh>(app);
  eng::init_asset<eng::Image>(app);
  eng::init_asset<eng::StandardMaterial>(app);
  eng::init_asset<eng::CustomMaterial>(app);
  // The pawn's effects (grenades, explosives) come as requests; they are
  // queued before this frame's own effects.
  app.init_resource<PlayRequests>();
  // The variable is read once, while the app is built; changing it later has no effect on the
  // resource. fx_update reads the two amounts from FxLitAmounts.
  const auto lit = fx_lit_amounts(base::env_text("TARNWICK_FXLIT"));
  app.insert_resource(FxLitAmounts{lit.first, lit.second});
  // Entering a match resets the effects state in the Spawn set. The reset has write access to
  // PlayRequests as well as FxState, because requests can be waiting from before the match.
  app.add_systems(eng::OnEnter(GameState::InGame), fx_reset_state)
      .in_set(MatchStartSet::Spawn)
      .writes<fx::FxState, fx::PlayRequests>();
  app.add_message<BulletImpact>();
  app.add_systems(eng::Update, fx_take_play_requests)
      .in_set(state::Step::Effects)
      .before(fx_place_map_effects)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>>()
      .writes<PlayRequests>()
      .writes<fx::FxState>();
  // chain() runs the four in the order listed, so fx_play_sounds comes after the three systems
  // that start effects. Each one also gets its own FxOrder label, which lets systems elsewhere
  // order themselves against a single link of the chain.
  app.add_systems(eng::Update, {fx_place_map_effects, play_weapon_effects, fx_impact_effects, fx_play_sounds})
      .in_set(state::Step::Effects)
      .chain()
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, content::Content, eng::physics::SpatialQuery, splitscreen::LocalSlot,
             thirdperson::ThirdPersonView, weapons::WeaponState>()
      .writes<fx::FxState, mapfx::MapEffects, audio::Sfx>()
      .reads<combat::Pawn, splitscreen::LocalPlayerCount, tune::ShowcasePresetInForce>()
      .reads<thirdperson::Body, models::Skeleton, eng::Transform, movement::ViewAngles, movement::Mover, combat::Hitbox,
             collision::Surfaces>()
      .reads<eng::InheritedVisibility, viewmodel::ViewModelSlot>()
      .reads<terrain::MapTerrainIndex, state::MatchRandom>()
      .reads<eng::Messages<combat::Killed>, eng::Messages<fx::BulletImpact>, eng::Messages<weapons::ShotFired>>()
      .in_set(fx_impact_effects, fx::FxOrder::FxImpactEffects)
      .in_set(fx_place_map_effects, fx::FxOrder::FxPlaceMapEffects)
      .in_set(fx_play_sounds, fx::FxOrder::FxPlaySounds)
      .in_set(play_weapon_effects, fx::FxOrder::PlayWeaponEffects);
  // A replay's effects join the queue after the frame's own. The queue is
  // there, empty, in an app without the killcam.
  app.init_resource<killcam::ReplayEffects>();
  // Running after KillcamReplay lets blasts the replay passed in this frame be played in the same
  // frame; an earlier slot would delay them by one.
  app.add_systems(eng::Update, fx_play_replay_effects)
      .in_set(state::Step::Effects)
      .after(killcam::KillcamOrder::KillcamReplay)
      .after(fx_play_sounds)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>>()
      .writes<fx::FxState, killcam::ReplayEffects>();
  // The effects take the water's softened flat meshes and are placed before
  // the water's copies follow their surfaces.
  app.add_systems(eng::PostUpdate, fx_update)
      .in_set(state::Step::Follow)
      .after(eng::TransformSystems::Propagate)
      .after(eng::physics::PhysicsSet::MaintainTree)
      .after(nimbra::modern_water::soft_edges)
      .before(nimbra::modern_water::follow_surfaces)
      .before(eng::VisibilitySystems::Propagate)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::Time, settings::Settings, eng::DirectionalLight,
             eng::physics::SpatialQuery, model_lighting::LightGrid, fire::SmokeLights, tune::ShowcasePresetInForce>()
      .reads<fx::FxLitAmounts>()
      .writes<content::Content, eng::Assets<eng::CustomMaterial>, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::StandardMaterial>, eng::Assets<eng::StorageBuffer>, eng::CustomMaterial3d, mesh_bounds::MeshBoxes, content::MaterialInfos, eng::GlobalTransform, eng::PointLight, eng::Transform, eng::Visibility, fx::FxBatch, fx::FxState>()
      
      .in_set(fx::FxOrder::FxUpdate)
          .inserts<eng::MeshMaterial3d, eng::DespawnOnExit<state::GameState>, eng::InheritedVisibility, eng::Mesh3d, eng::Name, eng::NoFrustumCulling, eng::NotShadowCaster, eng::RenderLayers, fx::FxLight>();
  // The log system is added only when the variable is present at build time. It runs in Last,
  // after fx_update has finished the frame in PostUpdate.
  if (base::env_present("TARNWICK_FXLOG"))
    app.add_systems(eng::Last, fx_test_log).in_set(state::Step::Draw).run_if(eng::in_state(GameState::InGame));
}

}  // namespace fx
