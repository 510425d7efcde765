// Two headless apps in one process, each with the UI plugin: what the front
// end keeps from frame to frame (the class menus' panel, the campaign's row,
// the match summary, the custom camos, the font atlases its text asked for)
// is each app's own,
// so one app's menus never change what the other's show.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/window/window.hpp"
#include "game/audio/audio.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/settings/plugin.hpp"
#include "game/state/state.hpp"
#include "game/supply/supply.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/draw/draw_list.hpp"
#include "game/ui/frontend/font.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/frontend/match_menus.hpp"
#include "game/ui/frontend/screen_memory.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/commands.hpp"
#include "game/ui/ui.hpp"
#include "testing/scoped_env.hpp"

namespace ui::frontend {
namespace {

namespace ts = testing_support;
using drelk::zone::generic::Item;

Item button(std::string name, std::string text, float y, std::string response = "") {
  Item i;
  i.window.name = std::move(name);
  i.text = std::move(text);
  i.item_type = 1;
  i.window.rect = {-300, y, 200, 20, 2, 1};
  i.window.dynamic_flags = 4;
  if (!response.empty()) i.action = "\"scriptMenuResponse\" \"" + response + "\" ; ";
  return i;
}

// The item of the entry's menu with that name.
std::uint64_t index_of(const OpenMenu& entry, std::string_view name) {
  for (std::size_t i = 0; i < entry.menu->items.size(); ++i)
    if (entry.menu->items[i].window.name == name) return i;
  ADD_FAILURE() << name;
  return 0;
}

// The class menu's copy, focused on the row `focused` of the app's own UI state.
void open_class_menu(MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                     std::string_view focused) {
  Menu tmpl;
  tmpl.window.name = "changeclass";
  tmpl.items = {button("assault", "Assault", 50, "assault_mp,0"), button("sniper", "Sniper", 80, "sniper_mp,0")};
  const std::optional<Menu> built = build_next_match_menu(core, stats, content, tmpl, "changeclass");
  ASSERT_TRUE(built);
  core.open.push_back(ts::entry_of(*built, "changeclass"));
  core.focus_menu = "changeclass";
  core.focus_item = index_of(core.open.back(), focused);
}

// The campaign's main screen, focused on the row "sp_modern_<row>".
void open_campaign(MenuCore& core, std::uint32_t row) {
  Menu m;
  m.window.name = "sp_modern";
  for (std::uint32_t r : {1u, 2u, 6u}) {
    Item i = button("sp_modern_" + std::to_string(r), "Row", 90.0f + 20.0f * static_cast<float>(r));
    m.items.push_back(std::move(i));
  }
  core.open.push_back(ts::entry_of(m, "sp:main_text"));
  core.focus_menu = "sp:main_text";
  core.focus_item = index_of(core.open.back(), "sp_modern_" + std::to_string(row));
}

// The multiplayer main menu on top, where a finished match's summary opens.
void open_main_text(MenuCore& core) {
  Menu m;
  m.window.name = "main_text";
  core.open.push_back(ts::entry_of(m, "main_text"));
}

struct Apps {
  std::array<eng::App, 2> apps;
  Apps() {
    for (eng::App& app : apps) {
      // A state made beforehand keeps the start from reading an install.
      ui_records_insert(app.world(), ts::fixed_font_state());
      app.world().insert_resource(UiImageCaches{});
      app.add_plugin(state::StatePlugin(GameState::Frontend));
      app.add_plugin<audio::SfxPlugin>();
      app.add_plugin<settings::SettingsRecordPlugin>();
      app.add_plugin<UiPlugin>();
      app.update();
    }
  }
  eng::World& world(std::size_t i) { return apps[i].world(); }
};

// The menus' switches are each app's own: two apps built one after the other
// under different values of a switch each follow the value it was built with,
// whatever the first app of the process saw.
TEST(RecordsPerApp, EachAppFollowsTheMenuSwitchesItWasBuiltWith) {
  struct Case {
    const char* name;
    std::array<const char*, 2> values;  // the switch while app 0 and app 1 are built; null: unset
    // Whether app `w` shows what the switch turns on.
    std::function<bool(eng::World& w)> shown;
  };
  const Case cases[] = {
      {"TARNWICK_TESTFEATURES",
       {"1", nullptr},
       [](eng::World& w) {  // the lobby offers the third-person mode
         MenuRecords ui = menu_records_mut(w);
         std::vector<std::string> words{"lobbyMode", "9"};
         lobby::lobby_ui_script(ui, words);
         return ui.lobby.lobby.mode == 6;
       }},
      {"TARNWICK_TESTFEATURES",
       {nullptr, "1"},
       [](eng::World& w) {
         MenuRecords ui = menu_records_mut(w);
         std::vector<std::string> words{"lobbyMode", "9"};
         lobby::lobby_ui_script(ui, words);
         return ui.lobby.lobby.mode == 6;
       }},
      {"TARNWICK_UINEXT",
       {"1", nullptr},
       [](eng::World& w) {  // the new style's cursor over the classic menu style
         MenuRecords ui = menu_records_mut(w);
         dvar_set(ui.core, ui.stats, "ui_menustyle", "Classic");
         std::vector<draw::DrawCommand> out;
         return draw::menu_cursor_draw(ui.core, 10, 10, 480, out);
       }},
      {"TARNWICK_SUPPLYTIME",
       {nullptr, "120"},
       [](eng::World& w) {  // the drops' interval the menus show is the supply feature's
         const float interval = ::supply::supply_record(w).interval;
         EXPECT_EQ(menu_records(w).core.supply.interval, interval);
         return interval == 120.0f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<eng::App, 2> apps;
    for (std::size_t i = 0; i < 2; ++i) {
      eng::App& app = apps[i];
      ui_records_insert(app.world(), ts::fixed_font_state());
      app.world().insert_resource(UiImageCaches{});
      app.world().insert_resource(::supply::SupplyRecord{});  // blank: never read from a file
      {
        ::testing::ScopedEnv value(c.name, c.values[i]);
        app.add_plugin(state::StatePlugin(GameState::Frontend));
        app.add_plugin<audio::SfxPlugin>();
        app.add_plugin<settings::SettingsRecordPlugin>();
        app.add_plugin<UiPlugin>();
        app.add_plugin<::supply::SupplyPlugin>();
      }
      app.update();
    }
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(c.shown(apps[i].world()), c.values[i] != nullptr) << "app " << i;
  }
}

TEST(RecordsPerApp, EachAppKeepsItsOwnFrontEndRecords) {
  struct Case {
    const char* record;
    // Puts app `i`'s own menus (and records) in place.
    std::function<void(eng::World&, std::size_t i)> arrange;
    // What app `i` holds after both apps ran a frame.
    std::function<void(const eng::World&, std::size_t i)> expect;
  };
  const Case cases[] = {
      {"the class menus' panel",
       [](eng::World& w, std::size_t i) {
         auto menus = menu_records_mut(w);
         open_class_menu(menus.core, menus.stats, menus.content.content, i == 0 ? "sniper" : "assault");
       },
       [](const eng::World& w, std::size_t i) {
         EXPECT_EQ(w.resource<ScreenMemory>().class_responses[0], i == 0 ? "sniper_mp" : "assault_mp");
       }},
      {"the campaign's row",
       [](eng::World& w, std::size_t i) {
         auto menus = menu_records_mut(w);
         open_campaign(menus.core, i == 0 ? 6 : 1);
       },
       [](const eng::World& w, std::size_t i) {
         EXPECT_EQ(w.resource<ScreenMemory>().campaign_row, i == 0 ? 6u : 1u);
       }},
      {"the match summary",
       [](eng::World& w, std::size_t i) {
         auto menus = menu_records_mut(w);
         open_main_text(menus.core);
         // App 0's match is over and its summary waits; app 1's match still records.
         auto& record = w.resource_mut<MatchSummaryRecord>();
         summary_begin_match(record, i == 0 ? "mp_first" : "mp_second", 100, false);
         summary_add_xp(record, SummaryXp::Combat, i == 0 ? 40 : 70);
         if (i == 0) summary_end_match(record, 1, 3, 1, 0, "Team Deathmatch");
       },
       [](const eng::World& w, std::size_t i) {
         const std::optional<MatchSummary>& s = w.resource<MatchSummaryRecord>().summary;
         ASSERT_TRUE(s);
         EXPECT_EQ(s->map, i == 0 ? "mp_first" : "mp_second");
         EXPECT_EQ(s->combat_xp, i == 0 ? 40u : 70u);
         // Shown once: app 0's is taken and opens over its menu, app 1's goes on recording.
         EXPECT_FALSE(s->pending);
         EXPECT_EQ(s->recording, i == 1);
         EXPECT_EQ(menu_records(w).core.open.back().name, i == 0 ? "next_summary" : "main_text");
       }},
      {"the custom camos the menus save and the gun models paint",
       [](eng::World& w, std::size_t i) {
         camos::CustomCamo camo = camos::custom_camo_default(0);
         camo.name = i == 0 ? "Marsh" : "Dune";
         camos::custom_camo_table_store((menu_records(w)).core, 300, camo);
         if (i == 1) camos::custom_camo_table_store((menu_records(w)).core, 305, camos::custom_camo_default(5));
       },
       [](const eng::World& w, std::size_t i) {
         const auto mine = camos::custom_camo_table_get((menu_records(w)).core, 300);
         ASSERT_TRUE(mine);
         EXPECT_EQ(mine->name, i == 0 ? "Marsh" : "Dune");
         EXPECT_EQ(camos::custom_camo_table_get((menu_records(w)).core, 305) != nullptr, i == 1);
         // What the gun builder is handed is the same app's table.
         const gunmodel::CamoTable built = gunmodel::custom_camos_of(w);
         ASSERT_TRUE(built[0]);
         EXPECT_EQ(built[0]->name, i == 0 ? "Marsh" : "Dune");
         EXPECT_EQ(built[5] != nullptr, i == 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Apps apps;
    for (std::size_t i = 0; i < 2; ++i) c.arrange(apps.world(i), i);
    for (std::size_t i = 0; i < 2; ++i) apps.apps[i].update();
    for (std::size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "app 0" : "app 1");
      c.expect(apps.world(i), i);
    }
  }
}

// Two apps with the supply feature, each record starting from the test
// switch's two drops (and so never saved): the supply record each app's menus
// show and change is the one that app's supply feature keeps, and a drop
// opened in one app's menus leaves the other app's drops as they were.
TEST(RecordsPerApp, EachAppsMenusOpenItsOwnSupplyDrops) {
  ::setenv("TARNWICK_SUPPLYDROPS", "2", 1);
  std::array<eng::App, 2> apps;
  for (eng::App& app : apps) {
    ui_records_insert(app.world(), ts::fixed_font_state());
    app.world().insert_resource(UiImageCaches{});
    app.add_plugin(state::StatePlugin(GameState::Frontend));
    app.add_plugin<audio::SfxPlugin>();
    app.add_plugin<settings::SettingsRecordPlugin>();
    app.add_plugin<UiPlugin>();
    app.add_plugin<::supply::SupplyPlugin>();
    app.update();
  }
  const std::vector<std::string> open{"supplyOpen"};
  auto first = menu_records_mut(apps[0].world());
  EXPECT_TRUE(supply::supply_command(first, open));
  for (eng::App& app : apps) app.update();
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "app 0" : "app 1");
    const eng::World& w = apps[i].world();
    const ::supply::SupplyRecord record = ::supply::supply_record(w);
    EXPECT_TRUE(menu_records(w).core.supply.same(record));
    EXPECT_EQ(record.with([](const ::supply::SupplyState& s) { return s.unopened_drops; }), i == 0 ? 1u : 2u);
  }
  EXPECT_FALSE(::supply::supply_record(apps[0].world()).same(::supply::supply_record(apps[1].world())));
  ::unsetenv("TARNWICK_SUPPLYDROPS");
}

// A popup over the front end: its message is a text of the variable font's
// semi weight at 30 pixels on a 1920 x 1080 window.
void open_popup(MenuCore& core, std::string message) {
  Menu m;
  m.window.name = "next_popup|notice";
  Item text;
  text.window.name = "popup_message";
  text.text = std::move(message);
  m.items.push_back(std::move(text));
  core.open.push_back(ts::entry_of(m, "next_popup|notice"));
}

// The atlases each app builds go into its own content at that content's
// indices, for the seeds and for the size its own text asked for; the apps'
// contents differ in length, so an index of one is wrong for the other.
TEST(RecordsPerApp, EachAppBuildsTheFontAtlasesOfItsOwnTextIntoItsOwnContent) {
  if (!next_font_file()) GTEST_SKIP() << "no font file";
  std::array<eng::App, 2> apps;
  for (std::size_t i = 0; i < 2; ++i) {
    UiRecords ui = ts::fixed_font_state();
    auto content = std::make_shared<UiContent>(*ui.content.content);
    for (std::size_t extra = 0; extra < 3 * i; ++extra)
      content->fonts.push_back(ts::fixed_font("fonts/extraFont", 12, 8));
    ui.content.content = content;
    eng::Window window;
    window.size = {1920, 1080};
    apps[i].world().spawn(std::move(window), eng::PrimaryWindow{});
    ui_records_insert(apps[i].world(), std::move(ui));
    apps[i].world().insert_resource(UiImageCaches{});
    apps[i].add_plugin(state::StatePlugin(GameState::Frontend));
    apps[i].add_plugin<audio::SfxPlugin>();
    apps[i].add_plugin<settings::SettingsRecordPlugin>();
    apps[i].add_plugin<UiPlugin>();
  }
  // Frames taken in turn: the front end's start and the seeds; the popup's
  // text asking for its size; that atlas built.
  for (eng::App& app : apps) app.update();
  for (eng::App& app : apps) {
    auto menus = menu_records_mut(app.world());
    open_popup(menus.core, "Signed in.");
  }
  for (int frame = 0; frame < 2; ++frame)
    for (eng::App& app : apps) app.update();

  const auto S = static_cast<std::uint8_t>(FontWeight::Semi);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "app 0" : "app 1");
    const eng::World& w = apps[i].world();
    const auto& fonts = menu_records(w).content.content->fonts;
    std::vector<std::string> atlases;
    for (std::size_t f = 2 + 3 * i; f < fonts.size(); ++f) atlases.push_back(fonts[f].name);
    // The seeds first, then the sizes the popup's texts asked for, each once.
    ASSERT_GE(atlases.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(atlases.begin(), atlases.begin() + 3),
              (std::vector<std::string>{"next:font_r_20", "next:font_s_20", "next:font_d_40"}));
    EXPECT_EQ(std::count(atlases.begin(), atlases.end(), "next:font_s_30"), 1);
    EXPECT_EQ(std::set<std::string>(atlases.begin(), atlases.end()).size(), atlases.size());
    const FontState& state = w.resource<FontAtlases>().state;
    EXPECT_TRUE(state.ready.contains({S, 30}));
    for (const auto& [key, ref] : state.ready) {
      ASSERT_LT(ref.index, fonts.size());
      EXPECT_EQ(fonts[ref.index].name, font_atlas_name(font_weight_of(key.first), key.second));
    }
  }
}

}  // namespace
}  // namespace ui::frontend
