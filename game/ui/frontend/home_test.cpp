// The home screen: which base-game buttons become which tiles, the layout,
// the hit regions falling on the painted rows for window shapes of 16:9 and
// wider, and what the painter draws for focus, hidden tiles, menus above,
// the supply badge and the open animation.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/home.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "base/ascii.hpp"
#include "game/campaign/missions.hpp"
#include "game/ui/main_menu.hpp"

#include "game/ui/draw/placement.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/supply/commands.hpp"

namespace ui::frontend {
namespace {

namespace gen = drelk::zone::generic;
using testing_support::entries_of;
using testing_support::fixed_font_state;
using testing_support::quads_of;

// The look set here differs on purpose from what the home builder writes (text scale 0, a
// transparent colour, alignment 2 and 1), so a field left unconverted shows up in the checks. The
// flag value 4 and the scripts are the parts expected to come through unchanged.
gen::Item button(std::string text, std::string action = "open x") {
  gen::Item i;
  i.item_type = 1;
  i.text = std::move(text);
  i.action = std::move(action);
  i.window.name = "button";
  i.window.rect = {20, 100, 200, 20, 1, 1};
  i.window.fore_color = {1, 1, 1, 1};
  i.window.dynamic_flags = 4;
  i.text_scale = 0.4f;
  return i;
}

// The label takes index 0, so the first text given lands at items[1], and tests that set a
// button's action rely on that index. The label's text would match the Options tile, so a builder
// that went by text and ignored item_type would yield one tile too many.
Menu base_menu(std::initializer_list<const char*> texts) {
  Menu m;
  m.window.name = "main_text";
  m.on_esc = "close main_text";
  gen::Item label;
  label.item_type = 0;
  label.text = "Options";  // not a button: never a tile
  m.items.push_back(label);
  for (const char* t : texts) m.items.push_back(button(t));
  return m;
}

// Keeps the menu's order and any repeated names, so comparing the result checks the order of the
// tiles as well as their presence.
std::vector<std::string> names(const Menu& m) {
  std::vector<std::string> out;
  for (const auto& i : m.items) out.push_back(i.window.name);
  return out;
}

// The lookup gets lower-case text, which lets the table mix cases freely. Several texts may lead
// to one tile, as "START NEW SERVER" and "Private Match" both give 3, while "Mods" has no keyword
// and gives no tile instead of a default one.
TEST(HomeBuilder, ButtonsBecomeTilesByTheirKeywords) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> tile;
  } cases[] = {{"START NEW SERVER", 3},   {"Private Match", 3},      {"Rank & Challenges", 8},
               {"Options and Controls", 10}, {"Join Game", 4},        {"Create A Class", 5},
               {"Select profile", 9},     {"Quit", 13},              {"Mods", std::nullopt},
               {"Campaign", 0},           {"single player", 12}};
  for (const Case& c : cases)
    EXPECT_EQ(home_tile_for_text(base::to_ascii_lower(c.text)), c.tile) << c.text;
}

// Of the six buttons, the blank one and "Mods" match no tile and drop out in both builds.
// "Campaign" depends on the last argument, which turns the test features on.
TEST(HomeBuilder, KeepsTheButtonsScriptsUnderNewNamesAsInvisibleRegions) {
  UiRecords ui = fixed_font_state();
  Menu m = base_menu({"Start New Server", "Campaign", "Options", "  ", "Mods", "Quit"});
  m.items[1].action = "\"createserver\"";
  m.items[1].on_focus = "play mouse_over";
  auto home = build_next_home_menu(ui.core, ui.stats, ui.content.content, m, false);
  ASSERT_TRUE(home);
  // The window is renamed but on_esc is copied as it stands, so Esc still closes the menu under
  // its base name, main_text.
  EXPECT_EQ(home->window.name, "main_modern");
  EXPECT_EQ(home->on_esc, "close main_text");
  EXPECT_EQ(names(*home), (std::vector<std::string>{"modern_3", "modern_10", "modern_13"}));  // campaign off
  const gen::Item& pm = home->items[0];
  // The button said "Start New Server"; the tile's own label replaces that text, while the scripts
  // stay those of the button.
  EXPECT_EQ(pm.text, "Private Match");
  EXPECT_EQ(pm.action, "\"createserver\"");
  EXPECT_EQ(pm.on_focus, "play mouse_over");
  // Scale 0 and a fully transparent colour keep the menu runtime from showing the item's text,
  // leaving the visible row to the painter.
  EXPECT_EQ(pm.text_scale, 0);
  EXPECT_EQ(pm.window.fore_color, (gen::Color4{0, 0, 0, 0}));
  EXPECT_EQ(pm.window.dynamic_flags, 4u);
  // Alignment 2 and 1 is the pair next_item_rect writes, where x counts from the middle of the
  // screen and y from its top.
  EXPECT_EQ(pm.window.rect.horz_align, 2);
  EXPECT_EQ(pm.window.rect.vert_align, 1);

  // The tiles follow the order of the source buttons and not their numbers: Campaign is the second
  // button, so modern_0 comes after modern_3.
  auto with_tests = build_next_home_menu(ui.core, ui.stats, ui.content.content, m, true);
  ASSERT_TRUE(with_tests);
  EXPECT_EQ(names(*with_tests), (std::vector<std::string>{"modern_3", "modern_0", "modern_10", "modern_13"}));

  // A menu in which no button becomes a tile gives no home menu at all, even with the test
  // features on.
  EXPECT_FALSE(build_next_home_menu(ui.core, ui.stats, ui.content.content, base_menu({"Mods", "Credits"}), true));
}

// The campaign's mission table for a test, put back as it was after.
struct MissionTable {
  // This initialiser runs before the constructor's body, so it copies the table before the body
  // replaces it.
  std::vector<campaign::Mission> before = campaign::campaign_missions();
  explicit MissionTable(std::vector<campaign::Mission> table) { campaign::set_campaign_missions(std::move(table)); }
  // Runs at the end of the scope, also when a failed ASSERT returns early from the test, so later
  // tests don't see this table.
  ~MissionTable() { campaign::set_campaign_missions(std::move(before)); }
};

campaign::Mission mission(std::string level, std::string title) {
  campaign::Mission m;
  m.level = std::move(level);
  m.title = std::move(title);
  return m;
}

// With the test features on, the main menu's first-mission row takes the
// title and map key of the mission table's first row, and the home screen
// keeps it as tile 1 under that title, with the mission's preview.
TEST(HomeBuilder, TheFirstMissionTileComesFromTheMissionTable) {
  UiRecords ui = fixed_font_state();
  Menu m = base_menu({"Start New Server", "Options"});
  m.items[1].action = "\"createserver\"";
  {
    campaign::Mission outpost = mission("sp_outpost", "Outpost");
    // The objective's text has no full stop; the preview description below adds one after it.
    outpost.objectives.push_back({"clear", "Clear the outpost of its guard", {}});
    MissionTable table({outpost, mission("sp_yard", "Yard")});
    // Has to come after the MissionTable, since it reads the table in force at the call: the first
    // row, sp_outpost, and not sp_yard.
    const auto first = first_campaign_mission();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "Outpost");
    EXPECT_EQ(first->map, "sp_outpost");
    const auto main = main_menu_add_entries(m, true, first);
    ASSERT_TRUE(main);
    // The row is found by the command it runs, so the check doesn't depend on its place among the
    // other entries the main menu adds.
    const auto row = std::find_if(main->items.begin(), main->items.end(),
                                  [](const gen::Item& i) { return i.action.find("startCampaign sp_outpost ;") != std::string::npos; });
    ASSERT_NE(row, main->items.end());
    auto home = build_next_home_menu(ui.core, ui.stats, ui.content.content, *main, true);
    ASSERT_TRUE(home);
    const auto tile = std::find_if(home->items.begin(), home->items.end(),
                                   [](const gen::Item& i) { return i.window.name == "modern_1"; });
    ASSERT_NE(tile, home->items.end());
    EXPECT_EQ(tile->text, "Outpost");
    EXPECT_NE(tile->action.find("startCampaign sp_outpost"), std::string::npos);
    // The same source menu still holds the mission row, so here it is the home builder that has to
    // drop tile 1. The check for a non-empty menu keeps the loop below from passing on no items.
    const auto plain = build_next_home_menu(ui.core, ui.stats, ui.content.content, *main, false);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->items.empty());
    for (const auto& i : plain->items) EXPECT_NE(i.window.name, "modern_1");
    // These lookups take no menu and read the mission table itself, so they must stay inside the
    // scope of the MissionTable.
    EXPECT_EQ(home_tile_label(1), "Outpost");
    EXPECT_EQ(home_tile_for_text("outpost"), 1u);
    EXPECT_EQ(home_forced_tile("main_modern:Outpost"), 1u);
    const HomePreview preview = home_tile_preview(1);
    EXPECT_EQ(preview.heading, "Story");
    EXPECT_EQ(preview.image, "next:preview_campaign");
    // The mission's own words, not another game's first mission.
    EXPECT_EQ(preview.description, "The campaign's first mission: Outpost. Clear the outpost of its guard.");
    // A tile other than 1 keeps its own description while the mission table is filled.
    EXPECT_EQ(home_tile_preview(10).description, home_preview("Options").description);
  }
  {
    // With no missions the label of tile 1 is the empty string. An empty text must still find no
    // tile, or each blank button would match that empty label.
    MissionTable none({});
    EXPECT_FALSE(first_campaign_mission());
    EXPECT_EQ(home_tile_label(1), "");
    EXPECT_EQ(home_tile_for_text("outpost"), std::nullopt);
    EXPECT_EQ(home_tile_for_text(""), std::nullopt);
  }
}

// Both texts contain the word for tile 10. Neither button is dropped as a duplicate: each keeps
// its own item, and the two lie on top of each other.
TEST(HomeBuilder, TwoButtonsOfOneTileShareItsNameAndRectangle) {
  UiRecords ui = fixed_font_state();
  auto home =
      build_next_home_menu(ui.core, ui.stats, ui.content.content, base_menu({"Options", "More options"}), false);
  ASSERT_TRUE(home);
  ASSERT_EQ(home->items.size(), 2u);
  EXPECT_EQ(home->items[0].window.name, home->items[1].window.name);
  EXPECT_EQ(home->items[0].window.rect, home->items[1].window.rect);
}

TEST(HomeLayout, GroupsTakeNoSpaceWithoutTiles) {
  std::vector<std::uint32_t> all;
  for (std::uint32_t t = 0; t < kHomeTiles; ++t) all.push_back(t);
  // With each tile present the three groups start 306 units apart: 176, 482 and 788.
  const HomeLayout full = next_home_layout(all);
  ASSERT_EQ(full.headers.size(), 3u);
  EXPECT_EQ(full.headers[0].second, 176);
  EXPECT_EQ(full.headers[1].second, 482);
  EXPECT_EQ(full.headers[2].second, 788);

  // Tiles 0, 1 and 12 are left out. The second header moves up by 100, from 482 to 382, and the
  // third by the same 100, from 788 to 688, so the space of the second group is unchanged.
  const std::vector<std::uint32_t> no_tests{13, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 3};  // order and repeats do not matter
  const HomeLayout plain = next_home_layout(no_tests);
  EXPECT_EQ(plain.headers[1].second, 382);
  EXPECT_EQ(plain.headers[2].second, 688);
  // Tile 13 was given first and still comes last, so the layout uses its own order and not that of
  // the input.
  EXPECT_EQ(plain.tiles.back().first, 13u);
  EXPECT_EQ(plain.tiles.back().second, (NextRect{96, 822, 560, 48}));

  const std::vector<std::uint32_t> system_only{10, 13};
  // Both tiles belong to the last group. Its header keeps the group number 2 but moves up to 176,
  // the place of the first header, because the empty groups before it take no height.
  const HomeLayout sys = next_home_layout(system_only);
  ASSERT_EQ(sys.headers.size(), 1u);
  EXPECT_EQ(sys.headers[0], (std::pair<std::uint32_t, float>{2, 176}));
}

// The menu runtime places the items; on 16:9 and wider windows they cover the painted rows.
TEST(HomeBuilder, HitRegionsFallOnThePaintedRows) {
  UiRecords ui = fixed_font_state();
  auto home = build_next_home_menu(ui.core, ui.stats, ui.content.content,
                                   base_menu({"Start New Server", "Create a Class", "Options", "Quit"}), false);
  ASSERT_TRUE(home);
  // These are the tiles of the four buttons in the same order as the items of home, which is what
  // lets the loop compare item i with layout.tiles[i].
  std::vector<std::uint32_t> tiles{3, 5, 10, 13};
  const HomeLayout layout = next_home_layout(tiles);
  for (auto [w, h] : {std::pair{1920.0f, 1080.0f}, {1280.0f, 720.0f}, {2560.0f, 1080.0f}, {3440.0f, 1440.0f}}) {
    // The canvas writes to this list, so it has to exist first. Nothing is drawn here; the canvas
    // only supplies its scale and offsets.
    std::vector<DrawCommand> list;
    const NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, w, h);
    const auto placement = draw::screen_placement(w, h);
    for (std::size_t i = 0; i < home->items.size(); ++i) {
      const auto& r = home->items[i].window.rect;
      // Two separate routes must meet: the runtime's placement of the item rect, and the canvas
      // mapping of the painted row. At 2560x1080 the scale is 1 and the side margin 320, so a row
      // at x 96 must land at 320 + 96 = 416 by both.
      const auto placed = draw::ui_place_rect(placement, r.x, r.y, r.w, r.h, r.horz_align, r.vert_align);
      const NextRect& want = layout.tiles[i].second;
      EXPECT_NEAR(placed.x, c.ox + want.x * c.s, 0.01) << w << "x" << h << " item " << i;
      EXPECT_NEAR(placed.y, c.oy + want.y * c.s, 0.01) << w << "x" << h << " item " << i;
      EXPECT_NEAR(placed.w, want.w * c.s, 0.01) << w << "x" << h << " item " << i;
      EXPECT_NEAR(placed.h, want.h * c.s, 0.01) << w << "x" << h << " item " << i;
    }
  }
}

// A colon must stand before the label: "Options" alone forces nothing, and neither does an unknown
// label or an absent value.
TEST(HomeScreen, ForcedTileByLabelAfterTheColon) {
  EXPECT_EQ(home_forced_tile("main_modern:Options"), 10u);
  EXPECT_EQ(home_forced_tile("main_modern:Nothing"), std::nullopt);
  EXPECT_EQ(home_forced_tile("Options"), std::nullopt);
  EXPECT_EQ(home_forced_tile(std::nullopt), std::nullopt);
}

// The curve isn't linear: after 160 ms it has reached 0.875, which is 1 - 0.5^3. The last case
// can't rest on the elapsed time, since 5000 minus INT64_MIN doesn't fit in 64 bits.
TEST(HomeScreen, OpenAnimationFadesInOverAThirdOfASecond) {
  EXPECT_FLOAT_EQ(next_open_fade(1000, 1000), 0);
  EXPECT_FLOAT_EQ(next_open_fade(1160, 1000), 0.875f);
  EXPECT_FLOAT_EQ(next_open_fade(5000, 1000), 1);
  EXPECT_FLOAT_EQ(next_open_fade(900, 1000), 0);  // clock before the build
  EXPECT_FLOAT_EQ(next_open_fade(5000, INT64_MIN), 1);  // never recorded: shown at once
}

// Opens a home menu of four tiles, where item 0 is Private Match, 1 Create a Class, 2 Supply Drops
// and 3 Options. The entry is named main_text although its menu's window is main_modern, and the
// tests set focus by the entry's name.
class HomePainter : public ::testing::Test {
 protected:
  void SetUp() override {
    ui = fixed_font_state();
    auto home =
        build_next_home_menu(ui.core, ui.stats, ui.content.content,
                             base_menu({"Start New Server", "Create a Class", "Supply Drops", "Options"}), false);
    ASSERT_TRUE(home);
    menu = std::make_shared<const Menu>(std::move(*home));
    OpenMenu e;
    e.name = "main_text";
    e.menu = menu;
    // Holds one value per item, in item order, so a test that swaps the menu has to resize it too.
    e.item_visible.assign(menu->items.size(), true);
    e.item_slots.resize(menu->items.size());
    ui.core.open.push_back(e);
  }
  // At 1920x1080 the canvas has scale 1 and no margins, so positions in the list can be read as
  // canvas units. The memory belongs to the fixture and carries over from one paint to the next
  // within a test.
  std::vector<DrawCommand> paint(std::optional<std::string_view> uinext = std::nullopt) {
    std::vector<DrawCommand> list;
    draw_next_home(ui, ui.core.open.front(), 1920, 1080, list, memory, uinext);
    return list;
  }
  // The heading label drawn in the preview panel: the texts at y 646's baseline.
  static std::string preview_label(const std::vector<DrawCommand>& list) {
    // Text with letter spacing is drawn as one command per letter without the spaces, so joining
    // the pieces gives "PRIVATEMATCH" for "Private Match".
    std::string out;
    for (const auto& t : entries_of<draw::Text>(list))
      if (t.x >= 862 && t.x < 1800 && t.y > 646 && t.y < 720) out += t.text;
    return out;
  }
  static bool has_quad(const std::vector<DrawCommand>& list, const std::string& image) {
    return !quads_of(list, image).empty();
  }
  UiRecords ui;
  std::shared_ptr<const Menu> menu;
  HomeMemory memory;
};

TEST_F(HomePainter, PreviewFollowsFocusAndKeepsTheLastFocusedTile) {
  // Nothing focused yet: the first present tile.
  EXPECT_EQ(preview_label(paint()), "PRIVATEMATCH");
  ui.core.focus_menu = "main_text";
  ui.core.focus_item = 3;  // Options
  EXPECT_EQ(preview_label(paint()), "OPTIONS");
  // With the focus gone, the preview must come from what the previous paint remembered, so the
  // order of these paints matters.
  ui.core.focus_menu.reset();
  EXPECT_EQ(preview_label(paint()), "OPTIONS");
  // A forced tile wins over the remembered one.
  EXPECT_EQ(preview_label(paint("main_modern:Create a Class")), "CREATEACLASS");
}

TEST_F(HomePainter, TheFocusedRowIsHighlightedWhereItsItemLies) {
  ui.core.focus_menu = "main_text";
  ui.core.focus_item = 1;  // Create a Class
  const auto list = paint();
  // The frame arrives as left cap, middle and right cap, the order in which next_draw_three_slice
  // emits its quads. The first therefore gives the left edge and the last the right edge.
  const auto focus = quads_of(list, "next:panels/row_focus");
  ASSERT_EQ(focus.size(), 3u);
  const auto& r = menu->items[1].window.rect;
  const auto placed = draw::ui_place_rect(draw::screen_placement(1920, 1080), r.x, r.y, r.w, r.h, 2, 1);
  // The focus frame stands 4 units beside and 3 above the row.
  EXPECT_NEAR(focus[0].x, placed.x - 4, 0.01);
  EXPECT_NEAR(focus[0].y, placed.y - 3, 0.01);
  EXPECT_NEAR(focus[2].x + focus[2].w, placed.x + placed.w + 4, 0.01);
}

TEST_F(HomePainter, HiddenTilesLeaveTheirPlaceEmpty) {
  // Painted before the tile is hidden, as the baseline for the counts below.
  const auto shown = paint();
  ui.core.open.front().item_visible[1] = false;  // Create a Class
  const auto hidden = paint();
  // One rule line fewer under the rows, the header of its group still there.
  EXPECT_EQ(quads_of(shown, "next:solid").size(), quads_of(hidden, "next:solid").size() + 1);
  std::size_t dividers_shown = quads_of(shown, "next:panels/divider").size();
  EXPECT_EQ(quads_of(hidden, "next:panels/divider").size(), dividers_shown);
}

TEST_F(HomePainter, AMenuAboveHidesAllButTheBackdropUnlessItsExpressionIsZero) {
  // Kept as a pointer to a non-const Menu, which the open entry shares, so changing visible_exp
  // below takes effect at the next paint without reopening the popup.
  auto popup = std::make_shared<Menu>();
  popup->window.name = "popmenu";
  OpenMenu e;
  e.name = "popmenu";
  e.menu = popup;
  // Being later in the open list puts it above the home menu. Its visible_exp is still empty, and
  // that counts as visible.
  ui.core.open.push_back(e);
  auto covered = paint();
  EXPECT_FALSE(has_quad(covered, "next:panels/frame_big"));
  EXPECT_TRUE(entries_of<draw::Text>(covered).empty());

  // Zero as an integer and as the string "0" both make the popup count as hidden, and the home
  // panel comes back.
  for (gen::ExprEntry zero : {gen::ExprEntry{gen::ExprInt{0}}, gen::ExprEntry{gen::ExprString{"0"}}}) {
    popup->visible_exp = {zero};
    EXPECT_TRUE(has_quad(paint(), "next:panels/frame_big"));
  }
  popup->visible_exp = {gen::ExprInt{1}};
  EXPECT_FALSE(has_quad(paint(), "next:panels/frame_big"));
}

TEST_F(HomePainter, SupplyBadgeReplacesTheIconWhenDropsWait) {
  auto supply_row_icon = [&](const std::vector<DrawCommand>& list) {
    // Icon quads of "next:icons_menu" on the supply row (y 176 + 34 ... the Player group's third row).
    std::size_t n = 0;
    // Only cell 5 of the menu atlas starts at this u value, and the number passes unchanged from
    // the table into the quad, so an exact comparison of floats picks out the icon.
    for (const auto& q : quads_of(list, "next:icons_menu"))
      if (q.s0 == next_atlas_cell("next:icons_menu", 5).u0) ++n;
    return n;
  };
  const auto none = paint();
  ui.core.supply.with([](::supply::SupplyState& s) { s.unopened_drops = 3; });
  const auto three = paint();
  // The counter box shows the supply icon too: one fewer icon of that cell with the badge.
  EXPECT_EQ(supply_row_icon(none), supply_row_icon(three) + 1);
  bool badge = false;
  // The row ends at x 656, so the range limits the search to its right end and leaves out a "3"
  // drawn elsewhere.
  for (const auto& t : entries_of<draw::Text>(three)) badge = badge || (t.text == "3" && t.x > 500 && t.x < 656);
  EXPECT_TRUE(badge);
}

TEST_F(HomePainter, WithoutTilesNoPreviewPanel) {
  // The fixture's menu is const, so the test empties a copy and puts it in the open entry,
  // clearing the visibility flags to match.
  auto empty = std::make_shared<Menu>(*menu);
  empty->items.clear();
  ui.core.open.front().menu = empty;
  ui.core.open.front().item_visible.clear();
  const auto list = paint();
  EXPECT_FALSE(has_quad(list, "next:panels/frame_big"));
  bool logo = false;
  for (const auto& im : entries_of<draw::Image>(list)) logo = logo || im.image == "next:logo";
  EXPECT_TRUE(logo);
  EXPECT_TRUE(has_quad(list, "next:panels/divider"));  // the footer rule
}

TEST_F(HomePainter, NewUnlockShowsTheBadgeOnCreateAClass) {
  // Paints anew at each call, so the second count sees the stat changed in between.
  auto badges = [&] {
    std::size_t n = 0;
    for (const auto& im : entries_of<draw::Image>(paint())) n += im.image == "next:badge_new";
    return n;
  };
  EXPECT_EQ(badges(), 0u);
  ui.stats.stats[3123] = 0x10001;
  EXPECT_EQ(badges(), 1u);
}

}  // namespace
}  // namespace ui::frontend
