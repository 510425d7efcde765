// The menus' expressions against the menus' records: in a match the
// in-match functions answer from the match's figures (teams, scores, time
// left, the flags); in the front end, and before a match has written its
// figures, they read the common definitions.
#include "game/ui/state_context.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/match_settings.hpp"
#include "game/ui/record_set.hpp"

namespace ui {
namespace {

using namespace expr;

// Short builders for the entries of an expression: an integer, a text and an operator code.
ExprEntry I(std::int32_t v) { return ExprInt{v}; }
ExprEntry S(std::string v) { return ExprString{std::move(v)}; }
ExprEntry O(std::uint8_t op) { return ExprOp{op}; }

// The call of `op` with one text argument (none when empty).
std::vector<ExprEntry> call(std::uint8_t op, std::vector<ExprEntry> args = {}) {
  // The function's own code opens the call, with no entry for a left parenthesis: call(OP_SCORE,
  // {S("1")}) gives OP_SCORE, "1", OP_RIGHTPAREN.
  std::vector<ExprEntry> out{O(op)};
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Commas go between arguments only, none before the first.
    if (i) out.push_back(O(OP_COMMA));
    out.push_back(args[i]);
  }
  out.push_back(O(OP_RIGHTPAREN));
  return out;
}

// An axis player named Rook in a team match: allies 120, axis 340; three
// players' scores; 74.2 seconds left; the scoreboard and a menu up.
MatchFigures axis_player() {
  MatchFigures f;
  f.player_known = true;
  // Team 1 is the axis and also the index into team_scores, so this player's own team has 340 and
  // the other 120.
  f.team = 1;
  f.player_name = "Rook";
  f.scores = {90, 50, 10};
  f.team_scores = {120, 340};
  f.player_score = 50;
  f.time_left = 74.2f;
  // Without this flag the context treats the figures as not yet written and answers none of the
  // in-match functions from them.
  f.valid = true;
  f.scoreboard = true;
  f.menu_open = true;
  return f;
}

// Each test gets an app of its own whose world holds blank menu records. A test calls in_match to
// set the figures, then eval, which reads them back through that world as the menus' expressions
// do.
class StateContextInMatch : public ::testing::Test {
 public:
  // in_match changes the MenuCore put in here, so the records have to be in the world before a
  // test body runs.
  void SetUp() override { ui_records_insert(app.world(), UiRecords{}); }
  // The world's records in a match (as the menus' entry into it sets them)
  // with these figures.
  void in_match(const MatchFigures& figures, bool match = true) {
    app.world().resource_mut<MenuCore>().in_match = match;
    // Inserting again replaces the earlier figures, which lets the tests below call in_match once
    // per case on the same world.
    app.world().insert_resource(figures);
  }
  ExprValue eval(const std::vector<ExprEntry>& entries) {
    // The records are looked up and the context made anew for each evaluation, so a change made
    // between two calls is seen by the second.
    const ConstMenuRecords r = menu_records(app.world());
    const StateContext ctx(r.core, r.stats, r.content.content);
    return evaluate(entries, ctx);
  }
  eng::App app;
};

// One expression and its expected value; `what` is printed on a failure, since the loop's line is
// the same for every case.
struct Case {
  const char* what;
  std::vector<ExprEntry> entries;
  ExprValue want;
};

TEST_F(StateContextInMatch, TheInMatchFunctionsAnswerFromTheMatchFigures) {
  in_match(axis_player());
  // Some wanted values come from a step in between. 74.2 seconds round up to 75, and 75 - 15 is
  // 60. 4294967297 is one more than 32 bits can count, so cut down it would pass for score 1 and
  // give 90; it must give 0. OP_MAXPLAYERS has no case in call_function, so its 18 comes from the
  // common definitions.
  const Case cases[] = {
      {"own team's name", call(OP_TEAMFIELD, {S("name")}), std::string("TEAM_AXIS")},
      {"own team's score, any case", call(OP_TEAMFIELD, {S("Score")}), 340},
      {"a team field the cells lack", call(OP_TEAMFIELD, {S("kills")}), 0},
      {"other team's name", call(OP_OTHERTEAMFIELD, {S("name")}), std::string("TEAM_ALLIES")},
      {"other team's score", call(OP_OTHERTEAMFIELD, {S("score")}), 120},
      {"marines' score", call(OP_MARINESFIELD, {S("score")}), 120},
      {"marines' name", call(OP_MARINESFIELD, {S("name")}), std::string("TEAM_ALLIES")},
      {"opfor's score", call(OP_OPFORFIELD, {S("score")}), 340},
      {"player's name", call(OP_PLAYERFIELD, {S("NAME")}), std::string("Rook")},
      {"player's score", call(OP_PLAYERFIELD, {S("score")}), 50},
      {"a player field without an answer", call(OP_PLAYERFIELD, {S("deaths")}), 0},
      {"time left, up to the next second", call(OP_TIMELEFT), 75},
      {"the first score", call(OP_SCORE, {S("1")}), 90},
      {"the second score, with a plus", call(OP_SCORE, {S("+2")}), 50},
      {"the third score, from an integer", call(OP_SCORE, {I(3)}), 10},
      {"no score 0", call(OP_SCORE, {S("0")}), 0},
      {"no score past the list", call(OP_SCORE, {S("4")}), 0},
      {"no score of a number with junk", call(OP_SCORE, {S("2x")}), 0},
      {"no score of a negative", call(OP_SCORE, {S("-1")}), 0},
      {"no score of an overflowing number", call(OP_SCORE, {S("4294967297")}), 0},
      {"the scoreboard shown", call(OP_SCOREBOARDVISIBLE), 1},
      {"a menu up", call(OP_UIACTIVE), 1},
      {"no intermission", call(OP_ISINTERMISSION), 0},
      {"never in a killcam", call(OP_INKILLCAM), 0},
      {"never scoped", call(OP_SCOPED), 0},
      {"a figure in arithmetic", {O(OP_TIMELEFT), O(OP_RIGHTPAREN), O(OP_SUBTRACT), I(15)}, 60},
      {"the common functions stay", call(OP_MAXPLAYERS), 18},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing case.
  for (const Case& c : cases) EXPECT_EQ(eval(c.entries), c.want) << c.what;
}

// Checks how the team slot, the mode and the function together pick a cell. Free-for-all overrides
// the team's name even where a side is asked for directly, while a missing team changes only the
// functions that depend on the player's own side.
TEST_F(StateContextInMatch, TeamCellsFollowTheTeamSlotAndTheMode) {
  struct SlotCase {
    const char* what;
    std::optional<std::uint8_t> team;
    bool free_for_all;
    std::uint8_t op;
    const char* field;
    ExprValue want;
  };
  // The scores are those of axis_player, 120 for side 0 and 340 for side 1, so a swapped side
  // shows as the wrong number. The spectator's 0 differs from both.
  const SlotCase cases[] = {
      {"allies player's team", 0, false, OP_TEAMFIELD, "name", std::string("TEAM_ALLIES")},
      {"allies player's score", 0, false, OP_TEAMFIELD, "score", 120},
      {"allies player's enemy", 0, false, OP_OTHERTEAMFIELD, "name", std::string("TEAM_AXIS")},
      {"free-for-all team", 1, true, OP_TEAMFIELD, "name", std::string("TEAM_FREE")},
      {"free-for-all marines", 0, true, OP_MARINESFIELD, "name", std::string("TEAM_FREE")},
      {"spectator's team", std::nullopt, false, OP_TEAMFIELD, "name", std::string("TEAM_SPECTATOR")},
      {"spectator's team score", std::nullopt, false, OP_TEAMFIELD, "score", 0},
      {"spectator's enemy", std::nullopt, false, OP_OTHERTEAMFIELD, "name", std::string("TEAM_SPECTATOR")},
      {"spectator still reads the opfor", std::nullopt, false, OP_OPFORFIELD, "score", 340},
  };
  for (const SlotCase& c : cases) {
    // Each case starts from fresh figures and changes only the team and the mode, so nothing
    // carries over from the case before.
    MatchFigures f = axis_player();
    f.team = c.team;
    f.free_for_all = c.free_for_all;
    in_match(f);
    EXPECT_EQ(eval(call(c.op, {S(c.field)})), c.want) << c.what;
  }
}

// Checks the rounding of the time and that each flag reaches its own function and no other.
TEST_F(StateContextInMatch, TimeLeftAndTheFlagsAtTheirEdges) {
  struct FlagCase {
    const char* what;
    float time_left;
    bool over, board, menu;
    // The wanted values of the four functions, in the order the loop evaluates them.
    ExprValue time, intermission, scoreboard, active;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Rounding up keeps the clock at 1 until the time is really gone: 0.2 gives 1 and 0.0 gives 0.
  // The last two rows hold times with no whole-number form: not a number must read as 0, and
  // infinity as the largest 32-bit integer.
  const FlagCase cases[] = {
      {"whole seconds stay", 30.0f, false, false, false, 30, 0, 0, 0},
      {"a fraction goes up", 0.2f, false, false, false, 1, 0, 0, 0},
      {"none left", 0.0f, true, true, false, 0, 1, 1, 0},
      {"not a number", std::nanf(""), false, false, true, 0, 0, 0, 1},
      {"no end saturates", inf, false, false, false, std::numeric_limits<std::int32_t>::max(), 0, 0, 0},
  };
  for (const FlagCase& c : cases) {
    MatchFigures f = axis_player();
    f.time_left = c.time_left;
    f.match_over = c.over;
    f.scoreboard = c.board;
    f.menu_open = c.menu;
    in_match(f);
    EXPECT_EQ(eval(call(OP_TIMELEFT)), c.time) << c.what;
    EXPECT_EQ(eval(call(OP_ISINTERMISSION)), c.intermission) << c.what;
    EXPECT_EQ(eval(call(OP_SCOREBOARDVISIBLE)), c.scoreboard) << c.what;
    EXPECT_EQ(eval(call(OP_UIACTIVE)), c.active) << c.what;
  }
}

// Outside a match, or in one whose figures are not written yet, the common
// definitions answer: the team text, 1 for UI-active and 0 for the rest.
TEST_F(StateContextInMatch, WithoutAMatchTheCommonDefinitionsAnswer) {
  // These figures differ from the good ones only in `valid`, so that flag alone must keep them
  // from being used.
  MatchFigures unwritten = axis_player();
  unwritten.valid = false;
  struct Source {
    const char* what;
    MatchFigures figures;
    bool match;
  };
  // Each source fails a different condition of match_figures: the first has valid figures but no
  // match, the second a match but no valid figures.
  const Source sources[] = {
      {"the front end", axis_player(), false},
      {"a match before its figures", unwritten, true},
  };
  for (const Source& s : sources) {
    in_match(s.figures, s.match);
    // Figures used by mistake would show in the answers: they hold TEAM_AXIS here, then 340, Rook,
    // 75 and 90 in the lines that follow.
    EXPECT_EQ(eval(call(OP_TEAMFIELD, {S("name")})), ExprValue(std::string("TEAM_FREE"))) << s.what;
    EXPECT_EQ(eval(call(OP_OPFORFIELD, {S("score")})), ExprValue(0)) << s.what;
    EXPECT_EQ(eval(call(OP_PLAYERFIELD, {S("name")})), ExprValue(0)) << s.what;
    EXPECT_EQ(eval(call(OP_TIMELEFT)), ExprValue(0)) << s.what;
    EXPECT_EQ(eval(call(OP_SCORE, {S("1")})), ExprValue(0)) << s.what;
    EXPECT_EQ(eval(call(OP_SCOREBOARDVISIBLE)), ExprValue(0)) << s.what;
    EXPECT_EQ(eval(call(OP_UIACTIVE)), ExprValue(1)) << s.what;
  }
}

}  // namespace
}  // namespace ui
