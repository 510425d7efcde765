#include "game/startup/game_app.hpp"

#include "game/bake/bake.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "game/harness/split_run.hpp"
#include "game/harness/split_swap_run.hpp"
#include "game/settings_engine/settings_apply.hpp"
#include "game/taa/taa.hpp"
#include "engine/core/diagnostics.hpp"
#include "engine/core/log.hpp"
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
#include "game/camera_shake/quake.hpp"
#include "game/campaign/campaign.hpp"
#include "game/character_look/character_look.hpp"
#include "game/cinematic/cinematic.hpp"
#include "game/collision/ray_check.hpp"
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
#include "game/harness/autoshot.hpp"
#include "game/harness/cover_runs.hpp"
#include "game/harness/movement_checks.hpp"
#include "game/harness/pad_harness.hpp"
#include "game/harness/pawn_wait.hpp"
#include "game/harness/pickup_run.hpp"
#include "game/harness/sim_log.hpp"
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
#include "game/match_exit/session.hpp"
#include "game/material_class/material_class.hpp"
#include "game/melee/melee.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/model_lighting/model_lighting.hpp"
#include "game/models/anim_player.hpp"
#include "game/modes/objectives.hpp"
#include "game/motes/motes.hpp"
#include "game/movement/movement.hpp"
#include "game/netplay/netplay.hpp"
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
#include "game/settings/settings.hpp"
#include "game/settle/settle.hpp"
#include "game/showcase_shadows/showcase_shadows.hpp"
#include "game/sorrel/sorrel.hpp"
#include "game/sorrel/tables.hpp"
#include "game/sound_events/events.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/ssr/ssr.hpp"
#include "game/startup/log_file.hpp"
#include "game/startup/stop_signal.hpp"
#include "game/startup/user_folder.hpp"
#include "game/startup/window_settings.hpp"
#include "game/state/current_map.hpp"
#include "game/state/phase.hpp"
#include "game/state/state.hpp"
#include "game/supply/supply.hpp"
#include "game/target_practice/target_practice.hpp"
#include "game/terrain/terrain_index.hpp"
#include "game/thirdperson/thirdperson.hpp"
#include "game/tod_light/tod_light.hpp"
#include "game/tune/store.hpp"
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
        if (const auto* catalog = ostvald::ostvald_catalog()) (void)ostvald::ostvald_gun_sounds(*catalog);
      },
      [] {
        if (const auto* tables = sorrelguns::sorrel_tables_if_built()) (void)sorrelguns::sorrel_gun_sounds(*tables);
      }};
  for (const auto& body : bodies) {
    try {
      warmup.threads.emplace_back([body] {
        lower_background_priority();
        body();
      });
    } catch (const std::system_error&) {
      base::panic("failed to spawn thread");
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

void build_game_app(eng::App& app, const StartupInputs& in) {
  // The log: default filter at the info level, the log file as its extra
  // layer (the game logs to the console alone when the file cannot be made).
  app.add_plugin(eng::LogPlugin(eng::log::Filter{}, [path = log_file_path(), append = in.append_log] {
    open_log_file_layer(path, append);
  }));
  // Engine plugins; without a display the game runs headless (no window,
  // no rendering).
  app.add_plugin<eng::TransformPlugin>();
  if (in.windowed) {
    eng::WindowPlugin window;
    window.primary_window = engine_window(game_window_settings(read_window_env(), build_stamp()));
    app.add_plugin(std::move(window));
    eng::RenderPlugin render;
    // Frames are drawn on the render thread, one behind the main world;
    // TARNWICK_RENDERTHREAD=0 draws each within its update.
    render.render_thread = base::env_text("TARNWICK_RENDERTHREAD").value_or("1") != "0";
    app.add_plugin(render);
    app.add_plugin<eng::UiPlugin>();
  }

  // Physics serves collision shapes and queries; positions follow the game's
  // transforms through the collision module's own system.
  app.insert_resource(eng::physics::TransformSyncSettings{true, true, true, false});
  app.insert_resource(eng::physics::collider_tree_settings(perfold_entries()));
  app.add_plugin<device_lost::DeviceLostPlugin>();
  app.insert_resource(eng::physics::SimulationSettings::from_env());
  app.add_plugin<eng::physics::PhysicsPlugin>();
  eng::physics::configure_physics_schedule(app);
  app.add_systems(eng::Update, collision::ray_test).in_set(state::Phase::Input);
  app.add_plugin(state::StatePlugin(in.initial));
  app.add_plugin<ui::UiPlugin>();
  app.add_plugin<ui::lobby_online::OnlineLobbyPlugin>();
  app.insert_resource(eng::physics::Gravity{{0.0f, 0.0f, 0.0f}});
  // The game's sound decides about the audio output itself (silent under a test switch).
  app.add_plugin<audio::AudioPlugin>();
  app.add_plugin<audio::AudioEventsPlugin>();

  // The map and the start-up resources, before the game plugins read them.
  app.insert_resource(SelectedMap{state::set_current_map(in.cli.map)});
  app.insert_resource(in.cli.config);
  app.insert_resource(in.cli.bodycam.value ? bodycam::Gunplay::Bodycam : bodycam::Gunplay::Harnak);
  app.insert_resource(SplitscreenDevices{in.splitscreen});
  if (in.cli.spectate) app.insert_resource(*in.cli.spectate);
  app.insert_resource(in.cli.record);
  if (in.cli.bot_profile) app.insert_resource(*in.cli.bot_profile);

  // Game plugins, in their fixed order (features join in their slots).
  app.add_plugin<tune::TunePlugin>();
  app.add_plugin<common_zone::CommonZonePlugin>();
  app.add_plugin<window_icon::WindowIconPlugin>();
  app.add_plugin<mesh_bounds::MeshBoundsPlugin>();
  app.add_plugin<models::ModelsPlugin>();
  app.add_plugin<material_class::MaterialClassPlugin>();
  app.add_plugin<cinematic::CinematicPlugin>();
  // The setting store starts from the settings pages' defaults, so a start
  // straight into a match has a normal field of view, sensitivity and volumes.
  app.insert_resource(settings::Settings{perf::settings_defaults_with_env()});
  app.add_plugin<settings_apply::SettingsApplyPlugin>();
  app.add_plugin<session::SessionPlugin>();
  // A map started by --map that fails to load ends the program; from the menus it returns there.
  if (in.cli.map_given) app.insert_resource(world::ExitOnLoadFailure{});
  app.add_plugin<world::WorldPlugin>();
  // Holds a freshly loaded match back (virtual clock paused) until it settled.
  app.add_plugin<settle::SettlePlugin>();
  app.add_plugin<gunmodel::GunModelPlugin>();
  app.add_plugin<viewmodel::ViewModelPlugin>();
  app.add_plugin<viewmodel::ViewModelPartsPlugin>();
  app.add_plugin<vision::VisionPlugin>();
  app.add_plugin<laser::LaserPlugin>();
  app.add_plugin<wet_gun::WetGunPlugin>();
  app.add_plugin<scope_shadows::ScopeShadowsPlugin>();
  app.add_plugin<fixture_lights::FixtureLightsPlugin>();
  app.add_plugin<mapfx::MapFxPlugin>();
  app.add_plugin<fx::FxPlugin>();
  app.add_plugin<fire::FirePlugin>();
  app.add_plugin<motes::MotesPlugin>();
  app.add_plugin<flycam::FlycamPlugin>();
  app.add_plugin<photo::PhotoPlugin>();
  app.add_plugin<net::NetPlugin>();
  app.add_plugin<movement::MovementPlugin>();
  app.add_plugin<weapons::WeaponsPlugin>();
  app.add_plugin<perks::PerksPlugin>();
  app.add_plugin<player::PlayerPlugin>();
  app.add_plugin<atmos::AtmosPlugin>();
  app.add_plugin<model_lighting::ModelLightingPlugin>();
  app.add_plugin<vm_lights::VmLightsPlugin>();
  app.add_plugin<fog::FogPlugin>();
  app.add_plugin<render_scale::RenderScalePlugin>();
  app.add_plugin<taa::TaaPlugin>();
  app.add_plugin<gi_live::GiLivePlugin>();
  app.add_plugin<probe_parallax::ProbeParallaxPlugin>();
  app.add_plugin<atmos_water::AtmosWaterPlugin>();
  // The package's clouds (drawn while the host's sky asks for them) and the
  // SSR source image the reflecting materials read.
  app.add_plugin<nimbra::clouds::CloudsPlugin>();
  app.add_plugin<ssr::SsrPlugin>();
  app.add_plugin<weather::WeatherPlugin>();
  app.add_plugin<gamepad::assist::AssistPlugin>();
  app.add_plugin<pickups::PickupsPlugin>();
  app.add_plugin<glass::GlassPlugin>();
  app.add_plugin<cover::CoverPlugin>();
  app.add_plugin<melee::MeleePlugin>();
  app.add_plugin<bipod::BipodPlugin>();
  app.add_plugin<hud::HudPlugin>();
  app.add_plugin<first_person::FirstPersonPlugin>();
  app.add_plugin<combat::CombatPlugin>();
  app.add_plugin<loadout::LoadoutPlugin>();
  app.add_plugin<ui::combat_record::TrackingPlugin>();
  app.add_plugin<supply::SupplyPlugin>();
  app.add_plugin<grenades::GrenadesPlugin>();
  app.add_plugin<explosives::ExplosivesPlugin>();
  app.add_plugin<killcam::KillcamPlugin>();
  app.add_plugin<thirdperson::ThirdPersonPlugin>();
  app.add_plugin<wardrobe::WardrobePlugin>();
  app.add_plugin<target_practice::TargetPracticePlugin>();
  app.add_plugin<tdm::TdmPlugin>();
  app.add_plugin<killstreaks::KillstreaksPlugin>();
  app.add_plugin<modes::ModesPlugin>();
  app.add_plugin<bugreport::BugReportPlugin>();
  // Match networking of an online lobby's match (idle offline), fed by the online session.
  app.add_plugin<netplay::NetplayPlugin>();
  app.add_plugin<online::OnlineNetplayPlugin>();
  app.add_plugin<campaign::CampaignPlugin>();
  app.add_plugin<hq::HqPlugin>();
  app.add_plugin<bots::BotsPlugin>();
  app.add_plugin<autoshot::MoveTestPlugin>();
  app.add_plugin<autoshot::ViewModelTestPlugin>();
  app.add_plugin<autoshot::LeanTestWaitPlugin>();
  app.add_plugin<walktest::WalkTestPlugin>();
  app.add_plugin<autoshot::SimLogPlugin>();
  // The map's props; their plugin brings the surface index of the map's terrain.
  app.add_plugin<props::PropsPlugin>();
  app.add_plugin<quake::QuakePlugin>();
  app.add_plugin<ostvald::OstvaldPlugin>();
  app.add_plugin<grenmark::GrenmarkPlugin>();
  app.add_plugin<sorrelguns::SorrelGunsPlugin>();
  app.add_plugin<map_editor::MapEditorPlugin>();
  app.add_plugin(eng::FrameTimeDiagnosticsPlugin(120, 2.0 / 121.0));
  // Test harnesses: each registers nothing unless its switch is set.
  app.add_plugin<autoshot::AutoShotPlugin>();
  app.add_plugin<autoshot::FramesPlugin>();
  app.add_plugin<pickups::PickupRunPlugin>();
  app.add_plugin<harness::SplitSwapRunPlugin>();
  app.add_plugin<cover::CoverRunsPlugin>();
  app.add_plugin<gamepad::test::PadTestPlugin>();
  app.add_plugin<perf::PerfPlugin>();
  app.add_plugin<wet::WetPlugin>();
  app.add_plugin<ragdoll::RagdollPlugin>();
  app.add_plugin<bodycam::BodycamPlugin>();
  app.add_plugin<eng::GizmoPlugin>();
  app.add_plugin<gamepad::GamepadPlugin>();
  app.add_plugin<splitscreen::SplitscreenPlugin>();
  app.add_plugin<harness::SplitRunPlugin>();
  app.add_plugin<character_look::CharacterLookPlugin>();
  app.add_plugin<scatter::ScatterPlugin>();
  app.add_plugin<tod_light::TodLightPlugin>();
  app.add_plugin<ui::split_menus::SplitMenusPlugin>();
  app.add_plugin<look_editor::LookEditorPlugin>();
  app.add_plugin<showcase_shadows::ShowcaseShadowsPlugin>();
  app.add_plugin<ocean::OceanPlugin>();
}

int run_program(int argc, char** argv) {
  // 1. Offline bake.
  if (auto bake = base::env_text("TARNWICK_BAKE")) return bake::bake_run_from_env(*bake);
  // 2. Character gallery.
  if (auto gallery = base::env_text("TARNWICK_GALLERY")) return gallery::run(*gallery);

  // 3. The game. The loggers stand before any thread logs; the lines written
  // before the log file opens reach it when it does.
  eng::log::init();
  const auto log_path = log_file_path();
  // Claimed before the log is touched: a refused second program must not
  // move the running one's log aside. Held until the program returns.
  auto user_folder = claim_user_folder_for_run();
  if (const auto* refused = std::get_if<UserFolderRefused>(&user_folder)) {
    std::fprintf(stderr, "%s\n", refused->message.c_str());
    log_refused_start(log_path, /*append=*/true, refused->message);
    return 1;
  }
  const bool append_log = keep_previous_log(log_path);
  device_lost::install_crash_log(log_path);
  // Owned here until the app exists, then by the app: joined when it goes.
  WarmupThreads warmup = start_warmup_threads();
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  dev::set_program_args(args);
  auto inputs = read_startup_inputs(args);
  if (!inputs) {
    const std::string msg = inputs.error().to_string();
    std::fprintf(stderr, "%s\n", msg.c_str());
    log_refused_start(log_path, append_log, msg);
    return 1;
  }
  inputs->append_log = append_log;
  tune::quiet_test_run() = !inputs->engine_audio;

  int code = 0;
  {
    eng::App app;
    // SDL is asked only when the environment names a display at all.
    const bool display_named = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    inputs->windowed = display_named && eng::display_available();
    build_game_app(app, *inputs);
    app.insert_resource(std::move(warmup));
    // Without a window the frame loop runs at a steady 60 frames a second.
    if (!inputs->windowed) app.add_plugin<eng::ScheduleRunnerPlugin>();
    app.add_systems(eng::Startup, remove_leftover_temp_files);
    app.add_systems(eng::First, stop_on_signal).in_set(state::Phase::Input);
    install_stop_signals();
    code = app.run();
  }
  // The app goes first: its background work (reads still running when the
  // match ends) finishes while the loggers it writes to still exist.
  spdlog::shutdown();
  return code;
}

}  // namespace startup
