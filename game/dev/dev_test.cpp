/*
 * Checks the switch parsers, the map list, the texture index, the colour table and the timing
 * probes. The parsers get their inputs as arguments, while the file-based tests build a small
 * folder tree under the system's temporary directory, with the process id in its name so that
 * parallel runs don't share it. Those tests remove their tree at the end, and the probe test takes
 * its sink out again, so later tests start without either.
 */
#include "game/dev/dev.hpp"
#include "game/dev/timing.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace dev {
namespace {

TEST(DevSwitches, DevFlag) {
  EXPECT_TRUE(parse_dev_flag(" 1 ", false, false));
  EXPECT_FALSE(parse_dev_flag("yes", false, false));
  EXPECT_FALSE(parse_dev_flag(std::nullopt, false, false));
  EXPECT_TRUE(parse_dev_flag(std::nullopt, true, false));
  EXPECT_TRUE(parse_dev_flag(std::nullopt, false, true));
}

TEST(DevSwitches, Motives) {
  std::vector<std::string> with{"--motives"}, without{"--map"};
  EXPECT_TRUE(parse_motives("0", with));
  EXPECT_FALSE(parse_motives("0", without));
  EXPECT_TRUE(parse_motives("yes", without));
  EXPECT_FALSE(parse_motives(std::nullopt, without));
}

TEST(DevTables, UpscaledIndexFoldsCaseAndKeepsTheLastWalked) {
  auto dir = std::filesystem::temp_directory_path() / ("tw_upscaled_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "a");
  std::ofstream(dir / "a" / "Wall.qzi") << "x";
  std::ofstream(dir / "rock.QZI") << "x";
  // A name of just the extension passes the four-character minimum and is filed under the empty
  // key, which with "wall" makes the two entries expected below.
  std::ofstream(dir / ".qzi") << "x";
  std::ofstream(dir / "notes.txt") << "x";
  auto index = build_upscaled_index(dir);
  EXPECT_EQ(index.count("wall"), 1u);
  EXPECT_EQ(index.count("rock"), 0u) << "the extension is matched in lower case only";
  EXPECT_EQ(index.count(""), 1u);
  EXPECT_EQ(index.size(), 2u);
  EXPECT_TRUE(build_upscaled_index(dir / "missing").empty());
  std::filesystem::remove_all(dir);
}

TEST(DevTables, MapListAndTitles) {
  EXPECT_EQ(usermap_title("mp_mp_two_words_"), "Two Words");
  EXPECT_EQ(usermap_title("tiny"), "Tiny");
  auto list = build_map_list({"mp_custom_yard", kHarnakMaps[0].key}, std::nullopt);
  // The 21 built-in rows plus the one new user map; the second user key repeats a built-in one and
  // adds nothing.
  ASSERT_EQ(list.size(), 22u);
  EXPECT_EQ(list.back().key, "mp_custom_yard");
  EXPECT_EQ(list.back().title, "Custom Yard");
  for (const auto& m : kHarnakMaps) EXPECT_EQ(std::string_view(m.key).substr(0, 3), "mp_");
}

// A built-in map is installed when its fastfile is in the install's zone
// folder or under its user maps; the user maps themselves are left as listed.
TEST(DevTables, BuiltInMapsWithoutTheirFastfileAreNotInstalled) {
  const auto dir = std::filesystem::temp_directory_path() / ("dev_maps_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "zone" / "english");
  std::filesystem::create_directories(dir / "usermaps" / kHarnakMaps[2].key);
  std::ofstream(dir / "zone" / "english" / (std::string(kHarnakMaps[0].key) + ".ff")) << "x";
  std::ofstream(dir / "usermaps" / kHarnakMaps[2].key / (std::string(kHarnakMaps[2].key) + ".ff")) << "x";
  auto list = build_map_list({"mp_custom_yard"}, std::nullopt);
  mark_installed_maps(list, dir);
  ASSERT_EQ(list.size(), 22u);
  EXPECT_TRUE(list[0].installed);
  EXPECT_FALSE(list[1].installed);
  EXPECT_TRUE(list[2].installed) << "a stock key found under the user maps";
  EXPECT_TRUE(list.back().installed) << "a listed user map";
  std::size_t missing = 0;
  for (const MapEntry& m : list) missing += !m.installed;
  // Of the 21 built-in rows, those at index 0 and 2 have a fastfile, which leaves 19.
  EXPECT_EQ(missing, 19u);
  std::filesystem::remove_all(dir);
}

TEST(DevTables, SrgbTable) {
  const auto& t = srgb_to_linear_table();
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[255], 1.0f);
  EXPECT_NEAR(t[128], 0.2158605f, 1e-6);
}

// The sink below captures nothing, so it counts its calls in a variable at namespace scope.
int g_probe_runs = 0;

// A probe measures only into an installed sink, and without TARNWICK_ANIMBLEND
// (unset in the test runs) only while the report is on.
TEST(DevSwitches, TimingProbesFollowTheReport) {
  // Read first so that the expected count for the case with the report off follows the switch,
  // whatever the environment holds.
  const bool animblend = anim_blend_timing();
  const auto sink = [](std::string_view name, double) {
    EXPECT_EQ(name, "probe");
    ++g_probe_runs;
  };
  struct Case {
    TimingSink sink;
    bool report_on;
    int runs;
  };
  for (const Case& c : {Case{nullptr, true, 0}, Case{sink, false, animblend ? 1 : 0}, Case{sink, true, 1}}) {
    g_probe_runs = 0;
    install_timing_sink(c.sink, c.report_on);
    { const TimingProbe probe("probe"); }
    // The probe's scope has closed by now, so its destructor has run before the count is checked.
    EXPECT_EQ(g_probe_runs, c.runs) << c.report_on;
  }
  install_timing_sink(nullptr, false);
}

}  // namespace
}  // namespace dev
