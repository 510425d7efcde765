/*
 * Checks the rules of a match at two levels. The pure functions, such as the end check, the leave
 * delay, the switch parsers, the rosters and the bot brains, are called directly with tables of
 * cases. The other tests build a small running match in a Match, whose constructor already runs
 * the first update, then send messages and step frames of 125 ms. A kill is scored in its own
 * frame and ends the match in the next, so many checks follow two updates. Developer switches
 * travel through environment variables, which the whole process shares, so they are set just
 * before a set-up and cleared after it.
 */
#include "game/match/match.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/grenades/grenades.hpp"
#include "game/modes/objectives.hpp"
#include "game/match_exit/match_exit.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/state/match_config.hpp"
#include "game/state/state.hpp"
#include "game/state/ui_focus.hpp"
#include "game/match/bot_names.hpp"
#include "game/match/brain.hpp"
#include "game/match/fill_in.hpp"
#include "game/netplay/netplay.hpp"
#include "game/bots/bot.hpp"
#include <fmt/format.h>
#include "game/match/roster.hpp"
#include "game/weapons/state.hpp"
#include "game/world/records.hpp"
#include "testing/scoped_env.hpp"

namespace match {
namespace {

// Stands for "no clock" as a time limit, and negated for "no killcam has finished" in the leave
// test.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Builds a record by hand, without a world. The start time is 10 and not 0, so a check that
// forgets to subtract it fails: a 600 s limit runs out at 610. The outcome keeps its default,
// which the end check must take as a running match.
match::MatchState running(std::uint8_t mode, std::uint32_t limit, float time_limit, std::uint32_t allies,
                   std::uint32_t axis) {
  match::MatchState s;
  s.mode = mode;
  s.score_limit = limit;
  s.time_limit = time_limit;
  s.allies_score = allies;
  s.axis_score = axis;
  s.start_time = 10.0f;
  return s;
}

// Team modes are decided by the two team scores alone, so the kill list is passed empty.
TEST(MatchEnd, ScoreAndTimeLimitsAndTiesInEveryMode) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    std::uint32_t limit;
    float time_limit;
    std::uint32_t allies, axis;
    float now;
    bool over;
    std::uint8_t outcome;
  };
  // The clock counts from the start time of 10 and its limit is inclusive: a limit of 600 ends the
  // match at exactly 610, and one of 30 at exactly 40. A score past the limit (80 of 75) ends it
  // just as one on the limit does. With an infinite limit even a time of a million seconds leaves
  // the match running.
  const Case cases[] = {
      {"war: Allies reach the limit", match::kWar, 75, 600, 75, 10, 20, true, 0},
      {"war: Axis past the limit", match::kWar, 75, 600, 3, 80, 20, true, 1},
      {"war: below the limit, time left", match::kWar, 75, 600, 74, 74, 20, false, match::kRunning},
      {"war: clock out with equal scores is a tie", match::kWar, 75, 600, 5, 5, 610, true, match::kNoTeam},
      {"war: clock out exactly at the limit", match::kWar, 75, 600, 2, 1, 610, true, 0},
      {"war3p: the same rules", match::kWar3p, 25, 600, 0, 25, 11, true, 1},
      {"dom: score limit", match::kDomination, 200, 1800, 200, 150, 100, true, 0},
      {"dom: no limit set (0) never ends by score", match::kDomination, 0, 1800, 500, 0, 100, false, match::kRunning},
      {"koth: limit 0 at a score of 0 keeps running", match::kHeadquarters, 0, 1800, 0, 0, 11, false, match::kRunning},
      {"koth: time up, Axis ahead", match::kHeadquarters, 250, 30, 5, 10, 40, true, 1},
      {"sd: rounds won reach the limit", match::kSearchDestroy, 4, kInf, 4, 2, 500, true, 0},
      {"sd: no clock of its own", match::kSearchDestroy, 4, kInf, 1, 1, 1e6f, false, match::kRunning},
      {"sd: limit 0 is no limit", match::kSearchDestroy, 0, kInf, 9, 1, 500, false, match::kRunning},
      {"sab: one round won with limit 1", match::kSabotage, 1, kInf, 0, 1, 100, true, 1},
  };
  for (const Case& c : cases) {
    const match::MatchState s = running(c.mode, c.limit, c.time_limit, c.allies, c.axis);
    const EndDecision d = check_match_end(s, c.now, {}, false);
    EXPECT_EQ(d.over, c.over) << c.what;
    // The outcome is compared only for a match that ends; for the others the table's kRunning is
    // not checked.
    if (c.over) {
      EXPECT_EQ(d.outcome, c.outcome) << c.what;
    }
    // A winner's name belongs to free-for-all; in these modes the outcome byte alone tells who
    // won.
    EXPECT_FALSE(d.winner) << c.what;
    // Practice targets keep every match running.
    EXPECT_FALSE(check_match_end(s, c.now, {}, true).over) << c.what;
  }
}

// The team scores stay 0 here, so whatever ends the match comes from the pawns' kill counts or the
// clock.
TEST(MatchEnd, FreeForAllRanksKillsAndNamesTheWinnerUnlessTied) {
  using Kills = std::vector<std::pair<std::string, std::uint32_t>>;
  struct Case {
    const char* what;
    std::uint32_t limit;
    float now;
    Kills kills;
    bool over;
    std::optional<std::string> winner;
    std::uint32_t best;
  };
  // A time of 20 is well inside the 600 s clock and 700 is past its end at 610. A lone pawn with 0
  // kills still wins when time is up, while an empty list gives no winner; both have a best of 0,
  // so the best count alone cannot tell the two apart.
  const Case cases[] = {
      {"the best reaches the limit", 3, 20, {{"a", 1}, {"b", 3}, {"c", 2}}, true, "b", 3},
      {"nobody there yet", 3, 20, {{"a", 1}, {"b", 2}}, false, std::nullopt, 2},
      {"time up, the best two tied", 30, 700, {{"a", 4}, {"b", 4}, {"c", 1}}, true, std::nullopt, 4},
      {"time up, one alone", 30, 700, {{"a", 0}}, true, "a", 0},
      {"no pawns: only the clock ends it", 30, 20, {}, false, std::nullopt, 0},
      {"no pawns at the time limit", 30, 700, {}, true, std::nullopt, 0},
      {"limit 0 is none: a kill does not end it", 0, 20, {{"a", 1}}, false, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    const match::MatchState s = running(match::kFreeForAll, c.limit, 600, 0, 0);
    const EndDecision d = check_match_end(s, c.now, c.kills, false);
    EXPECT_EQ(d.over, c.over) << c.what;
    // The best count is filled in for a running match too, so it is checked before the rows that
    // do not end are skipped.
    EXPECT_EQ(d.best, c.best) << c.what;
    if (!c.over) continue;
    // The outcome is kNoTeam even when somebody won, so in free-for-all a win and a tie differ
    // only in the winner's name.
    EXPECT_EQ(d.outcome, match::kNoTeam) << c.what;
    EXPECT_EQ(d.winner, c.winner) << c.what;
  }
}

// End Game ends a running match at once with the scores it has, in every
// mode and also with practice targets; a match already over stays as it is.
TEST(MatchEnd, EndedNowEndsARunningMatchWithItsScores) {
  using Kills = std::vector<std::pair<std::string, std::uint32_t>>;
  struct Case {
    const char* what;
    std::uint8_t mode;
    std::uint32_t allies, axis;
    Kills kills;
    std::uint8_t outcome;
    std::optional<std::string> winner;
  };
  // With the limits of 75 and 600 and a time of 20 used below, no row has reached its score or its
  // clock, so only the host's End Game can end it.
  const Case cases[] = {
      {"war: Allies ahead", match::kWar, 3, 1, {}, 0, std::nullopt},
      {"war: no score yet is a tie", match::kWar, 0, 0, {}, match::kNoTeam, std::nullopt},
      {"sd: no clock, Axis ahead", match::kSearchDestroy, 0, 1, {}, 1, std::nullopt},
      {"dom: Axis ahead", match::kDomination, 10, 40, {}, 1, std::nullopt},
      {"ffa: the best alone wins", match::kFreeForAll, 0, 0, {{"a", 1}, {"b", 2}}, match::kNoTeam, "b"},
      {"ffa: a tie has no winner", match::kFreeForAll, 0, 0, {{"a", 0}, {"b", 0}}, match::kNoTeam, std::nullopt},
  };
  for (const Case& c : cases)
    for (const bool targets : {false, true}) {
      const match::MatchState s = running(c.mode, 75, 600, c.allies, c.axis);
      // Without End Game the same state must keep running; this proves that the flag, and not a
      // limit, ends it in the next check.
      EXPECT_FALSE(check_match_end(s, 20, c.kills, targets).over) << c.what;
      const EndDecision d = check_match_end(s, 20, c.kills, targets, true);
      EXPECT_TRUE(d.over) << c.what;
      EXPECT_EQ(d.outcome, c.outcome) << c.what;
      EXPECT_EQ(d.winner, c.winner) << c.what;
    }
  // The decision reports that a match ends now, not that it has ended: with an outcome already set
  // it stays false even under End Game, so a finished match is not ended a second time.
  match::MatchState over = running(match::kWar, 75, 600, 1, 0);
  over.outcome = 0;
  EXPECT_FALSE(check_match_end(over, 20, {}, false, true).over);
}

TEST(MatchEnd, TheLeaveWaitsTenSecondsAfterTheEndAndTheKillcam) {
  match::MatchState s = running(match::kWar, 75, 600, 0, 0);
  // Minus infinity as the finish time lets the later of the two times be the match's end.
  const float none = -kInf;
  EXPECT_FALSE(leave_due(s, 1000, none, false)) << "a running match never leaves";
  s.outcome = 0;
  s.end_time = 100;
  // The delay must be exceeded, not just met: with the end at 100 the leave is not yet due at
  // exactly 110.
  EXPECT_FALSE(leave_due(s, 110, none, false));
  EXPECT_TRUE(leave_due(s, 110.5f, none, false));
  EXPECT_FALSE(leave_due(s, 200, none, true)) << "never while a killcam plays";
  // The later time counts: with the end at 100 and the killcam's finish at 120, the leave falls
  // due after 130, so 125 is too early.
  EXPECT_FALSE(leave_due(s, 125, 120, false)) << "ten seconds after a final killcam that ended 20 s late";
  EXPECT_TRUE(leave_due(s, 130.5f, 120, false));
  // Comparisons with a NaN are false, so a careless maximum could hold the match for good; the end
  // time of 100 must decide instead.
  EXPECT_TRUE(leave_due(s, 110.5f, std::nanf(""), false)) << "a finish time that is not a number counts as none";
}

TEST(MatchSwitches, TimeLimitSpawnAndDummyLists) {
  EXPECT_EQ(parse_time_limit("60"), 60.0f);
  EXPECT_EQ(parse_time_limit("12.5"), 12.5f);
  EXPECT_FALSE(parse_time_limit("soon"));
  // An empty text gives no limit, not a limit of 0, which would end the match at once.
  EXPECT_FALSE(parse_time_limit(""));

  struct Case {
    const char* text;
    bool ok;
  };
  // Blanks after the commas are accepted, but a wrong count or one bad entry rejects the whole
  // text; a half-read place would put the player somewhere unintended.
  for (const Case& c : {Case{"0,0,0,90", true}, Case{"1, 2, 3, 4", true}, Case{"1,2,3", false},
                        Case{"1,2,3,4,5", false}, Case{"1,x,3,4", false}, Case{"", false}})
    EXPECT_EQ(parse_spawn_override(c.text).has_value(), c.ok) << c.text;
  // The outside game has z up and works in inches. x = 100 gives 2.54 m, the height 10 becomes y =
  // 0.254 m, and y = 200 becomes z = -5.08 m, because its y axis points along the engine's -z.
  const auto at = parse_spawn_override("100,200,10,90");
  ASSERT_TRUE(at);
  EXPECT_FLOAT_EQ((*at)[0], 2.54f);
  EXPECT_FLOAT_EQ((*at)[1], 0.254f);
  EXPECT_FLOAT_EQ((*at)[2], -5.08f);
  EXPECT_FLOAT_EQ((*at)[3], 0.0f) << "the outside game's 90 degrees is engine yaw 0";

  // Unlike the spawn switch, a list drops its bad and empty entries and keeps the rest.
  EXPECT_EQ(parse_number_list("5, x,10,,2.5"), (std::vector<float>{5, 10, 2.5f}));
}

// The spawn lies off the origin, so offsets that are not added to it show up in the positions.
TEST(MatchSwitches, DummiesStandAroundTheSpawnFacingIt) {
  const glm::vec3 spawn(1, 0, 2);
  const float three[] = {5, 10, 20};
  const auto row = dummies_at(spawn, 0.0f, three, 0.0f);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0].name, "dummy 5 m");
  EXPECT_EQ(row[2].name, "dummy 20 m");
  // Yaw 0 looks down -z, right is +x; the row steps 1.5 m to the right from -1.5.
  EXPECT_NEAR(row[0].position.x, -0.5f, 1e-5f);
  // 5 m ahead along -z from the spawn's z of 2 gives -3, and 20 m gives -18.
  EXPECT_NEAR(row[0].position.z, -3.0f, 1e-5f);
  EXPECT_NEAR(row[1].position.x, 1.0f, 1e-5f);
  EXPECT_NEAR(row[2].position.x, 2.5f, 1e-5f);
  EXPECT_NEAR(row[2].position.z, -18.0f, 1e-5f);
  EXPECT_EQ(row[0].team, Team::Axis);
  // A dummy looks back at the spawn, so its yaw is half a turn from the player's yaw of 0.
  EXPECT_NEAR(row[0].yaw, 3.14159265f, 1e-5f);

  const auto four = fixed_dummies(spawn, 0.0f);
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[1].name, "dummy allies");
  EXPECT_TRUE(four[1].second_input);
  // The speed is 190 inches a second in metres, and the minus sign is the spawn's left, since
  // right is +x at yaw 0.
  EXPECT_NEAR(four[2].velocity.x, -4.826f, 1e-5f) << "the runner moves to the spawn's left";
  EXPECT_EQ(four[3].stance, 1);
  // The first of the four stands 1.4 m to the left of the spawn's x of 1.
  EXPECT_NEAR(four[0].position.x, 1.0f - 1.4f, 1e-5f);
}

TEST(Roster, SpreadValuesSideSkillsAndTheSpectatorSeat) {
  std::mt19937 rng(7);
  EXPECT_EQ(spread_values(0, rng).size(), 0u);
  // A single value sits in the middle. Spacing by the count less one would divide by zero here.
  EXPECT_EQ(spread_values(1, rng), std::vector<float>{0.0f});
  // The values come in a drawn order, so they are sorted before the comparison; only the set of
  // values is fixed.
  auto two = spread_values(2, rng);
  std::sort(two.begin(), two.end());
  EXPECT_EQ(two, (std::vector<float>{-0.8f, 0.8f}));
  auto five = spread_values(5, rng);
  std::sort(five.begin(), five.end());
  // The values are spaced evenly from -0.8 to 0.8: five of them lie 1.6 / 4 = 0.4 apart.
  for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(five[k], -0.8f + 0.4f * static_cast<float>(k), 1e-6f);

  EXPECT_EQ(side_skill("0.2,0.9", Team::Allies), 0.2f);
  EXPECT_EQ(side_skill("0.2,0.9", Team::Axis), 0.9f);
  EXPECT_EQ(side_skill("0.3", Team::Allies), 0.3f);
  EXPECT_FALSE(side_skill("0.3", Team::Axis)) << "one number: only the Allies take it";
  // The position in the list picks the side, so an entry that is no number leaves its own side
  // without a skill and does not shift the next one: "high,0.4" still gives 0.4 to the Axis. A
  // parser that skips bad entries could not be used for this.
  EXPECT_FALSE(side_skill("high,0.4", Team::Allies));
  EXPECT_EQ(side_skill("high,0.4", Team::Axis), 0.4f);

  // With only the first flag set 0.8 widens to 1.2; setting the second as well leaves it at 0.8.
  // With neither, -2 is brought back to -1.
  EXPECT_FLOAT_EQ(route_spread(0.8f, true, false), 1.2f);
  EXPECT_FLOAT_EQ(route_spread(0.8f, true, true), 0.8f);
  EXPECT_FLOAT_EQ(route_spread(-2.0f, false, false), -1.0f);

  state::MatchConfig config;
  bots::persona::BotLobby lobby(5);
  config.local_team = Team::Axis;
  // The friendly list fills the Allies even though the local player is on the Axis, so the lists
  // belong to fixed teams and not to the player's side.
  config.friendly_bots = {bot_default_name(lobby, 0)};  // the Allies list
  const Rosters plain = team_rosters(config, false, false, lobby);
  EXPECT_TRUE(plain.axis.empty());
  // The second argument asks for a bot in the player's own seat, here on the Axis. Default name 0
  // is borne by an Ally, so the seat gets name 1: names must be free across both teams, not just
  // within one.
  const Rosters seat = team_rosters(config, true, false, lobby);
  EXPECT_EQ(seat.axis, std::vector<std::string>{bot_default_name(lobby, 1)}) << "the first default name not taken";
  EXPECT_TRUE(team_rosters(config, true, true, lobby).axis.empty()) << "photo mode leaves the seat empty";
}

// The persona switch is each lobby's own: a lobby made while
// TARNWICK_PERSONAS is "0" names its bots from the built-in list and gives
// them no persona, whatever a lobby made before it in the process saw.
TEST(BotBrain, EachLobbyFollowsThePersonaSwitchItWasMadeWith) {
  struct Case {
    const char* personas;  // TARNWICK_PERSONAS while the lobby is made; null: unset
    bool generated;
  };
  // A row with the switch at "0" comes again after one with it unset, so a choice remembered once
  // for the whole process would fail here.
  const Case cases[] = {{"0", false}, {nullptr, true}, {"0", false}, {"1", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.personas ? c.personas : "(unset)");
    std::optional<bots::persona::BotLobby> lobby;
    {
      ::testing::ScopedEnv personas("TARNWICK_PERSONAS", c.personas);
      // The lobby is made inside the block that holds the switch and asked for names after it, so
      // it has to keep the choice it made when it was constructed.
      lobby.emplace(7);
    }
    const std::string name = bot_default_name(*lobby, 0);
    // "Harlan" is the first name of the built-in list; any other name at index 0 means the names
    // were generated.
    EXPECT_EQ(name != "Harlan", c.generated) << name;
    bots::BotRng rng{3};
    EXPECT_EQ(bot_brain_new(name, 0.5f, nullptr, *lobby, rng).persona.has_value(), c.generated);
  }
}

TEST(BotBrain, RolesRangesAndTheDrawnBrain) {
  struct RoleCase {
    float aggression, patience;
    bots::Role role;
  };
  // High aggression is tested before patience: 0.8 with a patience of 0.9 is a Rusher, not an
  // Anchor. An Anchor needs patience and moderate aggression, since 0.55 qualifies but 0.65 with
  // the same patience of 0.6 does not. What fits neither is a Flanker.
  for (const RoleCase& c : {RoleCase{0.8f, 0.9f, bots::Role::Rusher}, RoleCase{0.55f, 0.6f, bots::Role::Anchor},
                            RoleCase{0.65f, 0.6f, bots::Role::Flanker}, RoleCase{0.3f, 0.4f, bots::Role::Flanker},
                            RoleCase{0.72f, 0.51f, bots::Role::Flanker}})
    EXPECT_EQ(play_role(c.aggression, c.patience), c.role) << c.aggression << " " << c.patience;
  // Class 4 drops the drawn range to 0 and class 3 raises 4.318 m (170 inches) to 22.86 m (900
  // inches); class 1 keeps what was drawn.
  EXPECT_EQ(ads_range_for(4, 4.318f), 0.0f);
  EXPECT_EQ(ads_range_for(3, 4.318f), 22.86f);
  EXPECT_EQ(ads_range_for(1, 4.318f), 4.318f);

  bots::BotRng rng(11);
  // The lower and upper ends of the preferred range in inches, indexed by gun class; the function
  // gives metres, so its result is divided by 0.0254 below.
  const float bands[5][2] = {{350, 800}, {700, 1400}, {800, 1500}, {200, 450}, {1500, 2500}};
  for (std::uint8_t g = 0; g < 5; ++g)
    for (int i = 0; i < 20; ++i) {
      const float r = preferred_range_for(g, rng) / 0.0254f;
      EXPECT_GE(r, bands[g][0] - 0.01f);
      EXPECT_LT(r, bands[g][1] + 0.01f);
    }

  // The two ends of the scale are included to show that the jitter is clamped: from 0 the drawn
  // skill lies between 0 and 0.05, from 1 between 0.95 and 1.
  for (float skill : {0.0f, 0.5f, 1.0f}) {
    for (int i = 0; i < 20; ++i) {
      const bots::Bot b = bot_brain_new(skill, rng);
      EXPECT_LE(std::abs(b.skill - skill), 0.0501f);
      EXPECT_GE(b.skill, 0.0f);
      EXPECT_LE(b.skill, 1.0f);
      EXPECT_LE(b.personality.head_bias, 0.8f);
      // A new brain starts with both copies of its personality alike.
      EXPECT_EQ(b.personality, b.base_personality);
      // The reaction time is worked out from the jittered skill, not the requested one, then
      // varied by a tenth either way. A skill of 0.5 gives 0.42 - 0.14 = 0.28 s, so 0.252 to 0.308
      // s.
      EXPECT_GE(b.reaction_time, (0.42f - 0.28f * b.skill) * 0.9f - 1e-5f);
      EXPECT_LE(b.reaction_time, (0.42f - 0.28f * b.skill) * 1.1f + 1e-5f);
      // The role must come from the personality the bot ends up with; a role drawn apart from it
      // could contradict its behaviour.
      EXPECT_EQ(b.role, play_role(b.personality.aggression, b.personality.patience));
      EXPECT_FALSE(b.class_record.guns.empty());
      // Below 0.6 the habit is left unchecked. Of the skills tried, only 1 gets here, because 0.5
      // with its jitter stays under 0.6.
      if (b.skill >= 0.6f) {
        EXPECT_TRUE(b.hold_reload) << "always for a skill of 0.6 and more";
      }
    }
  }

}

TEST(BotBrain, APersonaShapesSkillReactionRangeHabitsAndRole) {
  struct Reaction {
    float first_shot, skill;
    std::int32_t rank, prestige;
    BrainSwitches switches;
    float reaction;
  };
  // The first two rows share one persona and differ only in the third switch, which takes the
  // reaction from 0.26 s down to 0.12 s. The switches are given by position, so a change in the
  // order of their fields would silently change what these rows test.
  for (const Reaction& r : {Reaction{0.1f, 0.5f, 0, 0, {}, 0.26f}, Reaction{0.1f, 0.5f, 0, 0, {false, false, true}, 0.12f},
                            Reaction{0.5f, 0.5f, 10, 1, {}, 0.38f}, Reaction{0.5f, 0.5f, 27, 0, {true, false, false}, 0.48f},
                            Reaction{1.2f, 0.5f, 54, 0, {}, 0.6f}}) {
    bots::persona::Persona p;
    p.first_shot_p50 = r.first_shot;
    p.skill = r.skill;
    p.rank = r.rank;
    p.prestige = r.prestige;
    EXPECT_NEAR(persona_reaction(p, r.switches), r.reaction, 1e-5f) << r.first_shot << " " << r.rank;
  }

  // One row for each way a persona shapes the range and the role; the terms shared by the rows are
  // set in the loop.
  struct Shape {
    bots::persona::GunClass gun_class;
    const char* gun;
    float kill_dist, camp, still;
    float range;  // metres
    bool anchor;
  };
  bots::BotRng rng(17);
  // The kill distances are in inches and the expected ranges in metres. The shotgun's 3000 comes
  // out as 350 inches (8.89 m), the sniper's 5000 as 3000 (76.2 m) and the rifle's 100 as 200
  // (5.08 m), so both ends are limited. The rifle row is an Anchor although its camp share is 0.
  for (const Shape& c : {Shape{bots::persona::GunClass::Shotgun, "m1014", 3000, 0.0f, 0.1f, 8.89f, false},
                         Shape{bots::persona::GunClass::Sniper, "m40a3", 5000, 0.1f, 0.1f, 76.2f, true},
                         Shape{bots::persona::GunClass::Rifle, "m16", 100, 0.0f, 0.5f, 5.08f, true}}) {
    bots::persona::Persona p;
    p.gun_class = c.gun_class;
    p.gun = c.gun;
    p.rank = 30;
    p.skill = 1.0f;
    p.kill_dist_p50 = c.kill_dist;
    p.camp_share = c.camp;
    p.still_share = c.still;
    p.aggression = 0.95f;  // a rusher by temperament, unless camping makes it an anchor
    p.ads_fight_share = 0.5f;
    p.first_shot_p50 = 0.3f;
    p.crouch_share = 0.3f;
    p.jumps_pm = 30.0f;
    // The persona comes through a callable that takes a number and may return nothing. This one
    // ignores the number, so each bot gets exactly the persona built above.
    const bots::Bot bot = bot_brain_build(0.5f, nullptr, [&](float) { return std::optional(p); }, {}, rng);
    ASSERT_TRUE(bot.persona);
    // The bot carries the gun class as a plain 32-bit number, so the enum is converted for the
    // comparison.
    EXPECT_EQ(bot.persona->gun_class, static_cast<std::int32_t>(c.gun_class));
    EXPECT_EQ(bot.persona->rank, 30);
    EXPECT_NEAR(bot.personality.preferred_range, c.range, 1e-4f) << c.gun;
    // The temperament alone would give a Rusher in all three rows, so an Anchor here shows that
    // the persona's habits override it.
    EXPECT_EQ(bot.role == bots::Role::Anchor, c.anchor) << c.gun;
    if (!c.anchor) {
      EXPECT_EQ(bot.role, bots::Role::Rusher) << c.gun;
    }
    if (c.gun_class == bots::persona::GunClass::Sniper) {
      EXPECT_EQ(bot.move_style.ads_range, 0.0f);
    }
    if (c.gun_class == bots::persona::GunClass::Shotgun) {
      // Only a lower bound: the range may be drawn longer, but a shotgun's is lifted to at least
      // 900 inches.
      EXPECT_GE(bot.move_style.ads_range, 22.86f);
    }
    // The default chance of 0.35 is scaled by the persona's share against 0.13: 0.35 * 0.3 / 0.13
    // is about 0.81.
    EXPECT_NEAR(bot.move_style.crouch, 0.35f * 0.3f / 0.13f, 1e-5f);
    EXPECT_TRUE(bot.move_style.crouch_any_range);
    // 30 jumps a minute in the persona come out as 12 in the bot's style.
    EXPECT_EQ(bot.move_style.jumps, 12.0f);
    // A strong persona lifts the jittered skill by about a third.
    EXPECT_GT(bot.skill, 0.5f + 0.325f - 0.0501f);
    // The persona's skill of 1 adds 0.325 to the requested 0.5, and the jitter of 0.05 applies
    // around 0.825.
    EXPECT_LT(bot.skill, 0.5f + 0.325f + 0.0501f);
    EXPECT_EQ(bot.class_record.guns.front().label, c.gun);
  }
  // Without a persona found the bot keeps the plain brain.
  EXPECT_FALSE(bot_brain_build(0.5f, nullptr, [](float) { return std::optional<bots::persona::Persona>(); }, {}, rng).persona);
}

// Most of the terms lie outside their allowed range, so the expected values show where each is cut
// off.
TEST(BotBrain, APlayerProfileReplacesThePersonaAndShapesTheBot) {
  bots::persona::PlayerProfile profile;
  profile.reaction = 0.3f;
  // The three presses are treated one by one: 0.01 is raised to 0.06, 0.5 is kept, and the missing
  // one takes 0.33.
  profile.strafe_press = {0.01f, 0.5f, std::nullopt};
  profile.ads_range = 5000.0f;
  profile.fight_crouch = 0.2f;
  profile.fight_jumps = 100.0f;
  profile.push = 2.0f;
  profile.crouch_taps = 0.5f;
  profile.gain_bias = 2.0f;
  bots::BotRng rng(23);
  // Set by the persona source if it is called at all. Checking only that the bot has no persona
  // would miss one that was drawn and then thrown away, which could also use up random numbers.
  bool asked = false;
  for (int i = 0; i < 10; ++i) {
    const bots::Bot bot = bot_brain_build(0.5f, &profile, [&](float) {
      asked = true;
      return std::optional<bots::persona::Persona>(bots::persona::Persona{});
    }, {}, rng);
    EXPECT_FALSE(bot.persona);
    // A better bot reacts faster than the profile says: the factor is 1 at a skill of 0.5 and 1.04
    // at 0.45. The profile's 0.3 s counts as 0.2 s here, so a skill of 0.45 gives 0.208 s and,
    // with a tenth either way, 0.187 to 0.229 s.
    const float f = 1.0f + 0.8f * (0.5f - bot.skill);
    EXPECT_GE(bot.reaction_time, f * 0.2f * 0.9f - 1e-5f);
    EXPECT_LE(bot.reaction_time, f * 0.2f * 1.1f + 1e-5f);
    EXPECT_EQ(bot.move_style.press, (std::array<float, 3>{0.06f, 0.5f, 0.33f}));
    // 5000 is cut to 3000 inches (76.2 m). This is only an upper bound, since the range also
    // depends on the gun class that was drawn.
    EXPECT_LE(bot.move_style.ads_range, std::max(3000.0f * 0.0254f, 22.86f));
    // The profile's 0.2 becomes a chance of 0.25.
    EXPECT_EQ(bot.move_style.crouch, 0.25f);
    EXPECT_TRUE(bot.move_style.crouch_any_range);
    // The out-of-range terms end at their limits: jumps of 100 at 60, a push of 2 at 1, and a gain
    // bias of 2 at 1.3.
    EXPECT_EQ(bot.move_style.jumps, 60.0f);
    EXPECT_EQ(bot.move_style.push, 1.0f);
    EXPECT_EQ(bot.move_style.crouch_taps, 0.0f);
    EXPECT_EQ(bot.aim_profile.gain_bias, 1.3f);
    // However the profile shifts it, aggression stays off both extremes.
    EXPECT_GE(bot.personality.aggression, 0.05f);
    EXPECT_LE(bot.personality.aggression, 0.95f);
  }
  EXPECT_FALSE(asked) << "a profile's bots draw no persona";
}

// The profile's preferred fighting range, clamped to 150..3000 inches and
// varied by a factor of 0.8 to 1.25, replaces the gun class's range.
TEST(BotBrain, APlayerProfileSetsThePreferredRange) {
  struct Case {
    float range, lo, hi;
  };
  // The clamp comes before the variation, so a result may lie outside 150 to 3000: 5000 is cut to
  // 3000 and then varies from 2400 to 3750, and 10 is raised to 150 and varies from 120 to 187.5.
  const Case cases[] = {{900, 720, 1125}, {5000, 2400, 3750}, {10, 120, 187.5f}};
  bots::BotRng rng(29);
  for (const Case& c : cases) {
    bots::persona::PlayerProfile profile;
    profile.preferred_range = c.range;
    for (int i = 0; i < 20; ++i) {
      // The persona source is left empty, as a bot with a profile draws no persona.
      const float inches = bot_brain_build(0.5f, &profile, {}, {}, rng).personality.preferred_range / 0.0254f;
      EXPECT_GE(inches, c.lo - 0.01f) << c.range;
      EXPECT_LE(inches, c.hi + 0.01f) << c.range;
    }
  }
}

// The fight-stance habits: the crouch chance and its any-range flag, the
// drop-shot chance, from the defaults, a player profile or a persona.
TEST(BotBrain, TheFightStanceHabits) {
  // The terms are optional because an unset one must leave the default in place, which differs
  // from a term of 0. An unset drop-shot chance stays unset in the bot as well.
  struct Case {
    const char* name;
    std::optional<float> fight_crouch, dropshot;  // profile terms
    std::optional<std::pair<float, float>> persona;  // crouch_share, prone_share
    float crouch;
    bool any_range;
    std::optional<float> want_dropshot;
  } cases[] = {
      {"nothing shapes it", std::nullopt, std::nullopt, std::nullopt, 0.35f, false, std::nullopt},
      {"profile without stance terms", std::nullopt, std::nullopt, std::nullopt, 0.35f, false, std::nullopt},
      {"profile crouch", 0.2f, std::nullopt, std::nullopt, 0.25f, true, std::nullopt},
      {"profile crouch above one", 2.0f, std::nullopt, std::nullopt, 1.0f, true, std::nullopt},
      {"profile crouch below zero", -1.0f, std::nullopt, std::nullopt, 0.0f, true, std::nullopt},
      {"profile drop shot", std::nullopt, 0.4f, std::nullopt, 0.35f, false, 0.4f},
      {"profile drop shot above one", std::nullopt, 3.0f, std::nullopt, 0.35f, false, 1.0f},
      {"profile drop shot below zero", std::nullopt, -1.0f, std::nullopt, 0.35f, false, 0.0f},
      {"persona, little crouching", std::nullopt, std::nullopt, std::pair{0.1f, 0.02f}, 0.35f * 0.12f / 0.13f, false,
       std::nullopt},
      {"persona, much crouching", std::nullopt, std::nullopt, std::pair{0.3f, 0.1f}, 0.9f, true, std::nullopt},
  };
  bots::BotRng rng(29);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    bots::persona::PlayerProfile profile;
    profile.fight_crouch = c.fight_crouch;
    profile.dropshot = c.dropshot;
    // The first two rows have the same terms and are told apart by their index alone: row 0 gets
    // no profile and row 1 gets one that sets only the reaction, which must not touch the stance.
    // Keep the row without a profile first.
    if (i > 0 && !c.persona) profile.reaction = 0.3f;  // a profile is loaded
    bots::persona::Persona p;
    p.gun = "m16";
    p.gun_class = bots::persona::GunClass::Rifle;
    // The pair is unpacked in the order crouch, prone. The two shares are added: 0.1 + 0.02 scales
    // 0.35 by 0.12 / 0.13, while 0.3 + 0.1 would give about 1.08 and is held at 0.9.
    if (c.persona) std::tie(p.crouch_share, p.prone_share) = *c.persona;
    const bool with_profile = i > 0 && !c.persona;
    const bots::Bot bot = bot_brain_build(0.5f, with_profile ? &profile : nullptr, [&](float) {
      return c.persona ? std::optional(p) : std::nullopt;
    }, {}, rng);
    EXPECT_NEAR(bot.move_style.crouch, c.crouch, 1e-5f) << c.name;
    EXPECT_EQ(bot.move_style.crouch_any_range, c.any_range) << c.name;
    EXPECT_EQ(bot.move_style.dropshot, c.want_dropshot) << c.name;
  }
}

// A match in a small world: 125 ms frames, the match rules over combat.
struct Match {
  eng::App app;
  // `locals`: the local players of split screen the world starts with,
  // `local_players` their number.
  explicit Match(std::uint8_t mode, std::uint32_t score_limit, const char* time_limit_env = nullptr,
                 const splitscreen::LocalPlayers* locals = nullptr, std::uint32_t local_players = 1) {
    // The switch has to be in place before the first update below, where the set-up reads it.
    // Without a value it is cleared, so that nothing left in the environment changes the match.
    if (time_limit_env) ::setenv("TARNWICK_TIMELIMIT", time_limit_env, 1);
    else ::unsetenv("TARNWICK_TIMELIMIT");
    ::unsetenv("TARNWICK_DUMMY_AT");
    ::unsetenv("TARNWICK_SPAWN");
    // The clock moves by a fixed step and not by real time, so the frame counts below are
    // repeatable. An eighth of a second is exact in binary, which keeps rounding out of the sums.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(125)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    // Two spawn points 10 m apart are the whole map; there is no geometry to stand on or hide
    // behind.
    app.insert_resource(world::MapInfo{{{glm::vec3(0, 0, 0), 0.0f, combat::SpawnKind::Tdm},
                                        {glm::vec3(10, 0, 0), 0.0f, combat::SpawnKind::Tdm}}});
    state::MatchConfig config;
    config.mode = mode;
    config.score_limit = score_limit;
    config.time_limit = 60;
    config.enemy_bots = {"Dask"};
    app.insert_resource(config);
    // The split-screen teams are inserted only when given, so the other tests also cover a world
    // without that resource.
    if (locals) app.insert_resource(*locals);
    app.insert_resource(splitscreen::LocalPlayerCount{local_players});
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<combat::CombatPlugin>();
    app.add_plugin<MatchPlugin>();
    // The first update runs the set-up, so a constructed Match already has its pawns and its
    // record. Only after it may the time limit switch be cleared.
    app.update();
    ::unsetenv("TARNWICK_TIMELIMIT");
  }
  eng::World& world() { return app.world(); }
  // Returns the first pawn with the name, or an empty entity when there is none; check it with
  // is_alive before reading its components. Look a pawn up again if it may have been replaced.
  eng::Entity named(std::string_view name) {
    for (auto [e, p] : world().query<const combat::Pawn>())
      if (p.name == name) return e;
    return {};
  }
  float now() { return world().resource<eng::Time>().elapsed_secs(); }
  // Steps whole frames and stops at the first one at or after t. The small tolerance keeps a time
  // that is short of t by rounding from costing one more frame.
  void until(float t) {
    while (now() + 1e-4f < t) app.update();
  }
  // Refers to the live resource, so each call sees the current scores; it must not be used once
  // the match has been left and the record removed.
  const match::MatchState& state() { return world().resource<match::MatchState>(); }
};

TEST(MatchRules, TheSetUpSpawnsThePlayerAndTheBots) {
  // The capture has to exist before the Match, since the line is logged while the constructor
  // runs.
  eng::log::Capture log;
  Match m(match::kWar, 75);
  EXPECT_TRUE(log.contains("match: Team Deathmatch, you on Allies; bots [] vs [\"Dask\"]; 1 min, first to 75"));
  const eng::Entity you = m.named("You");
  ASSERT_TRUE(m.world().is_alive(you));
  EXPECT_TRUE(m.world().has<movement::LocalPlayer>(you));
  ASSERT_TRUE(m.world().is_alive(m.named("Dask")));
  EXPECT_EQ(m.world().get<combat::Pawn>(m.named("Dask"))->team, Team::Axis);
  EXPECT_EQ(m.state().outcome, match::kRunning);
  EXPECT_EQ(combat::match_mode(m.world()), match::kWar);
  // The start time is this match's: another world of the program has none,
  // and it goes with the match's other resources when the match is left.
  ASSERT_TRUE(combat::match_start_time(m.world()));
  EXPECT_EQ(*combat::match_start_time(m.world()), m.state().start_time);
  EXPECT_FALSE(combat::match_start_time(eng::World{}));
  // Leaving: the clear's message, then the exit from the match.
  m.world().send(match_exit::MatchCleared{});
  // Runs the exit by hand instead of changing the state; removals queued as commands take effect
  // only with apply_commands, hence the call before the checks.
  m.world().run_schedule(eng::OnExit(GameState::InGame));
  m.world().apply_commands();
  EXPECT_FALSE(m.world().has_resource<match::MatchState>());
  EXPECT_FALSE(combat::match_start_time(m.world()));
}

// The set-up line always gives the configured minute; the match record's
// clock takes the developer override, and the round modes have none without it.
TEST(MatchRules, TheSetUpLineGivesTheConfiguredTimeLimit) {
  struct Case {
    std::uint8_t mode;
    const char* env;
    std::string_view line;
    float limit;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The rows with "20" show the two limits apart: the line still says 1 min, from the configured
  // 60 s, while the record holds 20. A text that is no number falls back to 60, and the round
  // modes get a clock only from a valid override.
  for (const Case& c : {
           Case{match::kWar, nullptr, "match: Team Deathmatch, you on Allies", 60},
           Case{match::kWar, "20", "match: Team Deathmatch, you on Allies", 20},
           Case{match::kFreeForAll, "20", "match: Free-for-all, you on Allies", 20},
           Case{match::kDomination, "20", "match: Domination, you on Allies", 20},
           Case{match::kSearchDestroy, nullptr, "match: Search and Destroy, you on Allies", inf},
           Case{match::kSearchDestroy, "20", "match: Search and Destroy, you on Allies", 20},
           Case{match::kSabotage, nullptr, "match: Sabotage, you on Allies", inf},
           Case{match::kWar, "soon", "match: Team Deathmatch, you on Allies", 60},
       }) {
    eng::log::Capture log;
    Match m(c.mode, 75, c.env);
    // Without this flag a missing line would let the test pass, as the loop would compare nothing.
    bool found = false;
    for (const std::string& line : log.lines())
      if (line.find(c.line) != std::string::npos) {
        found = true;
        EXPECT_NE(line.find("; 1 min, first to 75"), std::string::npos) << line;
      }
    EXPECT_TRUE(found) << c.line;
    EXPECT_EQ(m.state().time_limit, c.limit) << c.line << " " << (c.env ? c.env : "-");
  }
}

TEST(MatchRules, SplitScreenPlayersJoinTheirSlotsTeams) {
  struct Case {
    std::size_t slot;
    std::vector<std::uint8_t> teams;
    Team team;
  };
  // Slot 0 ignores the list, even when its entry says Axis. Slot 2 lies past the end of a list of
  // two, and 7 is neither team, so both fall back to the configuration's Allies.
  for (const Case& c : {Case{0, {1, 1}, Team::Allies}, Case{1, {0, 1}, Team::Axis}, Case{2, {0, 1}, Team::Allies},
                        Case{1, {0, 0}, Team::Allies}, Case{1, {0, 7}, Team::Allies}})
    EXPECT_EQ(local_slot_team(c.slot, Team::Allies, c.teams), c.team) << c.slot;

  eng::log::Capture log;
  splitscreen::LocalPlayers locals;
  // Two entries for three players, so the third must take the configured team. With several local
  // players the pawns are named by number, not "You".
  locals.teams = {0, 1};
  Match m(match::kWar, 75, nullptr, &locals, 3);
  EXPECT_TRUE(log.contains("match: splitscreen, 3 players: [Allies, Axis, Allies]"));
  EXPECT_EQ(m.world().get<combat::Pawn>(m.named("Player 1"))->team, Team::Allies);
  EXPECT_EQ(m.world().get<combat::Pawn>(m.named("Player 2"))->team, Team::Axis);
  EXPECT_EQ(m.world().get<combat::Pawn>(m.named("Player 3"))->team, Team::Allies);
  EXPECT_TRUE(m.world().has<movement::LocalPlayer>(m.named("Player 1")));
}

TEST(MatchRules, EnemyKillsScoreInTeamDeathmatchAndTheFirstToTheLimitWins) {
  // With a limit of 1, any kill scored by mistake would also end the match, which makes the checks
  // below strict.
  Match m(match::kWar, 1);
  const eng::Entity you = m.named("You"), dask = m.named("Dask");
  // A suicide, a kill without a killer and a team kill score nothing.
  m.world().send(combat::Killed{you, "m16_mp", you, combat::HitLocation::Torso});
  m.world().send(combat::Killed{you, "falling", std::nullopt, combat::HitLocation::Torso});
  // Spawning goes through commands, so they are applied at once; the pawn must exist before a
  // message names it as the victim.
  const eng::Entity mate = [&] {
    eng::Commands c = m.world().commands();
    const eng::Entity e = combat::spawn_pawn(c, "Mate", Team::Allies, {0, 0, 5, 0});
    m.world().apply_commands();
    return e;
  }();
  m.world().send(combat::Killed{mate, "m16_mp", you, combat::HitLocation::Torso});
  // Two frames: one for the kills to be scored and one for the end check to see the score.
  m.app.update();
  m.app.update();
  EXPECT_EQ(m.state().allies_score, 0u);
  EXPECT_EQ(m.state().outcome, match::kRunning);

  m.world().send(combat::Killed{dask, "m16_mp", you, combat::HitLocation::Head});
  m.app.update();
  m.app.update();
  EXPECT_EQ(m.state().allies_score, 1u);
  // Outcome 0 is the Allies' team byte, the killer's side.
  EXPECT_EQ(m.state().outcome, 0);
  EXPECT_TRUE(m.world().has<movement::Frozen>(you)) << "everybody freezes at the end";
}

TEST(MatchRules, TheMatchEndStopsFireAndThrowsUntilItRunsAgain) {
  Match m(match::kWar, 1);
  const eng::Entity you = m.named("You"), dask = m.named("Dask");
  // Puts both inputs back before each step, because the match clears them on the pawn itself;
  // without that, a trigger let go earlier would look as if it were still being held back.
  const auto pull = [&] {
    m.world().insert(dask, weapons::WeaponInput{true, true, true, false}, grenades::GrenadeInput{true, false});
    m.app.update();
  };
  // Shows first that the inputs survive a frame of a running match, so their loss later is due to
  // the end.
  pull();
  EXPECT_TRUE(m.world().get<weapons::WeaponInput>(dask)->fire) << "a running match lets everybody shoot";
  EXPECT_TRUE(m.world().get<grenades::GrenadeInput>(dask)->frag);

  m.world().send(combat::Killed{dask, "m16_mp", you, combat::HitLocation::Torso});
  // The kill is scored in its frame; the match end sees the score in the
  // next frame's input.
  m.app.update();
  m.app.update();
  ASSERT_NE(m.state().outcome, match::kRunning);
  pull();
  EXPECT_FALSE(m.world().get<weapons::WeaponInput>(dask)->fire);
  // Reload is let go together with fire, while aim stays as it was; the grenade input goes back to
  // its empty state as a whole.
  EXPECT_FALSE(m.world().get<weapons::WeaponInput>(dask)->reload);
  EXPECT_TRUE(m.world().get<weapons::WeaponInput>(dask)->aim) << "only the trigger is let go";
  EXPECT_EQ(*m.world().get<grenades::GrenadeInput>(dask), grenades::GrenadeInput{});

  // Exactly ten seconds is not yet enough, so the restart comes a frame later; the quarter of a
  // second leaves two frames for it.
  m.until(m.state().end_time + 10.25f);
  ASSERT_EQ(m.state().outcome, match::kRunning) << "restarted in place";
  pull();
  EXPECT_TRUE(m.world().get<weapons::WeaponInput>(dask)->fire);
}

// An ended match says whether it will start again in place (no menus to go
// back to), which a networked host's guests read to stay for it; the match
// started again says it no more until its own end.
TEST(MatchRules, AnEndedMatchSaysWhetherItStartsAgainInPlace) {
  for (const bool menus : {false, true}) {
    SCOPED_TRACE(menus ? "with the menus" : "without the menus");
    Match m(match::kWar, 1);
    // Loaded menus are what decides between a return to the lobby and a restart in place. The
    // set-up has already run by then, so the choice is made later, at the match's end.
    if (menus) {
      state::UiFocus focus;
      focus.menus_loaded = true;
      m.world().insert_resource(focus);
    }
    m.app.update();
    EXPECT_FALSE(m.state().restarts_in_place) << "a running match";
    m.world().send(combat::Killed{m.named("Dask"), "m16_mp", m.named("You"), combat::HitLocation::Torso});
    // Scored in the kill's frame, ended in the next, told in the one after.
    m.app.update();
    m.app.update();
    m.app.update();
    ASSERT_NE(m.state().outcome, match::kRunning);
    EXPECT_EQ(m.state().restarts_in_place, !menus);
    // With the menus the match would be left and not restarted, so there is nothing more to wait
    // for.
    if (menus) continue;
    m.until(m.state().end_time + 10.25f);
    ASSERT_EQ(m.state().outcome, match::kRunning) << "restarted in place";
    EXPECT_FALSE(m.state().restarts_in_place);
  }
}

// A kill counts only while the clock runs: from the frame the clock reaches
// 0:00 the match stands frozen, and a shot or a blast that lands then counts
// to nobody's kills or deaths, the team score or the kill feed.
TEST(MatchRules, NoKillCountsOnceTheClockHasRunOut) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    float at;  // seconds after the clock's end that the lethal hit lands
    bool counts;
  };
  for (const Case& c : {Case{"war: the last frame before the end", match::kWar, -0.125f, true},
                        Case{"war: the frame the clock reaches 0:00", match::kWar, 0.0f, false},
                        Case{"war: a second after the end", match::kWar, 1.0f, false},
                        Case{"free-for-all: the last frame before the end", match::kFreeForAll, -0.125f, true},
                        Case{"free-for-all: the frame the clock reaches 0:00", match::kFreeForAll, 0.0f, false},
                        Case{"free-for-all: a second after the end", match::kFreeForAll, 1.0f, false}}) {
    // A two-second clock keeps the run short, and a limit of 75 makes sure that one kill cannot
    // end the match, only the clock.
    Match m(c.mode, 75, "2");
    const eng::Entity you = m.named("You"), dask = m.named("Dask");
    const float end = m.state().start_time + m.state().time_limit;
    // The feed's running count is taken beforehand and compared as a difference, so entries from
    // the set-up do not matter.
    const std::uint64_t feed = m.world().resource<combat::KillFeed>().added;
    // Stops one frame early, because the damage sent next is dealt in the following update. For an
    // offset of -0.125 that means stopping at a quarter of a second before the end.
    m.until(end + c.at - 0.125f);
    m.world().send(combat::Damage{dask, "m16_mp", you, 500.0f, combat::HitLocation::Torso});
    m.app.update();
    // Makes sure the hit really lands in the intended frame; one frame off would test the wrong
    // side of the limit.
    ASSERT_NEAR(m.now(), end + c.at, 1e-3f) << c.what;
    // In the rows that count, this frame reaches the end of the clock, so the match is over in
    // every row by the next check.
    m.app.update();
    ASSERT_NE(m.state().outcome, match::kRunning) << c.what;
    const std::uint32_t one = c.counts ? 1u : 0u;
    EXPECT_EQ(m.world().get<combat::Pawn>(you)->kills, one) << c.what;
    EXPECT_EQ(m.world().get<combat::Pawn>(dask)->deaths, one) << c.what;
    // A hit after the end must not even kill: the victim stays without Dead, not merely uncounted.
    EXPECT_EQ(m.world().has<movement::Dead>(dask), c.counts) << c.what;
    EXPECT_EQ(m.world().resource<combat::KillFeed>().added - feed, one) << c.what;
    if (c.mode == match::kWar) {
      EXPECT_EQ(m.state().allies_score, one) << c.what;
      // The counted kill puts the Allies ahead 1 to 0 and they win on time; otherwise it is 0 to
      // 0, a tie.
      EXPECT_EQ(m.state().outcome, c.counts ? 0 : match::kNoTeam) << c.what;
    }
  }
}

TEST(MatchRules, WithoutMenusTheMatchRestartsInPlaceKeepingDummiesWhereTheyStand) {
  ::setenv("TARNWICK_DUMMY", "1", 1);
  Match m(match::kWar, 1);
  ::unsetenv("TARNWICK_DUMMY");
  const eng::Entity dummy = m.named("dummy axis");
  ASSERT_TRUE(m.world().is_alive(dummy));
  const glm::vec3 dummy_at = m.world().get<eng::Transform>(dummy)->translation;
  // Set by hand so that the later check for 0 proves a reset, as the count would otherwise have
  // been 0 all along.
  m.world().get_mut<combat::Pawn>(m.named("You"))->kills = 3;
  m.world().send(combat::Killed{m.named("Dask"), "m16_mp", m.named("You"), combat::HitLocation::Torso});
  // Scored in the kill's frame; the match end sees it in the next.
  m.app.update();
  m.app.update();
  // Kept as a copy, because the restart replaces the record's end time.
  const float end = m.state().end_time;
  ASSERT_EQ(m.state().outcome, 0);
  m.until(end + 10.0f);
  EXPECT_EQ(m.state().outcome, 0) << "ten seconds are not yet past";
  m.until(end + 10.25f);
  EXPECT_EQ(m.state().outcome, match::kRunning);
  EXPECT_EQ(m.state().allies_score, 0u);
  // The restart clears the scores but must carry over the limit and the mode, or the next match
  // would run by other rules.
  EXPECT_EQ(m.state().score_limit, 1u);
  EXPECT_EQ(m.state().mode, match::kWar);
  EXPECT_EQ(m.world().get<combat::Pawn>(m.named("You"))->kills, 0u);
  // Gives the player four more frames to be back in play after the restart.
  m.until(m.now() + 0.5f);
  EXPECT_FALSE(m.world().has<movement::Frozen>(m.named("You"))) << "the player is back in play";
  // A dummy stays frozen in a running match, unlike the player, since standing still is its
  // purpose.
  EXPECT_TRUE(m.world().has<movement::Frozen>(dummy));
  EXPECT_FALSE(m.world().has<movement::Dead>(dummy));
  EXPECT_EQ(m.world().get<eng::Transform>(dummy)->translation, dummy_at) << "a dummy is not respawned elsewhere";
}

TEST(FillIn, DepartedGuestsGetBotsWithFreeNamesOnTheirTeam) {
  eng::log::Capture log;
  Match m(match::kWar, 75);
  // The names the match's own lobby gives.
  bots::persona::BotLobby lobby = m.world().resource<bots::persona::BotLobby>();
  {
    eng::Commands c = m.world().commands();
    // Names 0 and 1 are taken by Allies while the bots are wanted on the Axis, so a search that
    // looked only at the bot's own team would pick a name already in use.
    combat::spawn_pawn(c, bot_default_name(lobby, 0), Team::Allies, {0, 0, 0, 0});
    combat::spawn_pawn(c, bot_default_name(lobby, 1), Team::Allies, {0, 0, 3, 0});
    m.world().apply_commands();
  }
  // Two requests at once: the second has to count the name given to the first, although both are
  // handled from the same queue.
  m.world().insert_resource(FillInRequests{{1, 1}});
  m.app.update();
  m.app.update();
  EXPECT_TRUE(m.world().resource<FillInRequests>().teams.empty());
  // The first free names after 0 and 1.
  const eng::Entity third = m.named(bot_default_name(lobby, 2)), fourth = m.named(bot_default_name(lobby, 3));
  ASSERT_TRUE(m.world().is_alive(third));
  ASSERT_TRUE(m.world().is_alive(fourth)) << "two leaving at once get different names";
  EXPECT_EQ(m.world().get<combat::Pawn>(third)->team, Team::Axis);
  EXPECT_TRUE(m.world().has<bots::Bot>(third));
  EXPECT_TRUE(log.contains(fmt::format("netplay: {} fills in on Axis", bot_default_name(lobby, 2))));

  // A guest who leaves a match that is over gets no bot, then or later.
  m.world().resource_mut<match::MatchState>().outcome = 0;
  m.world().resource_mut<FillInRequests>().teams = {0};
  m.app.update();
  // The match is set running again to show that the request was dropped while it was over and not
  // kept for later.
  m.world().resource_mut<match::MatchState>().outcome = match::kRunning;
  m.app.update();
  EXPECT_TRUE(m.world().resource<FillInRequests>().teams.empty());
  // The lookup gives an empty entity when no pawn has the name, which does not count as alive.
  EXPECT_FALSE(m.world().is_alive(m.named(bot_default_name(lobby, 4))));

  std::vector<std::string> all;
  for (std::uint32_t i = 0; i < 64; ++i) all.push_back(bot_default_name(lobby, i));
  EXPECT_FALSE(fill_in_name(lobby, all)) << "all 64 names taken: no bot";
  // Frees a name in the middle: the search must find index 5 and not simply go on after the last
  // one taken.
  all.erase(all.begin() + 5);
  EXPECT_EQ(fill_in_name(lobby, all), bot_default_name(lobby, 5));
}

// The match's set-up under a TARNWICK_SEED value: where every pawn spawns and
// what the roster drew for every bot (skill, reaction, aim and personality).
std::string seeded_match_setup(const char* seed) {
  ::setenv("TARNWICK_SEED", seed, 1);
  ::unsetenv("TARNWICK_TIMELIMIT");
  ::unsetenv("TARNWICK_DUMMY_AT");
  ::unsetenv("TARNWICK_SPAWN");
  ::unsetenv("TARNWICK_SIDE_SKILLS");
  eng::log::Capture log;
  // Declared outside the block, so the text outlives the app, which is gone before the log is
  // checked and the switch cleared.
  std::string out;
  {
    eng::App app;
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(125)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    world::MapInfo map;
    // Twelve points in a grid, four to a row and three rows, 7 m and 9 m apart, each with its own
    // yaw. The row index is a whole-number division: point 5 lies at x = 7, z = 9. With more
    // points than pawns, the draw has a real choice.
    for (int i = 0; i < 12; ++i)
      map.spawn_points.push_back({glm::vec3(7.0f * float(i % 4), 0, 9.0f * float(i / 4)), 0.3f * float(i), combat::SpawnKind::Tdm});
    app.insert_resource(std::move(map));
    state::MatchConfig config;
    config.mode = match::kWar;
    config.score_limit = 75;
    config.time_limit = 60;
    config.friendly_bots = {"Ansel", "Brisk", "Corvin"};
    config.enemy_bots = {"Dask", "Emlyn", "Fenn", "Garrow"};
    app.insert_resource(config);
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.add_plugin<combat::CombatPlugin>();
    app.add_plugin<MatchPlugin>();
    // Eight frames are one second, enough for the pawns to be spawned and placed.
    for (int i = 0; i < 8; ++i) app.update();
    std::vector<std::string> lines;
    for (auto [e, pawn, tf] : app.world().query<const combat::Pawn, const eng::Transform>()) {
      std::string line = fmt::format("{} {:.3f} {:.3f} {:.3f}", pawn.name, tf.translation.x, tf.translation.y, tf.translation.z);
      // The player's pawn has no Bot, so its line gives only the name and the place.
      if (const auto* bot = app.world().get<bots::Bot>(e))
        line += fmt::format(" skill {} reaction {} aggression {}", bot->skill, bot->reaction_time, bot->personality.aggression);
      lines.push_back(std::move(line));
    }
    // Sorted because the order in which a query visits the pawns is no part of what a seed
    // promises.
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines) out += l + "\n";
  }
  EXPECT_TRUE(log.contains(fmt::format("match: seed {}", seed))) << "the seed is logged so the match can be replayed";
  ::unsetenv("TARNWICK_SEED");
  return out;
}

TEST(MatchRules, TheSameSeedSetsUpTheSameMatch) {
  const std::string first = seeded_match_setup("4242");
  // Guards the comparison: two empty texts would be equal too, so a bot from the roster has to be
  // found in the first.
  ASSERT_NE(first.find("Garrow"), std::string::npos) << first;
  EXPECT_EQ(seeded_match_setup("4242"), first);
  EXPECT_NE(seeded_match_setup("4243"), first) << "another seed draws other spawns and bots";
}

}  // namespace
}  // namespace match
