#include "lsc/level_zone/level_run.hpp"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "tools/sample_install/sample_install.hpp"

namespace level_run {
namespace {

namespace fs = std::filesystem;

class SampleLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tarnwick-level-run-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "zone" / "english");
    ASSERT_TRUE(sample_install::write_sample_level(dir_ / "zone" / "english"));
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SampleLevel, LoadsEntitiesBrushModelsPathsAndScripts) {
  auto map = load_map(dir_, sample_install::kLevelMapKey);
  ASSERT_TRUE(map) << map.error().to_string();
  EXPECT_EQ(map->entities.size(), 8u);
  ASSERT_EQ(map->brush_boxes.size(), 3u);
  EXPECT_EQ(map->brush_boxes[2].mins, (lsc::level::Vec3{224, -64, 0}));
  ASSERT_EQ(map->brush_shapes.size(), 3u);
  EXPECT_EQ(map->brush_shapes[1]->pieces.size(), 1u);
  ASSERT_EQ(map->path_graph.size(), 2u);
  EXPECT_EQ(map->path_graph[0].neighbours.size(), 1u);
  ASSERT_EQ(map->scripts.size(), 1u);
  EXPECT_EQ(map->scripts[0].path, "maps/sp_sample.lsc");
  // Traces stop on the floor, and pass above it.
  BoxTrace trace(map->world_boxes);
  auto hit = trace.trace({0, 0, 100}, {0, 0, -100}, 0);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->fraction, 0.5, 1e-5);
  EXPECT_EQ(hit->normal, (lsc::level::Vec3{0, 0, 1}));
  EXPECT_FALSE(trace.trace({0, 0, 100}, {100, 0, 100}, 1));
}

TEST_F(SampleLevel, RunsAScriptToItsEnd) {
  auto map = load_map(dir_, sample_install::kLevelMapKey);
  ASSERT_TRUE(map);
  setenv("LSC_PRINTLN", "", 1);
  const std::vector<Script> scripts = {{"t/run.lsc", R"(main() {
  m = getent("mover", "targetname");
  m movez(10, 0.5);
  m waittill("movedone");
  print(m.origin, gettime(), bullettracepassed((0, 0, 10), (0, 0, -10)));
  missionsuccess();
})"}};
  Options options;
  auto lines = run_level(*map, scripts, options);
  EXPECT_EQ(lines, (std::vector<std::string>{"print: lsc: (0, 0, 10) 500 0", "request: MissionSuccess"}));
  options.frames = 3;
  lines = run_level(*map, scripts, options);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(run_level(*map, {{"t/none.lsc", "other() {}"}}, options), std::vector<std::string>{"no main"});
}

TEST_F(SampleLevel, RefusesMapKeysThatLeaveTheInstall) {
  for (const char* key : {"../sp_sample", "maps/sp_sample", "a\\b", ""}) EXPECT_FALSE(load_map(dir_, key)) << key;
}

}  // namespace
}  // namespace level_run
