/*
 * Checks how map entities become the helicopter's table of points and routes, and how a rocket's
 * explosive definition is found among zones. Each test writes a small entity list, runs
 * build_heli_paths on it and compares node indices, converted positions and counts. The indices
 * count kept nodes rather than entities, so adding, removing or reordering an entity in a list
 * shifts the expected numbers after it. Two further tests look up weapon records built in memory
 * and walk the routes of the sample install.
 */
#include "game/killstreaks/heli_paths.hpp"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drelk/generic/value.hpp"
#include "drelk/zone/zone.hpp"
#include "game/explosives/defs.hpp"
#include "tools/sample_install/heli_routes.hpp"

namespace killstreaks::helicopter {
namespace {

// Metres in one inch: map origins are in inches and node positions in metres, so 100 becomes 2.54.
constexpr float kIn = 0.0254f;

// A point of a route: targetname, target (empty: none) and origin (empty:
// none), with extra keys.
drelk::MapEntity ent(std::string name, std::string target, std::string origin,
                     std::vector<std::pair<std::string, std::string>> extra = {}) {
  // Empty arguments leave their key out altogether, so a case tests a missing key rather than one
  // holding an empty text.
  drelk::MapEntity e;
  if (!name.empty()) e["targetname"] = name;
  if (!target.empty()) e["target"] = target;
  if (!origin.empty()) e["origin"] = origin;
  for (auto& [k, v] : extra) e[k] = v;
  return e;
}

// Map axes change on the way in: map z becomes height and map y becomes negative z, so "100 200
// 300" ends as (100, 300, -200) inches, or (2.54, 7.62, -5.08) metres.
TEST(HeliPaths, NodesCarryConvertedPointsAndTheirKeys) {
  // Two of the five entities yield no node, so "d", the fifth in the list, is node 2, while "a"
  // and "b" keep 0 and 1.
  const std::vector<drelk::MapEntity> ents = {
      ent("a", "b", "100 200 300", {{"angles", "0 90 0"}, {"script_delay", "1.5"}, {"script_airspeed", "40"},
                                    {"script_accel", "20"}}),
      ent("b", "", "-10 0 5", {{"angle", "180"}, {"script_airspeed", "40"}, {"script_accel", "fast"}}),
      ent("", "a", "0 0 0"),        // no targetname: no node
      ent("c", "a", ""),            // no origin: no node
      ent("d", "nowhere", "1 2 3", {{"script_delay", "x"}}),
  };
  const HeliPaths p = build_heli_paths(ents);
  ASSERT_EQ(p.nodes.size(), 3u);
  EXPECT_EQ(p.nodes[0].next, std::optional<std::size_t>(1));
  EXPECT_FLOAT_EQ(p.nodes[0].position.x, 100 * kIn);
  EXPECT_FLOAT_EQ(p.nodes[0].position.y, 300 * kIn);
  EXPECT_FLOAT_EQ(p.nodes[0].position.z, -200 * kIn);
  // Of the three numbers in "angles" the middle one is the yaw, converted from degrees to radians:
  // 90 becomes about 1.571.
  EXPECT_FLOAT_EQ(p.nodes[0].yaw, 90 * 0.017453292f);
  EXPECT_EQ(p.nodes[0].delay, std::optional<float>(1.5f));
  EXPECT_EQ(p.nodes[0].speed, (std::optional<std::pair<float, float>>{{40.0f, 20.0f}}));
  // The yaw alone from "angle"; a speed pair needs both numbers.
  EXPECT_FLOAT_EQ(p.nodes[1].yaw, 180 * 0.017453292f);
  EXPECT_FALSE(p.nodes[1].speed);
  EXPECT_FALSE(p.nodes[1].next);
  // A target that names no node and a delay that does not parse count as absent.
  EXPECT_FALSE(p.nodes[2].next);
  EXPECT_FALSE(p.nodes[2].delay);
}

// The route lists hold the index of the node a marker's target names, not the marker's own. In the
// first case the marker is node 0 and "a" is node 1, so the start is 1; the last marker there has
// no origin, hence no node, and still adds "b" as start 2.
TEST(HeliPaths, RoutesFromTheirMarkers) {
  struct Case {
    const char* what;
    std::vector<drelk::MapEntity> ents;
    std::vector<std::size_t> starts, loops, crashes;
    std::size_t leaves = 0;
  };
  // A long ring a0 -> a1 -> ... -> a299 -> a0 that never reaches the
  // destination, for the walk's limit.
  std::vector<drelk::MapEntity> ring = {ent("heli_dest", "d", "0 0 0"), ent("d", "", "9 9 9"),
                                        ent("heli_start", "a0", "0 0 0"), ent("heli_start", "d", "0 0 0")};
  // The second start marker targets "d" directly, and "d" is the destination, node 1. The expected
  // {1} therefore shows that the ring is turned down while a start that is itself the destination
  // is accepted.
  for (int i = 0; i < 300; ++i)
    ring.push_back(ent("a" + std::to_string(i), "a" + std::to_string((i + 1) % 300), std::to_string(i) + " 0 0"));
  // A chain of 255 points ending at the destination: reached on the 256th.
  std::vector<drelk::MapEntity> long_chain = {ent("heli_dest", "end", "0 0 0"), ent("heli_start", "c0", "0 0 0")};
  // c0 is node 2 after the two markers and c254 is the 255th point walked, so "end" is the 256th.
  // Changing the count here moves the chain off that boundary.
  for (int i = 0; i < 255; ++i)
    long_chain.push_back(ent("c" + std::to_string(i), i == 254 ? "end" : "c" + std::to_string(i + 1),
                             std::to_string(i) + " 1 0"));
  long_chain.push_back(ent("end", "", "5 5 5"));

  const Case cases[] = {
      {"without a destination every start naming a node counts",
       {ent("heli_start", "a", "0 0 0"), ent("a", "b", "1 0 0"), ent("b", "", "2 0 0"), ent("heli_start", "zz", "0 0 0"),
        ent("heli_start", "b", "")},
       {1, 2}, {}, {}, 0},
      {"with a destination only chains reaching it count",
       {ent("heli_dest", "b", "0 0 0"), ent("heli_start", "a", "0 0 0"), ent("a", "b", "1 0 0"), ent("b", "", "2 0 0"),
        ent("heli_start", "c", "0 0 0"), ent("c", "", "3 0 0")},
       {2}, {}, {}, 0},
      {"a destination marker without origin is no destination",
       {ent("heli_dest", "b", ""), ent("heli_start", "c", "0 0 0"), ent("c", "", "3 0 0"), ent("b", "", "2 0 0")},
       {1}, {}, {}, 0},
      {"a chain looping without the destination is rejected", ring, {1}, {}, {}, 0},
      {"the 256th point walked still counts", long_chain, {2}, {}, {}, 0},
      {"shared names continue at the first of them",
       {ent("heli_start", "x", "0 0 0"), ent("x", "", "1 0 0"), ent("x", "", "2 0 0"),
        ent("heli_loop_start", "x", "0 0 0")},
       {1}, {1}, {}, 0},
      {"loop and crash markers need an origin and a node",
       {ent("heli_loop_start", "l", "0 0 0"), ent("heli_loop_start", "l", ""), ent("heli_loop_start", "none", "0 0 0"),
        ent("l", "", "1 0 0"), ent("heli_crash_start", "k", "0 0 0"), ent("k", "", "2 0 0"),
        ent("heli_leave", "", "7 8 9"), ent("heli_leave", "", ""), ent("heli_leave", "", "1 1 1")},
       {}, {2}, {4}, 2},
  };
  for (const Case& c : cases) {
    const HeliPaths p = build_heli_paths(c.ents);
    EXPECT_EQ(p.starts, c.starts) << c.what;
    EXPECT_EQ(p.loop_starts, c.loops) << c.what;
    EXPECT_EQ(p.crash_starts, c.crashes) << c.what;
    // Leave points are compared by number alone; their converted position is checked in the next
    // test.
    EXPECT_EQ(p.leave_points.size(), c.leaves) << c.what;
  }
}

// The point "ghost" has no origin and so makes no node, which leaves "a" without a successor
// instead of with a bad index. One marker serves as start and another as crash entry for the same
// point.
TEST(HeliPaths, ChainEndsWhereTheTargetHasNoOriginAndLogLineCounts) {
  const std::vector<drelk::MapEntity> ents = {
      ent("heli_start", "a", "0 0 0"), ent("a", "ghost", "1 0 0"), ent("ghost", "", ""),
      ent("heli_leave", "", "0 0 100"), ent("heli_crash_start", "a", "0 0 0")};
  const HeliPaths p = build_heli_paths(ents);
  ASSERT_EQ(p.nodes.size(), 4u);  // every marker with an origin is a point too
  EXPECT_FALSE(p.nodes[1].next);
  ASSERT_EQ(p.leave_points.size(), 1u);
  EXPECT_FLOAT_EQ(p.leave_points[0].y, 100 * kIn);
  EXPECT_EQ(heli_paths_line(p), "helicopter: 1 paths in, 0 loop, 1 crash, 1 leave points");
  EXPECT_EQ(heli_paths_line(HeliPaths{}), "helicopter: 0 paths in, 0 loop, 0 crash, 0 leave points");
}

// Builds a weapon record from zeroed bytes and writes the given integers at their byte offsets. An
// offset must leave room for four bytes within the 2048; memcpy keeps the write valid at whatever
// alignment.
drelk::ZoneAsset weapon(std::string name, std::map<std::size_t, std::int32_t> ints = {}) {
  drelk::GenericStruct s;
  s.type_name = "WeaponDef";
  s.raw.resize(2048, 0);
  for (auto [offset, value] : ints) std::memcpy(s.raw.data() + offset, &value, 4);
  return {static_cast<std::uint32_t>(drelk::AssetType::Weapon), drelk::GenericAsset{std::move(name), std::move(s)}};
}

TEST(HeliPaths, RocketDefinitionsFromTheFirstZoneHoldingThem) {
  drelk::Zone a, b;
  a.assets.push_back(weapon("rpg_mp"));
  b.assets.push_back(weapon("cobra_ffar_mp", {{536, 256}, {540, 150}, {544, 50}}));
  std::vector<drelk::Zone> zones = {a, b};
  // Neither zone has this weapon, so the search runs through both and gives none. The next lookup
  // must pass the first zone, which has another weapon, to find its match in the second.
  EXPECT_FALSE(heli_rocket_def(zones, "hind_ffar_mp"));
  const auto d = heli_rocket_def(zones, "cobra_ffar_mp");
  ASSERT_TRUE(d);
  // The integers 256, 150 and 50 written into the record come back as floats: radius, damage at
  // the centre and damage at the edge.
  EXPECT_EQ(d->radius, 256.0f);
  EXPECT_EQ(d->inner_damage, 150.0f);
  EXPECT_EQ(d->outer_damage, 50.0f);
  EXPECT_EQ(d->lifetime, 10.0f);
  EXPECT_EQ(d->cone_angle, 180.0f);
  EXPECT_EQ(d->explosion_effect, "explosions/aerial_explosion");
  EXPECT_EQ(d->explosion_sound, "rocket_explode_default");
  EXPECT_EQ(d->kill_icon, "death_helicopter");
  EXPECT_EQ(d->model, "");
}

TEST(HeliPaths, TheSampleYardHasOneOfEachRoute) {
  std::vector<sample_install::EntityKeys> keys;
  sample_install::add_heli_routes(keys);
  std::vector<drelk::MapEntity> ents;
  for (const auto& k : keys) {
    drelk::MapEntity& e = ents.emplace_back();
    for (const auto& [key, value] : k) e.add(key, value);
  }
  const HeliPaths p = build_heli_paths(ents);
  EXPECT_EQ(heli_paths_line(p), "helicopter: 1 paths in, 1 loop, 1 crash, 1 leave points");
  // The loop closes on itself and every route has an end.
  std::optional<std::size_t> at = p.loop_starts.at(0);
  // Four steps must return to the first point, which holds for a loop of one, two or four points;
  // a sample loop of another length needs another count here.
  for (int i = 0; i < 4; ++i) at = p.nodes.at(*at).next;
  EXPECT_EQ(at, p.loop_starts[0]);
  for (std::size_t first : {p.starts.at(0), p.crash_starts.at(0)}) {
    std::optional<std::size_t> n = first;
    // The walk stops after ten points, so a route that wrongly closes on itself fails the check
    // below instead of hanging the test.
    int walked = 0;
    while (n && walked < 10) n = p.nodes.at(*n).next, ++walked;
    EXPECT_FALSE(n);
  }
}

}  // namespace
}  // namespace killstreaks::helicopter
