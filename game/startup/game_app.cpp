#include "game/startup/game_app.hpp"

#include "drelk/generic/menu.hpp"
#include "game/bake/bake.hpp"

#include "drelk/install/install.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/paths.hpp"
#include "base/thread_refused.hpp"
#include "game/harness/split_run.hpp"
#include "game/harness/split_swap_run.hpp"
#include "game/settings_engine/settings_engine.hpp"
#include "game/taa/taa.hpp"
#include "engine/core/diagnostics.hpp"
#include "engine/core/log.hpp"
#include "engine/core/tie_break.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/lines.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/plugin.hpp"
#include "engine/window/window.hpp"
#include "game/atmos/atmos.hpp"
#include "game/atmos_water/atmos_water.hpp"
#include "game/audio/audio.hpp"
#include "game/bipod/bipod.hpp"
#include "game/bodycam/gunplay.hpp"
#include "game/bots/bots.hpp"
#include "game/bugreport/bugreport.hpp"
#include "game/camera_shake/camera_shake.hpp"
#include "game/campaign/campaign.hpp"
#include "game/character_look/character_look.hpp"
#include "game/cinematic/cinematic.hpp"
#include "game/combat/combat.hpp"
#include "game/common_zone/common_zone.hpp"
#include "game/cover/cover.hpp"
#include "game/dev/dev.hpp"
#include "game/device_lost/crash_log.hpp"
#include "game/device_lost/device_lost.hpp"
#include "game/explosives/explosives.hpp"
#include "game/fire/fire.hpp"
#include "game/first_person/first_person.hpp"
#include "game/fixture_lights/fixture_lights.hpp"
#include "game/flycam/flycam.hpp"
#include "game/fog/fog.hpp"
#include "game/fx/fx.hpp"
#include "game/gallery/gallery.hpp"
#include "game/gamepad/assist/assist.hpp"
#include "game/gamepad/gamepad.hpp"
#include "game/gi_live/gi_live.hpp"
#include "game/glass/glass.hpp"
#include "game/grenades/grenades.hpp"
#include "game/grenmark/grenmark.hpp"
#include "game/grenmark/tables.hpp"
#include "game/gunmodel/gunmodel.hpp"
#include "game/harness/ab/ab_runs.hpp"
#include "game/harness/atmos/harness.hpp"
#include "game/harness/autoshot.hpp"
#include "game/harness/bots/spectate_shots.hpp"
#include "game/harness/campaign/autorun.hpp"
#include "game/harness/campaign/drive.hpp"
#include "game/harness/chat/chat_run.hpp"
#include "game/harness/collision/plugin.hpp"
#include "game/harness/cover/autokey.hpp"
#include "game/harness/cinematic/cinematic_shots.hpp"
#include "game/harness/clutter/clutter_scene.hpp"
#include "game/harness/cover_runs.hpp"
#include "game/harness/device_lost/lose_device.hpp"
#include "game/harness/explosives/equip_run.hpp"
#include "game/harness/first_person/live_hands_ab.hpp"
#include "game/harness/first_person/scripted.hpp"
#include "game/harness/fx/fx_scenes.hpp"
#include "game/harness/frontend/summary_run.hpp"
#include "game/harness/glass/break_run.hpp"
#include "game/harness/grenades/grenade_run.hpp"
#include "game/harness/hud/hitmarker_run.hpp"
#include "game/harness/hud/hud_shot.hpp"
#include "game/harness/hq/drive.hpp"
#include "game/harness/hud/hud_test_sequence.hpp"
#include "game/harness/killcam/killcam_run.hpp"
#include "game/harness/laser/laser_run.hpp"
#include "game/harness/lean/lean_run.hpp"
#include "game/harness/lobby_online/nettest_driver.hpp"
#include "game/harness/match_exit/leave_run.hpp"
#include "game/harness/netplay/netlook_runs.hpp"
#include "game/harness/netplay/nettest_runs.hpp"
#include "game/harness/movement_checks.hpp"
#include "game/harness/pad_harness.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/harness/perf/shadow_run.hpp"
#include "game/harness/perf/timed_settings.hpp"
#include "game/harness/perks/last_stand_run.hpp"
#include "game/harness/pickup_run.hpp"
#include "game/harness/progression/scripted_runs.hpp"
#include "game/harness/ragdoll/ragdoll_harness.hpp"
#include "game/harness/scope/scope_run.hpp"
#include "game/harness/settle/settle_shots.hpp"
#include "game/harness/sim_log.hpp"
#include "game/harness/streaks/hand_shots.hpp"
#include "game/harness/streaks/streak_harness.hpp"
#include "game/harness/thirdperson/harness.hpp"
#include "game/harness/ui/shot.hpp"
#include "game/harness/vision/dev_timelines.hpp"
#include "game/harness/vmtest.hpp"
#include "game/harness/walktest.hpp"
#include "game/hq/hub.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/laser/laser.hpp"
#include "game/loadout/loadout.hpp"
#include "game/look_editor/editor.hpp"
#include "game/map_editor/map_editor.hpp"
#include "game/mapfx/mapfx.hpp"
#include "game/match/match.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/material_class/material_class.hpp"
#include "game/melee/melee.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/model_lighting/model_lighting.hpp"
#include "game/models/anim_player.hpp"
#include "game/modes/objectives.hpp"
#include "game/motes/motes.hpp"
#include "game/movement/movement.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/rejoin.hpp"
#include "game/ocean/ocean.hpp"
#include "game/online/netplay_link.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/audio/ostvald_gun_sounds.hpp"
#include "game/ostvald/ostvald.hpp"
#include "game/audio/sorrel_gun_sounds.hpp"
#include "game/perf/perf.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/perks/perks.hpp"
#include "game/photo/photo.hpp"
#include "game/pickups/pickups.hpp"
#include "game/player/player.hpp"
#include "game/probe_parallax/probe_parallax.hpp"
#include "game/props/props.hpp"
#include "game/ragdoll/ragdoll.hpp"
#include "game/render_scale/render_scale.hpp"
#include "game/scatter/scatter.hpp"
#include "game/scope_shadows/scope_shadows.hpp"
#include "game/server_query/server_query.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/settings.hpp"
#include "game/settle/settle.hpp"
#include "game/showcase_shadows/showcase_shadows.hpp"
#include "game/sorrel/sorrel.hpp"
#include "game/sorrel/tables.hpp"
#include "game/sound_events/events.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/ssr/ssr.hpp"
#include "game/startup/app_order.hpp"
#include "game/startup/log_file.hpp"
#include "game/startup/stop_signal.hpp"
#include "game/startup/user_folder.hpp"
#include "game/startup/window_settings.hpp"
#include "game/state/current_map.hpp"
#include "game/state/phase.hpp"
#include "game/state/selected_map_plugin.hpp"
#include "game/state/state.hpp"
#include "game/supply/supply.hpp"
#include "game/target_practice/target_practice.hpp"
#include "game/thirdperson/thirdperson.hpp"
#include "game/tod_light/tod_light.hpp"
#include "engine/core/log_end.hpp"
#include "game/tune/store.hpp"
#include "game/tune/unread_keys.hpp"
#include "game/tune/tune.hpp"
#include "game/ui/combat_record/tracking.hpp"
#include "game/ui/hud/hint.hpp"
#include "game/ui/lobby_online/lobby_online.hpp"
#include "game/ui/ui.hpp"
#include "game/ui/split_menus.hpp"
#include "game/viewmodel/parts.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/vision/night_vision.hpp"
#include "game/vm_lights/vm_lights.hpp"
#include "game/wardrobe/wardrobe.hpp"
#include "game/weapons/weapons.hpp"
#include "game/weather/weather.hpp"
#include "game/wet/wet.hpp"
#include "game/wet_gun/wet_gun.hpp"
#include "game/window_icon/window_icon.hpp"
#include "game/world/world.hpp"
#include "nimbra/clouds/clouds.hpp"
#include "engine/core/time.hpp"

namespace startup {
namespace {

eng::Window engine_window(const WindowSettings& s) {
  eng::Window w;
  w.title = s.title;
  w.size = {s.width, s.height};
  if (s.position) w.position = eng::WindowPosition::at_pixel({s.position->first, s.position->second});
  w.focused = s.focused;
  w.level = s.level == WindowLevel::AlwaysOnTop      ? eng::WindowLevel::AlwaysOnTop
            : s.level == WindowLevel::AlwaysOnBottom ? eng::WindowLevel::AlwaysOnBottom
                                                     : eng::WindowLevel::Normal;
  w.mode = s.mode == WindowMode::BorderlessFullscreen ? eng::WindowMode::borderless(eng::MonitorSelection::primary())
                                                      : eng::WindowMode::windowed();
  return w;
}

}  // namespace

WarmupThreads start_warmup_threads() {
  WarmupThreads warmup;
  // Each forces one optional game's gun catalogue (and loads its gun sounds
  // once), so the work is done before a match asks for it. An absent game
  // costs one failed install search.
  const std::function<void()> bodies[3] = {
      [] { grenmark::grenmark_tables(); },
      [] {
        if (const auto* catalog = ostvald::ostvald_catalog()) (void)audio::ostvald_gun_sounds(*catalog);
      },
      [] {
        if (const auto* tables = sorrel::sorrel_tables_if_built()) (void)audio::sorrel_gun_sounds(*tables);
      }};
  for (const auto& body : bodies) {
    try {
      warmup.threads.emplace_back([body] {
        lower_background_priority();
        body();
      });
    } catch (const std::system_error& e) {
      base::thread_refused(e);
    }
  }
  return warmup;
}

base::Result<StartupInputs> read_startup_inputs(std::span<const std::string> args) {
  StartupInputs in;
  auto split_env = base::env_text("TARNWICK_SPLITSCREEN");
  in.initial = scan_environment(base::env_all());
  in.cli = TW_TRY(parse_command_line(args, [](std::string_view a) {
    std::fprintf(stderr, "ignoring unknown argument %.*s\n", static_cast<int>(a.size()), a.data());
  }));
  in.initial = initial_state(in.cli, in.initial);
  if (in.cli.splitscreen) in.splitscreen = parse_splitscreen_devices(*in.cli.splitscreen);
  else if (split_env) in.splitscreen = parse_splitscreen_devices(*split_env);
  in.engine_audio = !program_env_vars();
  return in;
}

namespace {
// A plugin another plugin's build already brought in (the pad assist by the
// pads, the clutter by the pick-ups) is not added a second time.
template <class P>
GamePlugin game_plugin() {
  return {eng::type_name<P>(), [](eng::App& app) {
            if (!app.has_plugin<P>()) app.add_plugin<P>();
          }};
}
template <class P>
GamePlugin game_plugin(P plugin) {
  return {eng::type_name<P>(), [plugin](eng::App& app) { app.add_plugin(P(plugin)); }};
}
}  // namespace

void build_game_base(eng::App& app, const StartupInputs& in) {
  // The log: default filter at the info level, the log file as its extra
  // layer (the game logs to the console alone when the file cannot be made).
  app.add_plugin(eng::LogPlugin(eng::log::Filter{}, [path = log_file_path(), append = in.append_log] {
    open_log_file_layer(path, append);
  }));
  // Engine plugins; without a display the game runs headless (no window,
  // no rendering).
  app.add_plugin<eng::TransformPlugin>();
  // The developer tools' switch, shared by the fly camera and both editors.
  app.insert_resource(dev::DevTools::from_env());
  // The simulation run's switch, read once for every plugin that asks.
  const dev::SimRun& sim = app.world().insert_resource(dev::SimRun::from_env());
  if (in.windowed) {
    eng::WindowPlugin window;
    window.primary_window = engine_window(game_window_settings(read_window_env(sim), build_stamp()));
    app.add_plugin(std::move(window));
    eng::RenderPlugin render;
    // Frames are drawn on the render thread, one behind the main world;
    // TARNWICK_RENDERTHREAD=0 draws each within its update.
    render.render_thread = base::env_text("TARNWICK_RENDERTHREAD").value_or("1") != "0";
    // Compiled shader stages are kept in the per-user cache folder: a start
    // with the same sources reads them instead of compiling them again.
    if (auto cache = base::user_cache_dir()) render.shader_cache = *cache / "shaders";
    app.add_plugin(render);
    app.add_plugin<eng::UiPlugin>();
  }

  // Physics serves collision shapes and queries; positions follow the game's
  // transforms through the collision module's own system.
  app.insert_resource(eng::physics::TransformSyncSettings{true, true, true, false});
  app.insert_resource(eng::physics::collider_tree_settings(perf_old_paths()));
  app.add_plugin<device_lost::DeviceLostPlugin>();
  // The lose-device run destroys the device that the handler above reports.
  app.add_plugin<harness::device_lost::LoseDevicePlugin>();
  app.insert_resource(eng::physics::SimulationSettings::from_env());
  app.add_plugin<eng::physics::PhysicsPlugin>();
  eng::physics::configure_physics_schedule(app);
  // The collider check's rays (harness/collision/): the system waits for its
  // moment and acts only with its switch.
  app.add_plugin<harness::collision::RayTestPlugin>();
  app.insert_resource(eng::physics::Gravity{{0.0f, 0.0f, 0.0f}});
  // The start-up resources, before the game plugins read them: the map,
  // the command line's choices, the settings record through its plugin
  // (from the settings pages' defaults, so a start straight into a match has
  // a normal field of view, sensitivity and volumes) and whether a failed
  // --map load ends the program.
  app.add_plugin(state::SelectedMapPlugin{SelectedMap{state::set_current_map(in.cli.map)}});
  // The app's bot lobby, seeded as the app is built; the command line's bots
  // are its first members.
  bots::persona::BotLobby lobby(bots::persona::lobby_seed());
  app.insert_resource(name_command_line_bots(in.cli, lobby));
  app.insert_resource(std::move(lobby));
  app.insert_resource(in.cli.bodycam.value ? player::Gunplay::Bodycam : player::Gunplay::Harnak);
  app.insert_resource(SplitscreenDevices{in.splitscreen});
  if (in.cli.spectate) app.insert_resource(*in.cli.spectate);
  app.insert_resource(in.cli.record);
  if (in.cli.bot_profile) app.insert_resource(*in.cli.bot_profile);
  settings::Settings start;
  start.values = perf::settings_defaults_with_env();
  app.add_plugin(settings::SettingsRecordPlugin{std::move(start)});
  if (in.cli.map_given) app.insert_resource(world::ExitOnLoadFailure{});
}

std::vector<GamePlugin> game_plugins(const StartupInputs& in) {
  std::vector<GamePlugin> out;
  out.push_back(game_plugin(state::StatePlugin(in.initial)));
  // What the network brought opens each frame's input phase: its step comes
  // ahead of the plugins whose input follows it (the rest of the network
  // play is added in its slot below).
  out.push_back(game_plugin<netplay::NetReceivePlugin>());
  // The scripted chat and the summary's test run come just before the UI, so
  // that their systems are added ahead of the UI's own systems they run
  // before, as they were.
  out.push_back(game_plugin<harness::chat::ChatTestPlugin>());
  out.push_back(game_plugin<harness::frontend::SummaryRunPlugin>());
  out.push_back(game_plugin<ui::UiPlugin>());
  // The UI screenshot driver's system was the last the UI plugin added.
  out.push_back(game_plugin<harness::ui::UiShotPlugin>());
  out.push_back(game_plugin<harness::hud::HitmarkerRunPlugin>());
  out.push_back(game_plugin<harness::hud::HudTestPlugin>());
  out.push_back(game_plugin<harness::hud::HudShotPlugin>());
  out.push_back(game_plugin<harness::progression::ChallengeNoticeRunsPlugin>());
  out.push_back(game_plugin<harness::scope::ScopeRunPlugin>());
  out.push_back(game_plugin<ui::lobby_online::OnlineLobbyPlugin>());
  out.push_back(game_plugin<harness::lobby_online::NetTestDriverPlugin>());
  // The game's sound decides about the audio output itself (silent under a test switch).
  out.push_back(game_plugin<audio::AudioPlugin>());
  out.push_back(game_plugin<sound_events::SoundEventsPlugin>());
  // The map and the start-up resources, before the game plugins read them.
  // Game plugins, in their fixed order (features join in their slots).
  out.push_back(game_plugin<tune::TunePlugin>());
  out.push_back(game_plugin<common_zone::CommonZonePlugin>());
  out.push_back(game_plugin<window_icon::WindowIconPlugin>());
  out.push_back(game_plugin<mesh_bounds::MeshBoundsPlugin>());
  out.push_back(game_plugin<models::ModelsPlugin>());
  out.push_back(game_plugin<material_class::MaterialClassPlugin>());
  out.push_back(game_plugin<cinematic::CinematicPlugin>());
  out.push_back(game_plugin<harness::cinematic::CinematicShotsPlugin>());
  // The setting store starts from the settings pages' defaults, so a start
  // straight into a match has a normal field of view, sensitivity and volumes.
  out.push_back(game_plugin<settings_engine::SettingsEnginePlugin>());
  out.push_back(game_plugin<match_exit::MatchExitPlugin>());
  out.push_back(game_plugin<harness::match_exit::LeaveRunPlugin>());
  // A map started by --map that fails to load ends the program; from the menus it returns there.
  out.push_back(game_plugin<world::WorldPlugin>());
  // Holds a freshly loaded match back (virtual clock paused) until it settled.
  out.push_back(game_plugin<settle::SettlePlugin>());
  // The settle photographs run after the gate's check, which the settle plugin added.
  out.push_back(game_plugin<harness::settle::SettleShotsPlugin>());
  out.push_back(game_plugin<gunmodel::GunModelPlugin>());
  out.push_back(game_plugin<viewmodel::ViewModelPlugin>());
  out.push_back(game_plugin<viewmodel::ViewModelPartsPlugin>());
  out.push_back(game_plugin<vision::VisionPlugin>());
  // A scripted test run of game/harness/ follows the plugin whose build
  // added it before, so the order of addition stays as it was.
  out.push_back(game_plugin<harness::vision::VisionTimelinesPlugin>());
  out.push_back(game_plugin<laser::LaserPlugin>());
  out.push_back(game_plugin<harness::laser::LaserRunPlugin>());
  out.push_back(game_plugin<wet_gun::WetGunPlugin>());
  out.push_back(game_plugin<scope_shadows::ScopeShadowsPlugin>());
  out.push_back(game_plugin<fixture_lights::FixtureLightsPlugin>());
  out.push_back(game_plugin<mapfx::MapFxPlugin>());
  out.push_back(game_plugin<fx::FxPlugin>());
  out.push_back(game_plugin<harness::fx::FxScenesPlugin>());
  out.push_back(game_plugin<fire::FirePlugin>());
  out.push_back(game_plugin<motes::MotesPlugin>());
  out.push_back(game_plugin<flycam::FlycamPlugin>());
  out.push_back(game_plugin<photo::PhotoPlugin>());
  out.push_back(game_plugin<server_query::ServerQueryPlugin>());
  out.push_back(game_plugin<movement::MovementPlugin>());
  out.push_back(game_plugin<weapons::WeaponsPlugin>());
  out.push_back(game_plugin<harness::perks::LastStandRunPlugin>());
  out.push_back(game_plugin<perks::PerksPlugin>());
  out.push_back(game_plugin<player::PlayerPlugin>());
  out.push_back(game_plugin<harness::lean::LeanRunPlugin>());
  out.push_back(game_plugin<atmos::AtmosPlugin>());
  out.push_back(game_plugin<harness::atmos::AtmosTestPlugin>());
  out.push_back(game_plugin<model_lighting::ModelLightingPlugin>());
  out.push_back(game_plugin<vm_lights::VmLightsPlugin>());
  out.push_back(game_plugin<fog::FogPlugin>());
  out.push_back(game_plugin<render_scale::RenderScalePlugin>());
  out.push_back(game_plugin<taa::TaaPlugin>());
  out.push_back(game_plugin<gi_live::GiLivePlugin>());
  out.push_back(game_plugin<probe_parallax::ProbeParallaxPlugin>());
  // The timed A/B comparisons of the lamps, fires, motes, film effects and
  // probe boxes (each nothing without its switch).
  out.push_back(game_plugin<harness::ab::AbRunsPlugin>());
  out.push_back(game_plugin<atmos_water::AtmosWaterPlugin>());
  // The package's clouds (drawn while the host's sky asks for them) and the
  // SSR source image the reflecting materials read.
  out.push_back(game_plugin<nimbra::clouds::CloudsPlugin>());
  out.push_back(game_plugin<ssr::SsrPlugin>());
  out.push_back(game_plugin<weather::WeatherPlugin>());
  out.push_back(game_plugin<gamepad::assist::AssistPlugin>());
  out.push_back(game_plugin<pickups::PickupsPlugin>());
  out.push_back(game_plugin<harness::clutter::ClutterSceneRunPlugin>());
  out.push_back(game_plugin<glass::GlassPlugin>());
  out.push_back(game_plugin<harness::glass::GlassBreakRunPlugin>());
  out.push_back(game_plugin<cover::CoverPlugin>());
  out.push_back(game_plugin<melee::MeleePlugin>());
  out.push_back(game_plugin<bipod::BipodPlugin>());
  out.push_back(game_plugin<ui::hud::hints::HudPlugin>());
  out.push_back(game_plugin<first_person::FirstPersonPlugin>());
  out.push_back(game_plugin<harness::first_person::LiveHandsAbPlugin>());
  out.push_back(game_plugin<harness::first_person::ScriptedRunsPlugin>());
  out.push_back(game_plugin<combat::CombatPlugin>());
  out.push_back(game_plugin<loadout::LoadoutPlugin>());
  out.push_back(game_plugin<ui::combat_record::TrackingPlugin>());
  out.push_back(game_plugin<supply::SupplyPlugin>());
  out.push_back(game_plugin<grenades::GrenadesPlugin>());
  out.push_back(game_plugin<harness::grenades::GrenadeRunPlugin>());
  out.push_back(game_plugin<explosives::ExplosivesPlugin>());
  out.push_back(game_plugin<harness::explosives::EquipRunPlugin>());
  out.push_back(game_plugin<killcam::KillcamPlugin>());
  out.push_back(game_plugin<harness::killcam::KillcamRunPlugin>());
  out.push_back(game_plugin<thirdperson::ThirdPersonPlugin>());
  out.push_back(game_plugin<harness::thirdperson::AnimTestPlugin>());
  out.push_back(game_plugin<wardrobe::WardrobePlugin>());
  out.push_back(game_plugin<target_practice::TargetPracticePlugin>());
  out.push_back(game_plugin<match::MatchPlugin>());
  out.push_back(game_plugin<killstreaks::KillstreaksPlugin>());
  out.push_back(game_plugin<harness::streaks::hands::HandShotsPlugin>());
  out.push_back(game_plugin<harness::streaks::StreakHarnessPlugin>());
  out.push_back(game_plugin<modes::ModesPlugin>());
  out.push_back(game_plugin<bugreport::BugReportPlugin>());
  // Match networking of an online lobby's match (idle offline), fed by the online session.
  out.push_back(game_plugin<netplay::NetplayPlugin>());
  out.push_back(game_plugin<harness::netplay::NetLookRunsPlugin>());
  out.push_back(game_plugin<harness::netplay::NetTestRunsPlugin>());
  // A guest's automatic cover key, which the guest's input sending used to add.
  out.push_back(game_plugin<harness::cover::CoverAutokeyPlugin>());
  out.push_back(game_plugin<online::OnlineNetplayPlugin>());
  out.push_back(game_plugin<campaign::CampaignPlugin>());
  out.push_back(game_plugin<harness::campaign::CampaignDrivePlugin>());
  out.push_back(game_plugin<harness::campaign::CampaignAutorunPlugin>());
  out.push_back(game_plugin<hq::HqPlugin>());
  out.push_back(game_plugin<harness::hq::HubDriveRunPlugin>());
  out.push_back(game_plugin<bots::BotsPlugin>());
  out.push_back(game_plugin<harness::bots::SpectateShotsPlugin>());
  out.push_back(game_plugin<harness::MoveTestPlugin>());
  out.push_back(game_plugin<harness::ViewModelTestPlugin>());
  out.push_back(game_plugin<harness::LeanTestWaitPlugin>());
  out.push_back(game_plugin<harness::WalkTestPlugin>());
  out.push_back(game_plugin<harness::SimLogPlugin>());
  // The map's props; their plugin brings the surface index of the map's terrain.
  out.push_back(game_plugin<props::PropsPlugin>());
  out.push_back(game_plugin<camera_shake::CameraShakePlugin>());
  out.push_back(game_plugin<ostvald::OstvaldPlugin>());
  out.push_back(game_plugin<grenmark::GrenmarkPlugin>());
  out.push_back(game_plugin<sorrel::SorrelPlugin>());
  out.push_back(game_plugin<map_editor::MapEditorPlugin>());
  out.push_back(game_plugin(eng::FrameTimeDiagnosticsPlugin(120, 2.0 / 121.0)));
  // Test harnesses: each registers nothing unless its switch is set.
  out.push_back(game_plugin<harness::AutoShotPlugin>());
  out.push_back(game_plugin<harness::FramesPlugin>());
  out.push_back(game_plugin<harness::PickupRunPlugin>());
  out.push_back(game_plugin<harness::SplitSwapRunPlugin>());
  out.push_back(game_plugin<harness::CoverRunsPlugin>());
  out.push_back(game_plugin<harness::PadTestPlugin>());
  out.push_back(game_plugin<perf::PerfPlugin>());
  out.push_back(game_plugin<harness::perf::TimedSettingsPlugin>());
  out.push_back(game_plugin<harness::perf::ShadowTestPlugin>());
  out.push_back(game_plugin<wet::WetPlugin>());
  out.push_back(game_plugin<ragdoll::RagdollPlugin>());
  out.push_back(game_plugin<harness::ragdoll::RagdollHarnessPlugin>());
  out.push_back(game_plugin<bodycam::BodycamPlugin>());
  out.push_back(game_plugin<eng::GizmoPlugin>());
  out.push_back(game_plugin<gamepad::GamepadPlugin>());
  out.push_back(game_plugin<splitscreen::SplitscreenPlugin>());
  out.push_back(game_plugin<harness::SplitRunPlugin>());
  out.push_back(game_plugin<character_look::CharacterLookPlugin>());
  out.push_back(game_plugin<scatter::ScatterPlugin>());
  out.push_back(game_plugin<tod_light::TodLightPlugin>());
  out.push_back(game_plugin<ui::split_menus::SplitMenusPlugin>());
  out.push_back(game_plugin<look_editor::LookEditorPlugin>());
  out.push_back(game_plugin<showcase_shadows::ShowcaseShadowsPlugin>());
  out.push_back(game_plugin<ocean::OceanPlugin>());
  return out;
}

void break_game_ties_by_place(eng::App& app) {
  for (const eng::ScheduleLabel& label : app_schedules()) eng::break_ties_by_place(app, label);
}

void build_game_app(eng::App& app, const StartupInputs& in) {
  build_game_base(app, in);
  for (const GamePlugin& p : game_plugins(in)) p.add(app);
  break_game_ties_by_place(app);
}

int run_program(int argc, char** argv) {
  ignore_write_signals();
  // 1. Offline bake.
  if (auto bake = base::env_text("TARNWICK_BAKE")) {
    // "--showcase": the seven time-of-day keyframes instead of the map's own hour.
    const bool showcase = std::any_of(argv + std::min(argc, 1), argv + argc,
                                      [](const char* a) { return std::string_view(a) == "--showcase"; });
    return bake::bake_run_from_env(*bake, showcase);
  }
  // 2. Character gallery.
  if (auto gallery = base::env_text("TARNWICK_GALLERY")) return gallery::run(*gallery);

  // 3. The game. The loggers stand before any thread logs; the lines written
  // before the log file opens reach it when it does.
  eng::log::init();
  const auto log_path = log_file_path();
  // Claimed before the log is touched: a refused second program must not
  // move the running one's log aside. Held until the program returns.
  const RunSaves saves = run_saves();
  auto user_folder = claim_user_folder_for_run(saves);
  if (const auto* refused = std::get_if<UserFolderRefused>(&user_folder)) {
    std::fprintf(stderr, "%s\n", refused->message.c_str());
    log_refused_start(log_path, /*append=*/true, refused->message);
    return 1;
  }
  // A run that does not save says so once (the log file gets the line when it opens).
  if (const std::string note = run_saves_note(saves); !note.empty()) eng::log::info("{}", note);
  if (const std::string note = file_size_limit_note(file_size_limit()); !note.empty()) eng::log::warn("{}", note);
  const bool append_log = keep_previous_log(log_path);
  device_lost::install_crash_log(log_path);
  // Owned here until the app exists, then by the app: joined when it goes.
  WarmupThreads warmup = start_warmup_threads();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  dev::set_program_args(args);
  auto inputs = read_startup_inputs(args);
  if (!inputs) {
    const std::string msg = inputs.error().to_string();
    warmup.threads.clear();  // joined first: what they log comes before the last line
    std::fprintf(stderr, "%s\n", msg.c_str());
    log_refused_start(log_path, append_log, msg);
    return 1;
  }
  inputs->append_log = append_log;
  state::quiet_test_run() = !inputs->engine_audio;
  // The folders the player saved are read at every search; a file that
  // cannot be used is said once here.
  if (const std::string problem = drelk::read_game_paths_file().problem; !problem.empty())
    eng::log::warn("installs: {}", problem);
  // A map named on the command line needs the Harnak install: without one the
  // program says so as its last line and starts nothing.
  if (inputs->cli.map_given)
    if (auto install = drelk::drelk_install_dir(); !install) {
      const std::string msg = "startup: can't play " + inputs->cli.map +
                              ": Harnak install not found (set HARNAK_PATH): " + install.error().to_string();
      warmup.threads.clear();
      std::fprintf(stderr, "%s\n", msg.c_str());
      log_refused_start(log_path, append_log, msg);
      return 1;
    }

  int code = 0;
  std::optional<std::string> load_failure;
  {
    eng::App app;
    // SDL is asked only when the environment names a display at all.
    const bool display_named = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    inputs->windowed = display_named && eng::display_available();
    build_game_app(app, *inputs);
    app.insert_resource(std::move(warmup));
    // The pass back into a networked match this program lost, kept in the
    // per-user folder so that the program started again has it.
    if (const auto folder = base::user_data_dir()) {
      const auto file = *folder / "rejoin.txt";
      app.insert_resource(netplay::RejoinPass{netplay::read_rejoin_pass(file), file});
    }
    // Without a window the frame loop runs at a steady 60 frames a second.
    if (!inputs->windowed) app.add_plugin<eng::ScheduleRunnerPlugin>();
    app.add_systems(eng::Startup, remove_leftover_temp_files);
    app.add_systems(eng::First, stop_on_signal).in_set(state::Step::Devices);
    install_stop_signals();
    code = app.run();
    if (inputs->cli.map_given)
      if (const auto* failed = app.world().try_resource<world::MapLoadFailure>()) load_failure = failed->message;
  }
  // The app goes first: its background work (reads still running when the
  // match ends) finishes while the loggers it writes to still exist. Then
  // what the run leaves to say: tuning keys nothing read, the counts of
  // warnings left out, and why a map of the command line did not load.
  tune::warn_unread_file_keys();
  eng::log::summarise_left_out();
  if (load_failure) eng::log::error("startup: can't play {}: {}", inputs->cli.map, *load_failure);
  spdlog::shutdown();
  return code;
}

}  // namespace startup
