/*
 * Checks the size and position parsers, the settings built from a set of options, and the title's
 * build stamp. The parser cases fix which spellings are accepted; the table then runs whole option
 * sets through game_window_settings, where a rejected text falls back to a default. Game and
 * simulation windows share that one call and differ by the sim flag.
 */
#include "game/startup/window_settings.hpp"

#include <gtest/gtest.h>

namespace startup {
namespace {

TEST(WindowSettings, ResolutionAndPositionParsing) {
  EXPECT_EQ(parse_resolution("1600x900"), (std::pair<std::uint32_t, std::uint32_t>{1600, 900}));
  EXPECT_EQ(parse_resolution("+1600x+900"), (std::pair<std::uint32_t, std::uint32_t>{1600, 900}));
  // The separator is a lower-case x without spaces, and both sides must be present and not
  // negative.
  for (const char* bad : {"1600X900", "1600 x 900", "1600x", "x900", "", "-1x5"}) EXPECT_EQ(parse_resolution(bad), std::nullopt) << bad;
  EXPECT_EQ(parse_window_position(" -10 , 20 "), (std::pair<std::int32_t, std::int32_t>{-10, 20}));
  EXPECT_EQ(parse_window_position("10"), std::nullopt);
  EXPECT_EQ(parse_window_position("a,1"), std::nullopt);
}

WindowEnv env(std::optional<std::string> res, std::optional<std::string> winpos, bool sim = false, bool ontop = false,
              bool borderless = false) {
  WindowEnv e;
  e.res = std::move(res);
  e.winpos = std::move(winpos);
  e.sim = sim;
  e.ontop = ontop;
  e.borderless = borderless;
  return e;
}
constexpr std::nullopt_t none = std::nullopt;

TEST(WindowSettings, GameAndSimulationWindows) {
  struct Row {
    WindowEnv env;
    std::uint32_t w, h;
    bool focused;
    WindowLevel level;
    WindowMode mode;
  };
  // ontop and borderless count only together with sim: the last row sets both and still gets a
  // normal window. A simulation window sits at the bottom by default; 800x600 raises it to the
  // normal level, while 800X600 does not parse and leaves both size and level at their defaults. A
  // given position costs the game window its focus.
  const Row rows[] = {
      {env(none, none), 1280, 720, true, WindowLevel::Normal, WindowMode::Windowed},
      {env("1600x900", none), 1600, 900, true, WindowLevel::Normal, WindowMode::Windowed},
      {env("1600X900", none), 1280, 720, true, WindowLevel::Normal, WindowMode::Windowed},
      {env(none, "-10, 20"), 1280, 720, false, WindowLevel::Normal, WindowMode::Windowed},
      {env(none, none, true), 640, 360, false, WindowLevel::AlwaysOnBottom, WindowMode::Windowed},
      {env("800x600", none, true), 800, 600, false, WindowLevel::Normal, WindowMode::Windowed},
      {env("800X600", none, true), 640, 360, false, WindowLevel::AlwaysOnBottom, WindowMode::Windowed},
      {env(none, none, true, true, true), 640, 360, false, WindowLevel::AlwaysOnTop,
       WindowMode::BorderlessFullscreen},
      {env(none, none, false, true, true), 1280, 720, true, WindowLevel::Normal, WindowMode::Windowed},
  };
  for (const auto& r : rows) {
    auto s = game_window_settings(r.env, " - build X");
    EXPECT_EQ(s.width, r.w);
    EXPECT_EQ(s.height, r.h);
    EXPECT_EQ(s.focused, r.focused);
    EXPECT_EQ(s.level, r.level);
    EXPECT_EQ(s.mode, r.mode);
    // The simulation's title leaves the build suffix out.
    EXPECT_EQ(s.title, r.env.sim ? "Tarnwick (sim)" : "Tarnwick - build X");
  }
  auto pos = game_window_settings(env(none, " -10 , 20"), "");
  ASSERT_TRUE(pos.position);
  EXPECT_EQ(pos.position->first, -10);
  EXPECT_EQ(pos.title, "Tarnwick");
}

TEST(WindowSettings, BuildStamp) {
  EXPECT_EQ(build_stamp_for(1767622020), " - build 2026-01-05 14:07 UTC");
  // Times before the epoch are clamped to it; otherwise -5 would print 1969-12-31 23:59.
  EXPECT_EQ(build_stamp_for(-5), " - build 1970-01-01 00:00 UTC");
  EXPECT_EQ(log_file_path().filename(), "tarnwick.log");
}

}  // namespace
}  // namespace startup
