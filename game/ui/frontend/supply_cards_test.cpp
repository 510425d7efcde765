// The supply-drop tile and reward cards: rarity bands, the elite glow's
// range, the reveal flash, the source game of a weapon key, and the lines a
// weapon card prints or leaves out.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/supply_cards.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/ui/frontend/frontend_test_support.hpp"

namespace ui::frontend {
namespace {

using testing_support::entries_of;
using testing_support::fixed_font_state;
using testing_support::quads_of;

// The flash cases cover both ends, the midpoint, a time past the end and a negative time, which
// must read as 0 ms.
TEST(SupplyCards, RarityFlashGlowAndSource) {
  EXPECT_EQ(rarity_band(0).name, "ENLISTED");
  EXPECT_EQ(rarity_band(3).name, "ELITE");
  // Past the last band, so this exercises the clamp.
  EXPECT_EQ(rarity_band(9).name, "ELITE");
  struct Flash {
    std::int64_t ms;
    float alpha;
  } flashes[] = {{0, 0.85f}, {200, 0.425f}, {400, 0}, {900, 0}, {-5, 0.85f}};
  for (const Flash& f : flashes) EXPECT_NEAR(supply_reveal_flash(f.ms), f.alpha, 1e-6) << f.ms;
  // Both start outside the glow's 0.1 to 0.4 range, so the first sample replaces each of them.
  float lo = 1, hi = 0;
  // 4000 ms spans more than two of the glow's 1571 ms cycles. A step of 7 ms moves the phase by
  // 0.028 radians, fine enough to land within the 1e-3 tolerance of both extremes.
  for (std::int64_t t = 0; t < 4000; t += 7) {
    lo = std::min(lo, supply_elite_glow(t));
    hi = std::max(hi, supply_elite_glow(t));
  }
  EXPECT_NEAR(lo, 0.1f, 1e-3);
  EXPECT_NEAR(hi, 0.4f, 1e-3);
  EXPECT_EQ(weapon_source_game("peskar_mp5k"), "GRENMARK");
  EXPECT_EQ(weapon_source_game("ulkor_ak12"), "OSTVALD");
  EXPECT_EQ(weapon_source_game("m16"), "HARNAK");
  // An underscore prefix that is neither of the two known ones falls through to the default.
  EXPECT_EQ(weapon_source_game("tosvik_m4"), "HARNAK");
}

// Joins the text entries in draw order, each followed by "|". Text in the spaced caps styles
// arrives as one entry per capital letter, so "camo" has to be searched for as "C|A|M|O", while
// weapon names and modifier lines stay whole.
std::string texts_of(const std::vector<DrawCommand>& list) {
  std::string all;
  for (const auto& t : entries_of<draw::Text>(list)) all += t.text + "|";
  return all;
}

// Draws two cards that differ only in camo, modifiers and the new badge, so a line found on one
// and not on the other comes from those fields. The age of 1000 ms is past the flash.
TEST(SupplyCards, WeaponCardsPrintCamoAndModifiersOnlyWhenThereAreSome) {
  UiRecords ui = fixed_font_state();
  CardReward plain{"m16", "Night Stalker", 1, false, std::nullopt, {}};
  CardReward full = plain;
  full.camo = 12;
  full.modifiers = {{"+10 DAMAGE", true}, {"-5 MOBILITY", false}};
  std::vector<DrawCommand> a, b;
  NextCanvas ca = next_canvas(ui.core, ui.stats, ui.content.content, a, 1920, 1080),
             cb = next_canvas(ui.core, ui.stats, ui.content.content, b, 1920, 1080);
  next_draw_supply_card(ca, {100, 100, 400, 800}, false, plain, false, 5, 1000);
  next_draw_supply_card(cb, {100, 100, 400, 800}, false, full, true, 5, 1000);
  const std::string pa = texts_of(a), pb = texts_of(b);
  EXPECT_EQ(pa.find("DAMAGE"), std::string::npos);
  EXPECT_EQ(pa.find("C|A|M|O"), std::string::npos);
  EXPECT_NE(pb.find("+10 DAMAGE"), std::string::npos);
  EXPECT_NE(pb.find("C|A|M|O"), std::string::npos);
  EXPECT_NE(pa.find("M16"), std::string::npos);  // no table row: the key upper-cased
  const auto mods = entries_of<draw::Text>(b);
  const auto damage = std::find_if(mods.begin(), mods.end(), [](const draw::Text& t) { return t.text == "+10 DAMAGE"; });
  const auto mobility = std::find_if(mods.begin(), mods.end(), [](const draw::Text& t) { return t.text == "-5 MOBILITY"; });
  // Stops the test here if either line is missing, since the checks below dereference both
  // iterators.
  ASSERT_TRUE(damage != mods.end() && mobility != mods.end());
  EXPECT_FLOAT_EQ(damage->colour[0], kAccent[0]);
  EXPECT_FLOAT_EQ(mobility->colour[0], kRed[0]);
  // The step between modifier lines; on a 1920 x 1080 window one canvas unit is one pixel.
  EXPECT_FLOAT_EQ(mobility->y - damage->y, 32);
  const auto previews = entries_of<draw::Preview>(b);
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0].spec, "m16:");
  EXPECT_EQ(previews[0].camo, 12u);
  // preview_base 5 plus the card's offset of 1000.
  EXPECT_EQ(previews[0].slot, 1005);
  EXPECT_EQ(entries_of<draw::Image>(a).size(), 0u);  // no NEW badge, no glow
  // The single image is the badge: rarity 1 is below the glow's threshold.
  EXPECT_EQ(entries_of<draw::Image>(b).size(), 1u);
}

// A weapon card names the gun as the class menus do: the localized text of
// its stats table row's name key (the base game's and an optional game's
// rows alike), the key itself when it has no text, the weapon key in capitals
// without a row; and its camo by the localized text of the camo row's key.
TEST(SupplyCards, WeaponCardsShowTheLocalizedNamesOfGunAndCamo) {
  // Cells are stored row by row, so values must hold column_count * row_count entries: here 5 * 3.
  // The weapon key sits in column 4 and the name key in column 3, where the card looks for them.
  auto content = std::make_shared<UiContent>();
  StringTable stats;
  stats.name = "mp/statstable.csv";
  stats.column_count = 5;
  for (const char* cell : {"25", "3025", "weapon_assault", "WEAPON_AK47", "ak47",  //
                           "610", "3610", "weapon_assault", "ULKOR_WEAPON_SAMPLE_RIFLE", "ulkor_sample_rifle",  //
                           "30", "3030", "weapon_smg", "WEAPON_UNTOLD", "mp5"})
    stats.values.emplace_back(cell);
  stats.row_count = 3;
  content->string_tables[stats.name] = stats;
  StringTable attachments;
  attachments.name = "mp/attachmenttable.csv";
  attachments.column_count = 12;
  // Twelve cells make one row: the name key is at index 3 and the camo number, 15, at index 11,
  // the last column.
  attachments.values = {"", "", "camo", "MPUI_CAMO_GOLD", "camo_gold", "", "", "", "", "", "", "15"};
  attachments.row_count = 1;
  content->string_tables[attachments.name] = attachments;
  content->localized["MPUI_CAMO_GOLD"] = "Gold";
  content->localized["WEAPON_AK47"] = "AK-47";
  content->localized["ULKOR_WEAPON_SAMPLE_RIFLE"] = "Sample Rifle";
  UiRecords ui = fixed_font_state(content);
  // The cases are two rows with localized text, a row whose name key has no text and so shows as
  // the key, and a weapon without a row.
  struct Case {
    const char* key;
    const char* shown;
  } const cases[] = {{"ak47", "AK-47"},
                     {"ulkor_sample_rifle", "Sample Rifle"},
                     {"mp5", "WEAPON_UNTOLD"},
                     {"peskar_sample_carbine", "PESKAR_SAMPLE_CARBINE"}};
  for (const Case& k : cases) {
    std::vector<DrawCommand> list;
    NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
    next_draw_supply_card(c, {100, 100, 400, 800}, false, {k.key, "Night Stalker", 1, false, std::nullopt, {}}, false,
                          0, 1000);
    const auto texts = entries_of<draw::Text>(list);
    // Whole-string equality works because the weapon line is drawn as a single entry.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const draw::Text& t) { return t.text == k.shown; }))
        << k.key << " shows " << texts_of(list);
  }
  std::vector<DrawCommand> list;
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
  next_draw_supply_card(c, {100, 100, 400, 800}, false, {"ak47", "Night Stalker", 1, false, 15, {}}, false, 0, 1000);
  const std::string shown = texts_of(list);  // the caps lines come letter by letter
  // The space between the two words yields no entry, so D is followed directly by C.
  EXPECT_NE(shown.find("|G|O|L|D|C|A|M|O|"), std::string::npos) << shown;
  // An unlocalized name key would show up letter by letter, starting this way.
  EXPECT_EQ(shown.find("M|P|U|I"), std::string::npos) << shown;
}

// Runs through all four rarities and gives only rarity 0 an age of 0 ms, so the glow and the flash
// are each expected on exactly one card, and not on the same one.
TEST(SupplyCards, OnlyEliteCardsGlowAndFreshCardsFlash) {
  UiRecords ui = fixed_font_state();
  for (std::uint8_t rarity = 0; rarity < 4; ++rarity) {
    std::vector<DrawCommand> list;
    NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
    next_draw_supply_card(c, {100, 100, 400, 800}, true, {"ghost", "Ghost", rarity, true, std::nullopt, {}}, false, 0,
                          rarity == 0 ? 0 : 1000);
    const auto glows = entries_of<draw::Image>(list);
    // With is_new false there is no badge, so an image entry can only be the glow.
    EXPECT_EQ(glows.size(), rarity == 3 ? 1u : 0u);
    const auto solids = quads_of(list, "next:solid");
    const bool flashed = std::any_of(solids.begin(), solids.end(), [](const draw::HudImage& q) {
      // The full card size tells the flash from the other solid quads, such as the 6-unit colour
      // band of the same width.
      return q.w == 400 && q.h == 800 && std::fabs(q.colour[3] - 0.85f) < 1e-5f;
    });
    EXPECT_EQ(flashed, rarity == 0);
    EXPECT_NE(texts_of(list).find("G|R|E|N|M|A|R|K"), std::string::npos);
    EXPECT_EQ(entries_of<draw::Preview>(list).at(0).spec, "char:ghost");
  }
}

TEST(SupplyCards, TheTileBreathesOnlyWhenPulsing) {
  UiRecords ui = fixed_font_state();
  // Draws one tile into a fresh list and returns the alpha of its icon; at(0) throws if no icon
  // was drawn.
  auto icon_alpha = [&](std::int64_t now, bool pulsing) {
    std::vector<DrawCommand> list;
    NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, 1920, 1080);
    next_draw_supply_tile(c, {0, 0, 300, 400}, now, pulsing);
    return quads_of(list, "next:icons_menu").at(0).colour[3];
  };
  EXPECT_FLOAT_EQ(icon_alpha(0, false), 0.35f);
  EXPECT_FLOAT_EQ(icon_alpha(157, false), 0.35f);
  EXPECT_NEAR(icon_alpha(157, true), 0.85f, 1e-3);  // sin(1.57) ~ 1
  // At clock 0 the sine is 0, the middle of the swing: 0.35 + 0.5 * 0.5 = 0.6.
  EXPECT_NEAR(icon_alpha(0, true), 0.6f, 1e-6);
}

}  // namespace
}  // namespace ui::frontend
