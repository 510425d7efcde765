// The kill streaks' registration: messages, shared resources, the Update
#include "engine/physics/plugin.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/pending_rebuild.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "engine/window/window.hpp"
#include "game/audio/audio.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/sim.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_routines.hpp"
#include "game/cover/bots.hpp"
#include "game/killstreaks/air_support.hpp"
#include "game/match/records/role.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/state/load_delay.hpp"
#include "game/state/match_random.hpp"
#include "game/state/ui_focus.hpp"
#include "game/killstreaks/records/streaks.hpp"
// chain of the streak core and the helicopter's set after it (the streak
// harness is game/harness/streaks/).
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "game/camera_shake/camera_shake.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/last_stand.hpp"
#include "game/combat/match_rules.hpp"
#include "game/explosives/explosives.hpp"
#include "game/fx/bullet_impact.hpp"
#include "game/fx/fx.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/airstrike.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/hands.hpp"
#include "game/killstreaks/heli.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killcam/streak_gun.hpp"
#include "game/killstreaks/laptop_screen_state.hpp"
#include "game/killstreaks/prewarm.hpp"
#include "game/killstreaks/sentry.hpp"
#include "game/killstreaks/streak_props.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/movement.hpp"
#include "game/player/input_set.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/award.hpp"
#include "game/state/game_state.hpp"
#include "game/state/phase.hpp"
#include "game/wardrobe/dress_set.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/world.hpp"
#include "nimbra/clouds/cloud_set.hpp"
#include "game/bots/order_set.hpp"
#include "game/cover/order_set.hpp"
#include "game/explosives/order_set.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/splitscreen/order_set.hpp"
#include "game/vision/vision_set.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/wardrobe/order_set.hpp"
#include "game/world/order_set.hpp"

namespace killstreaks {

void KillstreaksPlugin::build(eng::App& app) {
  // The streaks' sights, placements and strikes cast against the collision world.
  // The streaks' calls, strikes, guns and crates queue their sounds.
  // The care package's marker is thrown as the grenades' definitions say.
  // The slots' key labels and the crates' and sentries' prompts name the
  // player's bound keys.
  eng::needs<KillstreaksPlugin, eng::physics::PhysicsPlugin, audio::SfxPlugin, grenades::GrenadesPlugin,
             settings::SettingsRecordPlugin>(app);
  // 1. Messages (and the ones the streaks send or read, for worlds without combat).
  app.add_message<StreakNotice>();
  app.add_message<state::Award>();
  app.add_message<helicopter::ShotDown>();
  app.add_message<combat::Killed>();
  app.add_message<combat::Damage>();
  app.add_message<camera_shake::Quake>();
  app.add_message<grenades::Exploded>();
  app.add_message<weapons::Launch>();
  app.add_message<weapons::BulletPath>();
  app.add_message<fx::BulletImpact>();

  // 2. Shared resources.
  eng::World& w = app.world();
  if (!w.has_resource<killstreaks::uav::Radar>()) app.init_resource<killstreaks::uav::Radar>();
  app.init_resource<KeyLabels>();
  if (!w.has_resource<airstrike::Airstrikes>()) app.init_resource<airstrike::Airstrikes>();
  if (!w.has_resource<helicopter::HeliPaths>()) app.init_resource<helicopter::HeliPaths>();
  if (!w.has_resource<helicopter::Calls>()) app.init_resource<helicopter::Calls>();
  if (!w.has_resource<carepackage::Calls>()) app.init_resource<carepackage::Calls>();
  if (!w.has_resource<sentry::Calls>()) app.init_resource<sentry::Calls>();
  if (!w.has_resource<models::StreakProps>()) app.init_resource<models::StreakProps>();
  // The respawn counts the airstrikes under way as danger: copied for it
  // after this frame's strikes were called in and moved, before it runs
  // (and before the combat chain's other steps, as it ran).
  app.init_resource<combat::SpawnDanger>();
  app.add_systems(eng::Update, airstrike::lend_spawn_danger)
      .in_set(state::Step::Script)
      .reads<airstrike::Airstrikes>()
      .writes<combat::SpawnDanger>();

  // 3. Each match starts with empty streak resources.
  app.add_systems(eng::OnEnter(GameState::InGame), streak_match_reset)
      .reads<killstreaks::helicopter::Helicopter>()
      .writes<airstrike::Airstrikes, airstrike::Selecting, carepackage::Calls, helicopter::Calls, sentry::Calls,
              killstreaks::uav::Radar>();

  // 4. The core chain, only in a match; earning and calling in only where
  // the match runs (not on a network guest).
  const auto in_match = eng::in_state(GameState::InGame);
  // The core's systems, then the helicopter's. Their step follows the frame's
  // vision (its night vision plays its sounds, its flare reads the vehicles the
  // streaks move) and the players' input; a bot in cover and the bots' damage
  // report take the streaks' damage of this frame up in the next, as they do
  // the match's own shots.
  app.configure_sets(eng::Update, {StreakSet::Core, StreakSet::Helicopter})
      .chain()
      .run_if(in_match);
  app.add_systems(eng::Update, {streak_choice, refresh_key_labels})
      .in_set(state::Step::Streaks)
      .chain()
      .in_set(StreakSet::Core)
      .reads<bots::Bot, combat::Pawn, eng::State<state::GameState>, StatsStreakChoice, movement::LocalPlayer,
             settings::Settings, splitscreen::LocalSlot>()
      .writes<killstreaks::HardpointInput, KeyLabels, state::MatchRandom>()
      .in_set(refresh_key_labels, killstreaks::KillstreaksOrder::RefreshKeyLabels)
          .inserts<killstreaks::Killstreak>();
  // A kill counts toward its killer's streak in the frame it is made, once
  // the damage is resolved.
  app.add_systems(eng::Update, earn_streaks)
      .in_set(state::Step::Score)
      .run_if(in_match)
      .run_if(match::not_net_guest)
      .reads<combat::MatchRules>()
      .reads<movement::Dead, eng::State<state::GameState>, match::NetStart>()
      .writes<killstreaks::Killstreak>()
      .reads<combat::Pawn, eng::Time, killstreaks::helicopter::HeliPaths, splitscreen::LocalSlot>()
      .reads<audio::bank::SoundBank, modes::AnnouncerPrefixes>()
      .writes<audio::Sfx>()
      .sends<killstreaks::StreakNotice>()
      .reads<eng::Messages<combat::Killed>>();
  app.init_resource<StreakSelectorOpen>();
  app.add_systems(eng::Update, streak_input)
      .in_set(state::Step::Streaks)
      .in_set(StreakSet::Core)
      .after(refresh_key_labels)
      .writes<StreakSelectorOpen>()
      .reads<splitscreen::LocalPlayerCount>()
      .reads<eng::State<state::GameState>, eng::Time, eng::Transform, eng::physics::SpatialQuery, airstrike::Selecting,
             movement::Mover, movement::ViewAngles, splitscreen::PlayerInput>()
      .writes<killstreaks::HardpointInput, killstreaks::Killstreak>();
  app.add_systems(eng::Update, call_in_streaks)
      .in_set(state::Step::Streaks)
      .in_set(StreakSet::Core)
      .after(streak_input)
      .run_if(match::not_net_guest)
      .reads<combat::MatchRules>()
      .reads<movement::Dead, combat::Pawn, eng::State<state::GameState>, eng::Time, eng::Transform,
             killstreaks::Killstreak, match::NetStart, netplay::RemotePlayer, splitscreen::LocalSlot>()
      .writes<killstreaks::HardpointInput>()
      .reads<modes::AnnouncerPrefixes>()
      .writes<audio::Sfx, killstreaks::Killstreak, killstreaks::hands::CallingIn, killstreaks::uav::Radar>()
      .writes<killstreaks::airstrike::Selecting, killstreaks::carepackage::Calls, killstreaks::helicopter::Calls,
              killstreaks::sentry::Calls>()
      .sends<killstreaks::StreakNotice, state::Award>();
  // The cursor follows the laptop screen of the frame before.
  app.add_systems(eng::Update, airstrike_cursor)
      .in_set(state::Step::Streaks)
      .in_set(StreakSet::Core)
      .after(call_in_streaks)
      .reads<player::laptop_screen::LaptopScreenOn>()
      .reads<eng::State<state::GameState>, airstrike::Selecting, eng::Window, state::UiFocus>()
      .writes<eng::CursorRequest>()
      .in_set(killstreaks::KillstreaksOrder::AirstrikeCursor);
  app.add_systems(eng::Update, airstrike::airstrike_update)
      .in_set(state::Step::Streaks)
      .after(airstrike_cursor)
      .in_set(StreakSet::Core)
      .after(call_in_streaks)
      .reads<eng::State<state::GameState>, airstrike::Airstrikes>()
      .writes<mesh_bounds::MeshBoxes, content::MaterialInfos>();
  // The helicopter's routes at match start (after the map, the explosive
  // definitions it adds to and the wardrobe's characters); its spawn,
  // damage, flight and weapons in order.
  app.add_systems(eng::OnEnter(GameState::InGame), helicopter::load_heli_paths)
      .in_set(MatchStartSet::Content)
      .after(world::WorldOrder::LoadWorld)
      .after(wardrobe::WardrobeSet::Finish)
      .after(explosives::ExplosivesOrder::LoadExplosiveDefs)
      .reads<content::Content>()
      .writes<weapons::ExplosiveDefs, helicopter::HeliPaths>();
  // The crate and tripod models from the props zone when the map lacks them,
  // looked for once the wardrobe's characters are in the content.
  app.add_systems(eng::OnEnter(GameState::InGame), models::check_streak_props)
      .in_set(MatchStartSet::Content)
      .after(world::WorldOrder::LoadWorld)
      .after(wardrobe::WardrobeSet::Finish)
      .reads<content::Content, state::LoadDelay>()
      .writes<eng::TaskPools, models::StreakProps>();
  // After the water's copies and the cloud noise (the copies before the
  // noise), which write the images and meshes the props' loads write, and
  // the wardrobe's dressing and the local bodies' showing, which add the
  // frame's characters to the content and show and hide the bodies the
  // streaks' models then join, as it ran; the prewarm follows it.
  app.add_systems(eng::Update, models::collect_streak_props)
      .in_set(state::Step::World)
      .after(nimbra::clouds::CloudSet::Noise)
      .after(wardrobe::camera::CameraOrder::ShowLocalBodies)
      .run_if(in_match)
      .reads<content::Content, eng::State<state::GameState>>()
      .writes<eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>,
              eng::Assets<eng::StandardMaterial>, models::StreakProps, mesh_bounds::MeshBoxes,
              content::MaterialInfos>()
      .in_set(killstreaks::KillstreaksOrder::CollectStreakProps);
  app.add_systems(eng::Update, {helicopter::helicopter_spawn, helicopter::helicopter_damage,
                                helicopter::helicopter_flight, helicopter::helicopter_weapons})
      .in_set(state::Step::Streaks)
      .chain()
      .in_set(StreakSet::Helicopter)
      .run_if(match::not_net_guest)
      .reads<combat::MatchRules>()
      .reads<combat::Pawn, eng::State<state::GameState>, eng::Time, helicopter::HeliPaths, movement::Mover,
             match::NetStart>()
      .writes<eng::Transform, helicopter::Calls, killstreaks::helicopter::Helicopter>()
      .reads<weapons::ExplosiveDefs>()
      .writes<audio::Sfx, combat::Hitbox, content::Content, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, eng::ChildOf, eng::physics::PendingRebuild, eng::physics::SpatialQuery, fx::FxState, state::MatchRandom, mesh_bounds::MeshBoxes, content::MaterialInfos>()
      .sends<combat::Damage, fx::BulletImpact, killstreaks::helicopter::ShotDown, weapons::BulletPath>()
      .reads<eng::Messages<combat::Damage>, eng::Messages<grenades::Exploded>>()
          .inserts<eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::MeshMaterial3d, eng::Name, eng::Visibility, eng::physics::Collider, eng::physics::CollisionLayers, eng::physics::Position, eng::physics::Rotation, killcam::StreakGun>()
      // The streaks' machines move and take hits with the streaks' calls in the input phase: a
      // frame's shots and blasts reach them in the next frame.
      .reads_previous<::eng::Messages<::combat::Damage>, ::eng::Messages<::grenades::Exploded>>();

  // 5. The hands' gate and key hold-back.
  app.add_systems(eng::Update, hold_back_keys)
      .in_set(state::Step::Players)
      .in_set(splitscreen::InputGathered::Gather)
      .after(splitscreen::SplitscreenOrder::GatherPlayerInput)
      .run_if(in_match)
      .reads<eng::State<state::GameState>, hands::HardpointHands, sentry::Carrying>()
      .writes<splitscreen::PlayerInput>();

  // 6. The call-in hands.
  hands::add_hand_systems(app);

  // The streak models drawn once while a fresh match settles.
  prewarm::add_prewarm_systems(app);

  // 7. The care package: the call, the courier, the fall and the opening.
  carepackage::add_care_package_systems(app);
  // 8. The sentry gun: carrying, planting, damage and wreck, aim and fire.
  sentry::add_sentry_systems(app);

}

void KillstreaksPlugin::finish(eng::App& app) {
  // The last-stand rule (the perks' own) learns the streaks' weapons once
  // every plugin has built.
  auto* rule = app.world().try_resource_mut<combat::LastStandRule>();
  if (!rule) return;
  for (std::string_view weapon : streak_death_weapons())
    if (std::find(rule->never_down.begin(), rule->never_down.end(), weapon) == rule->never_down.end())
      rule->never_down.emplace_back(weapon);
}

}  // namespace killstreaks
