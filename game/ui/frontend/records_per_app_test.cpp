// Two headless apps in one process, each with the UI plugin: what the front
// end keeps from frame to frame (the class menus' panel, the campaign's row,
// the match summary) is each app's own, so one app's menus never change what
// the other's show.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "game/state/state.hpp"
#include "game/ui/frontend/match_menus.hpp"
#include "game/ui/frontend/next_test_support.hpp"
#include "game/ui/frontend/screen_memory.hpp"
#include "game/ui/frontend/summary.hpp"
#include "game/ui/ui.hpp"

namespace ui::next {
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
void open_class_menu(UiState& ui, std::string_view focused) {
  Menu tmpl;
  tmpl.window.name = "changeclass";
  tmpl.items = {button("assault", "Assault", 50, "assault_mp,0"), button("sniper", "Sniper", 80, "sniper_mp,0")};
  const std::optional<Menu> built = build_next_match_menu(ui, tmpl, "changeclass");
  ASSERT_TRUE(built);
  ui.open.push_back(ts::entry_of(*built, "changeclass"));
  ui.focus_menu = "changeclass";
  ui.focus_item = index_of(ui.open.back(), focused);
}

// The campaign's main screen, focused on the row "sp_modern_<row>".
void open_campaign(UiState& ui, std::uint32_t row) {
  Menu m;
  m.window.name = "sp_modern";
  for (std::uint32_t r : {1u, 2u, 6u}) {
    Item i = button("sp_modern_" + std::to_string(r), "Row", 90.0f + 20.0f * static_cast<float>(r));
    m.items.push_back(std::move(i));
  }
  ui.open.push_back(ts::entry_of(m, "sp:main_text"));
  ui.focus_menu = "sp:main_text";
  ui.focus_item = index_of(ui.open.back(), "sp_modern_" + std::to_string(row));
}

// The multiplayer main menu on top, where a finished match's summary opens.
void open_main_text(UiState& ui) {
  Menu m;
  m.window.name = "main_text";
  ui.open.push_back(ts::entry_of(m, "main_text"));
}

struct Apps {
  std::array<eng::App, 2> apps;
  Apps() {
    for (eng::App& app : apps) {
      // A state made beforehand keeps the start from reading an install.
      app.world().insert_resource(ts::fixed_font_state());
      app.world().insert_resource(UiImageCaches{});
      app.add_plugin(state::StatePlugin(GameState::Frontend));
      app.add_plugin<UiPlugin>();
      app.update();
    }
  }
  eng::World& world(std::size_t i) { return apps[i].world(); }
};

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
       [](eng::World& w, std::size_t i) { open_class_menu(w.resource_mut<UiState>(), i == 0 ? "sniper" : "assault"); },
       [](const eng::World& w, std::size_t i) {
         EXPECT_EQ(w.resource<ScreenMemory>().class_responses[0], i == 0 ? "sniper_mp" : "assault_mp");
       }},
      {"the campaign's row",
       [](eng::World& w, std::size_t i) { open_campaign(w.resource_mut<UiState>(), i == 0 ? 6 : 1); },
       [](const eng::World& w, std::size_t i) {
         EXPECT_EQ(w.resource<ScreenMemory>().campaign_row, i == 0 ? 6u : 1u);
       }},
      {"the match summary",
       [](eng::World& w, std::size_t i) {
         open_main_text(w.resource_mut<UiState>());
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
         EXPECT_EQ(w.resource<UiState>().open.back().name, i == 0 ? "next_summary" : "main_text");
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

}  // namespace
}  // namespace ui::next
