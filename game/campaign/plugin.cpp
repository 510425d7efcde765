#include "game/campaign/god_set.hpp"
#include "game/campaign/mission_set.hpp"
#include "engine/core/plugin_needs.hpp"
#include "game/pads/device/devices.hpp"
#include "game/flycam/flycam_set.hpp"
#include "game/state/phase.hpp"
#include "game/combat/match_rules.hpp"
#include "game/settle/settle.hpp"
#include "game/wardrobe/camera.hpp"
#include "game/camera_shake/shake_set.hpp"
#include "game/state/ui_focus.hpp"

#include <limits>
#include <source_location>

#include "base/env.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/pending_rebuild.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/physics/types.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/bots/order_set.hpp"
#include "game/bots/spectate.hpp"
#include "game/campaign/order_set.hpp"
#include "game/character_look/character_look.hpp"
#include "game/audio/audio.hpp"
#include "game/bots/bot.hpp"
#include "game/bots/chat.hpp"
#include "game/bots/nav.hpp"
#include "game/bots/record.hpp"
#include "game/bots/rng.hpp"
#include "game/campaign/blur.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/flow.hpp"
#include "game/campaign/friends.hpp"
#include "game/campaign/god_mode.hpp"
#include "game/campaign/hud.hpp"
#include "game/campaign/loading.hpp"
#include "game/campaign/missions.hpp"
#include "game/campaign/player_input.hpp"
#include "game/campaign/player_state.hpp"
#include "game/campaign/script.hpp"
#include "game/campaign/scripthud.hpp"
#include "game/campaign/shock.hpp"
#include "game/campaign/soldiers.hpp"
#include "game/campaign/stage.hpp"
#include "game/campaign/walk.hpp"
#include "game/clutter/order_set.hpp"
#include "game/glass/order_set.hpp"
#include "game/hint_font/hint_font.hpp"
#include "game/killcam/order_set.hpp"
#include "game/killstreaks/order_set.hpp"
#include "game/match/order_set.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/live_grenade.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_routines.hpp"
#include "game/fire/fire.hpp"
#include "game/fx/fx.hpp"
#include "game/grenades/grenades.hpp"
#include "game/loadout/loadout.hpp"
#include "game/melee/order_set.hpp"
#include "game/models/asset_records.hpp"
#include "game/models/order_set.hpp"
#include "game/modes/bomb.hpp"
#include "game/modes/dom.hpp"
#include "game/modes/objectives.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/modes/order_set.hpp"
#include "game/movement/dead.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/input.hpp"
#include "game/player/input_set.hpp"
#include "game/player/main_camera.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/player/order_set.hpp"
#include "game/player/player.hpp"
#include "game/scope3d/order_set.hpp"
#include "game/splitscreen/input_context.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/match_random.hpp"
#include "game/supply/order_set.hpp"
#include "game/viewmodel/order_set.hpp"
#include "game/vision/order_set.hpp"
#include "game/vision/script_vision.hpp"
#include "game/vision/sun_flare.hpp"
#include "game/vision/vision_set.hpp"
#include "game/wardrobe/dress_set.hpp"
#include "game/wardrobe/order_set.hpp"
#include "game/weapons/record.hpp"
#include "game/weapons/state.hpp"
#include "game/world/build_world.hpp"
#include "game/world/load_data.hpp"
#include "game/world/order_set.hpp"
#include "game/world/records.hpp"
#include "game/world/world.hpp"

namespace campaign {
namespace {

// A mission is loaded and its state exists.
bool campaign_running(const eng::World& world) { return campaign_active(world) && world.has_resource<Campaign>(); }

bool advancing_in_menus(const eng::World& world) {
  const auto* s = world.try_resource<eng::State<GameState>>();
  return s && s->get() == GameState::Frontend && world.has_resource<Advancing>();
}

void start_from_switch(eng::App& app) {
  const auto value = base::env_text("TARNWICK_CAMPAIGN");
  if (!value) return;
  const CampaignSwitch sw = parse_campaign_switch(*value);
  const Mission* m = mission_for_switch(campaign_missions(), sw);
  if (!m) {
    eng::log::warn("campaign: TARNWICK_CAMPAIGN is set, but the install has no missions");
    return;
  }
  app.insert_resource(state::SelectedMap{state::set_current_map(m->level)});
  app.insert_resource(campaign_match_config());
  app.insert_resource(campaign_script_runner_new(*m));
  if (sw.start) app.insert_resource(CampaignStartOverride{*sw.start});
}

}  // namespace

void campaign_input_context(eng::World& world) {
  const CampaignFlags flags = campaign_flags(world);
  const bool taken = campaign_active(world) && (flags.gun_hidden || flags.player_linked);
  splitscreen::update_input_context(world, [&](splitscreen::InputContext& context) {
    context.campaign_weapons_taken = taken;
  });
}

namespace {

// A driver's hold on the first slot's trigger (input::HeldTrigger) presses it.
void campaign_auto_fire_input(eng::World& world) {
  bool held = false;
  for (auto [e, slot, trigger] : world.query<const splitscreen::LocalSlot, const input::HeldTrigger>())
    if (slot.slot == 0) held = trigger.held;
  player::press_first_slot_fire(world, [held] { return held; });
}

// The campaign's resources, its input context and a driver's held trigger.
void add_campaign_input_systems(eng::App& app) {
  app.add_message<state::CloseMenus>();
  app.init_resource<CampaignFlags>();
  app.init_resource<ScreenShock>();
  app.init_resource<hud::ObjectiveMarker>();
  // After the free camera's fields of the input context.
  app.add_systems(eng::Update, campaign_input_context)
      .in_set(state::Step::Menus)
      .in_set(MissionSet::InputContext)
      .after(flycam::FlycamSet::InputContext)
      .reads<CampaignFlags, world::CampaignLevelRunning>()
      .writes<splitscreen::InputContext>()
      .in_set(campaign::CampaignOrder::CampaignInputContext);
  app.add_systems(eng::Update, campaign_auto_fire_input)
      .in_set(state::Step::Players)
      .in_set(player::InputSet::Read)
      .in_set(MissionSet::AutoFire)
      .after(player::PlayerOrder::PlayerInput)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, eng::Transform, movement::MoveInput, movement::Mover, movement::ViewAngles,
             splitscreen::LocalSlot, splitscreen::PlayerInput, weapons::WeaponState>()
      .reads<input::HeldTrigger>()
      .writes<weapons::WeaponInput>();
}

// A level's start (its read-ahead, mission and script zone) and its end.
void add_level_enter_exit_systems(eng::App& app) {
  start_from_switch(app);
  app.init_resource<script::ScriptRunnerState>();
  app.init_resource<world::CampaignLevelRunning>();
  app.add_systems(eng::OnEnter(GameState::InGame), loading::hand_read_ahead_level)
      .in_set(MatchStartSet::Content)
      .before(world::WorldOrder::LoadWorld)
      .reads<state::SelectedMap>()
      .writes<world::ReadAheadLevel>();
  app.add_systems(eng::OnEnter(GameState::InGame), campaign_active_mark)
      .in_set(MatchStartSet::Content)
      .in_set(MissionSet::Mark)
      .before(world::WorldOrder::LoadWorld)
      .writes<bots::record::RecordingHeld, world::CampaignLevelRunning, CampaignFlags>()
      .in_set(campaign::CampaignOrder::CampaignActiveMark);
  // The mission starts from the content once the wardrobe's characters are in it, as it did.
  app.add_systems(eng::OnEnter(GameState::InGame), campaign_mission_start)
      .in_set(MatchStartSet::Content)
      .in_set(MissionSet::Start)
      .after(world::WorldOrder::LoadWorld)
      .after(wardrobe::WardrobeSet::Finish)
      .reads<Campaign, CampaignStartOverride, content::Content>()
      .writes<bots::record::RecordingHeld, world::CampaignLevelRunning, CampaignFlags, world::MapInfo>();
  app.init_resource<input::ForcedInput>();
  // Before the body camera's overlay.
  app.add_systems(eng::OnEnter(GameState::InGame), script::campaign_common_zone_start)
      .in_set(MatchStartSet::Spawn)
      .before(bodycam::BodycamSet::Overlay)
      .reads<Campaign>()
      .writes<input::ForcedInput, script::ScriptRunnerState>();
  app.add_systems(eng::OnExit(GameState::InGame), campaign_mission_exit)
      .in_set(MissionSet::Exit)
      .writes<world::CampaignLevelRunning, CampaignFlags>()
      .writes<ScreenShock, vision::ScriptVisionRequest>()
      .reads<eng::Time>()
      .writes<bots::record::RecordingHeld, campaign::NextMission, campaign::Campaign, campaign::Advancing>()
      .before(match_exit::MatchExitSet::Clear);
  app.add_systems(eng::OnExit(GameState::InGame), campaign_exit_cleanup)
      .after(campaign_mission_exit)
      .writes<input::ForcedInput>()
      .writes<vision::ScriptVisionRequest>()
      .writes<campaign::script::ScriptRunnerState, player::FovOverride>();
}

// A level's frame: the advance to loading, the level's scripts and the
// player's input, deaths, objectives and grenades.
void add_level_frame_systems(eng::App& app) {
  // The advance to loading comes before the level's death, objectives and
  // end, which may ask for the next state too.
  app.add_systems(eng::Update, campaign_advance_to_loading)
      .in_set(state::Step::Players)
      .before(campaign_player_death)
      .run_if(advancing_in_menus)
      .reads<eng::State<state::GameState>>()
      .writes<campaign::Advancing, eng::NextState<state::GameState>>()
      .sends<state::CloseMenus>();
  app.add_systems(eng::Update, script::campaign_level_start)
      .in_set(state::Step::Players)
      .in_set(CampaignSet::Ticked)
      .after(splitscreen::InputGathered::Gather)
      .run_if(campaign_running)
      .reads<world::CampaignLevelRunning>()
      .after(vision::VisionSet::Frame)
      .reads<Campaign, eng::Time>()
      .writes<script::ScriptRunnerState, content::Content>()
      .in_set(campaign::script::ScriptOrder::CampaignLevelStart);
  app.add_systems(eng::Update, input::campaign_player_input)
      .in_set(state::Step::Players)
      .after(script::ScriptOrder::CampaignLevelStart)
      .in_set(CampaignSet::Ticked)
      .after(splitscreen::InputGathered::Gather)
      .run_if(campaign_running)
      .reads<world::CampaignLevelRunning>()
      .reads<movement::Mover, splitscreen::PlayerInput, weapons::WeaponState>()
      .reads<input::HeldTrigger, input::ForcedInput>()
      .writes<script::ScriptRunnerState>()
      .in_set(campaign::input::InputOrder::CampaignPlayerInput);
  // The level's frame, each system after the one before it: the player's
  // state, the level's scripts and their runtime, the brush models, the
  // player's turret and scripted fire, the actors' walks, the vehicles'
  // turrets and the friends' names. Beside what they share, each declares
  // what it alone touches; they keep one place, as one statement's systems do.
  const std::source_location level_at = std::source_location::current();
  const auto level_step = [&app, level_at](eng::SystemFn system) -> eng::SystemConfig {
    eng::SystemConfig c = app.add_systems(eng::Update, eng::SystemItem(system, level_at));
    models::writes_model_building(c)
        .in_set(state::Step::Players)
        .after(input::campaign_player_input)
        .in_set(CampaignSet::Ticked)
        .after(splitscreen::InputGathered::Gather)
        .run_if(campaign_running)
        .reads<world::CampaignLevelRunning>()
        .writes<player::FovOverride, CampaignFlags>()
        .writes<ScreenShock, vision::ScriptVisionRequest>()
        .reads<input::ForcedInput>()
        .reads<combat::MatchRules, weapons::StockWeapon>()
        .reads<pads::device::sony::SonyPads>()
        .reads<bots::nav::NavGraph, eng::ButtonInput<eng::KeyCode>, eng::ButtonInput<eng::MouseButton>, eng::Gamepad,
               eng::Time, eng::physics::ColliderDisabled, eng::physics::SpatialQuery, splitscreen::PlayerInput,
               thirdperson::Body, world::ScriptBrushPart>()
        .writes<audio::Sfx, Actor, Campaign, script::Goal, script::ScriptEnt, script::ScriptRunnerState,
                stage::StageEnt, stage::StageHitbox, combat::Health, combat::Hitbox, combat::Pawn,
                eng::physics::Collider, eng::physics::CollisionLayers, eng::physics::Position, eng::physics::Rotation,
                fx::FxState, grenades::Grenades, loadout::Loadout, loadout::PawnClass, models::AnimPlayer,
                movement::MoveInput, movement::Mover, movement::ViewAngles, thirdperson::BodyModels,
                weapons::WeaponInput, weapons::WeaponState>()
        // The scripts move and show or hide the level's entities.
        .writes<eng::Transform, eng::Visibility>();
    return c;
  };
  // The level's frame takes the pawns after the melee key and a driver's
  // held trigger have written their input, and after the frame's vision,
  // whose requests and sounds it takes over.
  level_step(player_state::campaign_player_state_sync).in_set(player_state::PlayerStateOrder::CampaignPlayerStateSync)
      .after(MissionSet::AutoFire)
      .after(melee::MeleeOrder::MeleeReadKey)
      .after(vision::VisionSet::Frame)
      .reads<eng::Messages<weapons::BulletPath>>()
      // The mission's scripts run in the simulation's order, a frame after its shots.
      .reads_previous<::eng::Messages<::weapons::BulletPath>>();
  // A level's script freezes and frees pawns and changes the player's loadout.
  level_step(script::run_level_scripts).in_set(script::ScriptOrder::RunLevelScripts)
      .after(player_state::campaign_player_state_sync)
      .writes<combat::LoadoutFacts, movement::Frozen, fire::FireList>()
      .reads<eng::Messages<combat::Killed>>();
  // The runtime moves script brushes: their colliders are rebuilt in the
  // spatial query.
  level_step(script::run_script_runtime).in_set(script::ScriptOrder::RunScriptRuntime)
      .after(script::run_level_scripts)
      .reads<character_look::ViewMode>()
      .writes<eng::physics::PendingRebuild, eng::physics::SpatialQuery>()
      .reads<eng::Messages<combat::Damage>>()
      // The mission's scripts run in the simulation's order, a frame after its shots.
      .reads_previous<::eng::Messages<::combat::Damage>>();
  level_step(script::campaign_brush_models).in_set(script::ScriptOrder::CampaignBrushModels).after(script::run_script_runtime);
  level_step(script::campaign_player_turret_fire).after(script::campaign_brush_models);
  level_step(script::campaign_player_scripted_fire).after(script::campaign_player_turret_fire);
  level_step(script::campaign_actor_walk).after(script::campaign_player_scripted_fire);
  // The level's frame ends the reading of the pawns' input: what reads that
  // input once it is read (the downed hold, the objective use, the bipod)
  // sees the frame done.
  level_step(campaign_friend_name)
      .in_set(player::InputSet::Read)
      .after(script::campaign_actor_walk);
  // The player's death, the objectives and the mission's end, in that order;
  // the end's screen is left by a key or a pad button.
  const std::source_location end_at = std::source_location::current();
  const auto end_step = [&app, end_at](eng::SystemFn system) -> eng::SystemConfig {
    eng::SystemConfig c = app.add_systems(eng::Update, eng::SystemItem(system, end_at));
    c.in_set(state::Step::Players)
        .after(CampaignSet::Ticked)
        .run_if(campaign_running)
        .reads<world::CampaignLevelRunning>()
        .reads<movement::Dead, eng::Time, eng::Transform, movement::LocalPlayer>()
        .writes<Campaign>()
        .reads<combat::Pawn>()
        .writes<campaign::NextMission, state::SelectedMap, eng::NextState<state::GameState>, movement::ViewAngles>();
    return c;
  };
  end_step(campaign_player_death).reads<eng::Messages<combat::Killed>>().reads<script::ScriptEnt>();
  end_step(campaign_objectives_update).after(campaign_player_death);
  end_step(campaign_mission_end).in_set(CampaignOrder::CampaignMissionEnd)
      .after(campaign_objectives_update)
      .reads<pads::device::sony::SonyPads>()
      .reads<eng::ButtonInput<eng::KeyCode>, eng::Gamepad>();
  // The forced aim and throw of this frame's campaign input, on the pawn's
  // weapon and grenade input before the objective use, the bipod, the
  // streak hands and the carrier's block take it over (the use's chain
  // comes first of those) and before a guest sends it.
  app.add_systems(eng::Update, input::campaign_scripted_input)
      .in_set(state::Step::Players)
      .after(input::InputOrder::CampaignPlayerInput)
      .after(player::InputSet::Read)
      .before(modes::ModesOrder::UseObjectiveInput)
      .run_if(campaign_running)
      .reads<world::CampaignLevelRunning>()
      .reads<input::ForcedInput, movement::LocalPlayer>()
      .writes<weapons::WeaponInput, grenades::GrenadeInput>();
  // The player's grenades as level entities, after the grenade systems have
  // thrown and removed them this frame, and after the bodies' step and the
  // guests' puppets have placed what they carry.
  app.add_systems(eng::Update, player_state::campaign_player_grenade_entities)
      .in_set(state::Step::Score)
      .run_if(campaign_running)
      .reads<world::CampaignLevelRunning>()
      .reads<eng::Transform, combat::LiveGrenade, movement::LocalPlayer>()
      .writes<script::ScriptRunnerState>();
}

// The level's soldiers and HUD.
void add_soldier_and_hud_systems(eng::App& app) {
  // The HUD's entities are spawned after the match's set-up and before the
  // objective modes' (the first of their spawns) and the body camera's
  // overlay, where they were.
  app.add_systems(eng::OnEnter(GameState::InGame), hud::campaign_hud_spawn)
      .in_set(MatchStartSet::Spawn)
      .after(match::MatchOrder::MatchSetup)
      .before(bodycam::BodycamSet::Overlay)
      .before(modes::dom::DomOrder::DomSpawnObjects)
      .reads<Campaign, hint_font::HintFont>()
      .writes<eng::BackgroundColor, eng::Node, eng::Text, eng::TextColor, eng::Visibility>()
      .after(campaign::campaign_soldiers_spawn)
      .in_set(campaign::hud::HudOrder::CampaignHudSpawn)
          .inserts<hud::EndBody, hud::EndHeading, hud::EndScreen, hud::Marker, hud::ObjectiveText, hud::Root, hud::Title, eng::ChildOf, eng::Children, eng::ComputedNode, eng::InheritedVisibility, eng::TextFont, eng::TextLayout, eng::TextShadow, eng::Transform, eng::UiTransform, eng::ZIndex>();
  // The soldiers are spawned before the body camera's overlay, as they were.
  app.add_systems(eng::OnEnter(GameState::InGame), campaign_soldiers_spawn)
      .in_set(MatchStartSet::Spawn)
      .before(bodycam::BodycamSet::Overlay)
      .reads<Campaign, weapons::StockWeapon>()
      .reads<content::Content, combat::MatchRules>()
      .writes<campaign::Actor, movement::Frozen, thirdperson::BodyModels>()
      .before(glass::GlassOrder::SpawnGlassPanes)
      .before(player::PlayerOrder::SpawnPlayerCameras)
      .before(world::WorldOrder::SpawnMapCamera)
      .before(match::MatchOrder::MatchSetup)
      .before(clutter::ClutterOrder::SpawnClutter)
      .before(supply::SupplyOrder::SupplyNoticeSpawn)
      .in_set(campaign::CampaignOrder::CampaignSoldiersSpawn)
          .inserts<eng::Name, combat::Pawn, combat::Health, movement::Mover, movement::MoveInput, movement::ViewAngles, eng::Transform, eng::Visibility, eng::GlobalTransform, eng::InheritedVisibility, combat::Hitbox, eng::physics::Collider, eng::physics::CollisionLayers, eng::ChildOf, eng::physics::Position, eng::physics::Rotation, eng::Children, weapons::WeaponState, loadout::PawnClass>();
  app.add_systems(eng::Update, campaign_soldiers_wake)
      .in_set(state::Step::Players)
      .in_set(player::InputSet::Read)
      .after(CampaignSet::Ticked)
      .run_if(campaign_running)
      .reads<world::CampaignLevelRunning>()
      .reads<combat::MatchRules>()
      .reads<Actor, combat::Health, eng::Transform, weapons::WeaponState>()
      .reads<eng::physics::SpatialQuery>()
      .writes<campaign::Actor, state::MatchRandom, bots::BotRandom, movement::Frozen, weapons::WeaponInput>()
      .in_set(campaign::CampaignOrder::CampaignSoldiersWake)
          .inserts<bots::Bot>();
  // In the order they ran, each after the one before it: they share the
  // HUD's texts. Beside what they share, each declares what it alone
  // touches; they keep one place, as one statement's systems do.
  const std::source_location hud_at = std::source_location::current();
  const auto hud_step = [&app, hud_at](eng::SystemFn system) -> eng::SystemConfig {
    eng::SystemConfig c = app.add_systems(eng::Update, eng::SystemItem(system, hud_at));
    c.in_set(state::Step::Players)
        .after(CampaignSet::Ticked)
        .run_if(campaign_running)
        .reads<world::CampaignLevelRunning>()
        .reads<Campaign, hud::EndScreen, hud::Marker, hud::ObjectiveText, hud::Title, content::Content, eng::Time,
               eng::Transform, eng::UiDefaultTarget, eng::Visibility, eng::Window>()
        .writes<hud::ObjectiveMarker>()
        .writes<eng::Text, eng::TextColor>()
        .writes<eng::Visibility>();
    return c;
  };
  // The mission's end screen fades its background in and sets its texts.
  hud_step(hud::end_screen_update).in_set(hud::HudOrder::EndScreenUpdate).reads<hud::EndBody, hud::EndHeading>().writes<eng::BackgroundColor>();
  hud_step(hud::objective_marker_update).after(hud::end_screen_update);
  hud_step(hud::objective_text_update).after(hud::objective_marker_update);
  // Last frame's menus: the focus is published after the menus took their input.
  hud_step(hud::hud_stands_aside).after(hud::objective_text_update).reads<hud::Root, settle::SettleGate, state::UiFocus>();
  hud_step(hud::title_fade).in_set(hud::HudOrder::TitleFade).after(hud::hud_stands_aside);
  // The objective items' glow pulses while a level runs.
  app.add_systems(eng::Update, objective_material_pulse)
      .in_set(state::Step::Events)
      .run_if(campaign_running)
      .reads<world::CampaignLevelRunning, content::Content, eng::Time>()
      .writes<eng::Assets<eng::StandardMaterial>>();
  // The vehicle's turret bone follows the view over the frame's animation
  // pose, before the spectator's camera is placed and the poses are propagated.
  app.add_systems(eng::PostUpdate, campaign_vehicle_turret_aim)
      .in_set(state::Step::Poses)
      .after(models::ModelsOrder::AnimateSkeletons)
      .after(viewmodel::ViewmodelOrder::PoseViewModels)
      .after(scope3d::Scope3dOrder::Scope3dEyeRelief)
      .before(thirdperson::BodyPoseSet::Pose)
      .before(wardrobe::camera::CameraOrder::PlaceThirdPersonCamera)
      .before(killstreaks::hands::HandsOrder::FollowPropAnchors)
      .before(camera_shake::ShakeSet::Apply)
      .before(bots::spectate::SpectateSet::Place)
      .before(eng::TransformSystems::Propagate)
      .run_if(campaign_running)
      .reads<world::CampaignLevelRunning, script::ScriptRunnerState, models::Skeleton, eng::ChildOf,
             eng::GlobalTransform, player::MainCamera>()
      .writes<eng::Transform>();
  // The view model is hidden before the spectator's camera is placed, so
  // its placement is the frame's last word on that camera.
  app.add_systems(eng::PostUpdate, view_model_hide_update)
      .in_set(state::Step::Poses)
      .before(killcam::KillcamOrder::KillcamCamera)
      .before(bots::spectate::SpectateSet::Place)
      .run_if(campaign_running)
      .reads<world::CampaignLevelRunning, CampaignFlags>()
      .writes<eng::Visibility>()
      .in_set(campaign::CampaignOrder::ViewModelHideUpdate);
}

}  // namespace

void CampaignPlugin::build(eng::App& app) {
  // The soldiers' and the level's sight lines and the friends' names are cast against the collision world.
  // The scripts' sounds and the actors' and the player's shots are queued.
  // The level's scripts throw grenades; its texts stand aside while the
  // settle gate holds a fresh level back.
  eng::needs<CampaignPlugin, eng::physics::PhysicsPlugin, audio::SfxPlugin, grenades::GrenadesPlugin,
             settle::SettlePlugin>(app);
  add_campaign_input_systems(app);
  add_level_enter_exit_systems(app);
  add_level_frame_systems(app);
  add_soldier_and_hud_systems(app);
  scripthud::script_hud_systems(app);
  blur::script_blur_systems(app);
  loading::campaign_loading_systems(app);
  // The loading bar and the script's HUD come ahead of the level's frame,
  // the players' input, the bots' chatter and the sun's flare, which move,
  // hide and tint what they show, and after the streaks' warm-up, which
  // builds and hides the models the frame then reads.
  app.configure_sets(eng::Update, {MissionSet::Screens})
      .after(killstreaks::prewarm::PrewarmOrder::PrewarmCleanup)
      .before(bots::chat::ChatOrder::BotChatter);
  // Read once: the player survives every frame and never runs out of reserve.
  if (base::env_present("TARNWICK_CAMPAIGN_GOD")) {
    app.add_systems(eng::PreUpdate, campaign_god_pre)
        .in_set(state::Step::World)
        .in_set(GodSet::Health)
        .run_if(campaign_active)
        .reads<world::CampaignLevelRunning>()
        .writes<combat::Health, weapons::WeaponState>();
    app.add_systems(eng::PostUpdate, campaign_god_post)
        .in_set(state::Step::Poses)
        .in_set(GodSet::Health)
        .run_if(campaign_active)
        .reads<combat::MatchRules, world::CampaignLevelRunning>()
        .writes<combat::Health>();
  }
}

}  // namespace campaign
