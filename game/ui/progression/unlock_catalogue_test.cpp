// The unlock catalogue's item values: base weapons, their default
// attachments and challenge rewards by rank, perks and features, the
// optional games' guns by level, class and XP, the unlock mode, and the
// tables' parsing rules.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/progression/unlock_catalogue.hpp"

#include <gtest/gtest.h>

#include "game/ui/challenges/challenges.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/items.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/progression/unlock_lines.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/record_set.hpp"
#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::progression {
namespace {

// Cell 0 rank, 8 weapon, 9 perk, 11 and 12 attachments, 15 feature.
constexpr std::string_view kRanks =
    "0,,,,,,,,m16,,,,,,,\n"
    "1,,,,,,,,,,,m16 gl,,,,\n"
    "2,,,,,,,,,,,,,,,cac\n"
    "3,,,,,,,,,specialty_x,,,,,,\n"
    "5,,,,,,,,ak47,,,,,,,\n"
    "10,,,,,,,,,,,,m16 grip; m16 gl;nogap,,,\n";
// Cell 4 key, cell 10 bit.
constexpr std::string_view kAttachments =
    ",,,,grip,,,,,,16\n"
    ",,,,GL,,,,,,32\n"
    ",,,,camo_brockhaurd,,,,,,64\n"
    ",,,,camo_bushdweller,,,,,,128\n"
    ",,,,acog,,,,,,2\n"
    ",,,,odd,,,,,,x\n";
// Cell 0 is the id, 1 the stat, 2 the group and 4 the name. The two peskar guns share a class
// group, so by id order peskar_a opens at level 1 and peskar_b at level 5, which is rank 4. Row 72
// has a group the pass leaves alone, and row 73 a stat that is not a number.
constexpr std::string_view kItems =
    "60,3060,weapon_assault,,m16\n"
    "61,3061,weapon_assault,,ak47\n"
    "70,170,specialty,,specialty_x\n"
    "71,171,feature,,cac\n"
    "72,172,other,,thing\n"
    "73,x,specialty,,unnumbered\n"
    "410,3410,weapon_smg,,peskar_a\n"
    "411,3411,weapon_smg,,peskar_b\n";
// One challenge of one tier: state 3100, progress 3101, target 5, reward "ak47 acog" (cell 12).
constexpr std::string_view kChallenge = "0,,3100,3101,5,,1,ch_x,CH_X,,25,,ak47 acog,,x\n";

// The keys are the lower-cased table names; rank_unlock_table asks for "mp/rankTable.csv" and
// still has to find its table here.
UiContent content() {
  UiContent c;
  c.string_tables["mp/ranktable.csv"] = testing::drelk::string_table_csv("mp/rankTable.csv", kRanks);
  c.string_tables["mp/attachmenttable.csv"] = testing::drelk::string_table_csv("mp/attachmentTable.csv", kAttachments);
  c.string_tables["mp/statstable.csv"] = testing::drelk::string_table_csv("mp/statsTable.csv", kItems);
  c.string_tables["mp/challengetable_tier1.csv"] =
      testing::drelk::string_table_csv("mp/challengeTable_tier1.csv", kChallenge);
  return c;
}

// Stat 2350 is the rank, 2301 the XP and 3101 the challenge's progress. At rank 4 the m16 gets 1 |
// 32 | 64 | 128: gl is listed from rank 1 and both camos need no rank entry, while grip (16) waits
// for rank 10. With progress 5 of 5 the ak47 holds the reward's bit 2 without bit 0, so an
// attachment can be earned before its weapon.
TEST(UnlockCatalogue, ItemValuesFollowTheRank) {
  struct Case {
    const char* what;
    std::map<std::int32_t, std::int32_t> given;  // stats before
    std::map<std::int32_t, std::int32_t> want;   // item stats after
  } cases[] = {
      {"rank 4: the m16 with the defaults its rank allows, the ak47 locked, perk and feature open, both guns open",
       {{2350, 4}},
       {{3060, 1 | 32 | 64 | 128}, {3061, 0}, {170, 1}, {171, 1}, {3410, 1}, {3411, 1}}},
      {"rank 0 with XP and the challenge done: the reward's bit on the locked ak47, the first gun new",
       {{2350, 0}, {2301, 50}, {3101, 5}},
       {{3060, 1 | 64 | 128}, {3061, 2}, {170, 0}, {171, 0}, {3410, 0x10001}, {3411, 0}}},
      {"rank 0: a gun in a class is open with the class's bits; new flags are kept, a locked gun keeps only its flag",
       {{2350, 0}, {213, 411}, {4213, 4 | 0x10000}, {3060, 0x10000}, {3061, 0x10000 | 1 | 16}, {3410, 0x10000 | 1}},
       {{3060, 0x10000 | 1 | 64 | 128}, {3061, 0x10000}, {3410, 0x10001}, {3411, 1 | 4}}},
      {"rank 0, no XP: an opened gun is not new; a locked one loses its bits",
       {{2350, 0}, {3411, 1 | 4}, {2301, 0}},
       {{3410, 1}, {3411, 0}}},
  };
  const UiContent c = content();
  for (const Case& k : cases) {
    StatsStore s;
    s.dvars["tarnwick_unlocks"] = "harnak";
    for (auto [stat, value] : k.given) s.stats[stat] = value;
    apply_item_unlocks(s, c);
    for (auto [stat, value] : k.want) {
      // A locked item must be present with its value, even when that is 0; the assert also keeps
      // at() from throwing on a missing stat.
      ASSERT_TRUE(s.stats.contains(stat)) << k.what << ": stat " << stat;
      EXPECT_EQ(s.stats.at(stat), value) << k.what << ": stat " << stat;
    }
    EXPECT_FALSE(s.stats.contains(172)) << "a row of another group is left alone";
    EXPECT_TRUE(s.changed);
    // The first pass has set the flag, so it is cleared here; the second pass must then find each
    // stored value equal to the one it computes.
    s.changed = false;
    apply_item_unlocks(s, c);
    EXPECT_FALSE(s.changed) << k.what << ": a second pass changes nothing";
  }
}

TEST(UnlockCatalogue, OtherModesAndMissingTables) {
  const UiContent c = content();
  StatsStore all;
  all.dvars["tarnwick_unlocks"] = "all";
  all.stats[3061] = 0x1F3F;
  apply_item_unlocks(all, c);
  // Comparing the whole map also shows that no stat was added for the other rows, which a check of
  // 3061 alone would miss.
  EXPECT_EQ(all.stats, (std::map<std::int32_t, std::int32_t>{{3061, 0x1F3F}}))
      << "item values are the load's business outside the base game's progression";
  EXPECT_FALSE(all.changed);
  challenges::apply_unlocks(all, c);
  EXPECT_EQ(all.stats.at(3100), 1) << "every challenge becomes available";

  // Without the rank table nothing is locked by rank; without the attachment table no bits are given.
  UiContent bare;
  // Only the stats table is given. The ak47 (3061), which kRanks puts at rank 5, is then open, and
  // the m16 (3060) holds plain 1 without the camo bits 64 and 128.
  bare.string_tables["mp/statstable.csv"] = c.string_tables.at("mp/statstable.csv");
  StatsStore s;
  s.dvars["tarnwick_unlocks"] = "harnak";
  apply_item_unlocks(s, bare);
  EXPECT_EQ(s.stats.at(3061), 1);
  EXPECT_EQ(s.stats.at(3060), 1);
  EXPECT_EQ(s.stats.at(170), 1);
  StatsStore none;
  none.dvars["tarnwick_unlocks"] = "harnak";
  // Without a stats table there are no rows to give a value to, so the store stays empty even in
  // this mode.
  apply_item_unlocks(none, UiContent{});
  EXPECT_TRUE(none.stats.empty());
}

// The base game's create-a-class popups show a weapon's row while bit 0 of
// its stat is set: below the weapon's rank the row is hidden, so it cannot
// be chosen, and the promotion's unlock pass shows it.
TEST(UnlockCatalogue, LockedRowsAreHiddenInTheClassPopup) {
  namespace gen = drelk::zone::generic;
  auto c = std::make_shared<UiContent>(content());
  auto popup = std::make_shared<Menu>();
  popup->window.name = "popup_cac_primary";
  for (std::int32_t stat : {3060, 3061}) {
    gen::Item row;
    row.item_type = 1;
    row.window.name = std::to_string(stat);
    row.window.dynamic_flags = 4;
    row.action = "close popup_cac_primary";
    // The tokens spell stat(N) & 1. OP_STAT stands for the name and its opening parenthesis, so
    // only the closing one follows the number.
    row.visible_exp = {gen::ExprOp{expr::OP_STAT}, gen::ExprInt{stat}, gen::ExprOp{expr::OP_RIGHTPAREN},
                       gen::ExprOp{expr::OP_BITWISEAND}, gen::ExprInt{1}};
    popup->items.push_back(row);
  }
  // The popup has to be in the content before menu_open looks it up by name.
  c->menus["popup_cac_primary"] = popup;
  StatsStore store;
  store.dvars["tarnwick_unlocks"] = "harnak";
  UiRecords ui = ui_records_new(c, {}, store);
  menu_open(ui, "popup_cac_primary");
  // The checks below index open[0], so the test stops here if the popup did not open.
  ASSERT_EQ(ui.core.open.size(), 1u);
  struct Step {
    std::int32_t rank;
    bool m16, ak47;
  } steps[] = {{0, true, false}, {5, true, true}, {4, true, false}};
  // Rank 5 shows the ak47 and the step back to 4 hides it again: values are recomputed from the
  // current rank, not only added to.
  for (const Step& s : steps) {
    ui.stats.stats[2350] = s.rank;
    // This calls the challenge pass, not apply_item_unlocks, so the rows follow the rank only if
    // that pass refreshes the item stats as well.
    challenges::apply_unlocks(ui.stats, *c);
    EXPECT_EQ(menu_item_visible(ui.core, ui.stats, ui.content.content, ui.browser, ui.core.open[0], 0), s.m16)
        << "rank " << s.rank;
    EXPECT_EQ(menu_item_visible(ui.core, ui.stats, ui.content.content, ui.browser, ui.core.open[0], 1), s.ak47)
        << "rank " << s.rank;
  }
}

TEST(UnlockCatalogue, TablesParsing) {
  const UiContent c = content();
  // "GL" comes back as "gl", and "odd" is absent because its cell 10 is "x".
  EXPECT_EQ(attachment_bit_map(c.string_tables.at("mp/attachmenttable.csv")),
            (std::map<std::string, std::int32_t>{
                {"acog", 2}, {"camo_brockhaurd", 64}, {"camo_bushdweller", 128}, {"gl", 32}, {"grip", 16}}));
  // Both spellings fold to the key "grip", so the second row's -5 replaces 16; the sign has to
  // survive the parsing.
  const StringTable later = testing::drelk::string_table_csv("a", ",,,,grip,,,,,,16\n,,,,Grip,,,,,,-5\n");
  EXPECT_EQ(attachment_bit_map(later), (std::map<std::string, std::int32_t>{{"grip", -5}}));
  // Attachment lists in row order; a part without a blank is ignored.
  EXPECT_EQ(rank_unlock_table(c).attachments,
            (std::vector<RankAttachment>{{"m16", 1, "gl"}, {"m16", 10, "grip"}, {"m16", 10, "gl"}}));
}

// attachment_kill_progress takes no content, so the bits it checks do not come from kAttachments.
TEST(UnlockCatalogue, KillProgressOnlyForLockedAttachmentsInTheBaseGamesProgression) {
  StatsStore s;
  s.dvars["tarnwick_unlocks"] = "all";
  EXPECT_FALSE(attachment_kill_progress(s, "peskar_m4", 412, "acog"));
  s.dvars["tarnwick_unlocks"] = "harnak";
  EXPECT_FALSE(attachment_kill_progress(s, "peskar_m4", 412, "laser")) << "no bit";
  // The gun's stat number is 3000 plus its id, here 412, and 0x2 is the bit of acog.
  s.stats[3412] = 0x2;
  EXPECT_FALSE(attachment_kill_progress(s, "peskar_m4", 412, "acog")) << "already unlocked";
  // Without the gun's catalogue the attachment is in no kill list.
  EXPECT_FALSE(attachment_kill_progress(s, "peskar_m4", 412, "silencer"));
}

}  // namespace
}  // namespace ui::progression
