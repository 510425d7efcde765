// The navigation graph on a generated large map (12 x 12 rooms of 12 m with
// doorways, platforms and stairs): the build's time and node count beside a
// plain grid flood over the same cells from the same spawns (one floor ray
// per cell, four neighbours, one floor per column, no clearance, step,
// mantle or openness checks), and path searches per second with the graph's
// A* beside a plain textbook A* (std::priority_queue, per-search arrays) over
// the same graph and the same start and goal pairs, in the same run.
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <random>
#include <span>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

#include "game/bots/nav.hpp"
#include "testing/nav/generated_map.hpp"

namespace {

using namespace bots::nav;

const testing::nav::GeneratedMap& large_map() {
  static const testing::nav::GeneratedMap map = testing::nav::generate_rooms(12, 12.0f);
  return map;
}

const NavGraph& large_graph() {
  static const NavGraph graph = [] {
    NavProbe probe{large_map().world.get(), {}, {}};
    return nav_build_graph(probe, large_map().spawns);
  }();
  return graph;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs() {
  const NavGraph& g = large_graph();
  std::mt19937 rng(5);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (int i = 0; i < 64; ++i)
    out.emplace_back(std::uint32_t(rng() % g.nodes.size()), std::uint32_t(rng() % g.nodes.size()));
  return out;
}

// The reference: a textbook A* with fresh arrays per search.
float textbook_astar(const NavGraph& g, std::uint32_t s, std::uint32_t t) {
  using Item = std::pair<float, std::uint32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  std::vector<float> dist(g.nodes.size(), std::numeric_limits<float>::infinity());
  std::vector<char> done(g.nodes.size(), 0);
  std::vector<std::uint32_t> parent(g.nodes.size(), kNoNode);
  dist[s] = 0.0f;
  open.push({glm::distance(g.nodes[s].pos, g.nodes[t].pos), s});
  while (!open.empty()) {
    const auto [f, n] = open.top();
    open.pop();
    if (n == t) return dist[t];
    if (done[n]) continue;
    done[n] = 1;
    for (const NavLink& l : g.nodes[n].links) {
      const float d = dist[n] + l.cost;
      if (d < dist[l.to]) {
        dist[l.to] = d;
        parent[l.to] = n;
        open.push({d + glm::distance(g.nodes[l.to].pos, g.nodes[t].pos), l.to});
      }
    }
  }
  return -1.0f;
}

void BM_BuildGraph(benchmark::State& state) {
  const auto& map = large_map();
  std::size_t nodes = 0, links = 0;
  for (auto _ : state) {
    NavProbe probe{map.world.get(), {}, {}};
    NavGraph g = nav_build_graph(probe, map.spawns);
    nodes = g.nodes.size();
    links = nav_link_counts(g).links;
    benchmark::DoNotOptimize(g.nodes.data());
  }
  state.counters["nodes"] = double(nodes);
  state.counters["links"] = double(links);
}
BENCHMARK(BM_BuildGraph)->Unit(benchmark::kMillisecond)->Iterations(2);

// The reference for the build: the grid flood.
std::size_t grid_flood(const eng::physics::CollisionWorld& world, std::span<const glm::vec3> spawns) {
  std::unordered_set<CellKey, CellKeyHash> seen;
  std::vector<std::pair<CellKey, float>> queue;
  for (const glm::vec3& s : spawns)
    if (seen.insert(nav_cell_of(s)).second) queue.emplace_back(nav_cell_of(s), s.y);
  std::size_t floors = 0;
  for (std::size_t i = 0; i < queue.size() && floors < kMaxNodes; ++i) {
    const auto [c, y] = queue[i];
    const glm::vec3 centre = nav_cell_centre(c, y);
    const auto floor = nav_floor_below(world, centre.x, centre.z, y);
    if (!floor) continue;
    ++floors;
    for (const auto& [dx, dz] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
      const CellKey n{c.x + dx, c.z + dz};
      if (seen.insert(n).second) queue.emplace_back(n, *floor);
    }
  }
  return floors;
}

void BM_GridFlood(benchmark::State& state) {
  const auto& map = large_map();
  std::size_t floors = 0;
  for (auto _ : state) {
    floors = grid_flood(*map.world, map.spawns);
    benchmark::DoNotOptimize(floors);
  }
  state.counters["nodes"] = double(floors);
}
BENCHMARK(BM_GridFlood)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GraphAstar(benchmark::State& state) {
  const NavGraph& g = large_graph();
  const auto ps = pairs();
  NavScratch scratch;
  nav_scratch_resize(scratch, g.nodes.size());
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [s, t] = ps[i++ % ps.size()];
    auto path = nav_astar(g, scratch, s, t, 1u << 30);
    nav_scratch_reset(scratch);
    benchmark::DoNotOptimize(path);
  }
  state.counters["searches/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GraphAstar)->Unit(benchmark::kMicrosecond);

void BM_TextbookAstar(benchmark::State& state) {
  const NavGraph& g = large_graph();
  const auto ps = pairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [s, t] = ps[i++ % ps.size()];
    benchmark::DoNotOptimize(textbook_astar(g, s, t));
  }
  state.counters["searches/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextbookAstar)->Unit(benchmark::kMicrosecond);

}  // namespace
