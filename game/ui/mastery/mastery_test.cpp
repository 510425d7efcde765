// Mastery camos: which weapons have them, the counts toward them (records,
// challenge progress, the gold Desert Eagle), goals and labels, the unlock
// stat's bits, and the once-only awards.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/mastery/mastery.hpp"

#include <gtest/gtest.h>

#include "testing/drelk/zone/string_table_csv.hpp"

namespace ui::mastery {
namespace {

// Columns: index, stat, group, text key, name. mp5 comes last here with index 1 yet must be listed
// first; the at4, toobig, notanumber and nameless rows must be dropped.
constexpr std::string_view kStats =
    "25,3025,weapon_assault,WEAPON_M16,m16\n"
    "26,3026,weapon_assault,WEAPON_AK47,ak47\n"
    "30,3030,weapon_projectile,WEAPON_RPG,rpg\n"
    "31,3031,weapon_projectile,WEAPON_AT4,at4\n"
    "40,3040,weapon_pistol,WEAPON_DEAGLE,deserteagle\n"
    "41,3041,weapon_pistol,WEAPON_DEAGLEGOLD,deserteaglegold\n"
    "400,3400,weapon_smg,WEAPON_BIG,toobig\n"
    "x,1,weapon_smg,WEAPON_X,notanumber\n"
    "5,3005,weapon_smg,WEAPON_EMPTY,\n"
    "1,3001,weapon_smg,WEAPON_MP5,mp5\n";
// State stat, progress stat, target, name.
constexpr std::string_view kTier1 =
    "0,,500,600,10,,,ch_marksman_m16_1\n"
    "0,,500,601,100,,,ch_marksman_m16_2\n"
    "0,,502,602,40,,,ch_expert_ak47_1\n"
    "0,,503,603,70,,,ch_marksman_deserteaglegold_1\n"
    "0,,504,604,9,,,ch_other_m16_1\n"
    "0,,505,605,9,,,ch_marksman_m16\n";

// Starts a test from fresh content and stats in "harnak" mode, where camos have to be earned. m16
// and ak47 get localized names because the list and award checks compare them.
struct Fixture {
  std::shared_ptr<UiContent> content = std::make_shared<UiContent>();
  StatsStore store;
  Fixture() {
    content->string_tables["mp/statstable.csv"] = testing::drelk::string_table_csv("mp/statstable.csv", kStats);
    // The map key is in lower case while the code asks for "mp/challengeTable_tier1.csv", so these
    // tests rely on a lookup that bridges the case. Tiers 2 to 10 are absent and must be skipped.
    content->string_tables["mp/challengetable_tier1.csv"] =
        testing::drelk::string_table_csv("mp/challengeTable_tier1.csv", kTier1);
    content->localized["WEAPON_M16"] = "M16";
    content->localized["WEAPON_AK47"] = "AK-47";
    store.dvars["tarnwick_unlocks"] = "harnak";
  }
  void record(std::string_view weapon, std::uint64_t kills, std::uint64_t heads) {
    store.dvars["tarnwick_weapon_" + std::string(weapon) + "_kills"] = std::to_string(kills);
    store.dvars["tarnwick_weapon_" + std::string(weapon) + "_heads"] = std::to_string(heads);
  }
  MasteryGoal goal(std::string_view weapon, std::int32_t camo) const {
    return mastery_goal_for_weapon(store, *content, weapon, camo);
  }
};

TEST(Mastery, WeaponListKeepsTheMasteryGroupsByIndex) {
  Fixture f;
  std::vector<std::string> names, categories;
  for (const auto& w : mastery_weapon_list(*f.content)) {
    names.push_back(w.name);
    categories.push_back(w.category);
  }
  // Only "rpg" of the launchers; indices beyond 399, non-numbers and empty names are left out.
  EXPECT_EQ(names, (std::vector<std::string>{"mp5", "m16", "ak47", "rpg", "deserteagle", "deserteaglegold"}));
  EXPECT_EQ(categories[0], "Submachine Guns");
  EXPECT_EQ(categories[3], "Launchers");
  EXPECT_EQ(mastery_weapon_list(*f.content)[1].display_name, "M16");
  // 25 + 3000, computed from the index and not read from the table's second column.
  EXPECT_EQ(mastery_weapon_list(*f.content)[1].stat, 3025);
}

TEST(Mastery, RecordsReadOnlyPlainUnsignedNumbers) {
  Fixture f;
  // The largest 64-bit value is read and the next one up gives 0; a lone sign counts as malformed.
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"12", 12}, {"+7", 7}, {"-3", 0}, {"", 0}, {"1x", 0}, {"18446744073709551615", 18446744073709551615ull},
      {"18446744073709551616", 0}, {"+", 0}};
  for (const auto& [text, want] : cases) {
    f.store.dvars["tarnwick_weapon_m16_kills"] = text;
    EXPECT_EQ(weapon_record_get(f.store, "m16", "kills"), want) << text;
  }
  EXPECT_EQ(weapon_record_get(f.store, "ak47", "shots"), 0u);
}

TEST(Mastery, GoalsOfTheThreeCamos) {
  struct Case {
    const char* weapon;
    std::uint64_t kills, heads;
    std::int32_t camo;
    MasteryGoal want;
  };
  // The 12/3 case shows Gold adding both counts (15 of 300). 900 kills with 149 headshots fills
  // the Platinum progress without being done, since Gold is missing. Camo 7 and the unlisted
  // weapon give a default goal.
  const Case cases[] = {
      // Kills are raised to headshots: 149 kills and 200 headshots count 200 kills.
      {"m16", 149, 200, kGold,
       {"Get 150 kills and 150 headshots with this weapon (200/150 kills, 200/150 headshots).", 300, 300, true}},
      {"m16", 12, 3, kGold,
       {"Get 150 kills and 150 headshots with this weapon (12/150 kills, 3/150 headshots).", 15, 300, false}},
      {"rpg", 150, 0, kGold, {"Get 150 kills with this weapon (150/150).", 150, 150, true}},
      {"m16", 499, 150, kPlatinum, {"Earn Gold and get 500 total kills with this weapon (499/500).", 499, 500, false}},
      {"m16", 500, 150, kPlatinum, {"Earn Gold and get 500 total kills with this weapon (500/500).", 500, 500, true}},
      {"m16", 900, 149, kPlatinum, {"Earn Gold and get 500 total kills with this weapon (900/500).", 500, 500, false}},
      {"m16", 900, 900, 7, {}},
      {"nothere", 900, 900, kGold, {}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.record(c.weapon, c.kills, c.heads);
    EXPECT_EQ(f.goal(c.weapon, c.camo), c.want) << c.weapon << " " << c.kills << "/" << c.heads << " camo " << c.camo;
  }
}

TEST(Mastery, DiamondNeedsPlatinumOnEveryWeaponOfTheCategory) {
  Fixture f;
  f.record("m16", 500, 150);
  // Asked through ak47, which has no kills, yet m16 is counted: the goal belongs to the category.
  MasteryGoal g = f.goal("ak47", kDiamond);
  EXPECT_EQ(g.label, "Earn Gold and Platinum on every weapon in Assault Rifles (1/2).");
  EXPECT_FALSE(g.done);
  f.record("ak47", 600, 200);
  g = f.goal("m16", kDiamond);
  EXPECT_TRUE(g.done);
  EXPECT_EQ(g.progress, 2u);
  // The gold Desert Eagle is not a weapon of its own for Diamond.
  f.record("deserteagle", 500, 150);
  g = f.goal("deserteagle", kDiamond);
  // Two pistols are listed, but the gold one is left out of the count.
  EXPECT_EQ(g.goal, 1u);
  EXPECT_TRUE(g.done);
}

TEST(Mastery, ChallengeProgressCountsTowardMastery) {
  struct Case {
    std::int32_t state;  // of the first marksman challenge
    std::int32_t progress1, progress2;
    std::uint64_t want_kills;
  };
  // Both m16 tiers share state stat 500 and have targets 10 and 100; the larger of the two tier
  // counts wins. In the last case tier 1 is finished, so its target 10 stands although both
  // progress values are negative.
  const Case cases[] = {
      {1, 4, 0, 4},      // working on tier 1: its progress
      {2, 4, 30, 30},    // tier 1 done (1 < 2): its target 10; tier 2 working: 30
      {255, 4, 30, 100}, // all done: each tier's full target, even over lower progress
      {2, -8, -5, 10},   // negative progress reads 0
  };
  for (const Case& c : cases) {
    Fixture f;
    f.store.stats[500] = c.state;
    f.store.stats[600] = c.progress1;
    f.store.stats[601] = c.progress2;
    const auto counts = mastery_challenge_counts(f.store, *f.content);
    ASSERT_TRUE(counts.contains("m16"));
    EXPECT_EQ(counts.at("m16").first, c.want_kills) << c.state;
    EXPECT_EQ(mastery_counts(f.store, counts, "m16").first, c.want_kills);
  }
  Fixture f;
  // No state is set, so tier 1 of the ak47's expert challenge is still in progress and its 33 goes
  // to headshots, the second of the pair.
  f.store.stats[602] = 33;
  const auto counts = mastery_challenge_counts(f.store, *f.content);
  EXPECT_EQ(counts.at("ak47"), (std::pair<std::uint64_t, std::uint64_t>{0, 33}));
  // Names without a tier number, and other challenges, count nothing.
  EXPECT_EQ(counts.size(), 3u);  // m16, ak47, deserteagle
}

TEST(Mastery, GoldDesertEagleCountsForTheDesertEagle) {
  Fixture f;
  // Kills: 20 + 100 = 120 from the records, raised to 130 by the challenge. Headshots: 5 + 10 =
  // 15, with no challenge to raise them.
  f.record("deserteagle", 20, 5);
  f.record("deserteaglegold", 100, 10);
  // State 1 leaves tier 1 unfinished, so the progress of 130 counts, not the target 70.
  f.store.stats[503] = 1;
  f.store.stats[603] = 130;  // the gold variant's marksman challenge
  const auto counts = mastery_challenge_counts(f.store, *f.content);
  EXPECT_EQ(mastery_counts(f.store, counts, "deserteagle"), (std::pair<std::uint64_t, std::uint64_t>{130, 15}));
  EXPECT_EQ(mastery_counts(f.store, counts, "deserteaglegold"), mastery_counts(f.store, counts, "deserteagle"));
  mastery_refresh(f.store, *f.content);
  // Raised to the combined count less the gold variant's own record, never lowered.
  EXPECT_EQ(weapon_record_get(f.store, "deserteagle", "kills"), 30u);
  EXPECT_EQ(weapon_record_get(f.store, "deserteagle", "heads"), 5u);
  EXPECT_EQ(weapon_record_get(f.store, "deserteaglegold", "kills"), 100u);
}

TEST(Mastery, RefreshSetsTheCamoBitsByModeAndUnlock) {
  struct Case {
    const char* mode;
    std::uint64_t kills, heads;
    std::int32_t m16_stat, launcher_stat;
    std::int32_t want_m16, want_rpg;
  };
  // Stat 3030 is not set beforehand, so the launcher's result comes from stat 186 by way of the
  // refresh. It has no kills on record, hence no camo bit in "harnak" mode.
  const Case cases[] = {
      {"harnak", 0, 0, 1 | kGoldBit | kPlatinumBit, 1, 1, 1},  // stale bits cleared
      {"harnak", 150, 150, 1, 1, 1 | kGoldBit, 1},
      {"harnak", 500, 150, 1, 0, 1 | kGoldBit | kPlatinumBit, 0},
      {"harnak", 500, 150, 0, 0, 0, 0},  // a locked weapon earns no bit
      {"all", 0, 0, 1, 1, 1 | kGoldBit | kPlatinumBit, 1 | kGoldBit | kPlatinumBit},
      {"all", 0, 0, 1, 0, 1 | kGoldBit | kPlatinumBit, 0},  // the launcher follows stat 186
  };
  for (const Case& c : cases) {
    Fixture f;
    f.store.dvars["tarnwick_unlocks"] = c.mode;
    f.record("m16", c.kills, c.heads);
    f.store.stats[3025] = c.m16_stat;
    f.store.stats[kLauncherUnlockStat] = c.launcher_stat;
    mastery_refresh(f.store, *f.content);
    EXPECT_EQ(stat_get(f.store, 3025), c.want_m16) << c.mode << " " << c.kills;
    EXPECT_EQ(stat_get(f.store, 3030), c.want_rpg) << c.mode << " " << c.kills;
    // Just Gold is asked for below, so 150 is the threshold; the cases have 150 headshots whenever
    // kills reach it.
    const bool earned = std::string_view(c.mode) == "all" || c.kills >= 150;
    EXPECT_EQ(mastery_camo_unlocked(f.store, *f.content, "m16", kGold), (c.m16_stat & 1) && earned);
    // 5 is no mastery camo and is refused whatever the mode.
    EXPECT_EQ(mastery_camo_unlocked(f.store, *f.content, "m16", 5), false);
  }
}

TEST(Mastery, AwardsAreGivenOnce) {
  Fixture f;
  f.store.stats[3025] = 1;
  f.record("m16", 600, 200);
  // ak47 has no unlock stat set, yet its Gold award is due: awards look at counts, not at the
  // unlock bit.
  f.record("ak47", 150, 150);
  const auto weapons = mastery_weapon_list(*f.content);
  const auto first = mastery_evaluate(f.store, *f.content, weapons);
  // Ordered by weapon index, then Gold before Platinum; 150 kills leave ak47 short of Platinum.
  EXPECT_EQ(first, (std::vector<MasteryAward>{{"M16", kGold, 1000}, {"M16", kPlatinum, 2500}, {"AK-47", kGold, 1000}}));
  EXPECT_EQ(stat_get(f.store, 7000 + 3 * 25), 1);
  EXPECT_EQ(stat_get(f.store, 7001 + 3 * 25), 1);
  // Markers stay set after the records are reset: no second award.
  f.record("m16", 0, 0);
  // Erasing the kills covers an absent record besides one set to 0. ak47 still meets Gold, so its
  // marker alone holds back a repeat.
  f.store.dvars.erase("tarnwick_weapon_m16_kills");
  EXPECT_TRUE(mastery_evaluate(f.store, *f.content, weapons).empty());
}

}  // namespace
}  // namespace ui::mastery
