// The menus' store as the settings read it: UiState's store reaches the
// setting store through the copy, and what the settings set comes back into
// UiState in the same frame.
#include "game/ui/settings_hooks.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/settings_apply/applied.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/settings_engine/settings_engine.hpp"
#include "game/settings_engine/watch.hpp"
#include "game/ui/state.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/scoped_env.hpp"

namespace ui {
namespace {

// An app stepped by hand at 16 ms with the default settings, the settings engine and the two menu
// systems. It holds no UiState, so a test decides in which frame the menus' records appear.
struct Rig {
  eng::App app;
  Rig() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.insert_resource(settings::Settings{perf::settings_defaults_map()});
    app.add_plugin<settings_engine::SettingsEnginePlugin>();
    menu_store_register(app);
  }
  eng::World& w() { return app.world(); }
};

TEST(MenuStore, TheMenusStoreReachesTheSettingStore) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", nullptr);
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", nullptr);
  Rig rig;
  // A frame without UiState must pass through both systems without touching the menu records.
  rig.app.update();
  EXPECT_FALSE(rig.w().resource<settings_engine::MenuStore>().values) << "no store before UiState";
  UiState ui;
  ui.settings = {{"cg_fov", "80"}, {"r_ssao", "0"}};
  rig.w().insert_resource(std::move(ui));
  // One update has to carry the text all the way: out of UiState, into the store, and on to the
  // applied number, "80" becoming 80.0f.
  rig.app.update();
  EXPECT_EQ(*rig.w().resource<settings::Settings>().find("cg_fov"), "80");
  EXPECT_EQ(settings_apply::applied_settings(rig.w()).fov, 80.0f);
  // The second change takes the other path through send_menu_sets, where the first batch is
  // already out and only differing texts are sent.
  dvar_set(rig.w().resource_mut<UiState>(), "cg_fov", "65");
  rig.app.update();
  EXPECT_EQ(settings_apply::applied_settings(rig.w()).fov, 65.0f);
}

TEST(MenuStore, EnvironmentOverridesComeBackIntoUiStateOnce) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", "on");
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", "rt_low");
  Rig rig;
  rig.w().insert_resource(ui_state_new(nullptr, {}, {}));
  // UiState goes out and the overrides come back within this single update, which needs the send,
  // sync and take order.
  rig.app.update();
  EXPECT_EQ(dvar_get(rig.w().resource<UiState>(), "r_filmtint"), "on");
  EXPECT_EQ(dvar_get(rig.w().resource<UiState>(), "r_lighting"), "rt_low");
  EXPECT_TRUE(rig.w().resource<settings_engine::MenuStore>().sets.empty()) << "taken in the frame they were set";
  EXPECT_EQ(*rig.w().resource<settings::Settings>().find("r_filmtint"), "on");
  EXPECT_TRUE(settings_engine::watch_flags(rig.w()).film_tint_kept);
  // The player's later choice stands.
  dvar_set(rig.w().resource_mut<UiState>(), "r_filmtint", "off");
  // The first update carries "off" to the store; the second would show the override returning if
  // it were applied more than once.
  for (int i = 0; i < 2; ++i) rig.app.update();
  EXPECT_EQ(dvar_get(rig.w().resource<UiState>(), "r_filmtint"), "off");
  EXPECT_EQ(*rig.w().resource<settings::Settings>().find("r_filmtint"), "off");
  // The flag was true while the override's text stood and must drop once another choice replaces
  // it.
  EXPECT_FALSE(settings_engine::watch_flags(rig.w()).film_tint_kept);
}

}  // namespace
}  // namespace ui
