// The map choice and Find Match menus: map indices read from the classic
// buttons' actions, the tab chosen and its grid, the tab items; the Find
// Match menu's items for the lobbies listed, the mock listings, and the copy
// of the Find Match state.
#include <gtest/gtest.h>

#include <stdexcept>

#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/join.hpp"
#include "game/ui/frontend/maps.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;
using testing_support::fixed_font_state;
using testing_support::drew_letters;
using testing_support::entries_of;
using testing_support::joined_letters;

// Each action is read as free text, so the cases cover numbers glued to letters, a repeated
// command word, no number at all and a number too large.
TEST(MapsMenu, MapIndexFromTheAction) {
  struct Case {
    const char* action;
    std::optional<std::uint64_t> index;
  } cases[] = {{"\"uiScript\" lobbyMap 12 ;", 12},
               {"lobbyMapx7y", 7},
               {"lobbyMap ; lobbyMap 3", std::nullopt},  // only the piece up to the next "lobbyMap" counts
               {"open lobbyMap", std::nullopt},
               {"open maps 4", std::nullopt},
               {"lobbyMap 99999999999999999999", std::nullopt},  // does not fit in 64 bits
               {"lobbyMap \xd9\xa3 5", 5}};                       // a non-ASCII digit is no digit
  for (const Case& c : cases) EXPECT_EQ(lobby_map_index(c.action), c.index) << c.action;
  // Only the first run counts: the 3 after the "c" is left out.
  EXPECT_EQ(first_digit_run("ab12c3"), "12");
  EXPECT_EQ(first_digit_run("none"), "");
}

// With 40 entries all three tabs are filled: 0 to 20 fall on tab 0, 21 to 29 on tab 1, and 30 to
// 39, titled "SORREL", on tab 2.
std::vector<dev::MapEntry> catalogue(std::size_t n) {
  std::vector<dev::MapEntry> out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back({"map" + std::to_string(i), i >= 30 ? "SORREL " + std::to_string(i) : "Map " + std::to_string(i)});
  return out;
}

// Item 0 is a title whose action names a map, so the builder's item type check is exercised in
// each test that uses this template. The buttons therefore start at item 1: the button for the
// n-th index given, counted from 0, is items[n + 1].
Menu classic_maps(std::initializer_list<std::uint64_t> indices) {
  Menu m;
  m.window.name = "private_match_maps";
  m.on_esc = "close private_match_maps";
  gen::Item title;
  title.item_type = 0;
  title.action = "lobbyMap 1";  // not a button
  m.items.push_back(title);
  for (std::uint64_t i : indices) {
    gen::Item b;
    b.item_type = 1;
    b.text = "map " + std::to_string(i);
    b.action = "\"uiScript\" lobbyMap " + std::to_string(i) + " ;";
    b.window.fore_color = {1, 1, 1, 1};
    // A scale other than 0 lets a test see that a tile drops it.
    b.text_scale = 0.3f;
    m.items.push_back(b);
  }
  return m;
}

// The names are kept in item order, so comparing them also checks that tiles come first, then
// tabs, then Back.
std::vector<std::string> names(const Menu& m) {
  std::vector<std::string> out;
  for (const auto& i : m.items) out.push_back(i.window.name);
  return out;
}

// Map 20 is the last index of tab 0, so these three maps share one tab and no tab items are added.
TEST(MapsMenu, StockMapsOnlyGiveOneTabWithoutTabItems) {
  UiRecords ui = fixed_font_state();
  const auto cat = catalogue(40);
  auto m = build_next_maps_menu(ui.core, classic_maps({0, 4, 20}), cat, std::nullopt);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->window.name, "next_maps|0");
  EXPECT_EQ(names(*m), (std::vector<std::string>{"map_0_0", "map_4_1", "map_20_2", "cac_back"}));
  // The button's script and text must survive the rebuild, while its text scale is set to 0. Back
  // takes over the template's escape script.
  EXPECT_EQ(m->items[1].action, "\"uiScript\" lobbyMap 4 ;");
  EXPECT_EQ(m->items[1].text, "map 4");
  EXPECT_EQ(m->items[1].text_scale, 0);
  EXPECT_EQ(m->items[3].action, "close private_match_maps");
  // Six columns: tile width (1728 - 80) / 6, 16:9 high.
  const float tw = (1728.0f - 80) / 6;
  // The second tile lies one column to the right: the width is about 274.7, so x is 96 + 274.7 +
  // 16, about 386.7, still in the first row at y 256.
  EXPECT_EQ(m->items[1].window.rect, next_item_rect({96 + tw + 16, 256, tw, tw * 9 / 16}));
  // The template still holds its title here, and the title's "lobbyMap 1" does not count as a map.
  EXPECT_FALSE(build_next_maps_menu(ui.core, classic_maps({}), cat, std::nullopt));
}

TEST(MapsMenu, TheChosenTabTheCurrentMapsTabOrTheFirstWithMaps) {
  UiRecords ui = fixed_font_state();
  const auto cat = catalogue(40);
  // One map for tab 0, two for tab 1 and one for tab 2, so a valid setting is never refused for
  // want of maps.
  const Menu tmpl = classic_maps({2, 21, 22, 31});
  struct Case {
    const char* setting;
    std::optional<std::uint64_t> current;
    const char* name;
  } cases[] = {{"", std::nullopt, "next_maps|0"},   {"2", std::nullopt, "next_maps|2"},
               {"+1", 0, "next_maps|1"},            {"7", 22, "next_maps|1"},
               {"x", 35, "next_maps|2"},            {"", 99, "next_maps|0"}};  // 99: no such map, counts as the first
  for (const Case& c : cases) {
    // The records are shared by all cases, so the setting is written each time, the empty one
    // included; otherwise the previous case's choice would carry over.
    dvar_set(ui.core, ui.stats, "ui_next_maptab", c.setting);
    auto m = build_next_maps_menu(ui.core, tmpl, cat, c.current);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->window.name, c.name) << c.setting;
  }
  // A current map on a tab the template has no map for: the first tab with maps.
  dvar_set(ui.core, ui.stats, "ui_next_maptab", "");
  auto stock = build_next_maps_menu(ui.core, classic_maps({1, 2}), cat, 35);
  ASSERT_TRUE(stock);
  EXPECT_EQ(stock->window.name, "next_maps|0");

  dvar_set(ui.core, ui.stats, "ui_next_maptab", "1");
  auto m = build_next_maps_menu(ui.core, tmpl, cat, std::nullopt);
  ASSERT_TRUE(m);
  // The tile's second number restarts at 0 on the tab, and the tab being shown gets an item as
  // well.
  EXPECT_EQ(names(*m), (std::vector<std::string>{"map_21_0", "map_22_1", "maptab_0", "maptab_1", "maptab_2",
                                                 "cac_back"}));
  // Item 4 follows two tiles and the first two tabs. As the third tab shown, it sits 2 * 300 units
  // to the right of 96.
  const auto& tab2 = m->items[4];
  EXPECT_EQ(tab2.text, "Sorrel");
  EXPECT_EQ(tab2.window.rect, next_item_rect({96 + 600, 186, 284, 44}));
  // The setting must be written before the menu is closed and opened again, or the reopened menu
  // would be built for the old tab.
  EXPECT_EQ(tab2.action, "\"play\" \"mouse_click\" ; \"setdvar\" \"ui_next_maptab\" \"2\" ; \"close\" \"self\" ; "
                         "\"open\" \"private_match_maps\" ; ");
}

// Tab 0 has only 21 indices, so four of them are repeated to reach the 25 tiles that switch to
// seven columns. Repeated maps each keep a tile of their own.
TEST(MapsMenu, ManyMapsTakeSevenColumnsAndFitTheGridHeight) {
  UiRecords ui = fixed_font_state();
  const auto cat = catalogue(40);
  Menu tmpl;
  for (std::uint64_t i = 0; i < 21; ++i) tmpl.items.push_back(classic_maps({i}).items[1]);
  tmpl.items.push_back(classic_maps({0}).items[1]);
  tmpl.items.push_back(classic_maps({1}).items[1]);
  tmpl.items.push_back(classic_maps({2}).items[1]);
  tmpl.items.push_back(classic_maps({3}).items[1]);  // 25 tiles
  auto m = build_next_maps_menu(ui.core, tmpl, cat, std::nullopt);
  ASSERT_TRUE(m);
  const float tw = (1728.0f - 96) / 7;
  // Four rows would allow 164 units each, but the 16:9 height of a tile about 233.1 wide is about
  // 131.1, so the smaller value holds.
  const float th = std::min(tw * 9 / 16, (704.0f - 48) / 4);
  // Tile 24 is the last: 24 / 7 gives row 3 and 24 % 7 gives column 3.
  EXPECT_EQ(m->items[24].window.rect, next_item_rect({96 + (tw + 16) * 3, 256 + (th + 16) * 3, tw, th}));
}

// A tile's title fits the tile: a long one is cut with "...", and a map that
// is not installed says so on a line of its own instead of in the title.
TEST(MapsScreen, TitlesFitTheirTilesAndMissingMapsSaySo) {
  // Thirteen maps stay on six columns, so each tile is about 274.7 wide and a title may take about
  // 242.7.
  UiRecords ui = fixed_font_state();
  auto cat = catalogue(13);
  cat[2] = {"mp_morrow", "Morrowfield", false};
  cat[3] = {"mp_long", "The Very Long Name Of A Custom Map That Goes On", true};
  Menu tmpl = classic_maps({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // The template's title item shifts the buttons by one: items[3] is the button of map 2 and
  // items[4] that of map 3, matching the catalogue entries replaced above.
  tmpl.items[3].text = "Morrowfield (not installed)";
  tmpl.items[4].text = cat[3].title;
  auto m = build_next_maps_menu(ui.core, tmpl, cat, std::nullopt);
  ASSERT_TRUE(m);
  OpenMenu entry{m->window.name, std::vector<bool>(m->items.size(), true), {}, std::make_shared<Menu>(*m)};
  // The per-item vectors are sized to the menu's items, as the visibility flags are in the line
  // above.
  entry.item_slots.resize(m->items.size());
  std::vector<draw::DrawCommand> list;
  draw_next_maps(ui.core, ui.stats, ui.content.content, entry, 1920, 1080, list, cat, "map0");
  const std::string letters = joined_letters(list);
  EXPECT_FALSE(drew_letters(letters, "(not installed)"));
  EXPECT_TRUE(drew_letters(letters, "NOT INSTALLED"));
  EXPECT_TRUE(drew_letters(letters, "Morrowfield"));
  const float tw = (1728.0f - 16 * 5) / 6;
  std::vector<draw::DrawCommand> none;
  // This canvas only measures text. It is tied to a list of its own, so the painted commands under
  // test stay as they are.
  const NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, none, 1920, 1080);
  bool cut = false;
  for (const auto& t : entries_of<draw::Text>(list)) {
    // The cut title keeps its beginning, so it is found by its first words. If it were not painted
    // at all, cut would stay false and the test would fail too.
    if (t.text.starts_with("The Very")) {
      cut = t.text.ends_with("...");
      EXPECT_LE(next_text_size(c, {26, 0, 1, false}, t.text), tw - 32) << t.text;
    }
  }
  EXPECT_TRUE(cut) << "the long title was not cut";
}

// The five controls come first, then a row for each listed lobby up to twelve, then Back.
TEST(FindMatchMenu, ControlsRowsAndBack) {
  UiRecords ui;
  const Menu none = build_next_join_menu(ui.find_match.find_match);
  EXPECT_EQ(names(none), (std::vector<std::string>{"mm_find", "mm_mode", "mm_full", "mm_ping", "mm_refresh",
                                                   "cac_back"}));
  EXPECT_EQ(none.items.size(), 6u);
  EXPECT_EQ(none.items.back().action, none.on_esc);
  // Escape and Back run the same script, and it begins by cancelling the search.
  EXPECT_TRUE(none.on_esc.starts_with("\"play\" \"mouse_click\" ; \"uiScript\" \"mmCancel\" ;"));
  // Fifteen listings are more than the twelve rows the menu offers, which gives 5 + 12 + 1 = 18
  // items.
  for (int i = 0; i < 15; ++i)
    ui.find_match.find_match.lobbies.push_back(mock_lobby_listing("mp_a", "war", 4, 0, 20, 0, 0, "host"));
  const Menu full = build_next_join_menu(ui.find_match.find_match);
  ASSERT_EQ(full.items.size(), 5u + 12 + 1);
  // The last row: its name and script count from 0, its text from 1, and its top lies at 300 + 54
  // * 11 = 894.
  const auto& row = full.items[5 + 11];
  EXPECT_EQ(row.window.name, "mm_row_11");
  EXPECT_EQ(row.text, "Lobby 12");
  EXPECT_EQ(row.action, "\"play\" \"mouse_click\" ; \"uiScript\" \"mmJoin\" \"11\" ; ");
  EXPECT_EQ(row.window.rect, next_item_rect({850, 300 + 54 * 11, 950, 50}));
  EXPECT_EQ(row.on_focus, "\"play\" \"mouse_over\" ; ");
}

// The capacity stays 12 whatever the player count, so 12 and 40 players leave the lobby closed and
// 5 leave it open. The expected ids fit players * 7 + ping kept to 8 bits: 40 * 7 + 10 = 290 gives
// 34.
TEST(FindMatchMenu, MockListings) {
  struct Case {
    std::uint8_t players;
    std::uint16_t ping;
    std::uint8_t open;
    std::uint64_t id;
  } cases[] = {{12, 0, 0, 84}, {5, 42, 1, 77}, {40, 10, 0, 34}};
  for (const Case& c : cases) {
    const LobbyListing l = mock_lobby_listing("mp_a", "war", c.players, 2, c.ping, 1, 30, "h");
    EXPECT_EQ(l.open, c.open) << int(c.players);
    EXPECT_EQ(l.lobby_id, c.id) << int(c.players);
    EXPECT_EQ(l.capacity, 12);
    EXPECT_EQ(l.relay_entry, 0u);
  }
}

TEST(FindMatchState, NewMenuRecordsHaveNoListingsAndNoSearch) {
  const UiRecords ui = ui_records_new(nullptr, {}, {});
  // Comparing with a default-built state covers its fields at once, through its equality operator.
  EXPECT_EQ(ui.find_match.find_match, FindMatchState{});
  EXPECT_TRUE(ui.find_match.matchmaking.requests.empty());
  EXPECT_FALSE(ui.find_match.matchmaking.searching);
}

// State 2 shows no time although seconds are given. State 1 shows minutes and padded seconds, so
// 125 becomes 2:05. State 0 counts down only while seconds remain.
TEST(FindMatchScreen, ListingTexts) {
  struct Case {
    std::uint16_t state, seconds;
    const char* text;
  } cases[] = {{2, 10, "Ending"}, {1, 125, "In match 2:05"}, {1, 0, "In match 0:00"}, {0, 7, "Starting in 7"},
               {0, 0, "In lobby"}};
  for (const Case& c : cases) {
    LobbyListing l;
    l.state = c.state;
    l.state_seconds = c.seconds;
    EXPECT_EQ(listing_status_text(l), c.text);
  }
  EXPECT_EQ(mode_key_name("war3p"), "3rd Person TDM");
  // Mode keys are matched with their case, and an unknown key gives "?".
  EXPECT_EQ(mode_key_name("WAR"), "?");
  LobbyListing big = mock_lobby_listing("mp_a", "war", 18, 0, 20, 0, 0, "h");
  // With room for 24, the lobby is not full at 18 players, so the refusal below can come only from
  // the limit of 18. One player fewer makes it joinable until open is cleared.
  big.capacity = 24;
  big.open = 1;
  EXPECT_FALSE(listing_is_joinable(big));  // joining stops at 18 players
  big.players = 17;
  EXPECT_TRUE(listing_is_joinable(big));
  big.open = 0;
  EXPECT_FALSE(listing_is_joinable(big));
}

TEST(FindMatchScreen, PaintsRowsForTheListedLobbiesAtMostTwelve) {
  UiRecords ui = fixed_font_state();
  OpenMenu e;
  e.name = "next_join";
  // The menu is built without listings and kept for the later paints: the painted rows follow the
  // state passed to draw_next_join, not the menu's items.
  e.menu = std::make_shared<const Menu>(build_next_join_menu(ui.find_match.find_match));
  // Each painted row shows one map picture, so counting images named "loadscreen_" counts rows.
  auto thumbnails = [](const std::vector<draw::DrawCommand>& list) {
    std::size_t n = 0;
    for (const auto& q : testing_support::entries_of<draw::HudImage>(list)) n += q.image.starts_with("loadscreen_");
    return n;
  };
  std::vector<draw::DrawCommand> list;
  draw_next_join(ui.core, ui.stats, ui.content.content, e, 1920, 1080, list, FindMatchState{}, {});
  bool looking = false;
  for (const auto& t : testing_support::entries_of<draw::Text>(list)) looking = looking || t.text == "Looking for lobbies...";
  EXPECT_TRUE(looking);
  EXPECT_EQ(thumbnails(list), 0u);

  FindMatchState f;
  for (int i = 0; i < 15; ++i) f.lobbies.push_back(mock_lobby_listing("mp_a", "war", 4, 0, 20, 0, 0, "host"));
  // 18 players reach the joining limit although the capacity is 24, so this row must show the
  // padlock.
  f.lobbies[0].players = 18;
  f.lobbies[0].capacity = 24;
  // Painting appends to the list, so it is emptied first; leftovers from the earlier paint would
  // distort the counts.
  list.clear();
  draw_next_join(ui.core, ui.stats, ui.content.content, e, 1920, 1080, list, f, {});
  EXPECT_EQ(thumbnails(list), 12u);
  std::size_t padlocks = 0;
  // A padlock is recognised by the left texture edge of atlas cell 6, and the range of y takes in
  // the first row, which starts at 300.
  for (const auto& q : testing_support::quads_of(list, "next:icons_menu"))
    padlocks += q.s0 == next_atlas_cell("next:icons_menu", 6).u0 && q.y > 300 && q.y < 360;
  EXPECT_EQ(padlocks, 1u);  // only the first row is full

  auto other = std::make_shared<Menu>();
  other->window.name = "next_lobby";
  // The entry keeps the name "next_join" while its menu is now "next_lobby", so the painter has to
  // go by the menu's window name.
  e.menu = other;
  list.clear();
  draw_next_join(ui.core, ui.stats, ui.content.content, e, 1920, 1080, list, f, {});
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace ui::frontend
