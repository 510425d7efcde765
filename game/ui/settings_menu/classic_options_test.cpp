// The classic option menus rebuilt on the settings pages, on small
// synthetic menus shaped like the base game's: a side column of page
// buttons at x -300 and option rows at x 0 whose hover sets ui_highlight.
#include "drelk/generic/menu.hpp"
#include "game/ui/settings_menu/classic_options.hpp"

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "game/settings/settings.hpp"
#include "game/ui/settings_menu/settings_menu.hpp"
#include "game/ui/record_set.hpp"

namespace ui::settings_menu {
namespace {

namespace gen = drelk::zone::generic;

// A 100 by 20 item with no text, script or flags; callers add what a case needs.
Item item(float x, float y, std::int32_t type = 0) {
  Item it;
  it.window.rect.x = x;
  it.window.rect.y = y;
  it.window.rect.w = 100;
  it.window.rect.h = 20;
  it.item_type = type;
  return it;
}
// The operator-then-text form that the builder recognises as a single literal.
gen::Expression literal(std::string text) { return {gen::ExprOp{1}, gen::ExprString{std::move(text)}}; }
// At x -300 it falls in the side column, and type 1 makes it a button for the builder.
Item side_button(float y, std::string text) {
  Item it = item(-300, y, 1);
  it.text_exp = literal(std::move(text));
  return it;
}
// One option row at y: the value item (its hover sets the highlight), a label button beside it and a highlight bar.
std::vector<Item> option_row(float y, std::int32_t highlight, std::string dvar = "old_setting") {
  // Any type other than 0 and 1 would do here: it makes the item take part and lets `values` tell
  // it from texts and label buttons.
  Item value = item(0, y, 12);
  value.dvar = std::move(dvar);
  value.mouse_enter = "\"setLocalVarInt\" \"ui_highlight\" \"" + std::to_string(highlight) + "\"";
  Item label = item(10, y, 1);
  label.text_exp = literal("@MENU_SOMETHING");
  Item bar = item(0, y, 0);
  // The flag keeps the bar from counting as an option row, although it shares the value's x and
  // height.
  bar.window.static_flags = kDecorationFlag;
  // Name, operator, number: the order renumber_highlight follows when it gives a cloned bar its
  // new row number.
  bar.visible_exp = {gen::ExprString{"ui_highlight"}, gen::ExprOp{6}, gen::ExprInt{highlight}};
  return {value, label, bar};
}
std::shared_ptr<const Menu> menu_of(std::string name, std::vector<Item> items) {
  auto m = std::make_shared<Menu>();
  m->window.name = std::move(name);
  m->items = std::move(items);
  return m;
}
// Numbers the rows upwards from first_highlight in the order of the heights given.
std::vector<Item> rows(std::initializer_list<float> ys, std::int32_t first_highlight = 1) {
  std::vector<Item> out;
  std::int32_t h = first_highlight;
  for (float y : ys)
    for (Item& it : option_row(y, h++)) out.push_back(std::move(it));
  return out;
}
// An unknown id throws, which fails the test instead of comparing against a wrong page.
const settings::SettingsPage& page(std::string_view id) {
  for (const auto& p : settings::settings_pages())
    if (p.id == id) return p;
  throw std::runtime_error("no page");
}
// Picks one item per rebuilt row, leaving out labels, bars and the help area. The Player Name
// field counts as a value too.
std::vector<const Item*> values(const Menu& m) {
  std::vector<const Item*> out;
  for (const Item& it : m.items)
    if (it.window.rect.x == 0 && it.item_type != 0 && it.item_type != 1 && !(it.window.static_flags & kDecorationFlag))
      out.push_back(&it);
  return out;
}
// Gives the first item of that name, or nullptr, so it also serves to check that an item is
// absent.
const Item* named(const Menu& m, std::string_view name) {
  for (const Item& it : m.items)
    if (it.window.name == name) return &it;
  return nullptr;
}

TEST(ClassicOptions, HighlightNumbers) {
  // The second script has a bare number and a later "3", and the first number after the name must
  // win. The last number doesn't fit 32 bits and counts as none.
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {R"("setLocalVarInt" "ui_highlight" "7")", 7},
      {R"("play" "x" ; "setLocalVarInt" "ui_highlight" 12 ; "x" "3")", 12},
      {R"("setLocalVarInt" "ui_highlight")", -1},
      {R"("play" "mouse_over")", -1},
      {R"("ui_highlight" "99999999999")", -1},
  };
  for (const auto& [script, want] : cases) EXPECT_EQ(highlight_number(script), want) << script;
}

TEST(ClassicOptions, RowsArePitchedLikeTheMenusOwn) {
  struct Case {
    const char* page;
    std::vector<float> ys;
    float pitch;
  };
  // One row falls back to 22, a spacing of 14 is raised to 16, and 25 and 20 are kept as the menu
  // had them.
  const std::vector<Case> cases = {
      {"options_sound", {100}, 22},
      {"options_sound", {100, 114, 128}, 16},
      {"options_sound", {100, 125, 150}, 25},
      {"options_graphics", {100, 120}, 20},
  };
  for (const Case& c : cases) {
    MenuMap menus;
    std::vector<Item> items;
    std::int32_t h = 1;
    for (float y : c.ys)
      for (Item& it : option_row(y, h++)) items.push_back(std::move(it));
    Item warning = item(0, 400);
    // Spelled in lower case to check that the builder finds the warning regardless of case.
    warning.text = "@menu_graphics_warning";
    Item apply = item(200, 420, 1);
    apply.text = "@MENU_APPLY";
    items.push_back(warning);
    items.push_back(apply);
    std::vector<Item> graphics = rows({50});
    graphics.push_back(warning);
    // The help area comes from the graphics menu, so that menu must hold the warning even when
    // another page is under test.
    menus["options_graphics"] = menu_of("options_graphics", c.page == std::string_view("options_graphics") ? items : graphics);
    menus[c.page] = menu_of(c.page, items);
    eng::log::Capture log;
    build_classic_options_menus(menus);
    const Menu& m = *menus.at(c.page);
    const auto& entries = page(c.page).entries;
    const auto v = values(m);
    ASSERT_EQ(v.size(), entries.size()) << c.page << ": one value item per entry, never cut to the old rows";
    // (A page with more rows than fit above the description, at 400, closes them up to fit there.)
    const float pitch = std::min(c.pitch, std::max(300.0f / static_cast<float>(v.size()), 12.0f));
    for (std::size_t n = 0; n < v.size(); ++n) {
      EXPECT_FLOAT_EQ(v[n]->window.rect.y, 100 + pitch * static_cast<float>(n)) << c.page << " row " << n;
      // The dvar is checked for ordinary entries only; a key binding row is compared with itself.
      EXPECT_EQ(v[n]->dvar, entries[n].kind == settings::EntryKind::KeyBinding ? v[n]->dvar : std::string(entries[n].key));
      // The quotes are part of the search, so 100 is not found inside a longer number.
      EXPECT_NE(v[n]->mouse_enter.find("\"" + std::to_string(100 + n) + "\""), std::string::npos);
    }
    // The labels carry the entries' labels; the bars show for their own row.
    std::size_t labels = 0, bars = 0;
    // The rows were appended one after another, so the nth label and the nth bar met here belong
    // to entry n.
    for (const Item& it : m.items) {
      if (it.window.rect.x == 10 && it.item_type == 1) {
        EXPECT_TRUE(it.text_exp.empty());
        EXPECT_EQ(it.text, entries[labels].label);
        ++labels;
      }
      // The help area carries the decoration flag too, so it is left out by name before bars are
      // counted.
      if (it.window.static_flags & kDecorationFlag && it.window.name != "settings_desc") {
        ASSERT_EQ(it.visible_exp.size(), 3u);
        EXPECT_EQ(std::get<gen::ExprInt>(it.visible_exp[2]).value, static_cast<std::int32_t>(100 + bars));
        ++bars;
      }
    }
    EXPECT_EQ(labels, entries.size());
    EXPECT_EQ(bars, entries.size());
    const Item* desc = named(m, "settings_desc");
    ASSERT_TRUE(desc) << c.page << ": every rebuilt page gets the help area";
    EXPECT_TRUE(desc->text.empty());
    EXPECT_TRUE(desc->window.static_flags & kDecorationFlag);
    for (const Item& it : m.items) {
      EXPECT_NE(it.text, "@menu_graphics_warning");
      EXPECT_NE(it.text, "@MENU_APPLY");
    }
  }
}

TEST(ClassicOptions, MissingPagesRowsAndHighlights) {
  MenuMap menus;
  // Only a side button, so there is no option row to copy; this must log a warning and not crash.
  menus["options_sound"] = menu_of("options_sound", {side_button(100, "@MENU_SOUND")});
  // A row whose hover names no number keeps its bars' numbers.
  std::vector<Item> game = rows({100, 120}, 3);
  // Takes the number out of the hovers but leaves the name, so the items still count as option
  // rows while highlight_number gives -1.
  for (Item& it : game) it.mouse_enter = it.mouse_enter.empty() ? "" : "\"setLocalVarInt\" \"ui_highlight\"";
  menus["options_game"] = menu_of("options_game", game);
  eng::log::Capture log;
  build_classic_options_menus(menus);
  EXPECT_TRUE(log.contains("settings: no options_look menu for Look"));
  EXPECT_TRUE(log.contains("settings: options_sound has no rows to copy"));
  EXPECT_FALSE(named(*menus.at("options_game"), "settings_desc")) << "no graphics warning: no help area";
  for (const Item& it : menus.at("options_game")->items)
    if (it.window.static_flags & kDecorationFlag) {
      // Rows are cloned from the first one, whose bar says 3, and with no number to look for
      // nothing changes it. That is why the second row's 4 no longer appears.
      EXPECT_EQ(std::get<gen::ExprInt>(it.visible_exp[2]).value, 3);
    }
  // (And the page's Player Name field.)
  EXPECT_EQ(values(*menus.at("options_game")).size(), page("options_game").entries.size() + 1);
}

TEST(ClassicOptions, TheVoicePageLosesItsMeters) {
  MenuMap menus;
  std::vector<Item> items = rows({100, 120});
  // These three stand below the option rows at 100 to 120, so the row rebuild leaves them and the
  // voice page's own step has to remove them: one by type, one by expression and one by plain
  // text.
  Item meter = item(50, 300, 8);
  Item mic = item(50, 330);
  mic.text_exp = literal("@MENU_MIC_VOLUME");
  Item level = item(50, 360);
  level.text = "Voice level";
  // MIC in its name would make it a meter in the main area; being in the side column must save it.
  Item side_mic = side_button(200, "@MENU_MIC_SETTINGS");
  for (Item it : {meter, mic, level, side_mic}) items.push_back(it);
  menus["options_voice"] = menu_of("options_voice", items);
  build_classic_options_menus(menus);
  const Menu& m = *menus.at("options_voice");
  std::size_t main_area_meters = 0, side = 0;
  for (const Item& it : m.items) {
    // Searches for the three items by what marked them, since the cloned rows may use the same
    // places.
    if (it.window.rect.x > -200 && (it.item_type == 8 || it.text == "Voice level" || it.text_exp == literal("@MENU_MIC_VOLUME")))
      ++main_area_meters;
    if (it.window.rect.x < -200 && it.text_exp == literal("@MENU_MIC_SETTINGS")) ++side;
  }
  EXPECT_EQ(main_area_meters, 0u);
  EXPECT_EQ(side, 1u) << "the side column keeps its MIC button";
  EXPECT_EQ(values(m).size(), page("options_voice").entries.size());
}

TEST(ClassicOptions, TheSideColumnClosesUpAndGetsTheProgramsCommands) {
  MenuMap menus;
  // One option row is enough here; the rest of the items test the side column passes.
  std::vector<Item> items = rows({100});
  // The side buttons stand 20 apart from 100 to 200, so the pitch is 20. Removing the one at 120
  // moves everything below it up by 20.
  items.push_back(side_button(100, "@MENU_LOOK"));
  items.push_back(side_button(120, "@MENU_MULTIPLAYER_OPTIONS"));
  Item side_text = item(-260, 120);  // a decoration at the removed height goes too
  items.push_back(side_text);
  // In lower case, to check that renaming ignores case. It starts at 140 and should end at 120.
  items.push_back(side_button(140, "@menu_voicechat"));
  items.push_back(side_button(160, "@MENU_SET_DEFAULT_CONTROLS"));
  items.push_back(side_button(180, "@MENU_RESET_SYSTEM_DEFAULTS"));
  Item hidden_folders = side_button(200, "Game Folders");
  // A constant 0 hides the button until the builder clears the expression.
  hidden_folders.visible_exp = {gen::ExprInt{0}};
  items.push_back(hidden_folders);
  // Type 0 makes it a label and not a button, so it must be emptied where the button above is
  // shown.
  Item folders_label = item(-300, 220);
  folders_label.text_exp = literal("GAME FOLDERS");
  items.push_back(folders_label);
  Item back = item(-300, 400, 1);
  back.text = "@MENU_BACK";
  items.push_back(back);
  menus["options_look"] = menu_of("options_look", items);
  // Holds nothing but a Back button, enough to check the escape script of a top menu.
  menus["main_options"] = menu_of("main_options", {back});
  // Its name matches no option menu, so even a button that would be removed elsewhere must
  // survive.
  menus["other_menu"] = menu_of("other_menu", {side_button(120, "@MENU_MULTIPLAYER_OPTIONS")});
  build_classic_options_menus(menus);

  const Menu& m = *menus.at("options_look");
  // Compares the whole expression with exact case, so a hit also proves the new text's spelling
  // and the unchanged operator.
  auto find_side = [&](std::string text) -> const Item* {
    for (const Item& it : m.items)
      if (it.window.rect.x < -200 && it.text_exp == literal(text)) return &it;
    return nullptr;
  };
  EXPECT_FALSE(find_side("@MENU_MULTIPLAYER_OPTIONS"));
  for (const Item& it : m.items) EXPECT_FALSE(it.window.rect.x == -260) << "the removed row's other items go too";
  ASSERT_TRUE(find_side("@MENU_LOOK"));
  EXPECT_FLOAT_EQ(find_side("@MENU_LOOK")->window.rect.y, 100) << "above the gap: stays";
  const Item* folders = find_side("Game Folders");
  ASSERT_TRUE(folders) << "the voice chat button is renamed";
  // 140 less one pitch of 20.
  EXPECT_FLOAT_EQ(folders->window.rect.y, 120) << "below the gap: up one button pitch";
  EXPECT_EQ(find_side("@MENU_SET_DEFAULT_CONTROLS")->action, R"("play" "mouse_click" ; "settingsReset" "controls")");
  const Item* reset = find_side("Reset Options");
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->action, R"("play" "mouse_click" ; "settingsReset" "options")");
  // Both Game Folders items: the button always shows, the label is emptied.
  std::size_t shown = 0;
  for (const Item& it : m.items)
    if (it.window.rect.x < -200 && it.text_exp == literal("Game Folders") && it.item_type == 1 && it.visible_exp.empty())
      ++shown;
  // The renamed voice chat button and the one that was hidden before.
  EXPECT_EQ(shown, 2u);
  // The label started at 220 and moved up to 200, so the height test leaves it as the plain item
  // to check.
  for (const Item& it : m.items)
    if (it.window.rect.x == -300 && it.item_type == 0 && it.window.rect.y > 150) {
      EXPECT_TRUE(it.text_exp.empty());
      EXPECT_EQ(it.window.rect.w, 0);
    }
  // options_look is one of the controls pages, so Escape leads to main_controls and not to
  // main_options.
  EXPECT_EQ(m.on_esc, R"("close" "self" ; "open" "main_controls" ; )");
  for (const Item& it : m.items)
    if (it.text == "@MENU_BACK") {
      EXPECT_EQ(it.action, R"("play" "mouse_click" ; "close" "self" ; "open" "main_controls" ; )");
    }
  // A top menu has no parent page and goes through settingsBack instead.
  EXPECT_EQ(menus.at("main_options")->on_esc, R"("close" "self" ; "settingsBack" ; )");
  EXPECT_EQ(menus.at("other_menu")->items.size(), 1u) << "other menus are left alone";
}

// A page's button to another page takes the page's place on the stack (so
// Back from any page lands on its parent); the parent's own buttons and
// buttons that already close, or open no page, keep their scripts.
TEST(ClassicOptions, APagesButtonToAnotherPageReplacesIt) {
  struct Case {
    const char* menu;
    const char* action;
    const char* want;
  };
  // Bare and quoted scripts both count, and the page name is matched in any case. An existing
  // close, a target that is no page and a menu without a parent each leave the script as it was.
  const Case cases[] = {
      {"options_look", "play mouse_click ; open options_move", R"("close" "self" ; play mouse_click ; open options_move)"},
      {"options_sound", R"("open" "Options_Graphics")", R"("close" "self" ; "open" "Options_Graphics")"},
      {"options_look", "close self ; open options_move", "close self ; open options_move"},
      {"options_look", "open popmenu_quit", "open popmenu_quit"},
      {"main_controls", "play mouse_click ; open options_move", "play mouse_click ; open options_move"},
  };
  for (const Case& c : cases) {
    MenuMap menus;
    Item b = side_button(100, "@MENU_MOVE");
    b.action = c.action;
    menus[c.menu] = menu_of(c.menu, {b});
    build_classic_options_menus(menus);
    // None of these menus has option rows or texts to remove, so the button is still the first
    // item.
    EXPECT_EQ(menus.at(c.menu)->items.at(0).action, c.want) << c.menu << ": " << c.action;
  }
}

}  // namespace
}  // namespace ui::settings_menu
