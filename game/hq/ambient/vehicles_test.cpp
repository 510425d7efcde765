// Vehicle paths from map nodes, the spline through them and a vehicle's
// frame: braking into a stop node and halting, the frame-delta cap, the end
// of an open path, and the ground under a road vehicle.
#include "game/hq/ambient/vehicles.hpp"

#include <gtest/gtest.h>

#include "game/hq/ambient/ambient.hpp"

namespace hq::ambient {
namespace {

// Three chains: a and b form a circle, c leads to d whose target does not exist, and e leads to f,
// which has no origin.
constexpr const char* kMap = R"(
{ "classname" "script_vehicle" "vehicletype" "blackhawk" "model" "vehicle_heli" "origin" "0 0 1000" "target" "a" }
{ "classname" "script_origin" "targetname" "a" "target" "b" "origin" "1000 0 1000" "speed" "30" }
{ "classname" "script_origin" "targetname" "b" "target" "a" "origin" "1000 1000 1000" "speed" "x" "script_stopnode" "1 " }
{ "classname" "script_origin" "targetname" "c" "target" "d" "origin" "0 0 0" "script_stopnode" "true" }
{ "classname" "script_origin" "targetname" "d" "target" "gone" "origin" "100 0 0" }
{ "classname" "script_origin" "targetname" "e" "target" "f" "origin" "0 0 0" }
{ "classname" "script_origin" "targetname" "f" }
)";

TEST(VehiclePaths, ChainsSpeedsAndStops) {
  const auto entities = drelk::parse_entity_string(kMap);
  const auto ab = build_vehicle_path(entities, "a");
  ASSERT_EQ(ab.size(), 2u);  // a, b, then a again is cut
  EXPECT_EQ(ab[0].has_speed, 1u);
  EXPECT_FLOAT_EQ(ab[0].speed, 30 * 17.6f);
  EXPECT_EQ(ab[1].has_speed, 0u);  // unreadable: keeps the previous speed
  EXPECT_FLOAT_EQ(ab[1].speed, 30 * 17.6f);
  EXPECT_TRUE(ab[1].stop);  // "1 " trimmed
  // Map y points along engine -z, so 1000 inches become -25.4 m.
  EXPECT_NEAR(ab[1].position.z, -25.4f, 1e-4f);
  const auto cd = build_vehicle_path(entities, "c");
  ASSERT_EQ(cd.size(), 2u);  // d names a missing node
  EXPECT_FALSE(cd[0].stop);  // "true" is not a stop node
  EXPECT_TRUE(build_vehicle_path(entities, "nowhere").empty());
  EXPECT_EQ(build_vehicle_path(entities, "e").size(), 1u);  // f has no origin
}

TEST(VehiclePaths, HelicopterRouteAndStartSpeed) {
  auto plan = helicopter_plan(drelk::parse_entity_string(kMap));
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->model, "vehicle_heli");
  // The helicopter's own position opens the route, ahead of the nodes its target key leads to.
  ASSERT_EQ(plan->path.size(), 3u);  // the vehicle, a, b
  // 30 miles an hour, taken from node a, in metres a second.
  EXPECT_NEAR(plan->start_speed, 13.4112f, 1e-4f);
  const auto slow = helicopter_plan(drelk::parse_entity_string(
      R"({ "classname" "script_vehicle" "vehicletype" "blackhawk" "model" "m" "origin" "0 0 0" "target" "a" }
         { "targetname" "a" "target" "b" "origin" "1 0 0" } { "targetname" "b" "origin" "2 0 0" })"));
  ASSERT_TRUE(slow);
  // No node here has a speed, and the start speed falls back to 60 miles an hour.
  EXPECT_NEAR(slow->start_speed, 26.8224f, 1e-4f);
  // The vehicle and a single node are too few for a route.
  EXPECT_FALSE(helicopter_plan(drelk::parse_entity_string(
      R"({ "classname" "script_vehicle" "vehicletype" "blackhawk" "model" "m" "origin" "0 0 0" "target" "a" }
         { "targetname" "a" "origin" "1 0 0" })")));
}

// Nodes on the x axis at the given positions, without speeds or stops, so distances can be worked
// out by hand.
std::vector<PathNode> line(std::initializer_list<float> xs) {
  std::vector<PathNode> nodes;
  for (float x : xs) nodes.push_back({0, 0, {x, 0, 0}, false});
  return nodes;
}

TEST(VehiclePaths, SplinePassesThroughNodesAndWraps) {
  const auto nodes = line({0, 10, 20, 30});
  EXPECT_FLOAT_EQ(catmull_rom_point(nodes, 1, 0, false).x, 10);
  EXPECT_FLOAT_EQ(catmull_rom_point(nodes, 1, 1, false).x, 20);
  EXPECT_FLOAT_EQ(catmull_rom_point(nodes, 1, 0.5f, false).x, 15);
  // Looped, the last segment runs back to the first node.
  EXPECT_NEAR(catmull_rom_point(nodes, 3, 1, true).x, 0, 1e-5f);
  // On an open path the index after the last node is clamped, so the segment collapses onto the
  // node at 30.
  EXPECT_NEAR(catmull_rom_point(nodes, 3, 1, false).x, 30, 1e-5f);
  // The last pair checks the half-open range: pi itself comes back as -pi.
  const std::pair<float, float> wraps[] = {{0, 0}, {3.5f, 3.5f - 6.2831853f}, {-3.5f, 6.2831853f - 3.5f}, {3.14159274f, -3.14159274f}};
  for (const auto& [in, out] : wraps) EXPECT_NEAR(wrap_angle(in), out, 1e-5f) << in;
  EXPECT_NEAR(heading({0, 0, 0}, {0, 0, -1}), 1.5707963f, 1e-6f);
  // The points differ in height alone, which gives no direction on the ground.
  EXPECT_EQ(heading({1, 2, 3}, {1, 5, 3}), 0.0f);
}

TEST(VehicleStep, BrakesHaltsAtStopNodeAndGoesOn) {
  Vehicle v;
  v.nodes = line({0, 20, 40, 60});
  v.nodes[1].stop = true;
  v.speed = v.target_speed = 10;
  float now = 0;
  float lowest_moving = 100;
  // The time limit ends the loop even if the vehicle never reaches the stop node.
  while (v.index == 0 && now < 30) {
    vehicle_step(v, now, 0.05f, 0, {});
    // Reaching the node sets the speed to 0, so that step is left out; otherwise the minimum would
    // say nothing about braking.
    if (v.index == 0) lowest_moving = std::min(lowest_moving, v.speed);
    now += 0.05f;
  }
  ASSERT_EQ(v.index, 1u);
  EXPECT_LT(lowest_moving, 2.5f);  // braked from 10 m/s on the way in
  EXPECT_EQ(v.speed, 0.0f);
  // The loop adds a frame after the step that halted the vehicle, so the halt happened one frame
  // before `now`.
  const float halted_at = now - 0.05f;
  EXPECT_NEAR(v.hold_until, halted_at + 8, 1e-4f);
  const auto t = v.t;
  vehicle_step(v, halted_at + 7.9f, 0.05f, 0, {});
  EXPECT_EQ(v.t, t);  // still standing
  vehicle_step(v, halted_at + 8.1f, 0.05f, 0, {});
  EXPECT_GT(v.speed, 0.0f);
}

TEST(VehicleStep, BrakingEndsAtACrawl) {
  Vehicle v;
  v.nodes = line({0, 20, 40});
  v.nodes[1].stop = true;
  v.target_speed = 10;
  // One step may change the speed by 6.604 * 0.001 = 0.0066 m/s. The 0.004 down to the crawl fits
  // within that, so the result is exactly 1.016.
  v.speed = 1.02f;
  v.t = 0.999f;  // braking speed 0.51 m/s here: the crawl floor holds
  vehicle_step(v, 0, 0.001f, 0, {});
  EXPECT_LT(v.t, 1.0f);
  EXPECT_FLOAT_EQ(v.speed, 1.016f);
}

TEST(VehicleStep, FrameDeltaIsCappedAndOpenPathsEnd) {
  Vehicle a, b;
  a.nodes = b.nodes = line({0, 100, 200});
  a.speed = a.target_speed = b.speed = b.target_speed = 5;
  // Half a second must move the vehicle no further than the cap of a tenth.
  vehicle_step(a, 0, 0.5f, 0, {});
  vehicle_step(b, 0, 0.1f, 0, {});
  EXPECT_FLOAT_EQ(a.t, b.t);
  Vehicle end;
  end.nodes = line({0, 1});
  // Placed on the last node of an open path, where no segment remains.
  end.index = 1;
  EXPECT_TRUE(vehicle_step(end, 0, 0.1f, 0, {}).arrived);
  // The check for elapsed time comes before the check for the path's end.
  EXPECT_FALSE(vehicle_step(end, 0, 0, 0, {}).arrived);  // no time passed: nothing at all
}

TEST(VehicleStep, GroundUnderRoadVehicles) {
  struct Case {
    const char* what;
    std::optional<float> front, back;
    float height;
  };
  const Case cases[] = {
      {"a gap", std::nullopt, std::nullopt, -0.5334f},
      {"both probes", 1.0f, 0.0f, 0.5f},
      {"the back one", std::nullopt, 2.0f, 2.0f},
  };
  for (const Case& c : cases) {
    // A fresh vehicle has height_ready false, so the probed height shows in the first step without
    // smoothing.
    Vehicle v;
    v.nodes = line({0, 100, 200});
    v.speed = v.target_speed = 5;
    // After the step the vehicle is a fraction of a metre past 0, facing +x. Its probes reach
    // 1.397 m to either side, so x = 0.1 separates front from back.
    const GroundProbe ground = [&](glm::vec3 at) { return at.x > 0.1f ? c.front : c.back; };
    const auto step = vehicle_step(v, 0, 0.1f, 0, ground);
    ASSERT_TRUE(step.translation) << c.what;
    EXPECT_NEAR(step.translation->y, c.height, 1e-4f) << c.what;
  }
}

}  // namespace
}  // namespace hq::ambient
