// The plugins whose systems read another feature's resource as always there
// name that feature's plugin, so that an app built without it stops when it
// is finished instead of running with the reads skipped: the view model
// without its worn arms, the rain beds without the mixer's levels, a fly
// camera button that does nothing, the render scale, the sky, the streak
// prompts and the menus' settings hooks without the player's settings, the
// menus' awards without their sounds, photos and reports without the map's
// name, the harness runs waiting on what never comes.
#include <functional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/type_info.hpp"
#include "game/atmos/godrays.hpp"
#include "game/atmos/sky.hpp"
#include "game/atmos/volumetric.hpp"
#include "game/audio/audio.hpp"
#include "game/bugreport/bugreport.hpp"
#include "game/character_look/character_look.hpp"
#include "game/combat/combat.hpp"
#include "game/fire/fire.hpp"
#include "game/flycam/flycam.hpp"
#include "game/gi_live/gi_live.hpp"
#include "game/glass/glass.hpp"
#include "game/gunmodel/gunmodel.hpp"
#include "game/harness/frontend/summary_run.hpp"
#include "game/harness/hud/hud_shot.hpp"
#include "game/harness/laser/laser_run.hpp"
#include "game/harness/netplay/netlook_runs.hpp"
#include "game/harness/pad_harness.hpp"
#include "game/harness/sim_log.hpp"
#include "game/harness/streaks/streak_harness.hpp"
#include "game/harness/ui/shot.hpp"
#include "game/harness/vision/dev_timelines.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/look_editor/editor.hpp"
#include "game/mapfx/mapfx.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/modes/objectives.hpp"
#include "game/motes/motes.hpp"
#include "game/photo/photo.hpp"
#include "game/props/props.hpp"
#include "game/render_scale/render_scale.hpp"
#include "game/settings/plugin.hpp"
#include "game/settle/settle.hpp"
#include "game/showcase_shadows/showcase_shadows.hpp"
#include "game/state/selected_map_plugin.hpp"
#include "game/taa/taa.hpp"
#include "game/thirdperson/thirdperson.hpp"
#include "game/state/state.hpp"
#include "game/tod_light/tod_light.hpp"
#include "game/ui/ui.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/vision/night_vision.hpp"
#include "game/wardrobe/wardrobe.hpp"
#include "game/weather/weather.hpp"
#include "game/wet_gun/wet_gun.hpp"
#include "game/world/world.hpp"

namespace {

// Whether the app's list of needs holds `needer` needing the plugin `needed`.
bool listed(const eng::App& app, std::string_view needer, eng::TypeId needed) {
  // The pointer is null when the app holds no list of needs at all. That counts as not listed, so
  // the row fails with its own message instead of ending the run.
  const auto* needs = app.world().try_resource<eng::PluginNeeds>();
  if (!needs) return false;
  // The needer is matched by type name and the needed plugin by type id, and both must match in
  // the same record. A need for the right plugin recorded under another needer's name does not
  // count.
  for (const eng::PluginNeeds::Need& n : needs->list)
    if (n.needer == needer && n.needed == needed) return true;
  return false;
}

// Wraps the adding of P in a function, so that the table can hold plugins of different types in
// one field. Nothing is added while the table is built; the loop calls the function later on the
// row's own app. P must build without arguments in an otherwise empty app. A plugin that wants
// something there first gets a function of its own, as the menus do.
template <class P>
std::function<void(eng::App&)> add() {
  return [](eng::App& app) { app.add_plugin<P>(); };
}

// The menus start in the front end's state.
std::function<void(eng::App&)> add_menus() {
  return [](eng::App& app) {
    // The order matters: the state plugin is added first, so the front end's state is set up by
    // the time UiPlugin builds. Rows using this function still look for UiPlugin's name as the
    // needer, so a need recorded by the state plugin cannot satisfy them.
    app.add_plugin(state::StatePlugin(state::GameState::Frontend));
    app.add_plugin<ui::UiPlugin>();
  };
}

// Gives an app only the plugin in question and looks at the needs on record. The app is neither
// finished nor updated: finishing is where a missing plugin would stop it, and no system has to
// run here. A need must therefore be declared while the plugin is being added. The test does not
// see whether the resource is really read, and needs beyond the table pass unnoticed, so a new
// read of another feature's resource calls for a declaration in the plugin and a row here.
TEST(ReadNeeds, APluginReadingAnotherFeaturesResourceNamesItsPlugin) {
  struct Case {
    // Names what is read rather than the plugins, and serves only as the label in a failure's
    // trace.
    const char* what;
    // Must be the type name of the very plugin that `add` adds. It is compared as text with the
    // recorded name, so a wrong one fails the row even when the need is declared.
    std::string_view needer;
    std::function<void(eng::App&)> add;
    eng::TypeId needed;
    // Only printed on failure; the check rests on the id above. Nothing compares the two, so a row
    // copied with just one of them changed would report the wrong plugin.
    std::string_view needed_name;
  };
  using eng::type_id;
  using eng::type_name;
  // One row per need, not per plugin: ViewModelPlugin has three, for GunModelPlugin,
  // WardrobePlugin and KillcamPlugin, so dropping one declaration fails that row alone. The first
  // row reads: once ViewModelPlugin is added, some record must have its type name as needer and
  // the type id of GunModelPlugin as needed. Rows with UiPlugin as the needer go through
  // add_menus, the others through add.
  const std::vector<Case> cases = {
      {"the view model's gun caches", type_name<viewmodel::ViewModelPlugin>(), add<viewmodel::ViewModelPlugin>(),
       type_id<gunmodel::GunModelPlugin>(), type_name<gunmodel::GunModelPlugin>()},
      {"the view model's worn arms", type_name<viewmodel::ViewModelPlugin>(), add<viewmodel::ViewModelPlugin>(),
       type_id<wardrobe::WardrobePlugin>(), type_name<wardrobe::WardrobePlugin>()},
      {"the view model's replay", type_name<viewmodel::ViewModelPlugin>(), add<viewmodel::ViewModelPlugin>(),
       type_id<killcam::KillcamPlugin>(), type_name<killcam::KillcamPlugin>()},
      {"the bodies' replay poses", type_name<thirdperson::ThirdPersonPlugin>(), add<thirdperson::ThirdPersonPlugin>(),
       type_id<killcam::KillcamPlugin>(), type_name<killcam::KillcamPlugin>()},
      {"the bodies' outfits", type_name<thirdperson::ThirdPersonPlugin>(), add<thirdperson::ThirdPersonPlugin>(),
       type_id<wardrobe::WardrobePlugin>(), type_name<wardrobe::WardrobePlugin>()},
      {"the rain's mesh boxes", type_name<weather::WeatherPlugin>(), add<weather::WeatherPlugin>(),
       type_id<mesh_bounds::MeshBoundsPlugin>(), type_name<mesh_bounds::MeshBoundsPlugin>()},
      {"the rain beds' mixer", type_name<weather::WeatherPlugin>(), add<weather::WeatherPlugin>(),
       type_id<audio::AudioPlugin>(), type_name<audio::AudioPlugin>()},
      {"the motes' storm", type_name<motes::MotesPlugin>(), add<motes::MotesPlugin>(),
       type_id<weather::WeatherPlugin>(), type_name<weather::WeatherPlugin>()},
      {"the wet gun's storm", type_name<wet_gun::WetGunPlugin>(), add<wet_gun::WetGunPlugin>(),
       type_id<weather::WeatherPlugin>(), type_name<weather::WeatherPlugin>()},
      {"the panes' material table", type_name<glass::GlassPlugin>(), add<glass::GlassPlugin>(),
       type_id<character_look::CharacterLookPlugin>(), type_name<character_look::CharacterLookPlugin>()},
      {"the map effects' fire list", type_name<mapfx::MapFxPlugin>(), add<mapfx::MapFxPlugin>(),
       type_id<fire::FirePlugin>(), type_name<fire::FirePlugin>()},
      {"the keyframes' synced layout", type_name<tod_light::TodLightPlugin>(), add<tod_light::TodLightPlugin>(),
       type_id<world::WorldPlugin>(), type_name<world::WorldPlugin>()},
      {"the props' shared surface maps", type_name<props::PropsPlugin>(), add<props::PropsPlugin>(),
       type_id<world::WorldPlugin>(), type_name<world::WorldPlugin>()},
      {"the look editor's fly camera", type_name<look_editor::LookEditorPlugin>(),
       add<look_editor::LookEditorPlugin>(), type_id<flycam::FlycamPlugin>(), type_name<flycam::FlycamPlugin>()},
      {"the render scale's settings", type_name<render_scale::RenderScalePlugin>(),
       add<render_scale::RenderScalePlugin>(), type_id<settings::SettingsRecordPlugin>(),
       type_name<settings::SettingsRecordPlugin>()},
      {"the anti-aliasing's settings", type_name<taa::TaaPlugin>(), add<taa::TaaPlugin>(),
       type_id<settings::SettingsRecordPlugin>(), type_name<settings::SettingsRecordPlugin>()},
      {"the streak slots' and prompts' bound keys", type_name<killstreaks::KillstreaksPlugin>(),
       add<killstreaks::KillstreaksPlugin>(), type_id<settings::SettingsRecordPlugin>(),
       type_name<settings::SettingsRecordPlugin>()},
      {"the showcase shadows' setting", type_name<showcase_shadows::ShowcaseShadowsPlugin>(),
       add<showcase_shadows::ShowcaseShadowsPlugin>(), type_id<settings::SettingsRecordPlugin>(),
       type_name<settings::SettingsRecordPlugin>()},
      {"the live lighting's lightmap setting", type_name<gi_live::GiLivePlugin>(), add<gi_live::GiLivePlugin>(),
       type_id<settings::SettingsRecordPlugin>(), type_name<settings::SettingsRecordPlugin>()},
      {"the god rays' quality", type_name<atmos::godrays::GodRaysPlugin>(), add<atmos::godrays::GodRaysPlugin>(),
       type_id<settings::SettingsRecordPlugin>(), type_name<settings::SettingsRecordPlugin>()},
      {"the sun shafts' quality", type_name<atmos::volumetric::VolumetricPlugin>(),
       add<atmos::volumetric::VolumetricPlugin>(), type_id<settings::SettingsRecordPlugin>(),
       type_name<settings::SettingsRecordPlugin>()},
      {"the sky's setting", type_name<atmos::sky::SkyPlugin>(), add<atmos::sky::SkyPlugin>(),
       type_id<settings::SettingsRecordPlugin>(), type_name<settings::SettingsRecordPlugin>()},
      {"the menus' award sounds", type_name<ui::UiPlugin>(), add_menus(), type_id<audio::SfxPlugin>(),
       type_name<audio::SfxPlugin>()},
      {"the menus' settings hooks", type_name<ui::UiPlugin>(), add_menus(), type_id<settings::SettingsRecordPlugin>(),
       type_name<settings::SettingsRecordPlugin>()},
      {"the photos' map name", type_name<photo::PhotoPlugin>(), add<photo::PhotoPlugin>(), type_id<state::SelectedMapPlugin>(),
       type_name<state::SelectedMapPlugin>()},
      {"the bug reports' map name", type_name<bugreport::BugReportPlugin>(), add<bugreport::BugReportPlugin>(), type_id<state::SelectedMapPlugin>(),
       type_name<state::SelectedMapPlugin>()},
      {"the map effects' map name", type_name<mapfx::MapFxPlugin>(), add<mapfx::MapFxPlugin>(), type_id<state::SelectedMapPlugin>(),
       type_name<state::SelectedMapPlugin>()},
      {"the characters' seed from the map name", type_name<wardrobe::WardrobePlugin>(), add<wardrobe::WardrobePlugin>(), type_id<state::SelectedMapPlugin>(),
       type_name<state::SelectedMapPlugin>()},
      {"the match log's kill feed", type_name<harness::SimLogPlugin>(), add<harness::SimLogPlugin>(), type_id<combat::CombatPlugin>(),
       type_name<combat::CombatPlugin>()},
      {"the laser run's night vision", type_name<harness::laser::LaserRunPlugin>(), add<harness::laser::LaserRunPlugin>(), type_id<vision::VisionPlugin>(),
       type_name<vision::VisionPlugin>()},
      {"the night vision run's goggles", type_name<harness::vision::VisionTimelinesPlugin>(), add<harness::vision::VisionTimelinesPlugin>(), type_id<vision::VisionPlugin>(),
       type_name<vision::VisionPlugin>()},
      {"the HUD photograph's settling card", type_name<harness::hud::HudShotPlugin>(), add<harness::hud::HudShotPlugin>(), type_id<settle::SettlePlugin>(),
       type_name<settle::SettlePlugin>()},
      {"the menu photographs' previews", type_name<harness::ui::UiShotPlugin>(), add<harness::ui::UiShotPlugin>(), type_id<ui::UiPlugin>(),
       type_name<ui::UiPlugin>()},
      {"the summary run's record", type_name<harness::frontend::SummaryRunPlugin>(), add<harness::frontend::SummaryRunPlugin>(), type_id<ui::UiPlugin>(),
       type_name<ui::UiPlugin>()},
      {"the streak runs' prop models", type_name<harness::streaks::StreakHarnessPlugin>(), add<harness::streaks::StreakHarnessPlugin>(), type_id<killstreaks::KillstreaksPlugin>(),
       type_name<killstreaks::KillstreaksPlugin>()},
      {"the pad runs' objectives", type_name<harness::PadTestPlugin>(), add<harness::PadTestPlugin>(),
       type_id<modes::ModesPlugin>(), type_name<modes::ModesPlugin>()},
      {"the networked look runs' objectives", type_name<harness::netplay::NetLookRunsPlugin>(), add<harness::netplay::NetLookRunsPlugin>(), type_id<modes::ModesPlugin>(),
       type_name<modes::ModesPlugin>()},
  };
  for (const Case& c : cases) {
    // The label is attached to failures raised while the plugin is being added too, which the
    // message on the expectation below would not cover.
    SCOPED_TRACE(c.what);
    // A new app for each row keeps the records apart. In a shared app, needs recorded for earlier
    // rows would still be in the list, and a plugin could be added a second time, as
    // ViewModelPlugin would be by the second row.
    eng::App app;
    c.add(app);
    // An expectation rather than an assertion, so the loop goes on and one run reports each
    // missing need instead of only the first.
    EXPECT_TRUE(listed(app, c.needer, c.needed)) << c.needer << " needing " << c.needed_name;
  }
}

}  // namespace
