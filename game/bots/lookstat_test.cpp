// Look statistics over recorded tick files.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "game/bots/lookstat.hpp"

namespace bots::lookstat {
namespace {

tactical::RayCaster open_sky() {
  return [](glm::vec3, glm::vec3, float) -> std::optional<float> { return std::nullopt; };
}

// Walking along +x (outside axes) at 120 in/s, samples 0.1 s apart, yaw 0.
std::string walk(int lines, const std::string& extra_col = "", const std::string& extra = "") {
  std::string s = "t,yaw,pitch,fire,x,y,z,dead" + extra_col + "\r\n";
  for (int i = 0; i < lines; ++i)
    s += std::to_string(0.1 * i) + ",0,0," + (i == 3 ? "1" : "0") + "," + std::to_string(12.0 * i) + ",0,0," +
         (i == 9 ? "1" : "0") + extra + "\r\n";
  return s;
}

TEST(LookStat, WalkingLooksAreSpacedAndFiltered) {
  // Line 3 fires (not a walking look itself); line 9 is dead (dropped).
  auto samples = lookstat_parse(walk(12), false);
  ASSERT_EQ(samples.size(), 11u);
  EXPECT_TRUE(samples[3].excluded);
  EXPECT_NEAR(samples[1].pos.x, 12 * 0.0254f, 1e-6f);
  tactical::TacticalMap empty;
  LookCounts c;
  lookstat_count(samples, empty, open_sky(), c);
  // Candidates at 0.0, 0.4 (0.3 fires), 0.7; 0.8 -> 1.0 spans the dropped line (0.2 s, still walking).
  EXPECT_EQ(c.walking, 4u);
  for (float a : c.angles) EXPECT_NEAR(a, 90.0f, 1e-3f);  // yaw 0 looks down -z, the walk goes +x
  EXPECT_EQ(lookstat_line("recs", c, false),
            "lookstat recs: 4 walking looks; at a lane in sight 0.0%, checking one to the side 0.0%, view off the way "
            "walked p50 90 deg");
  // Missing a required column: nothing.
  EXPECT_TRUE(lookstat_parse("t,yaw,pitch,x,y,z\n0,0,0,0,0,0\n", false).empty());
  // The fight filter leaves out Engage and Cover lines when a mode column exists.
  auto fights = lookstat_parse(walk(4, ",mode", ",Engage"), true);
  for (const auto& s : fights) EXPECT_TRUE(s.excluded);
}

TEST(LookStat, FoldersAndLaneLooks) {
  const auto dir = std::filesystem::temp_directory_path() / ("tw_lookstat_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  tactical::TacticalMap map;
  EXPECT_EQ(*lookstat_folder(dir.string(), map, open_sky(), true),
            "lookstat " + dir.string() +
                ": 0 walking looks; at a lane in sight 0.0%, checking one to the side 0.0%, view off the way walked "
                "p50 0 deg (Engage/Cover left out)");
  EXPECT_FALSE(lookstat_folder((dir / "missing").string(), map, open_sky(), false));
  // A lane point 20 m straight ahead of the view (engine -z) counts as a lane
  // look to the side of the walk along +x.
  map.lane_points.push_back({0, {0.5f, 0.0f, -20.0f}, 1.0f});
  std::ofstream(dir / "a.csv") << walk(3);
  std::ofstream(dir / "b.txt") << walk(3);
  LookCounts c;
  lookstat_count(lookstat_parse(walk(3), false), map, open_sky(), c);
  EXPECT_EQ(c.walking, 1u);
  EXPECT_EQ(c.lane, 1u);
  EXPECT_EQ(c.side, 1u);
  auto line = lookstat_folder(dir.string(), map, open_sky(), false);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find(": 1 walking looks; at a lane in sight 100.0%"), std::string::npos) << *line;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bots::lookstat
