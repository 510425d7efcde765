// The menus and the setting store: what the menus, their console commands
// and the player's file set reaches the store as set messages and is applied
// once, in the frame it was set; what is set elsewhere comes back into
// UiState in that frame.
#include "game/ui/settings_hooks.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/settings_apply/applied.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/settings_engine/settings_engine.hpp"
#include "game/settings_engine/watch.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/settings_menu/settings_menu.hpp"
#include "game/ui/state.hpp"
#include "game/ui/stats.hpp"
#include "testing/scoped_env.hpp"

namespace ui {
namespace {

struct Rig {
  eng::App app;
  Rig() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.insert_resource(settings::Settings{perf::settings_defaults_map()});
    app.add_plugin<settings_engine::SettingsEnginePlugin>();
    menu_store_register(app);
  }
  eng::World& w() { return app.world(); }
  std::uint64_t applications() { return w().resource<settings_engine::SettingsApplications>().count; }
};

TEST(MenuSets, TheMenusStoreReachesTheSettingStore) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", nullptr);
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", nullptr);
  Rig rig;
  rig.app.update();
  UiState ui;
  ui.settings = {{"cg_fov", "80"}, {"r_ssao", "0"}};
  rig.w().insert_resource(std::move(ui));
  rig.app.update();
  EXPECT_EQ(*rig.w().resource<settings::Settings>().find("cg_fov"), "80");
  EXPECT_EQ(settings_apply::applied_settings(rig.w()).fov, 80.0f);
  dvar_set(rig.w().resource_mut<UiState>(), "cg_fov", "65");
  rig.app.update();
  EXPECT_EQ(settings_apply::applied_settings(rig.w()).fov, 65.0f);
  // A menu variable the store starts without is not echoed back, and the
  // start-up's own texts the menus never had stay out of UiState.
  EXPECT_FALSE(rig.w().resource<UiState>().settings.contains("r_shadows"));
}

TEST(MenuSets, EnvironmentOverridesComeBackIntoUiStateOnce) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", "on");
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", "rt_low");
  Rig rig;
  rig.w().insert_resource(ui_state_new(nullptr, {}, {}));
  rig.app.update();
  EXPECT_EQ(dvar_get(rig.w().resource<UiState>(), "r_filmtint"), "on") << "taken in the frame they were set";
  EXPECT_EQ(dvar_get(rig.w().resource<UiState>(), "r_lighting"), "rt_low");
  EXPECT_EQ(*rig.w().resource<settings::Settings>().find("r_filmtint"), "on");
  EXPECT_TRUE(settings_engine::watch_flags(rig.w()).film_tint_kept);
  // The player's later choice stands.
  dvar_set(rig.w().resource_mut<UiState>(), "r_filmtint", "off");
  for (int i = 0; i < 2; ++i) rig.app.update();
  EXPECT_EQ(dvar_get(rig.w().resource<UiState>(), "r_filmtint"), "off");
  EXPECT_EQ(*rig.w().resource<settings::Settings>().find("r_filmtint"), "off");
  EXPECT_FALSE(settings_engine::watch_flags(rig.w()).film_tint_kept);
}

// One setting set from each place a set comes from: applied in the frame it
// was set, by exactly one run of the applier, and the menus' store agrees.
TEST(MenuSets, ASetFromEachPlaceIsAppliedOnceInItsFrame) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", nullptr);
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", nullptr);
  struct Case {
    const char* from;
    const char* fov;  // what the setting becomes
    std::function<void(eng::World&)> set;
  };
  const Case cases[] = {
      {"the player's file", "100",
       [](eng::World& w) {
         StatsStore stats;
         stats_file_parse(stats, "dvar cg_fov 100\n");
         w.insert_resource(ui_state_new(nullptr, {}, std::move(stats)));
       }},
      {"a settings page", "90", [](eng::World& w) { settings_menu::setting_set_synced(w.resource_mut<UiState>(), "cg_fov", "90"); }},
      {"the console", "70", [](eng::World& w) { console_commands_run(w.resource_mut<UiState>(), "set cg_fov 70"); }},
      {"a run", "110",
       [](eng::World& w) { w.send(settings::Set{"CG_FOV", "110", settings::SetFrom::Run}); }},
  };
  Rig rig;
  rig.app.update();
  rig.app.update();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    const std::uint64_t before = rig.applications();
    c.set(rig.w());
    rig.app.update();
    EXPECT_EQ(rig.applications() - before, 1u) << "applied once";
    EXPECT_EQ(*rig.w().resource<settings::Settings>().find("cg_fov"), c.fov);
    EXPECT_EQ(settings_apply::applied_settings(rig.w()).fov, std::stof(c.fov)) << "in the same frame";
    EXPECT_EQ(dvar_get(rig.w().resource<UiState>(), "cg_fov"), c.fov);
    for (int i = 0; i < 3; ++i) rig.app.update();
    EXPECT_EQ(rig.applications() - before, 1u) << "and not again";
  }
}

}  // namespace
}  // namespace ui
