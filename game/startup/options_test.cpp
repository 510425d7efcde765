/*
 * Checks how start-up turns arguments and environment variables into a match configuration and a
 * first app state. The command-line tests go through one helper that runs the parser and gathers
 * the arguments it does not know, then look at the parsed fields, the error text, or what the bot
 * naming and the state choice make of the result. The scan tests pass their variables in as a
 * list, so the process's own environment does not reach them; the last test sets and unsets real
 * variables instead.
 */
#include "game/startup/options.hpp"

#include <gtest/gtest.h>

#include "game/match/bot_names.hpp"

namespace startup {
namespace {

// Keeps the unknown arguments beside the result rather than inside it, so they can still be read
// when the parse fails.
struct Run {
  base::Result<CommandLine> cli;
  std::vector<std::string> unknown;
};

Run parse(std::vector<std::string> args) {
  // The failure is a placeholder that the next line overwrites. The callback writes into r, so r
  // has to exist before the parse, and it copies each view into a string because args is gone once
  // this returns.
  Run r{base::fail("unset"), {}};
  r.cli = parse_command_line(args, [&](std::string_view a) { r.unknown.emplace_back(a); });
  return r;
}

TEST(CommandLine, DefaultsWithoutArguments) {
  auto r = parse({});
  ASSERT_TRUE(r.cli);
  const auto& c = r.cli->config;
  EXPECT_EQ(r.cli->map, kDefaultMap);
  EXPECT_FALSE(r.cli->map_given);
  EXPECT_EQ(c.mode, 0);
  EXPECT_EQ(r.cli->team_size, 6u);
  EXPECT_TRUE(c.friendly_bots.empty() && c.enemy_bots.empty()) << "the app names the bots from its lobby";
  EXPECT_FLOAT_EQ(c.bot_skill, 0.6f);
  EXPECT_EQ(c.time_limit, 600.f);
  EXPECT_EQ(c.score_limit, 75u);
  EXPECT_EQ(c.local_team, match::Team::Allies);
  // With no --map, the scanned state passes through unchanged.
  EXPECT_EQ(initial_state(*r.cli, GameState::Frontend), GameState::Frontend);
}

TEST(CommandLine, BotNamesRunOnFromFriendsToEnemies) {
  auto r = parse({"--bots", "+3"});
  ASSERT_TRUE(r.cli);
  // Two lobbies built alike: one is used up by the call under test, the other supplies the
  // expected names.
  bots::persona::BotLobby lobby(23), same(23);
  const MatchConfig c = name_command_line_bots(*r.cli, lobby);
  // Three a team with the local player counted leaves 2 friends, numbered 0 and 1, and 3 enemies,
  // numbered 2 to 4.
  ASSERT_EQ(c.friendly_bots.size(), 2u);
  ASSERT_EQ(c.enemy_bots.size(), 3u);
  EXPECT_EQ(c.friendly_bots[0], match::bot_default_name(same, 0));
  EXPECT_EQ(c.friendly_bots[1], match::bot_default_name(same, 1));
  EXPECT_EQ(c.enemy_bots[0], match::bot_default_name(same, 2));
  EXPECT_EQ(c.enemy_bots[2], match::bot_default_name(same, 4));
  // A team of 0 has no local player to take off: the unsigned size must not wrap round to a huge
  // friend count.
  auto none = parse({"--bots", "0"});
  const MatchConfig empty = name_command_line_bots(*none.cli, lobby);
  EXPECT_TRUE(empty.friendly_bots.empty());
  EXPECT_TRUE(empty.enemy_bots.empty());
  // The largest team, and a size set past it other than by the command line: 8 and 9.
  auto full = parse({"--bots", "9"});
  ASSERT_TRUE(full.cli);
  EXPECT_EQ(name_command_line_bots(*full.cli, lobby).enemy_bots.size(), 9u);
  CommandLine past = *full.cli;
  // Written straight into the struct, this size skips the parser's limit, so the naming has to
  // hold the count to 9 by itself.
  past.team_size = 0xFFFFFFFFu;
  const MatchConfig held = name_command_line_bots(past, lobby);
  EXPECT_EQ(held.friendly_bots.size(), 8u);
  EXPECT_EQ(held.enemy_bots.size(), 9u);
}

TEST(CommandLine, ErrorsStopWithTheirMessages) {
  struct {
    std::vector<std::string> args;
    const char* message;
  } const rows[] = {
      {{"--bots", "-3"}, "--bots needs a number"},
      {{"--bots", "three"}, "--bots needs a number"},
      {{"--bots"}, "--bots needs a number"},
      // A team holds at most 9 players: a larger one is no match to start.
      {{"--bots", "10"}, "--bots 10: a team holds at most 9 players"},
      {{"--bots", "4096"}, "--bots 4096: a team holds at most 9 players"},
      {{"--bots", "4294967295"}, "--bots 4294967295: a team holds at most 9 players"},
      {{"--skill", "abc"}, "--skill needs 0..1"},
      {{"--mode", "TDM"}, "--mode: war, dm, dom, sd, koth or sab"},
      {{"--mode"}, "--mode needs a game type"},
      {{"--map"}, "--map needs a name"},
      {{"--bot-profile"}, "--bot-profile needs a file"},
      {{"--splitscreen"}, "--splitscreen needs devices, e.g. kbm,pad"},
  };
  for (const auto& row : rows) {
    auto r = parse(row.args);
    // Stops here if the parse succeeded, since error() below is only meaningful on a failure.
    ASSERT_FALSE(r.cli) << row.message;
    EXPECT_EQ(r.cli.error().message(), row.message);
  }
}

TEST(CommandLine, ValuesAndSwitches) {
  // Skill 2 is held to 1 rather than refused. The final --bots is taken as the map's name, so it
  // does not fail for want of a number.
  auto r = parse({"--skill", "2", "--mode", "war3p", "--hardcore", "--record", "--bodycam", "--map", "--bots"});
  ASSERT_TRUE(r.cli);
  EXPECT_EQ(r.cli->config.bot_skill, 1.0f);
  EXPECT_EQ(r.cli->config.mode, 6);
  EXPECT_TRUE(r.cli->config.hardcore);
  EXPECT_TRUE(r.cli->record.value);
  EXPECT_TRUE(r.cli->bodycam.value);
  EXPECT_EQ(r.cli->map, "--bots") << "a value is taken unchanged";
  // A given map starts the match even though the scan said Frontend.
  EXPECT_EQ(initial_state(*r.cli, GameState::Frontend), GameState::InGame);
  EXPECT_EQ(parse({"--skill", "-1"}).cli->config.bot_skill, 0.0f);
  // NaN compares false with both bounds, so a plain clamp could let it through; it has to come out
  // as 0.
  EXPECT_EQ(parse({"--skill", "nan"}).cli->config.bot_skill, 0.0f);
  auto dom = parse({"--mode", "dom", "--mode", "sd"});
  EXPECT_EQ(dom.cli->config.mode, 3) << "a repeated option replaces the earlier value";
  EXPECT_EQ(dom.cli->config.time_limit, 600.f);
  // The limits follow the last mode too: sd brings a score limit of 4, not the default 75.
  EXPECT_EQ(dom.cli->config.score_limit, 4u);
}

TEST(CommandLine, SpectateTakesAValueOnlyWhenOneFollows) {
  auto a = parse({"--spectate", "--bots", "4"});
  ASSERT_TRUE(a.cli && a.cli->spectate);
  // Present but empty: the next argument is an option, so it is not taken as the target and still
  // sets the team size to 4.
  EXPECT_EQ(a.cli->spectate->target, "");
  EXPECT_EQ(a.cli->team_size, 4u);
  auto b = parse({"--spectate", "Sam", "--map", "x"});
  EXPECT_EQ(b.cli->spectate->target, "Sam");
  EXPECT_EQ(b.cli->map, "x");
  auto c = parse({"--spectate"});
  ASSERT_TRUE(c.cli->spectate);
  EXPECT_FALSE(parse({}).cli->spectate);
}

TEST(CommandLine, UnknownArgumentsAreReportedInOrder) {
  auto r = parse({"--Map", "x", "--record"});
  ASSERT_TRUE(r.cli);
  // Option names are case-sensitive, and an unknown option does not swallow its value: x is
  // reported separately, and parsing goes on to --record.
  EXPECT_EQ(r.unknown, (std::vector<std::string>{"--Map", "x"}));
  EXPECT_TRUE(r.cli->record.value);
  auto before_error = parse({"junk", "--bots"});
  EXPECT_FALSE(before_error.cli);
  // Reports go out during the parse, so junk is heard of before the missing number ends it.
  EXPECT_EQ(before_error.unknown, std::vector<std::string>{"junk"});
}

TEST(Splitscreen, DeviceLists) {
  using D = SplitscreenDevice;
  // Case and blank entries are ignored, and the list stops at four devices: one KBM and four pads
  // give KBM and three pads.
  EXPECT_EQ(parse_splitscreen_devices("KBM, ,pad,pad,pad,pad"),
            (std::vector<D>{D::KeyboardMouse, D::AnyPad, D::AnyPad, D::AnyPad}));
  EXPECT_EQ(parse_splitscreen_devices(""), std::vector<D>{});
  // An unrecognised name counts as a pad.
  EXPECT_EQ(parse_splitscreen_devices("x"), std::vector<D>{D::AnyPad});
}

TEST(Environment, ScanChoosesTheInitialState) {
  using Env = std::vector<std::pair<std::string, std::string>>;
  // Presence decides, not value: an empty TARNWICK_SHOT still starts in the match.
  struct {
    Env env;
    GameState state;
  } const rows[] = {
      {{}, GameState::Frontend},
      {{{"TARNWICK_TOD", "1"}}, GameState::Frontend},
      {{{"TARNWICK_SHOT", ""}}, GameState::InGame},
      {{{"TARNWICK_SHOT", ""}, {"TARNWICK_UISHOT", ""}}, GameState::Frontend},
      {{{"TARNWICK_PAD_X", ""}, {"TARNWICK_FP_Y", ""}, {"TARNWICK_CINEMATIC2", ""}}, GameState::Frontend},
      {{{"tarnwick_shot", ""}, {"PATH", "/bin"}}, GameState::Frontend},
      {{{"TARNWICK_COVER_TEST", ""}}, GameState::Frontend},
      // A window size or place alone opens the menus like a plain start.
      {{{"TARNWICK_RES", "960x540"}}, GameState::Frontend},
      {{{"TARNWICK_RES", "960x540"}, {"TARNWICK_WINPOS", "10,10"}}, GameState::Frontend},
      {{{"TARNWICK_RES", "960x540"}, {"TARNWICK_SHOT", ""}}, GameState::InGame},
  };
  for (const auto& row : rows) EXPECT_EQ(scan_environment(row.env), row.state);
}

TEST(Environment, BenignListIsExact) {
  EXPECT_TRUE(env_var_is_benign("TARNWICK_TOD"));
  // Names under this prefix match whatever follows it; the other names must match exactly, in case
  // and trailing spaces.
  EXPECT_TRUE(env_var_is_benign("TARNWICK_FP_ANYTHING"));
  EXPECT_FALSE(env_var_is_benign("TARNWICK_UISHOT"));
  EXPECT_FALSE(env_var_is_benign("TARNWICK_COVER_TEST"));
  EXPECT_FALSE(env_var_is_benign("TARNWICK_tod"));
  EXPECT_FALSE(env_var_is_benign("TARNWICK_TOD "));
  // The window's size and place leave the run an ordinary one (menus, saved profile).
  EXPECT_TRUE(env_var_is_benign("TARNWICK_RES"));
  EXPECT_TRUE(env_var_is_benign("TARNWICK_WINPOS"));
  // So do the settings the READMEs give players; the pad's test does not.
  for (const char* name : {"TARNWICK_PAD", "TARNWICK_PAD_INVERT", "TARNWICK_PAD_SENS", "TARNWICK_PAD_RUMBLE",
                           "TARNWICK_PAD_AIM_ASSIST", "TARNWICK_PAD_HID", "TARNWICK_AUTOLEAN", "TARNWICK_MAPLIGHTING",
                           "TARNWICK_UNLOCKS"})
    EXPECT_TRUE(env_var_is_benign(name)) << name;
  // Near misses: sharing the letters of a listed name, or being the bare prefix, is not enough.
  for (const char* name : {"TARNWICK_PADTEST", "TARNWICK_PADSTEPS", "TARNWICK_CAMPAIGN",
                           "TARNWICK_RECORD", "TARNWICK_PADINVERT", "TARNWICK_"})
    EXPECT_FALSE(env_var_is_benign(name)) << name;
}

TEST(Environment, ProgramEnvVarsAndNumbers) {
  ::unsetenv("TARNWICK_UISHOT");
  ::setenv("TARNWICK_TOD", "1", 1);
  // Remembered rather than assumed, because the shell running the test may have set other
  // variables.
  bool before = program_env_vars();
  ::setenv("TARNWICK_UISHOT", "", 1);
  EXPECT_TRUE(program_env_vars());
  ::unsetenv("TARNWICK_UISHOT");
  // The answer must follow the removal, so it cannot be cached from the first call.
  EXPECT_EQ(program_env_vars(), before);
  ::setenv("TARNWICK_BAKE_SAMPLES", "+64", 1);
  EXPECT_EQ(env_u32_or("TARNWICK_BAKE_SAMPLES", 512), 64u);
  ::setenv("TARNWICK_BAKE_SAMPLES", " 64", 1);
  // A leading plus is read, but a leading space makes the whole value unreadable and gives the
  // fallback, as an unset variable does.
  EXPECT_EQ(env_u32_or("TARNWICK_BAKE_SAMPLES", 512), 512u);
  ::unsetenv("TARNWICK_BAKE_SAMPLES");
  EXPECT_EQ(env_u32_or("TARNWICK_BAKE_SAMPLES", 512), 512u);
}

}  // namespace
}  // namespace startup
