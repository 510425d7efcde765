// Attachment check items: clicking one toggles the attachment in the class
// slot's stats by the rule of the gun's game, and the item's check box shows
// whether it is on; the rules, the stored stats and the perk slot they imply.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/cac.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "game/ui/activation.hpp"
#include "game/ui/draw/menu_draw.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {
namespace {

using drelk::zone::generic::Item;

struct CacFixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  UiRecords state;
  CacFixture() {
    StringTable table;
    table.name = "mp/attachmenttable.csv";
    table.column_count = 11;
    // Key in column 4, row number in column 9, bit in column 10.
    for (auto [key, row, bit] : {std::tuple{"none", "0", "0"},
                                 {"acog", "1", "2"},
                                 {"silencer", "3", "8"},
                                 {"reflex", "4", "4"},
                                 {"grip", "5", "16"},
                                 {"gl", "6", "32"}}) {
      std::vector<std::string> cells(11);
      cells[4] = key;
      cells[9] = row;
      cells[10] = bit;
      table.values.insert(table.values.end(), cells.begin(), cells.end());
      ++table.row_count;
    }
    content->string_tables["mp/attachmenttable.csv"] = table;
    auto menu = std::make_shared<Menu>();
    menu->window.name = "cac";
    for (const char* key : {"silencer", "acog", "none", "reflex"}) {
      Item i;
      i.window.dynamic_flags = 4;
      i.window.rect = {100, 100, 200, 20, 0, 0};
      i.window.fore_color = {1, 1, 1, 1};
      i.item_type = 1;
      i.action = std::string("statsetusingtable 202 tablelookup mp/attachmenttable.csv 4 ") + key + " 9";
      menu->items.push_back(i);
    }
    content->menus["cac"] = menu;
    state = ui_records_new(content, {}, {});
    menu_open(state, "cac");
  }
  std::vector<std::string> boxes() {
    std::vector<draw::DrawCommand> out;
    draw::menu_draw_open_menu(state.core, state.stats, state.content.content, state.browser, state.core.open.back(),
                              draw::screen_placement(640, 480), out);
    std::vector<std::string> names;
    for (const auto& c : out)
      if (const auto* im = std::get_if<draw::Image>(&c)) names.push_back(im->image);
    return names;
  }
  std::int32_t stat(std::int32_t i) const { return stat_get(state.stats, i); }
};

TEST(AttachmentCheckItems, ABaseGameGunKeepsCombinationsButOneSight) {
  CacFixture f;
  f.state.stats.stats[201] = 5;  // a base-game gun
  ASSERT_TRUE(f.state.core.open.back().item_slots[0]);
  using Boxes = std::vector<std::string>;
  const std::string clear = "hud_checkbox_clear", checked = "hud_checkbox_checked";
  EXPECT_EQ(f.boxes(), (Boxes{clear, clear, clear}));  // "none" has no box

  menu_item_click(f.state, "cac", 0);
  EXPECT_EQ(f.stat(202), 3);  // the silencer's row
  EXPECT_EQ(f.stat(4201), 8);
  EXPECT_TRUE(f.state.stats.changed);
  EXPECT_EQ(f.boxes(), (Boxes{checked, clear, clear}));
  menu_item_click(f.state, "cac", 1);  // the sight joins it; the single stat names the sight
  EXPECT_EQ(f.stat(4201), 10);
  EXPECT_EQ(f.stat(202), 1);
  EXPECT_EQ(f.boxes(), (Boxes{checked, checked, clear}));
  menu_item_click(f.state, "cac", 3);  // the other sight replaces the first
  EXPECT_EQ(f.stat(4201), 12);
  EXPECT_EQ(f.stat(202), 4);
  EXPECT_EQ(f.boxes(), (Boxes{checked, clear, checked}));
  menu_item_click(f.state, "cac", 3);  // and a second click takes it off
  EXPECT_EQ(f.stat(4201), 8);
  EXPECT_EQ(f.stat(202), 3);
  menu_item_click(f.state, "cac", 0);
  EXPECT_EQ(f.stat(4201), 0);
  EXPECT_EQ(f.stat(202), 0);
}

TEST(AttachmentCheckItems, BaseGameMaskFollowsTheSingleAttachment) {
  // The single attachment stat wins when the stored mask does not start with it.
  CacFixture f;
  f.state.stats.stats[201] = 5;
  struct Case {
    std::int32_t single, stored, mask;
  } cases[] = {
      {1, 16, 2},   // acog set by the base game's own menu over a stored grip
      {1, 10, 10},  // acog and silencer stored, acog first: kept
      {3, 10, 8},   // the single stat names the silencer, the mask starts with acog
      {0, 10, 0},   // "none"
      {6, 8, 32},   // "gl" set by its row's script
      {9, 8, 0},    // a row the table lacks
  };
  for (const auto& c : cases) {
    f.state.stats.stats[202] = c.single;
    f.state.stats.stats[4201] = c.stored;
    EXPECT_EQ(cac::slot_attachment_mask(f.state.stats, f.state.content.content, 201), c.mask)
        << c.single << " " << c.stored;
  }
  // An optional game's gun reads its mask as stored.
  f.state.stats.stats[201] = 450;
  f.state.stats.stats[202] = 1;
  f.state.stats.stats[4201] = 24;
  EXPECT_EQ(cac::slot_attachment_mask(f.state.stats, f.state.content.content, 201), 24);
}

TEST(AttachmentCheckItems, StoringDerivesTheFirstPerkSlot) {
  CacFixture f;
  auto& stats = f.state.stats.stats;
  stats[201] = 5;
  stats[203] = 7;
  stats[205] = 150;  // a perk of the player's choice
  cac::cac_attachment_store(f.state.stats, f.state.content.content, 201, 32 | 8);
  EXPECT_EQ(f.stat(202), 6);  // the launcher comes first
  EXPECT_EQ(f.stat(205), 191);
  cac::cac_attachment_store(f.state.stats, f.state.content.content, 201, 16);
  EXPECT_EQ(f.stat(205), 192);
  cac::cac_attachment_store(f.state.stats, f.state.content.content, 201, 2);
  EXPECT_EQ(f.stat(205), 190);  // the forced value falls back
  cac::cac_attachment_store(f.state.stats, f.state.content.content, 203, 16);
  EXPECT_EQ(f.stat(204), 5);
  EXPECT_EQ(f.stat(205), 193);
  cac::cac_attachment_store(f.state.stats, f.state.content.content, 201, 32);
  EXPECT_EQ(f.stat(205), 191);  // the primary wins over the secondary
  cac::cac_attachment_store(f.state.stats, f.state.content.content, 203, 0);
  cac::cac_attachment_store(f.state.stats, f.state.content.content, 201, 0);
  EXPECT_EQ(f.stat(205), 190);
  stats[205] = 150;
  cac::cac_attachment_store(f.state.stats, f.state.content.content, 201, 8);
  EXPECT_EQ(f.stat(205), 150);  // another perk stays

  // An optional game's gun: only the mask and a zero single stat; the perk slot stays.
  stats[211] = 820;
  stats[212] = 4;
  stats[215] = 191;
  f.state.stats.changed = false;
  cac::cac_attachment_store(f.state.stats, f.state.content.content, 211, 32);
  EXPECT_EQ(f.stat(212), 0);
  EXPECT_EQ(f.stat(4211), 32);
  EXPECT_EQ(f.stat(215), 191);
  EXPECT_TRUE(f.state.stats.changed);
  f.state.stats.changed = false;
  cac::cac_attachment_store(f.state.stats, f.state.content.content, 211, 32);
  EXPECT_FALSE(f.state.stats.changed);  // nothing differs
  // Slots whose companion stats would overflow are left alone.
  cac::cac_attachment_store(f.state.stats, f.state.content.content, std::numeric_limits<std::int32_t>::max() - 10, 8);
  EXPECT_FALSE(f.state.stats.changed);
}

TEST(AttachmentCheckItems, OptionalGamesGunsTakeSeveral) {
  CacFixture f;
  f.state.stats.stats[201] = 450;
  menu_item_click(f.state, "cac", 0);
  menu_item_click(f.state, "cac", 1);
  EXPECT_EQ(f.stat(4201), 10);
  EXPECT_EQ(f.boxes(),
            (std::vector<std::string>{"hud_checkbox_checked", "hud_checkbox_checked", "hud_checkbox_clear"}));
  menu_item_click(f.state, "cac", 2);  // "none" empties the set
  EXPECT_EQ(f.stat(4201), 0);
  // The camo popup's guns (600 to 799) take one choice.
  f.state.stats.stats[201] = 650;
  menu_item_click(f.state, "cac", 0);
  menu_item_click(f.state, "cac", 1);
  EXPECT_EQ(f.stat(4201), 2);
}

TEST(AttachmentRules, EachGamesToggle) {
  const cac::ForbiddenPairs pairs = {{"reflex", "fmj"}, {"akimbo", "silencer"}};
  const std::vector<cac::AttachmentEntry> grenmark = {{"acog", "ACOG", std::string("optic")},
                                                      {"reflex", "Red Dot", std::string("optic")},
                                                      {"silencer", "Suppressor", std::string("barrel")},
                                                      {"grip", "Grip", std::nullopt}};
  enum Game { Harnak, Ostvald, Sorrel, SorrelMissing, Grenmark, GrenmarkMissing };
  struct Case {
    Game game;
    std::int32_t mask;
    const char* name;
    std::int32_t want;
  } cases[] = {
      {Harnak, 2, "reflex", 4},      // one sight
      {Harnak, 16, "silencer", 24},  // combinations stay
      {Harnak, 16, "gl", 32},        // the launcher alone
      {Harnak, 8, "GL", 40},         // not the lower-case key: launcher over a silencer, grip excluded
      {Harnak, 32 | 0, "grip", 16},  // grip with the launcher gone
      {Harnak, 2 | 8, "grip", 26},
      {Harnak, 2, "acog", 0},  // a fitted attachment comes off
      {Harnak, 10, "acog", 8},
      {Harnak, 8, "laser", 0},  // not in the table
      {Ostvald, 16777216, "bipod", 67108864},
      {Ostvald, 67108864, "bipod", 0},
      {Sorrel, 4 | 8, "fmj", 1024 | 8},           // reflex may not stay with fmj
      {Sorrel, 4 | 16, "silencer", 8 | 16},       // the last that combines (grip after reflex)
      {Sorrel, 8, "akimbo", 64},                  // the pair is listed the other way round
      {Sorrel, 4 | 8 | 16, "thermal", 128 | 16},  // at most two
      {Sorrel, 1024, "fmj", 0},
      {SorrelMissing, 4 | 8, "fmj", 1024},
      {Grenmark, 2 | 8, "reflex", 4 | 8},  // same group goes
      {Grenmark, 2 | 16, "silencer", 8 | 2 | 16},
      {Grenmark, 2 | 16 | 32, "extclip", 16384 | 2 | 16},  // no group: those without an entry (gl) go
      {Grenmark, 2 | 16 | 8, "grip", 0 | 2 | 8},           // a fitted one comes off
      {GrenmarkMissing, 2, "reflex", 6},
      {Grenmark, 2, "nothing", 0},
  };
  for (const auto& c : cases) {
    std::int32_t got = -1;
    switch (c.game) {
      case Harnak: got = cac::attachment_toggle_harnak(c.mask, c.name); break;
      case Ostvald: got = cac::attachment_toggle_ostvald(c.mask, c.name); break;
      case Sorrel: got = cac::attachment_toggle_sorrel(c.mask, c.name, &pairs); break;
      case SorrelMissing: got = cac::attachment_toggle_sorrel(c.mask, c.name, nullptr); break;
      case Grenmark: got = cac::attachment_toggle_grenmark(c.mask, c.name, &grenmark); break;
      case GrenmarkMissing: got = cac::attachment_toggle_grenmark(c.mask, c.name, nullptr); break;
    }
    EXPECT_EQ(got, c.want) << c.game << " " << c.mask << " " << c.name;
  }
  EXPECT_FALSE(cac::sorrel_attachments_combine(pairs, "fmj", "fmj"));
  EXPECT_FALSE(cac::sorrel_attachments_combine(pairs, "fmj", "reflex"));
  EXPECT_TRUE(cac::sorrel_attachments_combine(pairs, "fmj", "silencer"));
}

TEST(AttachmentRules, NamesOfAMask) {
  EXPECT_EQ(cac::attachment_flag_name(0x20 | 0x2), "gl");
  EXPECT_EQ(cac::attachment_flag_name(0), "none");
  EXPECT_EQ(cac::attachment_flag_name(0x10 | 0x8), "grip");
  EXPECT_EQ(cac::mask_attachment_names("m16_mp", 2 | 4 | 32), "reflex+acog+gl");
  EXPECT_EQ(cac::mask_attachment_names("tosvik_scar", 2 | 4 | 64 | 1024), "reflex+acog+akimbo+fmj");
  EXPECT_EQ(cac::mask_attachment_names("m16_mp", 64 | 1024), "elbit+upgradesight");
  EXPECT_EQ(cac::mask_attachment_names("m16_mp", 0), "");
}

TEST(AttachmentRules, Labels) {
  CacFixture f;
  StringTable& t = f.content->string_tables["mp/attachmenttable.csv"];
  t.values[3 * t.column_count + 3] = "MPUI_RED_DOT";  // reflex has a display string
  f.content->localized["MPUI_RED_DOT"] = "Holographic";
  EXPECT_EQ(cac::attachment_label(f.state.content.content, "reflex"), "Holographic");
  EXPECT_EQ(cac::attachment_label(f.state.content.content, "acog"), "ACOG Scope");  // no display string: built-in label
  EXPECT_EQ(cac::attachment_label(f.state.content.content, "bipod"), "bipod");      // no built-in label either
  EXPECT_EQ(cac::attachment_label(f.state.content.content, "ACOG"), "ACOG");        // built-in labels by exact name
  const std::vector<cac::AttachmentEntry> grenmark = {{"acog", "Grenmark ACOG", std::nullopt}};
  const std::vector<cac::AttachmentEntry> sorrel = {{"acog", "Sorrel ACOG", std::nullopt},
                                                    {"fmj", "FMJ", std::nullopt}};
  const std::string_view names[] = {"acog", "FMJ", "reflex"};
  EXPECT_EQ(cac::attachment_labels(f.state.content.content, &grenmark, nullptr, &sorrel, names),
            (std::vector<std::string>{"Grenmark ACOG", "FMJ", "Holographic"}));
}

TEST(AttachmentRules, ClassStatInItemTexts) {
  namespace gen = drelk::zone::generic;
  auto text_of = [](std::int32_t stat, std::int32_t column) {
    return gen::Expression{gen::ExprOp{56},     gen::ExprString{"MP/AttachmentTable.csv"},
                           gen::ExprOp{17},     gen::ExprInt{9},
                           gen::ExprOp{17},     gen::ExprOp{32},
                           gen::ExprInt{stat},  gen::ExprOp{17},
                           gen::ExprInt{column}};
  };
  EXPECT_EQ(cac::custom_class_stat_in_expr(text_of(214, 3)), 213);
  EXPECT_EQ(cac::custom_class_stat_in_expr(text_of(202, 3)), 201);
  EXPECT_FALSE(cac::custom_class_stat_in_expr(text_of(214, 4)));  // not the display column
  EXPECT_FALSE(cac::custom_class_stat_in_expr(text_of(213, 3)));  // a weapon stat
  EXPECT_FALSE(cac::custom_class_stat_in_expr(text_of(252, 3)));  // past the classes
  gen::Expression other = text_of(214, 3);
  std::get<gen::ExprString>(other[1]).value = "mp/statstable.csv";
  EXPECT_FALSE(cac::custom_class_stat_in_expr(other));

  const gen::Expression highlighted{gen::ExprOp{56},
                                    gen::ExprString{"mp/attachmenttable.csv"},
                                    gen::ExprOp{17},
                                    gen::ExprOp{32},
                                    gen::ExprString{"UI_custom_class_highlighted"},
                                    gen::ExprInt{204},
                                    gen::ExprOp{17},
                                    gen::ExprInt{3}};
  std::map<std::string, std::string, std::less<>> settings = {{"ui_multi_dt", "1"},
                                                              {"ui_custom_class_highlighted", "20"}};
  const cac::SettingReader read = [&](std::string_view n) {
    auto it = settings.find(n);
    return it == settings.end() ? std::string() : it->second;
  };
  EXPECT_EQ(cac::highlighted_class_stat_in_expr(highlighted, read), 223);
  settings["ui_custom_class_highlighted"] = "x";
  EXPECT_EQ(cac::highlighted_class_stat_in_expr(highlighted, read), 203);  // invalid reads as 0
  settings["ui_multi_dt"] = "0";
  EXPECT_FALSE(cac::highlighted_class_stat_in_expr(highlighted, read));
  settings["ui_multi_dt"] = "";
  EXPECT_FALSE(cac::highlighted_class_stat_in_expr(highlighted, read));
}

TEST(AttachmentRules, ItemTextShowsEveryAttachment) {
  namespace gen = drelk::zone::generic;
  CacFixture f;
  StringTable& t = f.content->string_tables["mp/attachmenttable.csv"];
  t.values[1 * t.column_count + 3] = "MPUI_ACOG";
  t.values[2 * t.column_count + 3] = "MPUI_SILENCER";
  f.content->localized["MPUI_ACOG"] = "ACOG";
  f.content->localized["MPUI_SILENCER"] = "Suppressor";
  const gen::Expression text{gen::ExprOp{56},   gen::ExprString{"mp/attachmenttable.csv"},
                             gen::ExprOp{17},   gen::ExprInt{9},
                             gen::ExprOp{17},   gen::ExprOp{32},
                             gen::ExprInt{202}, gen::ExprOp{17},
                             gen::ExprInt{3}};
  auto& stats = f.state.stats.stats;
  stats[201] = 5;
  stats[202] = 1;
  stats[4201] = 2;
  EXPECT_FALSE(cac::cac_attachment_item_text(f.state.core, f.state.stats, f.state.content.content,
                                             text));  // one base-game attachment: the item's own text
  stats[4201] = 2 | 8;
  EXPECT_EQ(cac::cac_attachment_item_text(f.state.core, f.state.stats, f.state.content.content, text),
            "ACOG + Suppressor");
  stats[201] = 450;  // an optional game's gun shows even a single one
  stats[4201] = 8;
  EXPECT_EQ(cac::cac_attachment_item_text(f.state.core, f.state.stats, f.state.content.content, text), "Suppressor");
  stats[4201] = 0;
  EXPECT_FALSE(cac::cac_attachment_item_text(f.state.core, f.state.stats, f.state.content.content, text));
  EXPECT_FALSE(cac::cac_attachment_item_text(f.state.core, f.state.stats, f.state.content.content, {}));
}

}  // namespace
}  // namespace ui
