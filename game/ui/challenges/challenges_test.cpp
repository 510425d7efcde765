// Challenges: the tier tables read into challenges, progress events applied
// to the stats store, which challenges become available, and the trackers'
// events in a match.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/challenges/challenges.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/challenges/tracking.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/ui/record_set.hpp"
#include "game/weapons/state.hpp"

namespace ui::challenges {
namespace {

using drelk::zone::generic::StringTable;

// A challenge table row: state (2), progress (3), target (4), tiers (6),
// full name (7), name key (8), XP (10), description (11), rewards (12, 13), group (14).
struct Row {
  // All cells are text, so a row can leave a number out or hold one that does not parse.
  std::string state, progress, target, tiers, full, key, xp, desc, reward12, reward13, group;
};
// Cells lie in one flat list, row after row, so each row must add exactly column_count of them or
// all later cells shift.
StringTable table(std::string name, const std::vector<Row>& rows) {
  StringTable t;
  t.name = std::move(name);
  t.column_count = 15;
  for (const Row& r : rows) {
    // Fifteen cells in column order. The "x" and the empty strings fill columns 0, 1, 5 and 9,
    // which Row does not carry.
    for (const std::string& c : {std::string("x"), std::string(), r.state, r.progress, r.target, std::string(), r.tiers,
                                 r.full, r.key, std::string(), r.xp, r.desc, r.reward12, r.reward13, r.group})
      t.values.push_back(c);
    ++t.row_count;
  }
  return t;
}

// Tables 1 and 3 exist and table 2 does not, so loading this content also steps over a gap. The
// stat numbers are spaced by ten, with each challenge's state on the round number and its progress
// on the next one.
UiContent catalogue_content() {
  UiContent c;
  // The key is lower case, while the loader asks for "mp/challengeTable_tier1.csv" with a capital
  // T.
  c.string_tables["mp/challengetable_tier1.csv"] =
      table("mp/challengeTable_tier1.csv",
            {{"", "1", "1", "", "orphan", "ORPHAN", "", "", "", "", ""},  // before any challenge: skipped
             {"3000", "3001", "10", "2", "ch_marksman_m16_1", "M16_1", "50", "M16_1_DESC", "m16 acog", "", "marksman"},
             {"", "3001", "25", "", "", "M16_2", "100", "", "m16silencer", "", ""},  // continues: no blank, no reward
             {"3010", "x", "5", "", "ch_bad", "BAD", "", "", "", "", ""},          // progress not a number: skipped
             {"3020", " 3021 ", "1", "1", "ch_rival_1", "RIVAL", "oops", "", "", "ak47 gl", "rival"},
             {"3030", "3031", "1", "+2", "ch_dup_+7", "DUP", "5", "", "", "", "dup"}});
  c.string_tables["mp/challengetable_tier3.csv"] =
      table("mp/challengeTable_tier3.csv", {{"", "3041", "40", "", "", "DUP_2", "200", "", "", "", ""},  // continues the last one, ch_dup
                                            {"3050", "3051", "0", "2", "ch_dup", "DUP2", "7", "", "", "", "dup"}});
  // Only the M16 keys have text. "RIVAL" has none, and the match test below expects the key itself
  // as its text.
  c.localized["M16_1"] = "Marksman I";
  c.localized["M16_1_DESC"] = "Kill 10 enemies with the M16.";
  c.localized["M16_2"] = "Marksman II";
  return c;
}

TEST(ChallengeTables, RowsBecomeChallengesAndTiers) {
  const UiContent content = catalogue_content();
  const std::vector<Challenge> all = load_challenge_tables(content);
  // Eight rows: two are dropped, two continue a challenge and four start one.
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].full_name, "ch_marksman_m16_1");
  EXPECT_EQ(all[0].base_name, "ch_marksman_m16") << "a number after the last underscore goes when cell 6 is 2 or more";
  EXPECT_EQ(all[0].tier_key, "tier_1_marksman");
  EXPECT_EQ(all[0].state_stat, 3000);
  ASSERT_EQ(all[0].tiers.size(), 2u);
  EXPECT_EQ(all[0].tiers[0].reward, (std::pair<std::string, std::string>{"m16", "acog"}));
  EXPECT_EQ(all[0].tiers[1].reward, std::nullopt) << "a reward without a blank is none";
  EXPECT_EQ(all[0].tiers[1].target, 25);
  EXPECT_EQ(all[1].base_name, "ch_rival_1") << "cell 6 of 1 keeps the suffix";
  EXPECT_EQ(all[1].tiers[0].progress_stat, 3021) << "cells are trimmed";
  EXPECT_EQ(all[1].tiers[0].xp, 0) << "an XP cell that is not a number is 0";
  EXPECT_EQ(all[1].tiers[0].reward, (std::pair<std::string, std::string>{"ak47", "gl"})) << "cell 13 before cell 12";
  EXPECT_EQ(all[2].base_name, "ch_dup") << "a plus sign is allowed before the number";
  ASSERT_EQ(all[2].tiers.size(), 2u) << "a later table's continuing row joins the last challenge";
  EXPECT_EQ(all[2].tiers[1].progress_stat, 3041);
  // The number in the key is that of the table file, here 3, not the position among the tables
  // found.
  EXPECT_EQ(all[3].tier_key, "tier_3_dup");
}

TEST(ChallengeEvents, ProgressAndCompletion) {
  const UiContent content = catalogue_content();
  const std::vector<Challenge> all = load_challenge_tables(content);
  StatsStore s;
  // 3020 is present with 0, and 3000, 3030 and 3050 are working on their first tier. The progress
  // stats are absent and read as 0.
  s.stats = {{3000, 1}, {3020, 0}, {3030, 1}, {3050, 1}};
  // The calls share one store, so each step below builds on the one before and their order
  // matters.
  auto apply = [&](std::vector<ChallengeEvent> events) { return challenge_events_apply(s, all, events, content); };

  EXPECT_TRUE(apply({{"ch_rival_1", 5}}).empty());
  EXPECT_EQ(stat_get(s, 3021), 0) << "a challenge not yet available ignores its events";
  // One name that no table has and one in the wrong case: both are passed over.
  EXPECT_TRUE(apply({{"ch_nothing", 1}, {"CH_MARKSMAN_M16", 1}}).empty());

  // Targets 10 and 25 on one counter: 30 completes tier 1 only, the next event tier 2.
  auto first = apply({{"ch_marksman_m16", 30}});
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].text, "Marksman I");
  EXPECT_EQ(first[0].description, "Kill 10 enemies with the M16.");
  EXPECT_EQ(first[0].xp, 50);
  EXPECT_EQ(stat_get(s, 3000), 2);
  // Progress keeps what went past the target of 10. This is what lets the next event finish tier
  // 2, since 30 is already above 25.
  EXPECT_EQ(stat_get(s, 3001), 30);
  // Cleared so that the check below shows the second call marking the store as changed by itself.
  s.changed = false;
  auto second = apply({{"ch_marksman_m16", 0}});  // amount 0 still completes a reached target
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].text, "Marksman II");
  EXPECT_EQ(second[0].description, "");
  EXPECT_EQ(stat_get(s, 3000), kAllTiersDone);
  EXPECT_TRUE(s.changed);
  EXPECT_TRUE(apply({{"ch_marksman_m16", 100}}).empty());
  EXPECT_EQ(stat_get(s, 3001), 30) << "a finished challenge ignores its events";

  // Two challenges with one base name: only the first gets progress.
  auto dup = apply({{"ch_dup", 1}});
  // The target is 1, so a single event completes the first ch_dup, while the second one's counter
  // stays at 0.
  ASSERT_EQ(dup.size(), 1u);
  EXPECT_EQ(stat_get(s, 3031), 1);
  EXPECT_EQ(stat_get(s, 3051), 0);
  // An absent state stat drops the event.
  StatsStore empty;
  EXPECT_TRUE(challenge_events_apply(empty, all, std::vector<ChallengeEvent>{{"ch_dup", 5}}, content).empty());
  // Dropping an event must not create entries for the stats it would have touched.
  EXPECT_TRUE(empty.stats.empty());
}

// The same tables go through apply_unlocks in both modes: first with a rank table that opens
// groups step by step, then in a mode where the rank plays no part.
TEST(ChallengeUnlocks, ByRankInHarnakModeAndAllOtherwise) {
  UiContent content = catalogue_content();
  StringTable ranks;
  ranks.column_count = 11;
  ranks.row_count = 2;
  // Two rows of eleven columns: row 1, column 10 lies at 1 * 11 + 10 = 21.
  ranks.values.resize(22);
  // Blanks around a name are trimmed and the blank piece between the two semicolons is dropped,
  // leaving two names for rank 0.
  ranks.values[0] = "0", ranks.values[10] = " tier_1_marksman ; ;ch_rival_1";
  ranks.values[11] = "1", ranks.values[21] = "tier_3_dup";
  content.string_tables["mp/ranktable.csv"] = ranks;
  StatsStore s;
  s.dvars["tarnwick_unlocks"] = "harnak";
  // State 2 also shows that the pass does not set a challenge back to tier 1.
  s.stats[3030] = 2;  // already under way: left alone
  apply_unlocks(s, content);
  EXPECT_EQ(stat_get(s, 3000), 1);
  EXPECT_EQ(stat_get(s, 3020), 1) << "a full name opens it too";
  EXPECT_EQ(stat_get(s, 3030), 2);
  // Uses contains, because stat_get gives 0 for an absent stat as well and would not tell the two
  // apart.
  EXPECT_FALSE(s.stats.contains(3050)) << "its group opens at rank 1";
  // The second pass runs on the same store, as after a promotion: row 1 now counts and its group
  // opens.
  s.stats[progression::kRankStat] = 1;
  apply_unlocks(s, content);
  EXPECT_EQ(stat_get(s, 3050), 1);

  StatsStore all;
  all.dvars["tarnwick_unlocks"] = "everything";
  apply_unlocks(all, content);
  // Nothing was under way in this store, so 3030 starts at 1 here as well.
  for (std::int32_t stat : {3000, 3020, 3030, 3050}) EXPECT_EQ(stat_get(all, stat), 1) << stat;
}

TEST(ChallengeTracking, ShortNames) {
  // A name without an underscore is kept whole; one that starts with an underscore leaves nothing.
  for (auto [in, want] : std::vector<std::pair<std::string, std::string>>{
           {"m16_acog_mp", "m16"}, {"AK47_mp", "ak47"}, {"knife", "knife"}, {"", ""}, {"_mp", ""}})
    EXPECT_EQ(weapon_short_name(in), want) << in;
}

// Runs the whole path from combat messages through tracking and completion to the stats, the HUD
// and the sounds.
TEST(ChallengeTracking, KillsInAMatchCompleteChallenges) {
  eng::App app;
  // A fixed step of 100 ms a frame makes the times checked at the end exact.
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.init_state<GameState>(GameState::InGame);
  auto content = std::make_shared<UiContent>(catalogue_content());
  // This full name has no number at its end, so its base name is the "ch_rival" that tracking
  // queues. The "ch_rival_1" of table 1 keeps its suffix and does not match.
  content->string_tables["mp/challengetable_tier4.csv"] = table(
      "mp/challengeTable_tier4.csv", {{"3060", "3061", "1", "1", "ch_rival", "RIVAL", "0", "", "", "", "rival"}});
  UiRecords ui;
  ui.content.content = content;
  ui.stats.stats = {{3000, 1}, {3060, 1}};
  ui_records_insert(app.world(), std::move(ui));
  app.init_resource<hud::HudState>();
  app.init_resource<audio::Sfx>();
  progression::progression_register(app);
  auto& w = app.world();
  auto gun = std::make_shared<weapons::WeaponStats>();
  // Tracking builds "ch_marksman_m16" from this name, but compares the label below with the weapon
  // in the damage messages.
  gun->name = "m16_mp";
  gun->label = "M16";
  weapons::WeaponState held;
  held.stats = gun;
  movement::Mover crouched;
  // Crouched kills also queue ch_crouchshot, which none of these tables has, so that event must
  // have no effect.
  crouched.stance = 1;
  const eng::Entity me =
      w.spawn(combat::Pawn{"me", 0, 0, 0, 1, combat::Team::Allies}, movement::LocalPlayer{}, held, crouched);
  const eng::Entity foe = w.spawn(combat::Pawn{"foe", 0, 0, 0, 2, combat::Team::Axis});
  app.update();
  for (int i = 0; i < 10; ++i) {
    // The damage message is needed as well as the kill, because tracking takes the weapon of a
    // kill from the victim's last damage.
    w.send(combat::Damage{foe, "M16", me, 30, combat::HitLocation::Torso});
    w.send(combat::Killed{foe, "M16", me, combat::HitLocation::Torso});
    // One update for each kill, so the ten kills fall in ten different frames.
    app.update();
  }
  app.update();
  const StatsStore& s = menu_records(w).stats;
  EXPECT_EQ(stat_get(s, 3000), 2) << "ten marksman kills complete tier 1";
  EXPECT_EQ(stat_get(s, 3001), 10);
  EXPECT_EQ(stat_get(s, 3060), kAllTiersDone) << "the fifth kill of one enemy";
  // Ten kills at 10 each and 50 for the marksman tier make 150; the rival tier gives 0.
  EXPECT_EQ(stat_get(s, progression::kXpStat), 10 * 10 + 50) << "kills and the tier's XP";
  const auto& hud = w.resource<hud::HudState>();
  ASSERT_EQ(hud.awards.size(), 2u);
  EXPECT_EQ(hud.awards[0].text, "RIVAL");
  EXPECT_EQ(hud.awards[1].text, "Marksman I");
  // The fifth and the tenth kill are only half a second apart, so the gap of 4 shows the second
  // notice waiting behind the first.
  EXPECT_EQ(hud.awards[1].start, hud.awards[0].start + 4);
  // Each completed challenge is heard once.
  const auto& heard = w.resource<audio::Sfx>().requests;
  EXPECT_EQ(std::ranges::count(heard, std::string("mp_challenge_complete"), &audio::SfxRequest::name), 2);
}

}  // namespace
}  // namespace ui::challenges
