// The tactical map, the team heat and spot choice, and the developer dumps.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>
#include <glm/geometric.hpp>

#include "game/bots/tactical.hpp"
#include "testing/nav/generated_map.hpp"

namespace bots::tactical {
namespace {

using nav::kCell;
using nav::kInch;
using nav::NavGraph;

// Nodes on cell centres of a w x h floor, 4-way links of cost kCell.
NavGraph floor_graph(int w, int h, float y = 0.0f) {
  NavGraph g;
  for (int z = 0; z < h; ++z)
    for (int x = 0; x < w; ++x) {
      g.nodes.push_back(nav::NavNode{{}, {float(x) * kCell, y, float(z) * kCell}});
      g.nodes.back().openness = 0.5f;
    }
  for (int i = 0; i < w * h; ++i) {
    const int x = i % w, z = i / w;
    const int dx[] = {1, -1, 0, 0}, dz[] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      const int nx = x + dx[k], nz = z + dz[k];
      if (nx >= 0 && nz >= 0 && nx < w && nz < h)
        g.nodes[std::size_t(i)].links.push_back({std::uint32_t(nz * w + nx), kCell});
    }
  }
  for (std::uint32_t i = 0; i < g.nodes.size(); ++i) g.cells[nav::nav_cell_of(g.nodes[i].pos)].push_back(i);
  return g;
}

RayCaster open_sky() {
  return [](glm::vec3, glm::vec3, float) -> std::optional<float> { return std::nullopt; };
}

glm::vec3 node_at(const NavGraph& g, int w, int x, int z) { return g.nodes[std::size_t(z * w + x)].pos; }

TEST(SpawnAreas, JoinedWithin400Inches) {
  const std::vector<glm::vec3> spawns{{0, 0, 0}, {9, 0, 0}, {18, 0, 0}, {40, 0, 0}, {40, 0, 10.2f}};
  auto areas = tactical_spawn_areas(spawns);
  ASSERT_EQ(areas.size(), 3u);  // a chain of 9 m gaps is one area; 10.2 m apart is not
  std::sort(areas.begin(), areas.end(), [](const SpawnArea& a, const SpawnArea& b) { return a.members < b.members; });
  EXPECT_EQ(areas[0].members, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_NEAR(areas[0].centre.x, 9.0f, 1e-5f);
  EXPECT_EQ(areas[1].members, (std::vector<std::size_t>{3}));
  EXPECT_EQ(areas[2].members, (std::vector<std::size_t>{4}));
}

TEST(Traffic, CorridorRoutesAndNeighbours) {
  // A corridor 40 cells long: both routes of the one pair take every node.
  NavGraph g = floor_graph(40, 1);
  const std::vector<glm::vec3> spawns{node_at(g, 40, 0, 0), node_at(g, 40, 39, 0)};
  auto t = tactical_traffic(g, spawns);
  // Inner nodes: 2 x (1 + 2 x 0.35); the ends: 2 x (1 + 0.35); scaled by the largest.
  EXPECT_FLOAT_EQ(t[10], 1.0f);
  EXPECT_NEAR(t[0], 1.35f / 1.7f, 1e-5f);
  EXPECT_NEAR(t[39], 1.35f / 1.7f, 1e-5f);
  // Spawns all within 20.32 m: no pair, no traffic, nothing else either.
  const std::vector<glm::vec3> close{node_at(g, 40, 0, 0), node_at(g, 40, 24, 0)};
  auto none = tactical_traffic(g, close);
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](float v) { return v == 0.0f; }));
  auto map = tactical_map_build(g, close, open_sky(), nullptr);
  EXPECT_TRUE(map.lane_points.empty());
  EXPECT_TRUE(map.spots.empty());
  EXPECT_FALSE(map.from_real_matches);
}

TEST(Traffic, SecondRouteAvoidsTheFirst) {
  NavGraph g = floor_graph(34, 9);
  const std::vector<glm::vec3> spawns{node_at(g, 34, 0, 4), node_at(g, 34, 33, 4)};
  auto t = tactical_traffic(g, spawns);
  // Two routes side by side: the middle row is not the only busy one.
  int busy_rows = 0;
  for (int z = 0; z < 9; ++z) busy_rows += t[std::size_t(z * 34 + 16)] >= 1.0f / 2.0f ? 1 : 0;
  EXPECT_GE(busy_rows, 2);
  // Same inputs, same result.
  EXPECT_EQ(tactical_traffic(g, spawns), t);
}

TEST(LanePoints, BusiestFirstAndSpacedStrictly) {
  NavGraph g = floor_graph(20, 1);
  std::vector<float> traffic(20, 0.0f);
  traffic[0] = 1.0f;
  traffic[5] = 0.9f;  // exactly 5 cells = 4.064 m from node 0: not kept
  traffic[6] = 0.8f;
  traffic[12] = 0.5f;
  traffic[19] = 0.08f;  // not above the threshold
  auto lanes = tactical_lane_points(g, traffic);
  ASSERT_EQ(lanes.size(), 3u);
  EXPECT_EQ(lanes[0].node, 0u);
  EXPECT_EQ(lanes[1].node, 6u);
  EXPECT_EQ(lanes[2].node, 12u);
  EXPECT_FLOAT_EQ(lanes[1].traffic, 0.8f);
}

TEST(HoldingSpots, GenericSpotsSeeLanesAndFaceThem) {
  NavGraph g = floor_graph(60, 3);
  const std::vector<glm::vec3> spawns{node_at(g, 60, 0, 1), node_at(g, 60, 59, 1)};
  auto map = tactical_map_build(g, spawns, open_sky(), nullptr);
  ASSERT_FALSE(map.lane_points.empty());
  ASSERT_FALSE(map.spots.empty());
  for (const HoldingSpot& s : map.spots) {
    EXPECT_TRUE(s.lanes.empty());
    EXPECT_EQ(s.weight, 0.0f);
    for (std::uint16_t i : s.watched) {
      const float d = glm::distance(s.position, map.lane_points[i].position);
      EXPECT_GE(d, 250.0f * kInch);
      EXPECT_LT(d, 2600.0f * kInch);
    }
    EXPECT_NEAR(glm::length(s.facing), 1.0f, 1e-4f);
  }
  for (std::size_t i = 1; i < map.spots.size(); ++i)
    for (std::size_t j = 0; j < i; ++j) EXPECT_GT(glm::distance(map.spots[i].position, map.spots[j].position), 220 * kInch);
  // A wall everywhere: nothing is seen, no spot.
  RayCaster walls = [](glm::vec3, glm::vec3, float) -> std::optional<float> { return 0.5f; };
  EXPECT_TRUE(tactical_map_build(g, spawns, walls, nullptr).spots.empty());
}

MapHabits habits_with_spot(glm::vec3 at, glm::vec3 look, std::size_t players, float seconds) {
  MapHabits h;
  h.held_spots.push_back({{{look, 1.0f}}, players, at, seconds});
  return h;
}

TEST(HoldingSpots, LearnedSpotsLanesWallsAndWeights) {
  NavGraph g = floor_graph(60, 3);
  const std::vector<glm::vec3> spawns{node_at(g, 60, 0, 1), node_at(g, 60, 59, 1)};
  const glm::vec3 at = node_at(g, 60, 30, 1);
  // Looking down at 30 degrees: pitched 15 degrees only, so the ray misses the floor.
  const glm::vec3 down30{std::cos(0.5236f), -std::sin(0.5236f), 0.0f};
  struct Case {
    RayCaster ray;
    bool old_look;
    bool spot;
  };
  RayCaster near_wall = [](glm::vec3, glm::vec3, float) -> std::optional<float> { return 2.0f; };
  const Case cases[] = {{open_sky(), false, true}, {near_wall, false, false}, {near_wall, true, true}};
  for (const Case& c : cases) {
    MapHabits h = habits_with_spot(at, down30, 2, 10.0f);
    auto map = tactical_map_build(g, spawns, c.ray, &h, c.old_look);
    ASSERT_EQ(map.from_real_matches, c.spot);
    if (!c.spot) continue;
    const HoldingSpot& s = map.spots.front();
    ASSERT_EQ(s.lanes.size(), 1u);
    EXPECT_FLOAT_EQ(s.weight, 1.0f);
    const float reach = glm::distance(s.lanes[0].end, s.position);
    EXPECT_NEAR(reach, c.old_look ? 2.0f : 2600 * kInch, 1e-3f);
    EXPECT_NEAR(s.facing.x, 1.0f, 1e-4f);
    for (std::uint16_t i : s.watched) EXPECT_GT(map.lane_points[i].position.x, at.x);  // only ahead
  }
  // A look with no horizontal part is cast along its clamped pitch, straight
  // up or down: down onto a floor at the eye's height drops it (no spot), up
  // into open sky reaches the full length.
  RayCaster floor_below = [](glm::vec3, glm::vec3 dir, float) -> std::optional<float> {
    if (dir.y < -0.99f) return 60.0f * kInch;
    return std::nullopt;
  };
  MapHabits down = habits_with_spot(at, {0, -1, 0}, 2, 10.0f);
  EXPECT_FALSE(tactical_map_build(g, spawns, floor_below, &down).from_real_matches);
  MapHabits up = habits_with_spot(at, {0, 1, 0}, 2, 10.0f);
  const auto up_map = tactical_map_build(g, spawns, floor_below, &up);
  ASSERT_TRUE(up_map.from_real_matches);
  const glm::vec3 up_end = up_map.spots.front().lanes.at(0).end - up_map.spots.front().position;
  EXPECT_NEAR(up_end.y, 2600 * kInch, 1e-3f);
  EXPECT_NEAR(std::hypot(up_end.x, up_end.z), 0.0f, 1e-4f);
  // One player: 0.6 of the weight.
  MapHabits one = habits_with_spot(at, {1, 0, 0}, 1, 10.0f);
  EXPECT_FLOAT_EQ(tactical_map_build(g, spawns, open_sky(), &one).spots.front().weight, 0.6f);
  // Learned traffic points far from every node: the blend leaves 0.3 of the traffic.
  MapHabits faraway;
  faraway.traffic_points.push_back({500, 0, 500});
  auto plain = tactical_map_build(g, spawns, open_sky(), nullptr);
  auto blended = tactical_map_build(g, spawns, open_sky(), &faraway);
  for (std::size_t i = 0; i < plain.traffic.size(); ++i) EXPECT_NEAR(blended.traffic[i], 0.3f * plain.traffic[i], 1e-6f);
}

TEST(Heat, AddScoreAndDecay) {
  NavGraph g = floor_graph(30, 1);
  TeamIntel intel;
  const glm::vec3 p = g.nodes[0].pos;
  tactical_add_heat(intel, g, 0, p, 2.0f);
  ASSERT_EQ(intel.heat[0].size(), g.nodes.size());
  EXPECT_TRUE(intel.heat[1].empty());
  EXPECT_FLOAT_EQ(intel.heat[0][0], 2.0f);
  // Node 5 is 4.064 m away: 2 x (1 - 4.064 / 7.62).
  EXPECT_NEAR(intel.heat[0][5], 2.0f * (1.0f - 5 * kCell / 7.62f), 1e-5f);
  EXPECT_EQ(intel.heat[0][10], 0.0f);  // 8.1 m away
  // Lane point score: traffic + 1.5 n / (1 + n); on the straight trip c = 1.35.
  TacticalMap map;
  map.lane_points = {{0, p, 0.4f}};
  TeamIntel one;
  one.heat[0] = {1.0f};
  EXPECT_NEAR(tactical_spot_score(map, 0, {}, one, 0), 0.4f + 0.75f, 1e-6f);
  one.heat[0] = {3.0f};
  EXPECT_NEAR(tactical_spot_score(map, 0, {}, one, 0), 0.4f + 1.125f, 1e-6f);
  EXPECT_NEAR(tactical_spot_score(map, 0, {}, one, 1), 0.4f, 1e-6f);  // the other team's list is short
  Trip through{true, p - glm::vec3(10, 0, 0), p + glm::vec3(10, 0, 0)};
  EXPECT_NEAR(tactical_spot_score(map, 0, through, TeamIntel{}, 0), 1.35f * 0.4f, 1e-5f);
  // Decay only after a second, capped at five.
  TeamIntel d;
  d.heat[0] = {1.0f};
  tactical_decay_heat(d, 0.5f);
  EXPECT_EQ(d.heat[0][0], 1.0f);
  tactical_decay_heat(d, 20.0f);
  EXPECT_NEAR(d.heat[0][0], std::exp(-5.0f / 85.0f), 1e-6f);
  EXPECT_EQ(d.last_decay, 20.0f);
}

TEST(SpotChoice, WatchPointsBandsAndDraws) {
  TacticalMap map;
  for (int i = 0; i < 10; ++i) map.lane_points.push_back({0, {float(i), 0, 0}, 0.1f * float(i + 1)});
  HoldingSpot generic;
  generic.watched = {0, 3, 5, 9};
  map.spots.push_back(generic);
  auto pts = tactical_spot_watch_points(map, 0, {}, TeamIntel{}, 0);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].x, 9.0f);
  EXPECT_EQ(pts[1].x, 5.0f);
  EXPECT_EQ(pts[2].x, 3.0f);
  HoldingSpot learned;
  learned.lanes = {{{}, {1, 0, 0}, 0.2f}, {{9}, {2, 0, 0}, 0.3f}};
  map.spots.push_back(learned);
  auto ends = tactical_spot_watch_points(map, 1, {}, TeamIntel{}, 0);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].x, 2.0f);  // (1 + 0.5) x 0.3 beats 0.5 x 0.2

  // Front bands.
  TacticalMap lanes;
  for (int i = 0; i < 10; ++i) lanes.lane_points.push_back({0, {0, 0, float(i) * 0.4f}, 1});
  EXPECT_FALSE(tactical_front_band(lanes, {0, 0, 0}, {20, 0, 0}).exists);
  FrontBand band = tactical_front_band(lanes, {0, 0, 0}, {21, 0, 0});
  ASSERT_TRUE(band.exists);
  EXPECT_FLOAT_EQ(band.half_width, 7.62f);  // percentiles 3.2 m apart: at least 7.62
  lanes.lane_points.resize(7);
  EXPECT_FALSE(tactical_front_band(lanes, {0, 0, 0}, {21, 0, 0}).exists);

  // Choice: a single spot, then ten where only the best three can be drawn.
  TacticalMap ten;
  ten.lane_points = map.lane_points;
  HoldingSpot one;
  one.watched = {0};
  ten.spots.push_back(one);
  auto first = [](std::size_t) { return std::size_t(0); };
  EXPECT_EQ(tactical_pick_spot(ten, {}, {}, TeamIntel{}, 0, {}, false, {}, {}, 0.0f, first), 0u);
  for (int i = 1; i < 10; ++i) {
    HoldingSpot s;
    s.watched = {std::uint16_t(i)};
    ten.spots.push_back(s);
  }
  std::size_t asked = 0;
  auto last = [&](std::size_t n) {
    asked = n;
    return n - 1;
  };
  EXPECT_EQ(tactical_pick_spot(ten, {}, {}, TeamIntel{}, 0, {}, false, {}, {}, 0.0f, last), 7u);
  EXPECT_EQ(asked, 3u);
  // Claimed spots are left out.
  const std::size_t claimed[] = {9};
  EXPECT_EQ(tactical_pick_spot(ten, {}, {}, TeamIntel{}, 0, claimed, false, {}, {}, 0.0f, first), 8u);
  // Nothing left: no choice.
  TacticalMap empty;
  EXPECT_FALSE(tactical_pick_spot(empty, {}, {}, TeamIntel{}, 0, {}, false, {}, {}, 0.0f, first));
}

TEST(SpotChoice, ObjectiveProximity) {
  const ObjectiveEntry mine{{0, 0, 0}, 0, false, 2};
  const ObjectiveEntry theirs{{30, 0, 0}, 1, false, 2};
  const ObjectiveEntry mine_entries[] = {mine};
  const ObjectiveEntry both[] = {mine, theirs};
  EXPECT_FLOAT_EQ(objective_proximity_factor({}, 0, {5, 0, 0}), 1.0f);
  EXPECT_NEAR(objective_proximity_factor(mine_entries, 0, {0, 0, 0}), 2.0f, 1e-6f);  // all secure: nearest
  EXPECT_NEAR(objective_proximity_factor(both, 0, {30, 0, 0}), 2.0f, 1e-6f);        // the one not secure
  EXPECT_NEAR(objective_proximity_factor(both, 0, {0, 0, 0}), 0.5f + 1.5f * std::exp(-std::pow(30 / 17.78f, 2.0f)), 1e-5f);
}

TEST(Dumps, TacticsTextAndHoldFitAcrossMaps) {
  NavGraph g = floor_graph(3, 1);
  TacticalMap map;
  map.traffic = {0.5f, 1.0f, 0.0f};
  map.lane_points = {{1, g.nodes[1].pos, 1.0f}};
  HoldingSpot learned;
  learned.lanes = {Lane{}};
  learned.value = 12.5f;
  learned.facing = {1, 0, 0};
  HoldingSpot generic;
  generic.position = g.nodes[2].pos;
  map.spots = {learned, generic};
  map.spawn_areas = {{{0, 1}, {0, 0, 0}}};
  EXPECT_EQ(tactical_dump_text(map, g),
            "kind,x,y,z,value,dx,dz\n"
            "node,0,0,0,0.500,0,0\nnode,32,0,0,1.000,0,0\nnode,64,0,0,0.000,0,0\n"
            "lane,32,0,0,1.000,0,0\n"
            "learned,0,0,0,12.500,1.000,0.000\nspot,64,0,0,0.000,0.000,0.000\n"
            "area,0,0,0,2,0,0\n");

  const auto dir = std::filesystem::temp_directory_path() / ("tw_holdfit_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "fit.csv").string();
  std::filesystem::remove(path);
  const std::vector<glm::vec3> spawns{g.nodes[0].pos};
  ASSERT_TRUE(tactical_holdfit_csv(g, spawns, open_sky(), nullptr, "mp_one", path));
  ASSERT_TRUE(tactical_holdfit_csv(g, spawns, open_sky(), nullptr, "mp_two", path));
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string text = ss.str();
  EXPECT_EQ(text.find("map,x,y,z"), 0u);
  EXPECT_EQ(text.find("map,x,y,z", 1), std::string::npos);
  // No lane points: infinite lane distance and zero sight sums.
  EXPECT_NE(text.find("mp_one,32,0,0,0.000,0.000,0.000,0,0.000,0.500,inf,0,32,2,0.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("mp_two,"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bots::tactical
