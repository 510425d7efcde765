/*
 * Tests the ray check at three levels: how a spec splits into entries, which line a ray gives
 * against the sample map's brushes, and when the per-frame system logs. The fixture builds an app
 * with physics and the map's colliders and steps it by hand, 200 ms a frame, so the logging time
 * is reached by running frames and not by waiting. A last test watches the physics world's count
 * of pose writes.
 */
#include "game/harness/collision/ray_check.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/brush_collision.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace harness::collision {
namespace {

TEST(RayTestEntries, SixNumbersOrNothing) {
  // Of the six pieces only the first and last parse; the others hold five numbers, seven, a
  // letter, or nothing.
  const auto entries = parse_ray_test(" 0, 0, 100, 0, 0, -100 ;1,2,3,4,5;1,2,3,4,5,6,7; 1,2,x,4,5,6;;1e2,-0,+3,4,5,6.5");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "0, 0, 100, 0, 0, -100");
  EXPECT_EQ(entries[0].from, glm::vec3(0, 0, 100));
  EXPECT_EQ(entries[0].to, glm::vec3(0, 0, -100));
  EXPECT_EQ(entries[1].from, glm::vec3(100, 0, 3));
  EXPECT_EQ(entries[1].to, glm::vec3(4, 5, 6.5f));
  EXPECT_TRUE(parse_ray_test("").empty());
}

class RayTestOnTheSampleMap : public ::testing::Test {
 protected:
  void SetUp() override {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(200)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_systems(eng::Update, ray_test);
    auto zone = drelk::drelk_read_zone(sample_install::map_zone_image());
    // A fatal failure here leaves SetUp and skips the test body, so a zone that failed to read is
    // not dereferenced below.
    ASSERT_TRUE(zone) << zone.error().to_string();
    for (const auto& a : zone->assets)
      if (const auto* clip = drelk::asset_if<drelk::ClipMapAsset>(&a.value)) {
        auto commands = app.world().commands();
        ::collision::build_brush_collision(commands, *clip);
      }
    app.world().apply_commands();
  }
  std::optional<std::string> line(const char* spec) {
    auto entries = parse_ray_test(spec);
    EXPECT_EQ(entries.size(), 1u);
    // EXPECT_EQ does not stop the function, so an empty result is answered here instead of being
    // indexed.
    return entries.empty() ? std::nullopt : ray_test_line(app.world(), entries[0]);
  }
  eng::App app;
};

TEST_F(RayTestOnTheSampleMap, LinesForHitsMissesAndDegenerateRays) {
  app.update();
  EXPECT_EQ(line("0, 0, 100, 0, 0, -100"), "raytest 0, 0, 100, 0, 0, -100: hit at (0.0, 0.0, 0.0) LayerMask(2)");
  EXPECT_EQ(line("0,0,64,700,0,64"), "raytest 0,0,64,700,0,64: hit at (480.0, 0.0, 64.0) LayerMask(2)");
  // Above the walls, looking out of the yard: nothing (the player clip is not asked).
  EXPECT_EQ(line("0,0,300,2000,0,300"), "raytest 0,0,300,2000,0,300: clear");
  // A ray that starts inside a brush hits it at its start.
  EXPECT_EQ(line("0,0,-16,0,0,-100"), "raytest 0,0,-16,0,0,-100: hit at (0.0, 0.0, -16.0) LayerMask(2)");
  EXPECT_EQ(line("5,5,5,5,5,5"), std::nullopt);
  EXPECT_EQ(line("0,0,0,inf,0,0"), std::nullopt);
}

TEST_F(RayTestOnTheSampleMap, RunsOnceEightSecondsIn) {
  eng::log::Capture log;
  ::setenv("TARNWICK_RAYTEST", "0, 0, 100, 0, 0, -100; 1, 2, 3; 0,0,300,0,0,400", 1);
  auto count = [&] {
    std::size_t n = 0;
    for (const std::string& line : log.lines()) n += line.starts_with("raytest ");
    return n;
  };
  auto elapsed = [&] { return app.world().resource<eng::Time>().elapsed_secs(); };
  while (elapsed() < 7.7f) app.update();
  // Frames fall on multiples of 0.2 s, so the first loop stops near 7.8 s and the second near 8.4
  // s, on either side of the 8 s delay.
  EXPECT_EQ(count(), 0u);
  while (elapsed() < 8.3f) app.update();
  // Three entries give two lines: "1, 2, 3" is dropped, and the upward ray logs whether or not it
  // hits.
  EXPECT_EQ(count(), 2u);
  for (int i = 0; i < 4; ++i) app.update();
  EXPECT_EQ(count(), 2u);
  ::unsetenv("TARNWICK_RAYTEST");
}

TEST_F(RayTestOnTheSampleMap, StillCollidersAreNotReposed) {
  app.update();
  // The count is taken after one frame, in which new colliders may still be posed; the two later
  // frames must add nothing.
  const std::uint64_t writes = app.world().resource<eng::physics::SpatialQuery>().world().pose_writes();
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<eng::physics::SpatialQuery>().world().pose_writes(), writes);
}

}  // namespace
}  // namespace harness::collision
