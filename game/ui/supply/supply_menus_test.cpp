// The built classic supply screens: the drop row usable only while a drop
// waits, the character pages and their "More" row, the variant popup's
// header, rows and keys, the new style's two-button copy; and the reward
// cards drawn into the drop screen's slots as they are revealed.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/supply/supply_menus.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/loadout/variants.hpp"
#include "game/supply/supply.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/ui.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/supply/classic_menus.hpp"
#include "game/ui/supply/commands.hpp"
#include "game/ui/supply/reward_card.hpp"
#include "game/wardrobe/catalogue.hpp"

namespace ui::supply {
namespace {

namespace gen = drelk::zone::generic;
using expr::Op;

// The create-a-class template: a title, a left-column row at 34 (backdrop and button) and a right-hand panel.
std::shared_ptr<Menu> cac_template() {
  // The four items differ in what a built screen may take over: the title has 0 as its fifth rect
  // value, the two row items share y 34 and 1, and the panel has 3. Builders that pick items by
  // placement need all three kinds here to be tested.
  auto m = std::make_shared<Menu>();
  m->window.name = "menu_cac_assault";
  m->focus_color = {0.9f, 0.8f, 0.1f, 1};
  m->disable_color = {0.3f, 0.3f, 0.3f, 1};
  Item title;
  title.window.rect = {0, 8, 300, 30, 0, 1};
  // The text is two tokens, an opening parenthesis and one string. text_of reads exactly this
  // shape, so a longer expression would make it fall back to the plain text.
  title.text_exp = {gen::ExprOp{Op::OP_LEFTPAREN}, gen::ExprString{"@MPUI_CREATE_A_CLASS_CAP"}};
  m->items.push_back(title);
  Item back;
  back.window.rect = {0, 34, 200, 20, 1, 1};
  // The backdrop shows only while "ui_highlight" is 1, the number that the button below sets on
  // mouse-over. A row copied from this pair needs its own number in both places, or several rows
  // would light up together.
  back.visible_exp = {gen::ExprOp{Op::OP_LOCALVARINT}, gen::ExprString{"ui_highlight"}, gen::ExprOp{Op::OP_RIGHTPAREN},
                      gen::ExprOp{Op::OP_EQUALS}, gen::ExprInt{1}};
  m->items.push_back(back);
  Item button;
  button.item_type = 1;
  button.window.rect = {10, 34, 190, 20, 1, 1};
  button.mouse_enter = "\"play\" \"mouse_over\" ; \"setLocalVarInt\" \"ui_highlight\" 1 ;";
  button.action = "\"open\" \"somewhere\"";
  m->items.push_back(button);
  Item panel;
  panel.window.rect = {-300, 40, 280, 300, 3, 1};
  m->items.push_back(panel);
  return m;
}

std::shared_ptr<UiContent> content_with_template(bool with_template) {
  // A copy of the sample content is changed, so the menus of the shared sample stay as they are
  // for other tests.
  auto content = std::make_shared<UiContent>(*testing_support::sample_content());
  if (with_template) content->menus["menu_cac_assault"] = cac_template();
  else content->menus.erase("menu_cac_assault");
  // Both branches set the state outright: the template is replaced or erased, whatever the sample
  // content held under that name.
  return content;
}

std::string text_of(const Item& i) {
  // An expression of two tokens whose second is a string wins over the plain text; anything else
  // gives the item's text field, which may be empty.
  if (i.text_exp.size() == 2)
    if (const auto* s = std::get_if<gen::ExprString>(&i.text_exp[1])) return s->value;
  return i.text;
}

// Keeps the order of the menu's items, so the tests can address rows by index. The pointers hold
// only while the menu lives and its item list is not changed.
std::vector<const Item*> buttons(const Menu& m) {
  std::vector<const Item*> out;
  for (const Item& i : m.items)
    if (i.item_type == 1) out.push_back(&i);
  return out;
}

TEST(SupplyScreens, CharacterPaging) {
  struct Case {
    std::size_t entries;
    const char* setting;
    std::uint64_t pages, shown, page;
  };
  // Pages are the entries divided by 13, rounded up: 13 entries fill one page, 14 need two and 27
  // need three. The page counts from zero, so "7" with 14 entries is limited to 1. "+1" is read as
  // 1, while "-1", a lone "+" and "1x" give page 0. A number too long for 64 bits gives the last
  // page, here 2, and not the first. No entries still show one page.
  const Case cases[] = {
      {0, "", 0, 1, 0},           {1, "3", 1, 1, 0},        {13, "0", 1, 1, 0},
      {14, "7", 2, 2, 1},         {14, "+1", 2, 2, 1},      {14, "-1", 2, 2, 0},
      {14, "+", 2, 2, 0},         {14, "1x", 2, 2, 0},      {27, "99999999999999999999999", 3, 3, 2},
  };
  for (const Case& c : cases) {
    const CharacterPaging p = character_paging(c.entries, c.setting);
    EXPECT_EQ(p.pages, c.pages) << c.entries << " " << c.setting;
    EXPECT_EQ(p.shown_pages, c.shown) << c.entries << " " << c.setting;
    EXPECT_EQ(p.page, c.page) << c.entries << " " << c.setting;
  }
}

TEST(SupplyScreens, DropsAndCharacterMenusNeedTheTemplate) {
  UiRecords bare = ui_records_new(content_with_template(false), default_setting_pages(), StatsStore{});
  // A menu is passed in to tell the outcomes apart: without the template the two supply names
  // return null and do not hand this one back, while "options" returns the very same pointer.
  auto given = std::make_shared<const Menu>();
  EXPECT_EQ(supply_menus_build(bare.core, bare.stats, bare.content.content, "supply_drops", given), nullptr);
  EXPECT_EQ(supply_menus_build(bare.core, bare.stats, bare.content.content, "supply_character", given), nullptr);
  EXPECT_EQ(supply_menus_build(bare.core, bare.stats, bare.content.content, "options", given), given);

  UiRecords state = ui_records_new(content_with_template(true), default_setting_pages(), StatsStore{});
  // The row is built with and without a waiting drop; only the dvar that enables it differs
  // between the passes.
  for (std::uint32_t drops : {0u, 2u}) {
    // The count goes in before the build, because the value of "ui_supply_can_open" checked at the
    // end of the pass depends on it.
    state.core.supply.with([&](::supply::SupplyState& s) { s.unopened_drops = drops; });
    auto menu = supply_menus_build(state.core, state.stats, state.content.content, "supply_drops", given);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->window.name, "supply_drops");
    EXPECT_TRUE(menu->full_screen);
    EXPECT_EQ(menu->on_esc, "\"play\" \"mouse_click\" ; \"close\" \"self\" ; ");
    // The frame keeps the template's centred items with the caption; the panel and the rows stay behind.
    ASSERT_GE(menu->items.size(), 1u);
    EXPECT_EQ(text_of(menu->items[0]), "SUPPLY DROPS");
    const auto row = buttons(*menu);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(text_of(*row[0]), "Open Supply Drop");
    EXPECT_EQ(row[0]->action, "\"play\" \"mouse_click\" ; \"uiScript\" \"supplyOpen\" ; ");
    // These three fields work together: the row names a dvar, the value it is compared with and
    // the flag that selects the test. With no drops the dvar is "0", which does not match "1".
    EXPECT_EQ(row[0]->dvar_test, "ui_supply_can_open");
    EXPECT_EQ(row[0]->enable_dvar, "1");
    EXPECT_EQ(row[0]->dvar_flags, 1);
    EXPECT_EQ(dvar_get(state.core, "ui_supply_can_open"), drops ? "1" : "0");
  }
}

TEST(SupplyScreens, CharacterListPagesOfThirteen) {
  std::vector<::supply::CharacterRow> rows;
  for (const wardrobe::CharacterDef& d : wardrobe::CHARACTERS)
    rows.push_back({std::string(d.key), std::string(d.display_name), d.tier(), d.grenmark()});
  ::supply::set_character_catalogue(rows);
  UiRecords state = ui_records_new(content_with_template(true), default_setting_pages(), StatsStore{});
  // Thirteen collected characters and the default one: fourteen entries, two pages.
  state.core.supply.with([&](::supply::SupplyState& s) {
    // Starts at 1 because rows[0] is the default character, which is listed without being owned.
    // The catalogue must therefore hold at least fourteen characters.
    for (std::size_t i = 1; i <= 13; ++i) s.owned_characters.insert(rows[i].key);
  });
  // Page 7 does not exist with fourteen entries, so the build shows the last page. That page holds
  // entry fourteen alone, which leaves one character button and the "More" button.
  dvar_set(state.core, state.stats, "ui_character_page", "7");
  auto menu = supply_menus_build(state.core, state.stats, state.content.content, "supply_character", nullptr);
  ASSERT_TRUE(menu);
  auto row = buttons(*menu);
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(text_of(*row[0]), rows[0].display_name);  // the default character comes last
  EXPECT_EQ(row[0]->action, "\"play\" \"mouse_click\" ; \"uiScript\" \"supplyWear\" \"" + rows[0].key + "\" ; ");
  EXPECT_EQ(row[0]->text_scale, 0.33f);
  // Only the end of the focus script is compared, so whatever the row runs before it on focus is
  // left open.
  EXPECT_TRUE(row[0]->on_focus.ends_with(" ; \"setdvar\" \"ui_character_highlighted\" \"" + rows[0].key + "\" ; "));
  // A second character row would sit at 34 + 24 = 58; "More" sits at 68, ten units below that
  // place.
  EXPECT_EQ(row[1]->window.rect.y, 68);
  EXPECT_EQ(text_of(*row[1]), "More (2/2)");
  // "More" has highlight number 14 although it is the second button on this page: its number
  // follows the thirteen possible character rows, not the rows shown.
  EXPECT_NE(row[1]->mouse_enter.find("\"ui_highlight\" 14"), std::string::npos);

  dvar_set(state.core, state.stats, "ui_character_page", "0");
  // Each built menu is kept while its buttons are read (they point into it).
  auto first_page = supply_menus_build(state.core, state.stats, state.content.content, "supply_character", nullptr);
  ASSERT_TRUE(first_page);
  row = buttons(*first_page);
  // A full page: thirteen characters and "More" as the fourteenth button.
  ASSERT_EQ(row.size(), 14u);
  // Rows are 24 units apart from 34 down, so the thirteenth is at 34 + 288 = 322.
  EXPECT_EQ(row[12]->window.rect.y, 34 + 24 * 12);
  EXPECT_EQ(text_of(*row[13]), "More (1/2)");

  // Nothing collected: the default character alone, no "More".
  state.core.supply.with([](::supply::SupplyState& s) { s.owned_characters.clear(); });
  auto alone = supply_menus_build(state.core, state.stats, state.content.content, "supply_character", nullptr);
  ASSERT_TRUE(alone);
  row = buttons(*alone);
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(text_of(*row[0]), rows[0].display_name);
}

TEST(SupplyScreens, VariantPopupHeaderRowsAndKeys) {
  const auto& catalog = loadout::weapon_catalog();
  ASSERT_GE(catalog.size(), 2u);
  // The first two catalogue entries must belong to this same weapon. Otherwise the "2011" case
  // below would not find two variants beside "Standard Issue".
  const std::string weapon = catalog[0].weapon;
  auto content = content_with_template(true);
  StringTable table;
  table.name = "mp/statstable.csv";
  table.column_count = 5;
  table.row_count = 1;
  // One row of five cells: the number 25 in the first column and the weapon's name in the fifth.
  // The popup gets from slot to weapon in two steps, from the slot's stat to its number and from
  // the number to this row.
  table.values = {"25", "", "", "", weapon};
  content->string_tables["mp/statstable.csv"] = table;
  UiRecords state = ui_records_new(content, default_setting_pages(), StatsStore{});
  state.core.supply.with([&](::supply::SupplyState& s) {
    s.owned_variants = {{catalog[0].id, 1}, {catalog[1].id, 1}};
  });

  struct Case {
    const char* slot;
    bool built;
    const char* header;
    std::size_t rows;  // buttons after the two catch-all ones
  };
  // Any slot that reads as a number builds a popup, even a negative one or one without a weapon,
  // and then offers "Standard Issue" alone. Text that is no number, or no text, builds nothing.
  const Case cases[] = {
      {"2011", true, "Primary Variant", 3},   // the weapon's two owned variants under "Standard Issue"
      {"2013", true, "Secondary Variant", 1},  // a slot whose stat names no weapon
      {"-9", true, "Secondary Variant", 1},   // the remainder keeps the sign
      {"x", false, "", 0},
      {"", false, "", 0},
  };
  for (const Case& c : cases) {
    // Cleared in each pass so that the weapon set for "2011" cannot reach a later slot; the other
    // slots must find no stat.
    state.stats.stats.clear();
    if (std::string_view(c.slot) == "2011") state.stats.stats[2011] = 25;
    dvar_set(state.core, state.stats, "ui_supply_slot", c.slot);
    auto menu = supply_menus_build(state.core, state.stats, state.content.content, "supply_variants", nullptr);
    ASSERT_EQ(bool(menu), c.built) << c.slot;
    if (!menu) continue;
    EXPECT_EQ(menu->focus_color, (std::array<float, 4>{1, 0.8f, 0.4f, 1})) << "no create-a-class menu is open";
    // The header is found by position, so adding or removing one of the six items before it moves
    // this index.
    const Item& header = menu->items[6];
    EXPECT_EQ(text_of(header), c.header) << c.slot;
    EXPECT_EQ(header.item_type, 0);
    const auto rows = buttons(*menu);
    // The first two buttons are the catch-all ones, so "Standard Issue" is at index 2 and the
    // variants start at 3.
    ASSERT_EQ(rows.size(), 2 + c.rows) << c.slot;
    EXPECT_EQ(text_of(*rows[2]), "Standard Issue");
    EXPECT_EQ(script_supply_equip_args(rows[2]->action), std::optional<std::string>("none"));
    // The slot is written into the action as the text that was set, so "-9" must appear there
    // unchanged.
    EXPECT_NE(rows[2]->action.find(std::string("\"supplyEquip\" \"") + c.slot + "\" \"none\""), std::string::npos);
    EXPECT_NE(rows[2]->on_focus.find("\"setdvar\" \"ui_variant_highlighted\" \"none\""), std::string::npos);
    for (std::size_t i = 3; i < rows.size(); ++i) {
      // The key is read back out of the button's action and looked up again, which ties each row
      // to a real variant of the slot's weapon.
      const auto key = script_supply_equip_args(rows[i]->action);
      ASSERT_TRUE(key);
      const auto* v = loadout::weapon_catalog_find(*key);
      ASSERT_TRUE(v);
      EXPECT_EQ(v->weapon, weapon);
      // Rows are 20 units apart: index 3 is at 154 and index 4 at 174.
      EXPECT_EQ(rows[i]->window.rect.y, 134 + 20.0f * static_cast<float>(i - 2));
    }
  }

  // Over an open create-a-class popup the popup takes its colours.
  auto cac = std::make_shared<Menu>(*cac_template());
  OpenMenu open;
  open.name = "menu_cac_assault";
  open.menu = cac;
  state.core.open.push_back(open);
  // The loop ended with an empty slot, for which no popup is built. A numeric slot must be set
  // again before the result is dereferenced below.
  dvar_set(state.core, state.stats, "ui_supply_slot", "2011");
  EXPECT_EQ(supply_menus_build(state.core, state.stats, state.content.content, "supply_variants", nullptr)->focus_color,
            cac->focus_color);
}

TEST(SupplyScreens, NewStyleCopyHasTheOpenAndBackButtons) {
  UiRecords state = ui_records_new(content_with_template(true), default_setting_pages(), StatsStore{});
  auto built = supply_menus_build(state.core, state.stats, state.content.content, "supply_drops", nullptr);
  ASSERT_TRUE(built);
  auto next = supply_open_menu_build(*built);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->window.name, "next_drops");
  ASSERT_EQ(next->items.size(), 2u);
  const Item& open = next->items[0];
  EXPECT_EQ(open.window.name, "drop_open");
  // The new style holds the caption as plain text, where the classic row was read through text_of.
  EXPECT_EQ(open.text, "Open Supply Drop");
  EXPECT_EQ(open.action, "\"play\" \"mouse_click\" ; \"uiScript\" \"supplyOpen\" ; ");
  EXPECT_EQ(open.window.rect, (gen::Rect{-384, 100.444f, 259.556f, 28.444f, 2, 1}));
  EXPECT_EQ(open.window.fore_color, (std::array<float, 4>{}));
  EXPECT_EQ(next->items[1].window.name, "cac_back");
  // Back runs the same script as the classic menu's escape key, so both ways of leaving close the
  // screen alike.
  EXPECT_EQ(next->items[1].action, built->on_esc);
  Menu plain = *built;
  // Without items there is no button whose action holds "supplyOpen", so no copy is made.
  plain.items.clear();
  EXPECT_FALSE(supply_open_menu_build(plain));
}

// What a drawn card or box leaves in the draw list.
struct Drawn {
  // An unopened box is known by its "SUPPLY DROP" caption and a revealed card by its preview, so
  // one slot adds to one count or the other.
  std::size_t previews = 0, boxes = 0;
  std::vector<float> white_flashes;  // alpha of full-card white fills
  std::vector<std::string> texts;
};
Drawn drawn(const std::vector<draw::DrawCommand>& commands) {
  Drawn d;
  for (const auto& c : commands) {
    if (std::holds_alternative<draw::Preview>(c)) ++d.previews;
    if (const auto* t = std::get_if<draw::Text>(&c)) {
      d.texts.push_back(t->text);
      if (t->text == "SUPPLY DROP") ++d.boxes;
    }
    // Colour alone would not do: the width of 136 limits the match to fills as wide as a card, and
    // only the alpha is kept because it carries the fade.
    if (const auto* f = std::get_if<draw::Fill>(&c))
      if (f->colour[0] == 1 && f->colour[1] == 1 && f->colour[2] == 1 && f->w == 136) d.white_flashes.push_back(f->colour[3]);
  }
  return d;
}

TEST(SupplyRewardCards, SlotsShowCardsOnceRevealed) {
  const auto& catalog = loadout::weapon_catalog();
  UiRecords state = ui_records_new(testing_support::sample_content(), default_setting_pages(), StatsStore{});
  state.core.supply.with([&](::supply::SupplyState& s) {
    // Three rewards fill the three slots: a weapon variant, a character and another weapon
    // variant, so both kinds pass through the same reveal.
    s.last_rewards = {{false, catalog[0].id, true}, {true, "default", false}, {false, catalog[1].id, false}};
  });
  OpenMenu entry;
  entry.name = "supply_drops";
  // The open menu has no items of its own, so the cards and boxes counted below come from the
  // supply drawing.
  entry.menu = std::make_shared<Menu>();
  const draw::ScreenPlacement placement{640, 480, 1, 0};
  // The first card turns 450 ms after opening and the next ones 550 ms apart. A flash starts at
  // alpha 0.85 and is gone after 400 ms: at 2200 the second card, turned at 2000, is 200 ms old
  // and has 0.425 left, while the first is 750 ms old and has none.
  struct Case {
    const char* opened;
    std::int64_t now;
    std::size_t cards;
    std::vector<float> flashes;
  };
  // Opened at 1000: the cards turn at 1450, 2000 and 2550.
  const std::vector<Case> cases = {
      {"1000", 1449, 0, {}},
      {"1000", 1450, 1, {0.85f}},
      {"1000", 2200, 2, {0.425f}},  // the first card's flash is over, the second's half way
      {"1000", 9000, 3, {}},
      {"not a time", 0, 3, {}},    // no opening running: every card as if 400 ms old
  };
  for (const Case& c : cases) {
    dvar_set(state.core, state.stats, "ui_supply_opened", c.opened);
    std::vector<draw::DrawCommand> commands;
    supply_menu_draw(state, entry, placement, commands, c.now);
    const Drawn d = drawn(commands);
    EXPECT_EQ(d.previews, c.cards) << c.opened << " " << c.now;
    // Each of the three slots draws a box until its card turns, so boxes and cards add up to
    // three.
    EXPECT_EQ(d.boxes, 3 - c.cards) << c.opened << " " << c.now;
    EXPECT_EQ(d.white_flashes, c.flashes) << c.opened << " " << c.now;
  }
}

TEST(SupplyRewardCards, CardContentsByKind) {
  UiRecords state = ui_records_new(testing_support::sample_content(), default_setting_pages(), StatsStore{});
  const draw::ScreenPlacement placement{640, 480, 1, 0};
  loadout::WeaponVariant v;
  v.weapon = "peskar_x";
  v.display_name = "Ember";
  v.tier = 3;
  // A modifier of 2 is written with two plus signs, "++DAMAGE".
  v.modifiers = {{loadout::VariantStat::Damage, 2}, {loadout::VariantStat::Mobility, -1}};
  struct Case {
    std::string weapon;
    const char* origin;
  };
  // Only the weapon's name changes between passes, so the origin on the card must come from the
  // name. The two-letter name shows that a very short one still gets an origin.
  for (const Case& c : std::vector<Case>{{"peskar_x", "GRENMARK"}, {"ulkor_x", "OSTVALD"}, {"ab", "HARNAK"}}) {
    v.weapon = c.weapon;
    std::vector<draw::DrawCommand> commands;
    SupplyDrawContext ctx{
        state.core, state.stats, state.content.content, state.browser, state.front_end, placement, commands, 0, 3};
    // The fourth argument asks for the new badge. The age of 400 ms is the first at which the
    // flash is over, which is why no white fill may remain.
    supply_reward_card_draw(ctx, -446, v, true, 0, 400, 0);
    const Drawn d = drawn(commands);
    EXPECT_NE(std::find(d.texts.begin(), d.texts.end(), c.origin), d.texts.end()) << c.weapon;
    EXPECT_NE(std::find(d.texts.begin(), d.texts.end(), "++DAMAGE"), d.texts.end());
    EXPECT_NE(std::find(d.texts.begin(), d.texts.end(), "ELITE"), d.texts.end());
    // The elite glow comes before the body; the badge is pushed; no flash at 400 ms.
    ASSERT_GE(commands.size(), 2u);
    // The glow is 142 wide against the card's 136. Being first in the list puts it under the body,
    // so only its rim shows.
    const auto* glow = std::get_if<draw::Fill>(&commands[0]);
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->w, 142);
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const draw::DrawCommand& cmd) {
      const auto* i = std::get_if<draw::Image>(&cmd);
      return i && i->image == "specialty_new";
    }));
    EXPECT_TRUE(d.white_flashes.empty());
  }

  // A character: stripes and "Loading..." until its figure is ready; the figure view either way.
  const RewardCharacter ch{"ghost", "Ghost", 0x101};
  for (bool ready : {false, true}) {
    // Emptied in each pass, so that the first one has no figure and the second has just the one
    // added below.
    state.front_end.figures.entries.clear();
    // The entry carries 1002, the preview slot checked below for the card at index 2. An entry
    // with another number would not make this card's figure ready.
    if (ready) state.front_end.figures.entries.push_back({0, 0, 1, 1, true, 1002, 0, 0});
    std::vector<draw::DrawCommand> commands;
    SupplyDrawContext ctx{
        state.core, state.stats, state.content.content, state.browser, state.front_end, placement, commands, 0, 3};
    supply_reward_card_draw(ctx, -158, ch, false, 2, 0, 0);
    const Drawn d = drawn(commands);
    EXPECT_EQ(std::count(d.texts.begin(), d.texts.end(), "Loading..."), ready ? 0 : 1);
    EXPECT_EQ(d.previews, 1u);
    EXPECT_NE(std::find(d.texts.begin(), d.texts.end(), "GRENMARK"), d.texts.end());
    // At age 0 the flash has its full alpha of 0.85.
    EXPECT_EQ(d.white_flashes, std::vector<float>{0.85f});
    const auto preview = std::find_if(commands.begin(), commands.end(),
                                      [](const auto& cmd) { return std::holds_alternative<draw::Preview>(cmd); });
    EXPECT_EQ(std::get<draw::Preview>(*preview).spec, "char:ghost");
    EXPECT_EQ(std::get<draw::Preview>(*preview).slot, std::optional<std::int32_t>(1002));
  }
}

}  // namespace
}  // namespace ui::supply
