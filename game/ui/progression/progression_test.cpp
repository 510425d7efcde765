// Experience and ranks: the rank table's rows and bounds, the XP tables,
// the match bonus, the HUD's notice queue, and a match's kills, assists,
// awards and promotions through the systems.
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/progression/progression.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/match/match.hpp"
#include "game/perks/last_stand.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/award.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/progression/popups.hpp"
#include "game/ui/record_set.hpp"
#include "testing/scratch_dir.hpp"

namespace ui::progression {
namespace {

using drelk::zone::generic::StringTable;

// A rank table of 16 columns from (id, from, key, to, level) rows.
StringTable rank_table(const std::vector<std::array<std::string, 5>>& rows) {
  // The values form one flat list, row after row, so each row has to append exactly column_count
  // cells and raise row_count by one; a shorter row would shift every later cell into the wrong
  // column.
  StringTable t;
  t.name = "mp/rankTable.csv";
  t.column_count = 16;
  for (const auto& r : rows) {
    std::vector<std::string> cells(16);
    // Fills the columns these tests read back: 0 the id, 2 the start XP, 5 the title key, 6 the
    // icon, 7 the end XP, 14 the level. The icon is built from the key, so "PFC" gets "icon_PFC";
    // the other ten cells stay empty.
    cells[0] = r[0], cells[2] = r[1], cells[5] = r[2], cells[6] = "icon_" + r[2], cells[7] = r[3], cells[14] = r[4];
    t.values.insert(t.values.end(), cells.begin(), cells.end());
    ++t.row_count;
  }
  return t;
}

// The usable starts are 0, 30, 120 and 270. The match tests run on this table too, so moving a
// start also changes the kill counts and the promotions they expect.
StringTable sample_ranks() {
  return rank_table({{"0", "0", "PVT", "30", "1"},
                     {"1", "30", "PFC", "120", "2"},
                     {"bad", "50", "X", "60", "9"},   // not an id: skipped
                     {"7", "+x", "Y", "70", "9"},     // no start: skipped
                     {"2", "120", "LCPL", "zz", ""},  // end and level not numbers
                     {"3", "270", "CPL", "270", "4"},
                     {"3", "270", "CPL2", "300", "5"}});  // the later row of an id wins
}

TEST(Ranks, XpToRankIncludingTheBounds) {
  const StringTable t = sample_ranks();
  struct Case {
    std::int32_t xp, rank;
    std::string key;
  };
  // A start belongs to its own rank: 29 is still rank 0 and 30 is already rank 1. The -5 lies
  // below every start and falls back to rank 0, which has a row in this table.
  for (const Case& c : std::vector<Case>{{-5, 0, "PVT"},
                                         {0, 0, "PVT"},
                                         {29, 0, "PVT"},
                                         {30, 1, "PFC"},
                                         {119, 1, "PFC"},
                                         {120, 2, "LCPL"},
                                         {269, 2, "LCPL"},
                                         {270, 3, "CPL2"},
                                         {2147483647, 3, "CPL2"}}) {
    const RankLookup r = rank_for_xp(t, c.xp);
    EXPECT_EQ(r.rank, c.rank) << c.xp;
    // The row is optional and is dereferenced right below, so a missing one has to end the test
    // here instead of only counting as a failure.
    ASSERT_TRUE(r.row) << c.xp;
    EXPECT_EQ(r.row->title_key, c.key) << c.xp;
  }
  const RankLookup lcpl = rank_for_xp(t, 150);
  EXPECT_EQ(lcpl.row->start, 120);
  EXPECT_EQ(lcpl.row->end, 0) << "an end that is not a number reads 0";
  EXPECT_EQ(lcpl.row->level, 3) << "a level that is not a number is the id + 1";
  // 300 equals the row's end and the rank still holds: the start alone decides, and the end is
  // only reported.
  EXPECT_EQ(rank_for_xp(t, 300).row->end, 300);
  EXPECT_EQ(rank_for_xp(t, 300).row->icon, "icon_CPL2");
}

TEST(Ranks, BadRowsAndCells) {
  // Rows whose id or start does not parse never count, whatever their XP.
  const StringTable t = rank_table({{"5", "-", "A", "1", "1"}, {" 6", "0", "B", "1", "1"}, {"4", "10", "C", "20", "5"}});
  // 100 XP is far past the end of row 4, which is 20, and still gives rank 4, as no other usable
  // row starts higher.
  EXPECT_EQ(rank_for_xp(t, 100).rank, 4);
  // No row at or below the XP: rank 0, and without a row for 0 there is none.
  const StringTable high = rank_table({{"2", "100", "A", "200", "3"}});
  // The lookup can thus give a rank without a row. Callers have to test the row before they read a
  // title or an icon from it.
  EXPECT_EQ(rank_for_xp(high, 5).rank, 0);
  EXPECT_FALSE(rank_for_xp(high, 5).row);
  // table_cell_int: sign, digits, 32-bit range, nothing else; none past the columns.
  StringTable cells;
  cells.column_count = 8;
  cells.row_count = 1;
  // One cell for each rule, in column order. 2147483648 is one above the 32-bit maximum and reads
  // as none, neither wrapped nor clamped, while "007" is plain decimal 7.
  cells.values = {"+12", "-2147483648", "2147483648", "", "-", " 1", "1 ", "007"};
  const std::vector<std::optional<std::int32_t>> want = {12,           INT32_MIN,    std::nullopt, std::nullopt,
                                                         std::nullopt, std::nullopt, std::nullopt, 7};
  for (std::uint64_t c = 0; c < want.size(); ++c) EXPECT_EQ(table_cell_int(cells, 0, c), want[c]) << c;
  EXPECT_EQ(table_cell_int(cells, 0, 8), std::nullopt);
  EXPECT_EQ(table_cell_int(cells, 1, 0), std::nullopt);
}

TEST(Xp, TablesByModeAndKind) {
  struct Case {
    std::uint8_t mode;
    std::int32_t kill, assist, plant, defuse;
  };
  // Mode 99 is unknown and gets the same values as mode 0. Only mode 5 has its own plant and
  // defuse values.
  for (const Case& c : std::vector<Case>{
           {0, 10, 2, 10, 10}, {1, 5, 0, 10, 10}, {2, 5, 1, 10, 10}, {3, 5, 2, 10, 10},
           {4, 5, 1, 10, 10},  {5, 10, 2, 20, 15}, {6, 10, 2, 10, 10}, {99, 10, 2, 10, 10}}) {
    // The cast prints the mode as a number; a std::uint8_t would be streamed as a character.
    EXPECT_EQ(kill_xp(c.mode), c.kill) << int(c.mode);
    EXPECT_EQ(assist_xp(c.mode), c.assist) << int(c.mode);
    // These are the values before any match multiplier: mode 3 gives 10 for a plant here, while
    // the Search and Destroy match test below books 100 for each.
    EXPECT_EQ(award_xp(state::kAwardBombPlanted, c.mode), c.plant) << int(c.mode);
    EXPECT_EQ(award_xp(state::kAwardBombDefused, c.mode), c.defuse) << int(c.mode);
  }
  EXPECT_EQ(award_xp(state::kAwardCapture, 0), 15);
  EXPECT_EQ(award_xp(state::kAwardObjectiveKill, 0), 5);
  EXPECT_EQ(award_xp(state::kAwardDefenceKill, 0), 5);
  EXPECT_EQ(award_xp(state::kAwardStreakCalled, 0), 10);
  // An award kind without an entry is worth 0, and a mode without a title gives an empty string.
  EXPECT_EQ(award_xp(6, 0), 0);
  EXPECT_EQ(mode_title(3), "Search and Destroy");
  EXPECT_EQ(mode_title(7), "");
}

TEST(Xp, MatchBonus) {
  struct Case {
    double factor;
    std::optional<std::int32_t> rank;
    float played;
    std::int32_t want;
  };
  // The bonus is factor x ((rank + 1) x 0.5 + 3) x minutes played. Rank 54 over 600 s gives (27.5
  // + 3) x 10 = 305. Without a rank it counts as rank 0: 0.75 x 3.5 x 2 = 5.25, cut to 5. A result
  // too large for 32 bits stops at the maximum, and a time that is not a number gives 0.
  for (const Case& c : std::vector<Case>{{1.0, 0, 600, 35},
                                         {1.0, 54, 600, 305},
                                         {0.75, std::nullopt, 120, 5},
                                         {1.0, 61, 600, 35},      // the rank wraps at 61
                                         {1.0, -1, 600, 30},      // the modulo keeps the sign
                                         {0.5, 0, 59, 1},         // cut toward zero
                                         {1.0, 0, 1e30f, INT32_MAX},
                                         {1.0, 0, std::numeric_limits<float>::quiet_NaN(), 0}})
    EXPECT_EQ(match_bonus(c.factor, c.rank, c.played), c.want) << c.factor << " " << c.played;

  struct Result {
    std::uint8_t mode, outcome;
    std::optional<std::string> winner;
    MatchResult result;
    double factor;
  };
  // Win, tie and loss pay 1, 0.75 and 0.5, and mode 3 doubles them. Mode 1 goes by the winner's
  // name instead of the outcome: the match is exact, so "ada" is a loss for "Ada", and without a
  // name it counts as a tie.
  for (const Result& r : std::vector<Result>{{0, 0, std::nullopt, MatchResult::Win, 1.0},
                                             {0, 1, std::nullopt, MatchResult::Loss, 0.5},
                                             {0, 2, std::nullopt, MatchResult::None, 0.75},
                                             {3, 0, std::nullopt, MatchResult::Win, 2.0},
                                             {3, 1, std::nullopt, MatchResult::Loss, 1.0},
                                             {3, 2, std::nullopt, MatchResult::None, 1.5},
                                             {1, 0, std::nullopt, MatchResult::None, 0.75},
                                             {1, 0, "Ada", MatchResult::Win, 1.0},
                                             {1, 0, "ada", MatchResult::Loss, 0.5}}) {
    const BonusFactor f = bonus_factor(r.mode, r.outcome, r.winner, "Ada", 0);
    EXPECT_EQ(f.result, r.result) << int(r.mode) << " " << int(r.outcome);
    // Comparing doubles for equality works here because each factor is a sum of powers of two and
    // so has an exact binary value.
    EXPECT_EQ(f.factor, r.factor) << int(r.mode) << " " << int(r.outcome);
  }
}

TEST(Popups, NoticesFollowEachOtherFourSecondsApart) {
  hud::HudState hud;
  // All three are queued at 100, so each has to wait for the one before it: the starts become 100,
  // 104 and 108.
  for (int i = 0; i < 3; ++i) queue_notice(hud, "T", std::to_string(i), "", 100);
  ASSERT_EQ(hud.awards.size(), 3u);
  EXPECT_EQ(hud.awards[0].start, 100);
  EXPECT_EQ(hud.awards[1].start, 104);
  EXPECT_EQ(hud.awards[2].start, 108);

  hud::HudState later;
  queue_notice(later, "A", "", "", 100);
  // Queued 3 s after A, B cannot start until A's 4 s are over, at 104.
  queue_notice(later, "B", "", "", 103);
  EXPECT_EQ(later.awards[1].start, 104);
  // By 110 both earlier notices are over, A at 104 and B at 108. Queuing C clears them out, and C
  // starts at once.
  queue_notice(later, "C", "", "icon", 110);
  ASSERT_EQ(later.awards.size(), 1u) << "notices that ran their time are dropped";
  EXPECT_EQ(later.awards[0].start, 110);
  EXPECT_EQ(later.awards[0].icon, "icon");

  // The feed lines go to a separate list, which neither spaces them out nor cuts them off at ten;
  // each keeps the time it was given.
  for (int i = 0; i < 10; ++i) queue_award_popup(later, "line", 50);
  EXPECT_EQ(later.notices.size(), 10u);
  EXPECT_EQ(later.notices.back().time, 50);

  hud::HudState xp;
  add_recent_xp(xp, 10, 5);
  add_recent_xp(xp, 5, 6.5f);
  EXPECT_EQ(xp.xp_gain, 15) << "within 1.75 s the gains add up";
  // 8.5 is 2 s after the last gain at 6.5, past the 1.75 s window, so the counter starts again at
  // 7 instead of reaching 22.
  add_recent_xp(xp, 7, 8.5f);
  EXPECT_EQ(xp.xp_gain, 7);
  EXPECT_EQ(xp.xp_time, 8.5f);
}

// A match world with the progression systems and a rank table.
struct Match {
  eng::App app;
  eng::Entity me, foe, foe2, mate;
  // Builds a running match with one local player and a team-mate against two enemies. Mode 0 is
  // the default, where a kill is worth 10 XP and an assist 2.
  explicit Match(std::uint8_t mode = 0) {
    app.insert_resource(combat::MatchRules{mode, false});
    // Every update moves the clock by exactly half a second, whatever the real time. This is why a
    // played time set to 600 is booked as 600.5 after one update.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(500)));
    app.init_state<GameState>(GameState::InGame);
    auto content = std::make_shared<UiContent>();
    // The key is the path in lower case, though the table's own name has capitals.
    content->string_tables["mp/ranktable.csv"] = sample_ranks();
    content->localized["RANK_PROMOTED"] = "Promoted!";
    // Only PFC has a translation. LCPL has none, so a promotion to it shows the bare key, which
    // the promotion test relies on.
    content->localized["PFC"] = "Private First Class";
    UiRecords ui;
    ui.content.content = content;
    ui_records_insert(app.world(), std::move(ui));
    app.init_resource<hud::HudState>();
    app.init_resource<audio::Sfx>();
    progression_register(app);
    auto& w = app.world();
    me = w.spawn(combat::Pawn{"me", 0, 0, 0, 1, combat::Team::Allies}, combat::Health{}, movement::LocalPlayer{});
    foe = w.spawn(combat::Pawn{"foe", 0, 0, 0, 2, combat::Team::Axis}, combat::Health{});
    foe2 = w.spawn(combat::Pawn{"foe2", 0, 0, 0, 3, combat::Team::Axis}, combat::Health{});
    mate = w.spawn(combat::Pawn{"mate", 0, 0, 0, 4, combat::Team::Allies}, combat::Health{});
    // One quiet frame, so that the systems have run with all pawns unhurt before a test sends its
    // first message.
    app.update();
  }
  const StatsStore& stats() { return menu_records(app.world()).stats; }
  std::int32_t stat(std::int32_t i) { return stat_get(stats(), i); }
  // Sets the health left after the hit by hand and then reports the hit. The message always says
  // 10 damage, so `hp` does not follow from it; give the value the systems should see.
  void damage(eng::Entity victim, std::optional<eng::Entity> attacker, combat::HitLocation at, float hp) {
    app.world().get_mut<combat::Health>(victim)->hp = hp;
    app.world().send(combat::Damage{victim, "gun", attacker, 10, at});
  }
  // Only reports the death: the victim keeps its entity and health, so a test can kill the same
  // pawn again. The hit is always the torso, so a headshot can only come from an earlier damage
  // message.
  void kill(eng::Entity victim, std::optional<eng::Entity> killer) {
    app.world().send(combat::Killed{victim, "gun", killer, combat::HitLocation::Torso});
  }
};

TEST(ProgressionMatch, KillsDeathsAndHeadshots) {
  Match m;
  // The head hit came from a team-mate: the last hit is anyone's.
  m.damage(m.foe, m.mate, combat::HitLocation::Head, 40);
  m.kill(m.foe, m.me);
  m.app.update();
  EXPECT_EQ(m.stat(kXpStat), 10);
  EXPECT_EQ(m.stat(kScoreStat), 10);
  EXPECT_EQ(m.stat(kKillsStat), 1);
  EXPECT_EQ(m.stat(kHeadshotsStat), 1);
  EXPECT_EQ(m.app.world().resource<hud::HudState>().xp_gain, 10);
  // A team kill and a suicide give nothing; the suicide is a death and ends the streak.
  m.kill(m.foe2, m.me);
  m.app.update();
  m.kill(m.mate, m.me);
  m.kill(m.me, m.me);
  m.app.update();
  EXPECT_EQ(m.stat(kKillsStat), 2);
  EXPECT_EQ(m.stat(kXpStat), 20);
  EXPECT_EQ(m.stat(kDeathsStat), 1);
  EXPECT_EQ(m.stat(kBestStreakStat), 2);
  // This ordinary kill also brings the XP to 30, from which the last stand kill below is counted.
  m.kill(m.foe, m.me);
  m.app.update();
  EXPECT_EQ(m.stat(kBestStreakStat), 2) << "a new streak of 1 leaves the best";
  // In last stand the kill is worth double.
  m.app.world().insert(m.me, perks::Downed{});
  m.kill(m.foe, m.me);
  m.app.update();
  // 30 from three ordinary kills plus 2 x 10 for the one made while downed.
  EXPECT_EQ(m.stat(kXpStat), 50);
}

TEST(ProgressionMatch, AssistsAndTheirHealing) {
  Match m;
  // The player does most of the damage but the team-mate gets the kill, so the player earns an
  // assist and no kill.
  m.damage(m.foe, m.me, combat::HitLocation::Torso, 60);
  m.damage(m.foe, m.mate, combat::HitLocation::Torso, 30);
  m.kill(m.foe, m.mate);
  m.app.update();
  m.app.update();  // the assist may become XP a frame later
  EXPECT_EQ(m.stat(kAssistsStat), 1);
  EXPECT_EQ(m.stat(kXpStat), 2);
  EXPECT_EQ(m.app.world().get<combat::Pawn>(m.me)->spare, 1u);
  // Healed back to full before the kill: no assist.
  m.damage(m.foe2, m.me, combat::HitLocation::Torso, 60);
  // The wound and the recovery each get a frame of their own before the kill is sent, so the
  // systems see the full health in between.
  m.app.update();
  m.app.world().get_mut<combat::Health>(m.foe2)->hp = 100;
  m.app.update();
  m.kill(m.foe2, m.mate);
  m.app.update();
  m.app.update();
  EXPECT_EQ(m.stat(kAssistsStat), 1);
}

TEST(ProgressionMatch, FreeForAllHasNoAssists) {
  Match m(combat::kModeFreeForAll);
  // The same hit followed by another pawn's kill earned an assist in mode 0; here the killer is an
  // opponent as well.
  m.damage(m.foe, m.me, combat::HitLocation::Torso, 60);
  m.kill(m.foe, m.foe2);
  m.app.update();
  m.app.update();
  EXPECT_EQ(m.stat(kAssistsStat), 0);
  // The same team is an enemy here: 5 XP a kill.
  m.kill(m.mate, m.me);
  m.app.update();
  EXPECT_EQ(m.stat(kXpStat), 5);
}

TEST(ProgressionMatch, AwardsInSearchAndDestroyAreTimesTen) {
  Match m(combat::kModeSearchDestroy);
  m.app.world().send(state::Award{m.me, state::kAwardBombPlanted});
  m.app.world().send(state::Award{m.me, state::kAwardBombPlanted});
  m.app.world().send(state::Award{m.foe, state::kAwardBombPlanted});  // someone else's
  m.app.update();
  // Two own plants at 10 x 10 each; the enemy's plant adds nothing.
  EXPECT_EQ(m.stat(kXpStat), 200);
}

TEST(ProgressionMatch, PromotionOverTwoRanksAndTheMatchBonus) {
  Match m;
  // Thirteen kills in one frame give 130 XP and pass the starts at 30 and 120 together, so the
  // rank goes from 0 to 2 without stopping at 1.
  for (int i = 0; i < 13; ++i) m.kill(i % 2 ? m.foe : m.foe2, m.me);
  m.app.update();
  m.app.update();
  EXPECT_EQ(m.stat(kXpStat), 130);
  EXPECT_EQ(m.stat(kRankStat), 2);
  EXPECT_EQ(m.stat(kRankStartStat), 120);
  // The LCPL row's end is "zz", so the stat holds 0. An end of 0 therefore does not mean that the
  // rank starts at 0.
  EXPECT_EQ(m.stat(kRankEndStat), 0);
  EXPECT_EQ(m.stat(kRankChangeXpStat), 130);
  const auto& hud = m.app.world().resource<hud::HudState>();
  ASSERT_EQ(hud.awards.size(), 1u) << "one notice for a rise of two ranks";
  EXPECT_EQ(hud.awards[0].title, "Promoted!");
  EXPECT_EQ(hud.awards[0].text, "LCPL");
  EXPECT_EQ(hud.awards[0].icon, "icon_LCPL");
  const auto& sfx = m.app.world().resource<audio::Sfx>();
  ASSERT_FALSE(sfx.requests.empty());
  // Looks at the last request, so the promotion sound has to be queued after any other sound of
  // the same frames.
  EXPECT_EQ(sfx.requests.back().name, "mp_level_up");

  // The match ends won: the bonus and the win, once.
  m.app.world().resource_mut<Progress>().played = 600;
  match::MatchState state;
  state.outcome = 0;
  m.app.world().insert_resource(state);
  m.app.update();
  // The outcome is still set in this second frame. A bonus booked per frame instead of per match
  // would show up as 2 wins.
  m.app.update();
  const std::int32_t bonus = 45;  // 1 x ((2 + 1) x 0.5 + 3) x 600.5 s / 60
  EXPECT_EQ(m.stat(kWinsStat), 1);
  EXPECT_EQ(m.stat(kXpStat), 130 + bonus);
  ASSERT_FALSE(m.app.world().resource<hud::HudState>().notices.empty());
  EXPECT_EQ(std::get<hud::NoticePart::Text>(m.app.world().resource<hud::HudState>().notices.back().parts[0].value).text,
            "Match Bonus: +" + std::to_string(bonus));
}

// The lines logged through spdlog while it lives.
struct LogLines {
  // The ring keeps the last 64 messages, so look for a line before that many others have followed
  // it.
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  LogLines() {
    (void)eng::log::enabled(eng::log::Level::Info, "progression");  // the engine's log layers first
    // Leaves only the message text, without time or level, so that whole lines can be compared.
    sink->set_pattern("%v");
    spdlog::default_logger()->sinks().push_back(sink);
  }
  // The default logger is shared by the whole process, so the sink has to come out again or it
  // would go on collecting lines from later tests.
  ~LogLines() { std::erase(spdlog::default_logger()->sinks(), sink); }
  bool contains(const std::string& line) const {
    const auto all = sink->last_formatted();  // each with its line end
    // Cuts the line end off and compares the rest in full; part of a line is not enough.
    return std::any_of(all.begin(), all.end(), [&](const std::string& l) { return l.substr(0, l.find('\n')) == line; });
  }
};

// Three local players: slot 1 (Allies) and slot 2 (Axis) play as profiles
// whose stores save into a scratch folder; the main player's is not saved.
struct SplitMatch {
  // Declared before the match so that it is destroyed after it: the folder outlives the stores
  // that save into it.
  testing::ScratchDir dir{"tw_split_xp"};
  Match m;
  eng::Entity p2, p3;
  explicit SplitMatch(std::uint8_t mode = 0, std::uint32_t players = 3) : m(mode) {
    m.app.world().insert_resource(splitscreen::LocalPlayerCount{players});
    auto ui = menu_records_mut(m.app.world());
    ui.local.local_player_uis.resize(3);
    // Slots count from 0 for the main player, so slot 1 is "Player 2" and saves to p1.txt. Slot 0
    // gets no store here.
    for (std::size_t slot : {1u, 2u}) {
      StatsStore store;
      store.save_path = dir.path() / ("p" + std::to_string(slot) + ".txt");
      ui.local.local_player_uis[slot].stats = std::move(store);
    }
    auto& w = m.app.world();
    // The two players are on opposite sides, so one outcome tests a win and a loss together.
    p2 = w.spawn(combat::Pawn{"Player 2", 0, 0, 0, 5, combat::Team::Allies}, combat::Health{},
                 splitscreen::LocalSlot{1});
    p3 = w.spawn(combat::Pawn{"Player 3", 0, 0, 0, 6, combat::Team::Axis}, combat::Health{},
                 splitscreen::LocalSlot{2});
    m.app.update();
  }
  // Valid for slots 1 and 2 only: slot 0 was given no store to dereference.
  const StatsStore& store(std::size_t slot) { return *menu_records(m.app.world()).local.local_player_uis[slot].stats; }
  std::int32_t stat(std::size_t slot, std::int32_t i) { return stat_get(store(slot), i); }
  // A file that was never written cannot be opened and reads as an empty string, which is how the
  // tests check that nothing was saved.
  std::string file(std::size_t slot) {
    std::ifstream in(dir.path() / ("p" + std::to_string(slot) + ".txt"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Inserting the state again replaces the old one. Passing match::kRunning therefore puts an
  // ended match back into play.
  void end_match(std::uint8_t outcome) {
    match::MatchState state;
    state.outcome = outcome;
    m.app.world().insert_resource(state);
  }
};

TEST(ProgressionSplit, EachPlayerEarnsInItsOwnStoreWithoutPopups) {
  SplitMatch s;
  // Player 2 kills an enemy with a head hit and later a team-mate; player 3
  // dies; the main player does nothing.
  s.m.damage(s.m.foe, s.m.mate, combat::HitLocation::Head, 40);
  s.m.kill(s.m.foe, s.p2);
  s.m.kill(s.m.mate, s.p2);
  s.m.kill(s.p3, s.m.foe);
  s.m.app.update();
  EXPECT_EQ(s.stat(1, kXpStat), 10);
  EXPECT_EQ(s.stat(1, kScoreStat), 10);
  EXPECT_EQ(s.stat(1, kKillsStat), 1);
  EXPECT_EQ(s.stat(1, kHeadshotsStat), 1);
  EXPECT_EQ(s.stat(1, kBestStreakStat), 1);
  EXPECT_EQ(s.stat(2, kDeathsStat), 1);
  EXPECT_EQ(s.stat(2, kXpStat), 0);
  EXPECT_EQ(s.m.stat(kXpStat), 0) << "the main player's store is not theirs";
  EXPECT_EQ(s.m.stat(kDeathsStat), 0);
  EXPECT_EQ(s.m.app.world().resource<hud::HudState>().xp_gain, 0) << "no XP counter for split-screen players";
  // A saved line is the stat's number, a space and its value; 2301 is the XP stat.
  EXPECT_NE(s.file(1).find("2301 10"), std::string::npos) << "saved as soon as it brought XP:\n" << s.file(1);
  EXPECT_EQ(s.file(2), "") << "a frame without XP saves nothing";

  // Two more kills reach rank 1 quietly; an assist of player 3 counts too.
  s.m.damage(s.m.mate, s.p3, combat::HitLocation::Torso, 60);
  s.m.kill(s.m.mate, s.m.foe);
  s.m.kill(s.m.foe, s.p2);
  s.m.kill(s.m.foe2, s.p2);
  s.m.app.update();
  s.m.app.update();
  EXPECT_EQ(s.stat(1, kXpStat), 30);
  EXPECT_EQ(s.stat(1, kRankStat), 1);
  EXPECT_EQ(s.stat(1, kRankStartStat), 30);
  EXPECT_EQ(s.stat(1, kRankEndStat), 120);
  EXPECT_EQ(s.stat(1, kRankChangeXpStat), 30);
  // The team kill in the first part neither added to the streak nor ended it: one kill then and
  // two now make 3.
  EXPECT_EQ(s.stat(1, kBestStreakStat), 3);
  EXPECT_EQ(s.stat(2, kAssistsStat), 1);
  EXPECT_EQ(s.stat(2, kXpStat), 2);
  EXPECT_EQ(s.m.stat(kRankStat), 0);
  const auto& hud = s.m.app.world().resource<hud::HudState>();
  EXPECT_TRUE(hud.awards.empty()) << "no promotion notice";
  EXPECT_TRUE(hud.notices.empty()) << "no feed lines";
  EXPECT_TRUE(s.m.app.world().resource<audio::Sfx>().requests.empty()) << "no promotion sound";
}

TEST(ProgressionSplit, MatchBonusOncePerMatchFromTheMainPlayersTime) {
  struct Case {
    const char* name;
    std::uint8_t mode, outcome;
    std::int32_t xp2, wins2, losses2, xp3, wins3, losses3;
  };
  // 600.5 s played at rank 0 (no rank stat: 3.5): a win 35, a loss 17, a tie 26;
  // Search and Destroy doubles the factors but never multiplies the bonus by 10.
  const Case cases[] = {
      {"allies win", 0, 0, 35, 1, 0, 17, 0, 1},
      {"axis win", 0, 1, 17, 0, 1, 35, 1, 0},
      {"tie", 0, 2, 26, 0, 0, 26, 0, 0},
      {"search and destroy", combat::kModeSearchDestroy, 0, 70, 1, 0, 35, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh match for each case, so the stores start empty and the XP they end with is the bonus
    // alone.
    SplitMatch s(c.mode);
    LogLines log;
    // There is one played time, the main player's, and the bonuses of both other players are
    // worked out from it.
    s.m.app.world().resource_mut<Progress>().played = 600;
    s.end_match(c.outcome);
    s.m.app.update();
    s.m.app.update();
    EXPECT_EQ(s.stat(1, kXpStat), c.xp2);
    EXPECT_EQ(s.stat(1, kWinsStat), c.wins2);
    EXPECT_EQ(s.stat(1, kLossesStat), c.losses2);
    EXPECT_EQ(s.stat(2, kXpStat), c.xp3);
    EXPECT_EQ(s.stat(2, kWinsStat), c.wins3);
    EXPECT_EQ(s.stat(2, kLossesStat), c.losses3);
    EXPECT_TRUE(log.contains("progression: player 2's match bonus: their profile has " + std::to_string(c.xp2) + " XP"));
    EXPECT_TRUE(log.contains("progression: player 3's match bonus: their profile has " + std::to_string(c.xp3) + " XP"));
    EXPECT_NE(s.file(1).find("2301 " + std::to_string(c.xp2)), std::string::npos) << s.file(1);
  }

  // A later match (the outcome cleared, then set again) books a second bonus.
  SplitMatch s;
  s.m.app.world().resource_mut<Progress>().played = 600;
  s.end_match(0);
  s.m.app.update();
  s.m.app.update();
  EXPECT_EQ(s.stat(1, kWinsStat), 1);
  // The running state has to be seen for a frame. Without the update after it, the second outcome
  // would look like the first match still being over, and no second bonus would follow.
  s.end_match(match::kRunning);
  s.m.app.update();
  s.end_match(0);
  s.m.app.update();
  EXPECT_EQ(s.stat(1, kWinsStat), 2);
}

TEST(ProgressionSplit, OneLocalPlayerChangesNoSlotStore) {
  // The pawns and stores of slots 1 and 2 exist as before; only the player count says that nobody
  // plays them.
  SplitMatch s(0, 1);
  s.m.kill(s.m.foe, s.p2);
  s.m.kill(s.p3, s.m.foe);
  s.end_match(0);
  s.m.app.update();
  s.m.app.update();
  // Not even a stat of 0 may be written, so the test looks at the raw map instead of single
  // values.
  EXPECT_TRUE(s.store(1).stats.empty());
  EXPECT_TRUE(s.store(2).stats.empty());
  EXPECT_EQ(s.file(1), "");
  // Its messages were consumed: a second player joining later does not replay them.
  s.m.app.world().insert_resource(splitscreen::LocalPlayerCount{3});
  s.m.app.update();
  // Player 2's kill from the first frame would appear here if its message had stayed unread while
  // the count was 1.
  EXPECT_EQ(s.stat(1, kKillsStat), 0);
}

}  // namespace
}  // namespace ui::progression
