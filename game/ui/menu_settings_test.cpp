// The menus edit the settings record: what the menus, their console
// commands and the player's file set reaches it as set messages and is
// applied once, in the frame it was set (a click in the frame of the
// click); the menus read every setting in the record, whoever set it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include <unistd.h>

#include "drelk/generic/menu.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/settings/settings.hpp"
#include "game/settings_engine/hooks.hpp"
#include "game/settings_engine/settings_engine.hpp"
#include "game/settings_engine/watch.hpp"
#include "game/state/game_state.hpp"
#include "game/state/state.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/menu_set.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/settings_menu/settings_menu.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/stats.hpp"
#include "game/ui/ui.hpp"
#include "testing/scoped_env.hpp"

namespace ui {
namespace {

struct Rig {
  eng::App app;
  Rig() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    // The frame's steps, ordered as the game orders them.
    app.add_plugin(state::StatePlugin(state::GameState::Frontend));
    app.insert_resource(settings::Settings{perf::settings_defaults_map()});
    app.add_plugin<settings_engine::SettingsEnginePlugin>();
  }
  eng::World& w() { return app.world(); }
  std::uint64_t applications() { return w().resource<settings_engine::SettingsApplications>().count; }
};

TEST(MenuSets, TheMenusSetTheSettingsRecord) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", nullptr);
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", nullptr);
  Rig rig;
  rig.app.update();
  UiRecords ui;
  dvar_set(ui.core, ui.stats, "cg_fov", "80");  // made alone: kept until its records go into the world
  dvar_set(ui.core, ui.stats, "r_ssao", "0");
  EXPECT_EQ(dvar_get(ui.core, "cg_fov"), "80");
  ui_records_insert(rig.w(), std::move(ui));
  rig.app.update();
  EXPECT_EQ(*rig.w().resource<settings::Settings>().find("cg_fov"), "80");
  EXPECT_EQ(settings::settings_of(rig.w()).fov, 80.0f);
  auto menus = menu_records_mut(rig.w());
  dvar_set(menus.core, menus.stats, "cg_fov", "65");
  EXPECT_EQ(dvar_get(menus.core, "cg_fov"), "65") << "the menus read their set before it is applied";
  rig.app.update();
  EXPECT_EQ(settings::settings_of(rig.w()).fov, 65.0f);
  // The menus keep no settings of their own: a setting is the record's.
  for (const char* name : {"cg_fov", "r_ssao", "r_shadows"})
    EXPECT_FALSE(menu_records(rig.w()).core.settings.contains(name)) << name;
  EXPECT_EQ(dvar_get(menu_records(rig.w()).core, "r_shadows"), *rig.w().resource<settings::Settings>().find("r_shadows"));
  // A menus' variable that is no setting stays the menus'.
  dvar_set(menus.core, menus.stats, "ui_mapname", "mp_nowhere");
  EXPECT_EQ(menu_records(rig.w()).core.settings.at("ui_mapname"), "mp_nowhere");
  EXPECT_EQ(rig.w().resource<settings::Settings>().find("ui_mapname"), nullptr);
}

struct Click {
  const char* key = nullptr;  // the row clicked, stepped forward; none: no click this frame
};
// A settings page's row clicked (stepped forward, as a click on it does).
void click_system(eng::World& w) {
  const char* key = std::exchange(w.resource_mut<Click>().key, nullptr);
  if (!key) return;
  auto menus = menu_records_mut(w);
  drelk::zone::generic::Item item;
  settings_menu::settings_item_build(item, *settings::setting_name_table_find(key), 0);
  EXPECT_TRUE(settings_menu::setting_item_step(menus.core, menus.stats, item, 1)) << key;
}

// A click on a settings page, in the menus' input of the frame: its set (and
// the sets it makes with it: a preset sets its eight quality settings) is
// applied, and acted on, in the frame of the click.
TEST(MenuSets, AClicksSetIsAppliedInTheFrameOfTheClick) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", nullptr);
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", nullptr);
  struct Case {
    const char* what;
    const char* key;
    const char* name;  // a setting the click changes
    const char* want;
    std::function<bool(const settings::Settings&)> typed;
  };
  const Case cases[] = {
      {"a slider", "cg_fov", "cg_fov", "66", [](const settings::Settings& s) { return s.fov == 66.0f; }},
      {"a toggle", "r_ssao", "r_ssao", "0", [](const settings::Settings& s) { return !s.ambient_occlusion; }},
      {"the quality preset", "r_preset", "r_shadows", "ultra",
       [](const settings::Settings& s) { return s.shadows == settings::ShadowQuality::Ultra; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.app.init_resource<Click>();
    // The frame's menus input, where a click lands; the frame's sets are
    // applied after it.
    rig.app.add_systems(eng::Update, click_system)
        .in_set(MenuSet::MenuInput)
        .before(settings_engine::MenuSyncSet::Sync);
    ui_records_insert(rig.w(), ui_records_new(nullptr, default_setting_pages(), {}));
    rig.app.update();
    rig.app.update();
    ASSERT_NE(*rig.w().resource<settings::Settings>().find(c.name), c.want);
    const std::uint64_t before = rig.applications();
    rig.w().resource_mut<Click>().key = c.key;
    rig.app.update();
    EXPECT_EQ(*rig.w().resource<settings::Settings>().find(c.name), c.want) << "the click's frame";
    EXPECT_TRUE(c.typed(rig.w().resource<settings::Settings>())) << "read into the typed field";
    EXPECT_EQ(rig.applications() - before, 1u) << "and acted on, once";
    rig.app.update();
    EXPECT_EQ(rig.applications() - before, 1u);
  }
}

TEST(MenuSets, TheMenusReadTheEnvironmentsOverridesInTheRecordOnce) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", "on");
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", "rt_low");
  Rig rig;
  ui_records_insert(rig.w(), ui_records_new(nullptr, {}, {}));
  rig.app.update();
  EXPECT_EQ(dvar_get((menu_records(rig.w())).core, "r_filmtint"), "on") << "taken in the frame they were set";
  EXPECT_EQ(dvar_get((menu_records(rig.w())).core, "r_lighting"), "rt_low");
  EXPECT_EQ(*rig.w().resource<settings::Settings>().find("r_filmtint"), "on");
  EXPECT_TRUE(settings_engine::watch_flags(rig.w()).film_tint_kept);
  // The player's later choice stands.
  auto menus = menu_records_mut(rig.w());
  dvar_set(menus.core, menus.stats, "r_filmtint", "off");
  for (int i = 0; i < 2; ++i) rig.app.update();
  EXPECT_EQ(dvar_get((menu_records(rig.w())).core, "r_filmtint"), "off");
  EXPECT_EQ(*rig.w().resource<settings::Settings>().find("r_filmtint"), "off");
  EXPECT_FALSE(settings_engine::watch_flags(rig.w()).film_tint_kept);
}

// One setting set from each place a set comes from: applied in the frame it
// was set, by exactly one run of the applier, and the menus show it.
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
         ui_records_insert(w, ui_records_new(nullptr, {}, std::move(stats)));
       }},
      {"a settings page", "90",
       [](eng::World& w) {
         auto menus = menu_records_mut(w);
         settings_menu::setting_set_synced(menus.core, menus.stats, "cg_fov", "90");
       }},
      {"the console", "70",
       [](eng::World& w) {
         auto menus = menu_records_mut(w);
         console_commands_run(menus, "set cg_fov 70");
       }},
      {"a run", "110",
       [](eng::World& w) {
         w.send(settings::Set{"CG_FOV", "110", settings::SetFrom::Run});
       }},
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
    EXPECT_EQ(settings::settings_of(rig.w()).fov, std::stof(c.fov)) << "in the same frame";
    EXPECT_EQ(dvar_get(menu_records(rig.w()).core, "cg_fov"), c.fov) << "the menus read it there";
    for (int i = 0; i < 3; ++i) rig.app.update();
    EXPECT_EQ(rig.applications() - before, 1u) << "and not again";
  }
}

// A player's settings file as the game writes it today: stats, then the
// settings (a value with an escaped backslash and line feed among them).
constexpr std::string_view kTodaysFile =
    "260 1\n"
    "3000 12\n"
    "dvar cg_fov 90\n"
    "dvar r_shadows low\n"
    "dvar tarnwick_player_name Kes\\\\trel\\nX\n"
    "dvar tarnwick_unlocks harnak\n";

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file reads the same into the setting record and, with nothing changed,
// is written back byte for byte; a change made in the menus is saved in the
// same format.
TEST(SettingsFile, TodaysFileReadsTheSameAndWritesBackUnchanged) {
  testing::ScopedEnv tint("TARNWICK_FILMTINT", nullptr);
  testing::ScopedEnv lighting("TARNWICK_LIGHTING", nullptr);
  testing::ScopedEnv unlocks("TARNWICK_UNLOCKS", nullptr);
  StatsStore parsed;
  EXPECT_EQ(stats_file_parse(parsed, kTodaysFile), 0u);
  EXPECT_EQ(stats_file_text(parsed), kTodaysFile);

  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("tarnwick_settings_file_" + std::to_string(::getpid()) + ".txt");
  std::ofstream(path, std::ios::binary) << kTodaysFile;
  StatsStore loaded = stats_store_load(nullptr, path, path, true);
  loaded.changed = false;  // what loading itself adds is not this test's
  const std::string after_load = stats_file_text(loaded);
  std::filesystem::remove(path);
  loaded.save_path = path;

  Rig rig;
  rig.app.update();
  ui_records_insert(rig.w(), ui_records_new(nullptr, default_setting_pages(), std::move(loaded)));
  for (int i = 0; i < 3; ++i) rig.app.update();
  const settings::Settings& record = rig.w().resource<settings::Settings>();
  EXPECT_EQ(*record.find("cg_fov"), "90");
  EXPECT_EQ(record.fov, 90.0f);
  EXPECT_EQ(*record.find("r_shadows"), "low");
  EXPECT_EQ(dvar_get(menu_records(rig.w()).core, "tarnwick_player_name"), "Kes\\trel\nX") << "a menus' value, no setting";
  EXPECT_EQ(record.find("tarnwick_player_name"), nullptr);
  MenuRecords state = menu_records_mut(rig.w());
  EXPECT_FALSE(state.stats.changed) << "nothing was set";
  ASSERT_TRUE(stats_save_if_dirty(state.stats));
  EXPECT_FALSE(std::filesystem::exists(path)) << "an unchanged store is not written";
  EXPECT_EQ(stats_file_text(state.stats), after_load);

  settings_menu::setting_set_synced(state.core, state.stats, "cg_fov", "80");
  rig.app.update();
  ASSERT_TRUE(stats_save_if_dirty(menu_records_mut(rig.w()).stats));
  std::string want = after_load;
  want.replace(want.find("dvar cg_fov 90\n"), 15, "dvar cg_fov 80\n");
  EXPECT_EQ(file_text(path), want);
  EXPECT_EQ(rig.w().resource<settings::Settings>().fov, 80.0f);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace ui
