// The navigation diagnostics on small generated maps: what the explain
// lines say of a point and its neighbours, the objective check's reach and
// island report, and the floor line probe.
#include "game/bots/nav_diagnostics.hpp"

#include <gtest/gtest.h>

#include "testing/nav/generated_map.hpp"

namespace bots {
namespace {

constexpr float kInch = 0.0254f;

TEST(NavExplain, ItemsNeedExactlyThreeNumbers) {
  using P = std::vector<std::array<float, 3>>;
  EXPECT_EQ(nav_explain_points("100,200,40;300,200"), (P{{100, 200, 40}}));
  EXPECT_EQ(nav_explain_points("1,2,3,4"), P{});
  EXPECT_EQ(nav_explain_points(" 1 , x , 2,3 ;;0,0,0"), (P{{1, 2, 3}, {0, 0, 0}}));
  EXPECT_EQ(nav_explain_points(""), P{});
  // Any white space around a number, not only ASCII's.
  EXPECT_EQ(nav_explain_points("\u00a0100\u3000,200,\u200340"), (P{{100, 200, 40}}));
  EXPECT_EQ(floor_line_parse("\u00a00,0,32,0,5\u2003")->count, 5u);
}

// A floor of 8 by 8 m with a wall along its east edge and a steep ramp
// beyond its north edge.
struct Yard {
  testing::nav::BoxMap map;
  nav::NavGraph graph;
  Yard() {
    map.box({-4, -1, -4}, {4, 0, 4});
    map.box({4, 0, -4}, {5, 3, 4});
    map.tilted_box({0, 0, -5.5f}, {3, 0.2f, 1.5f}, 0.0f);
    std::vector<glm::vec3> spawns = {{0, 0, 0}};
    nav::NavProbe probe{&map.world(), {}, {}};
    graph = nav::nav_build_graph(probe, spawns);
  }
};

TEST(NavExplain, APointAndItsNeighbours) {
  Yard y;
  ASSERT_FALSE(y.graph.nodes.empty());
  // The cell at the origin, 40 in up (the outside game's y is the engine's -z: 0 shows as -0).
  auto lines = nav_explain_lines(y.graph, y.map.world(), {0, 0, 40});
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_TRUE(lines[0].starts_with("point (0 -0 0) node Some(")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(") stands true crouches true")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("  -> (1,0) (32 -0 0): climb 0, passage true, stands true crouches true, node Some("))
      << lines[1];
  EXPECT_TRUE(lines[1].ends_with("linked true")) << lines[1];
  // Off the floor to the west: nothing under it.
  EXPECT_EQ(nav_explain_lines(y.graph, y.map.world(), {-400, 0, 40}), std::vector<std::string>{"no floor here"});
  // By the east wall the neighbour cell inside the wall has no floor in reach
  // (its rays start inside the wall).
  lines = nav_explain_lines(y.graph, y.map.world(), {4 / kInch - 16, 0, 40});
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], "  -> (1,0): no floor in reach");
}

TEST(ObjectiveCheck, ReachFromTheSpawnsAndTheIslandReport) {
  testing::nav::BoxMap map;
  map.box({-4, -1, -4}, {4, 0, 4});     // the spawns' floor
  map.box({20, -1, -4}, {28, 0, 4});    // an island, 16 m east
  map.box({-4, -1, 30}, {4, 0, 38});    // a second island, far south
  std::vector<glm::vec3> spawns = {{0, 0, 0}, {24, 0, 0}, {0, 0, 34}};
  nav::NavProbe probe{&map.world(), {}, {}};
  const nav::NavGraph graph = nav::nav_build_graph(probe, spawns);
  ASSERT_FALSE(graph.nodes.empty());
  const std::vector<ObjectiveTarget> targets = {{"flag A", {1, 0, 1}}, {"flag B", {24, 0, 0}}, {"site A", {0, 0, 200}}};
  const auto lines = objective_check_lines(graph, {{0, 0, 0}, {1, 0, 0}, {24, 0, 0}, {0, 0, 34}}, targets);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_TRUE(lines[0].text.starts_with("objective check: flag A: nearest point ")) << lines[0].text;
  EXPECT_TRUE(lines[0].text.ends_with("reached from 2/4 spawns, reaches 2")) << lines[0].text;
  EXPECT_TRUE(lines[1].text.ends_with("reached from 1/4 spawns, reaches 1")) << lines[1].text;
  // Far from every point.
  EXPECT_TRUE(lines[2].warning);
  EXPECT_EQ(lines[2].text, "objective check: site A: no navigation point near");
  EXPECT_TRUE(lines[3].text.starts_with("objective check: ")) << lines[3].text;
  EXPECT_TRUE(lines[3].text.ends_with(" points can't be reached from the first spawn")) << lines[3].text;
  // Gaps: the east island first (16 m), then the south one; none within 200 in of another printed.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_TRUE(lines[4].text.starts_with("  gap ")) << lines[4].text;
  for (std::size_t i = 4; i < lines.size(); ++i) EXPECT_TRUE(lines[i].text.starts_with("  gap ")) << lines[i].text;
  EXPECT_LE(lines.size() - 4, 8u);

  // The spawns' own floor is the whole graph: no island report.
  testing::nav::BoxMap one;
  one.box({-4, -1, -4}, {4, 0, 4});
  nav::NavProbe p1{&one.world(), {}, {}};
  const nav::NavGraph g1 = nav::nav_build_graph(p1, std::vector<glm::vec3>{{0, 0, 0}});
  EXPECT_EQ(objective_check_lines(g1, {{0, 0, 0}}, {}).size(), 0u);
}

TEST(ObjectiveCheck, SplitReachable) {
  const auto [yes, no] = split_reachable(1, 5, {true, false, true, true, false, true});
  EXPECT_EQ(yes, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(no, (std::vector<std::uint32_t>{1, 4}));
}

TEST(FloorLine, ParsingAndTheProbe) {
  EXPECT_FALSE(floor_line_parse("0,0,32,0"));
  struct Case {
    const char* text;
    std::uint32_t count;
  } counts[] = {{"0,0,32,0,10", 10}, {"0,0,32,0,2.9", 2}, {"0,0,32,0,-3", 0}, {"0, 0, 32, 0, nan", 0},
                {"0,0,32,0,1e20,7", 4294967295u}};
  for (const Case& c : counts) EXPECT_EQ(floor_line_parse(c.text)->count, c.count) << c.text;

  // A floor 40 in up west of x = 100 in, nothing east of it.
  const DownRay ray = [](glm::vec3 o) -> std::optional<std::pair<float, float>> {
    if (o.x > 100 * kInch) return std::nullopt;
    return std::pair{(600 - 40) * kInch, 1.0f};
  };
  const auto lines = floor_line_lines(*floor_line_parse("0,0,32,0,5"), ray);
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{"floor line (0 0): z 40.0 normal.y 1.00", "floor line (32 0): z 40.0 normal.y 1.00",
                                              "floor line (64 0): z 40.0 normal.y 1.00", "floor line (96 0): z 40.0 normal.y 1.00",
                                              "floor line (128 0): none"}));
  // A first point with nothing under it waits.
  EXPECT_FALSE(floor_line_lines(*floor_line_parse("200,0,32,0,5"), ray));
}

}  // namespace
}  // namespace bots
