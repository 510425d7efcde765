// The road table read from the map and the limits of a traffic wave.
#include "game/hq/ambient/traffic.hpp"

#include "game/hq/ambient/kit.hpp"

#include <gtest/gtest.h>

namespace hq::ambient {
namespace {

TEST(HubTraffic, SpawnGroupsReadAsUnsignedNumbers) {
  // The cases straddle the limits: 4294967295 is the largest 32-bit value and reads, while
  // 4294967296 must give nothing instead of wrapping round to 0. A sign needs digits after it, and
  // a trailing letter spoils the whole text.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"3", 3u},           {"+3", 3u},          {" 3 ", 3u},        {"4294967295", 4294967295u},
      {"-3", std::nullopt}, {"3a", std::nullopt}, {"+", std::nullopt}, {"", std::nullopt},
      {"4294967296", std::nullopt}};
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_spawn_group(text), want) << '"' << text << '"';
}

TEST(HubTraffic, RoadTableSharesRoadsAndSkipsIncompleteVehicles) {
  // Six vehicles go in and three come out. The blackhawk is left to the helicopter code, "-1" is
  // not a spawn group, and the last car has no model.
  const auto entities = drelk::parse_entity_string(R"(
{ "classname" "script_vehicle" "vehicletype" "blackhawk" "model" "heli" "origin" "0 0 0" "target" "r1" "script_vehiclespawngroup" "1" }
{ "classname" "script_vehicle" "vehicletype" "truck" "model" "truck" "origin" "0 0 0" "target" "r1" "script_vehiclespawngroup" "+2" }
{ "classname" "script_vehicle" "vehicletype" "car" "model" "car" "origin" "0 0 0" "target" "r1" "script_vehiclespawngroup" " 2" }
{ "classname" "script_vehicle" "vehicletype" "car" "model" "car" "origin" "0 0 0" "target" "short" "script_vehiclespawngroup" "0" }
{ "classname" "script_vehicle" "vehicletype" "car" "model" "car" "origin" "0 0 0" "target" "r1" "script_vehiclespawngroup" "-1" }
{ "classname" "script_vehicle" "vehicletype" "car" "origin" "0 0 0" "target" "r1" "script_vehiclespawngroup" "1" }
{ "targetname" "r1" "target" "r2" "origin" "0 0 0" "speed" "90" }
{ "targetname" "r2" "origin" "100 0 0" "script_stopnode" "1" }
{ "targetname" "short" "origin" "0 0 0" }
)");
  const Traffic t = road_table(entities, 5);
  ASSERT_EQ(t.vehicles.size(), 3u);  // truck, car, and the car on the short road
  EXPECT_EQ(t.vehicles[0].group, 2u);
  // A road of one node is not stored, yet the car that starts on it stays in the list, so a
  // vehicle's road has to be checked with road_table_has before use.
  EXPECT_EQ(t.roads.size(), 1u);
  EXPECT_TRUE(road_table_has(t, "r1"));
  EXPECT_FALSE(road_table_has(t, "short"));
  // The first wave is due one second after the clock passed in: 5 + 1.
  EXPECT_FLOAT_EQ(t.next_spawn, 6);
  // The road's own speeds are cleared; stop nodes stay; 30 to 50 miles an hour.
  const Vehicle slow = traffic_vehicle(t.roads.at("r1"), 0, 0), fast = traffic_vehicle(t.roads.at("r1"), 0, 0.999f);
  EXPECT_NEAR(slow.target_speed, 13.4112f, 1e-4f);
  EXPECT_NEAR(fast.target_speed, 22.35f, 0.01f);
  // With has_speed at 0, reaching a node in vehicle_step leaves the cruise speed alone; the map's
  // 90 would otherwise replace it.
  EXPECT_EQ(slow.nodes[0].has_speed, 0u);
  EXPECT_EQ(slow.nodes[0].speed, 0.0f);
  EXPECT_TRUE(slow.nodes[1].stop);
  EXPECT_FALSE(slow.looped || slow.aircraft);
}

TEST(HubTraffic, AtMostSixOnTheRoads) {
  // Nine vehicles are more than the limit, and the answer must be 0, not the huge number an
  // unsigned 6 - 9 would wrap to.
  const std::pair<std::size_t, std::uint32_t> cases[] = {{0, 6}, {4, 2}, {6, 0}, {9, 0}};
  for (const auto& [alive, free] : cases) EXPECT_EQ(traffic_free_slots(alive), free) << alive;
}

}  // namespace
}  // namespace hq::ambient

namespace hq::ambient {
namespace {

TEST(HubAmbient, PerfItemLeavesOutTheAmbientLife) {
  // The setting is a comma-separated list whose items are trimmed and compared whole, so
  // "noambientx" does not count.
  const std::pair<const char*, bool> cases[] = {
      {"noambient", true}, {"spans, noambient ", true}, {"noambientx", false}, {"", false}, {"spans,frames", false}};
  for (const auto& [perf, out] : cases) EXPECT_EQ(perf_leaves_out_ambient(perf), out) << '"' << perf << '"';
}

}  // namespace
}  // namespace hq::ambient
