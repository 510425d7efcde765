// Path searches: answers against a plain textbook A*, the shared job's
// slices, owners and graph generations, and the look-ahead.
#include <cmath>
#include <limits>
#include <map>
#include <queue>
#include <random>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "game/bots/nav.hpp"
#include "testing/nav/generated_map.hpp"

namespace bots::nav {
namespace {

// A grid graph of w x h nodes 1 m apart on the floor, 4-way links with
// cost 1 plus a random surcharge, some nodes cut off.
NavGraph grid_graph(int w, int h, std::uint32_t seed, float holes = 0.0f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  NavGraph g;
  std::vector<bool> hole(std::size_t(w * h), false);
  for (int i = 0; i < w * h; ++i) {
    g.nodes.push_back(NavNode{{}, {float(i % w), 0.0f, float(i / w)}});
    hole[std::size_t(i)] = i != 0 && i != w * h - 1 && u(rng) < holes;
  }
  for (int i = 0; i < w * h; ++i) {
    if (hole[std::size_t(i)]) continue;
    const int x = i % w, z = i / w;
    const int dx[] = {1, -1, 0, 0}, dz[] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      const int nx = x + dx[k], nz = z + dz[k];
      if (nx < 0 || nz < 0 || nx >= w || nz >= h || hole[std::size_t(nz * w + nx)]) continue;
      g.nodes[std::size_t(i)].links.push_back({std::uint32_t(nz * w + nx), 1.0f + 2.0f * u(rng), false, false});
    }
  }
  for (std::uint32_t i = 0; i < g.nodes.size(); ++i) g.cells[nav_cell_of(g.nodes[i].pos)].push_back(i);
  return g;
}

// The reference: textbook A* with a priority queue and a closed set, the
// extra cost of entering a node added to every link into it.
std::optional<float> plain_astar(const NavGraph& g, std::uint32_t s, std::uint32_t t,
                                 const std::map<std::uint32_t, float>& extra = {}) {
  using Item = std::pair<float, std::uint32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  std::vector<float> dist(g.nodes.size(), std::numeric_limits<float>::infinity());
  std::vector<bool> done(g.nodes.size(), false);
  dist[s] = 0.0f;
  open.push({glm::distance(g.nodes[s].pos, g.nodes[t].pos), s});
  while (!open.empty()) {
    auto [f, n] = open.top();
    open.pop();
    if (n == t) return dist[t];
    if (done[n]) continue;
    done[n] = true;
    for (const NavLink& l : g.nodes[n].links) {
      auto it = extra.find(l.to);
      const float d = dist[n] + l.cost + (it == extra.end() ? 0.0f : it->second);
      if (d < dist[l.to]) {
        dist[l.to] = d;
        open.push({d + glm::distance(g.nodes[l.to].pos, g.nodes[t].pos), l.to});
      }
    }
  }
  return std::nullopt;
}

float path_cost(const NavGraph& g, const NavPath& p, const std::map<std::uint32_t, float>& extra = {}) {
  float c = 0.0f;
  for (std::size_t i = 1; i < p.size(); ++i) {
    float best = std::numeric_limits<float>::infinity();
    for (const NavLink& l : g.nodes[p[i - 1]].links)
      if (l.to == p[i]) best = std::min(best, l.cost);
    EXPECT_TRUE(std::isfinite(best)) << "no link " << p[i - 1] << " -> " << p[i];
    auto it = extra.find(p[i]);
    c += best + (it == extra.end() ? 0.0f : it->second);
  }
  return c;
}

TEST(NavAstar, AnswersEqualPlainAstar) {
  struct Case {
    int w, h;
    std::uint32_t seed;
    float holes;
  };
  for (Case c : {Case{12, 9, 1, 0.0f}, Case{30, 30, 2, 0.2f}, Case{40, 25, 3, 0.35f}, Case{20, 20, 4, 0.5f}}) {
    NavGraph g = grid_graph(c.w, c.h, c.seed, c.holes);
    NavScratch scratch;
    nav_scratch_resize(scratch, g.nodes.size());
    std::mt19937 rng(c.seed);
    for (int q = 0; q < 25; ++q) {
      const auto s = std::uint32_t(rng() % g.nodes.size()), t = std::uint32_t(rng() % g.nodes.size());
      auto want = plain_astar(g, s, t);
      auto got = nav_astar(g, scratch, s, t, 1000000);
      nav_scratch_reset(scratch);
      ASSERT_EQ(got.has_value(), want.has_value()) << c.seed << ": " << s << " -> " << t;
      if (!got) continue;
      EXPECT_EQ(got->front(), s);
      EXPECT_EQ(got->back(), t);
      EXPECT_NEAR(path_cost(g, *got), *want, 1e-3f);
      // The thread's own scratch gives the same answer.
      auto tls = nav_find_path_tls(g, s, t, 1000000);
      ASSERT_TRUE(tls);
      EXPECT_EQ(*tls, *got);
    }
  }
}

TEST(NavAstar, BudgetAndResetScratch) {
  NavGraph g = grid_graph(10, 10, 5);
  NavScratch scratch;
  nav_scratch_resize(scratch, g.nodes.size());
  EXPECT_EQ(nav_astar(g, scratch, 7, 7, 0), (NavPath{7}));
  nav_scratch_reset(scratch);
  EXPECT_FALSE(nav_astar(g, scratch, 0, 99, 0));
  nav_scratch_reset(scratch);
  EXPECT_FALSE(nav_astar(g, scratch, 0, 99, 10));
  nav_scratch_reset(scratch);
  // After resets the scratch is as fresh: the same search gives the same path.
  auto a = nav_astar(g, scratch, 0, 99, 100000);
  nav_scratch_reset(scratch);
  auto b = nav_astar(g, scratch, 0, 99, 100000);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  nav_scratch_reset(scratch);
  for (std::size_t i = 0; i < scratch.best.size(); ++i) {
    EXPECT_TRUE(std::isinf(scratch.best[i]));
    EXPECT_EQ(scratch.parent[i], kNoNode);
    EXPECT_FALSE(scratch.closed[i]);
    EXPECT_TRUE(std::isnan(scratch.extra[i]));
  }
  // Out-of-range nodes find nothing.
  EXPECT_FALSE(nav_astar(g, scratch, 0, 1000, 100));
}

TEST(NavAstar, EqualKeysComeOutInNodeOrder) {
  // Two equal ways from 0 to 3, through 2 and through 1: both enter the open
  // list with the same key, node 1 comes out first and its way is kept.
  NavGraph g;
  for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(1, 0, 1), glm::vec3(1, 0, -1), glm::vec3(2, 0, 0)})
    g.nodes.push_back(NavNode{{}, p});
  g.nodes[0].links = {{2, 1.5f}, {1, 1.5f}};
  g.nodes[1].links = {{3, 1.5f}};
  g.nodes[2].links = {{3, 1.5f}};
  NavScratch scratch;
  nav_scratch_resize(scratch, g.nodes.size());
  EXPECT_EQ(nav_astar(g, scratch, 0, 3, 100), (NavPath{0, 1, 3}));
}

TEST(NavAstar, TacticalCostsBendThePathAwayFromExposure) {
  // An open 15 x 15 floor; a band of exposed nodes across the direct line.
  NavGraph g;
  const int w = 15;
  for (int i = 0; i < w * w; ++i) g.nodes.push_back(NavNode{{}, {float(i % w), 0.0f, float(i / w)}});
  for (int i = 0; i < w * w; ++i) {
    const int x = i % w, z = i / w;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) {
        const int nx = x + dx, nz = z + dz;
        if ((dx || dz) && nx >= 0 && nz >= 0 && nx < w && nz < w)
          g.nodes[std::size_t(i)].links.push_back({std::uint32_t(nz * w + nx), std::hypot(float(dx), float(dz))});
      }
  }
  for (std::uint32_t i = 0; i < g.nodes.size(); ++i) g.cells[nav_cell_of(g.nodes[i].pos)].push_back(i);
  const std::uint32_t start = 7 * w + 0, goal = 7 * w + 14;
  std::unordered_map<std::uint32_t, float> exposure;
  std::map<std::uint32_t, float> ref;
  for (int z = 3; z <= 11; ++z)
    for (int x = 5; x <= 9; ++x) {
      exposure[std::uint32_t(z * w + x)] = 5.0f;
      ref[std::uint32_t(z * w + x)] = 5.0f;
    }
  NavScratch scratch;
  nav_scratch_resize(scratch, g.nodes.size());
  auto direct = nav_astar(g, scratch, start, goal, 100000);
  nav_scratch_reset(scratch);
  auto bent = nav_astar_weighted(g, scratch, start, goal, 100000, exposure);
  nav_scratch_reset(scratch);
  ASSERT_TRUE(direct && bent);
  auto exposed = [&](const NavPath& p) {
    int n = 0;
    for (std::uint32_t i : p) n += exposure.count(i) ? 1 : 0;
    return n;
  };
  EXPECT_GT(exposed(*direct), 0);
  EXPECT_EQ(exposed(*bent), 0);
  EXPECT_NEAR(path_cost(g, *bent, ref), *plain_astar(g, start, goal, ref), 1e-3f);
  // The shared job with the same costs as a function finds the same route.
  PathJob job;
  NavJobResult r;
  for (int i = 0; i < 10; ++i) {
    r = nav_path_job(job, g, 1, start, goal, 0.0f, [&](std::uint32_t n) {
      auto it = exposure.find(n);
      return it == exposure.end() ? 0.0f : it->second;
    });
    if (r.kind != NavJobKind::Pending) break;
  }
  ASSERT_EQ(r.kind, NavJobKind::Path);
  EXPECT_EQ(exposed(r.path), 0);
}

TEST(NavPathJob, SlicesAcrossCallsGiveThePlainAnswer) {
  // 80 x 80 with holes and a surcharge on every node, so the heuristic is
  // weak and the route needs several 1,500-expansion slices.
  NavGraph g = grid_graph(80, 80, 7, 0.25f);
  // Corners joined by some route.
  std::uint32_t s = 0, t = 0;
  for (std::uint32_t a = 0; a < 100 && t == 0; ++a) {
    auto reach = nav_reachable_from(g, a);
    for (std::uint32_t b = std::uint32_t(g.nodes.size() - 1); b > g.nodes.size() - 100; --b)
      if (reach[b]) {
        s = a, t = b;
        break;
      }
  }
  ASSERT_NE(t, 0u);
  std::map<std::uint32_t, float> surcharge;
  for (std::uint32_t i = 0; i < g.nodes.size(); ++i) surcharge[i] = 2.0f;
  auto want = plain_astar(g, s, t, surcharge);
  ASSERT_TRUE(want);
  PathJob job;
  int pending = 0, extra_calls = 0;
  NavJobResult r;
  for (int call = 0; call < 60; ++call) {
    r = nav_path_job(job, g, 42, s, t, 0.01f * float(call), [&](std::uint32_t) {
      ++extra_calls;
      return 2.0f;
    });
    if (r.kind != NavJobKind::Pending) break;
    ++pending;
  }
  EXPECT_GE(pending, 2);
  ASSERT_EQ(r.kind, NavJobKind::Path);
  EXPECT_NEAR(path_cost(g, r.path, surcharge), *want, 1e-3f);
  // Each node's extra cost is asked for once per job.
  EXPECT_LE(extra_calls, int(g.nodes.size()));
  // The job is gone: the next call starts afresh and another requester is not refused.
  EXPECT_NE(nav_path_job(job, g, 7, s, t, 0.0f, {}).kind, NavJobKind::Busy);
}

TEST(NavPathJob, OwnersOthersAndAge) {
  NavGraph g = grid_graph(80, 80, 8, 0.0f);
  const std::uint32_t far = std::uint32_t(g.nodes.size() - 1);
  struct Case {
    std::uint64_t who;
    float at;
    std::uint32_t start, goal;
    NavJobKind want;
  };
  // Owner 1 starts at t = 10; another asks at 10.5 (Busy) and at 11.5 (replaces).
  PathJob job;
  for (Case c : {Case{1, 10.0f, 0, far, NavJobKind::Pending}, Case{2, 10.5f, 5, far, NavJobKind::Busy},
                 Case{1, 10.5f, 3, far, NavJobKind::Pending}, Case{2, 11.5f, 5, 6, NavJobKind::Path},
                 Case{2, 11.6f, 9, 9, NavJobKind::Path}})
    EXPECT_EQ(nav_path_job(job, g, c.who, c.start, c.goal, c.at, {}).kind, c.want) << c.who << " at " << c.at;
  // The owner resumes with a different start within 1 s: the old start stays.
  job = PathJob{};
  ASSERT_EQ(nav_path_job(job, g, 1, 0, far, 0.0f, {}).kind, NavJobKind::Pending);
  NavJobResult r;
  for (int i = 0; i < 20; ++i) {
    r = nav_path_job(job, g, 1, 80, far, 0.5f, {});
    if (r.kind != NavJobKind::Pending) break;
  }
  ASSERT_EQ(r.kind, NavJobKind::Path);
  EXPECT_EQ(r.path.front(), 0u);
  // After 1 s the owner's call starts a new job from the new start.
  job = PathJob{};
  ASSERT_EQ(nav_path_job(job, g, 1, 0, far, 0.0f, {}).kind, NavJobKind::Pending);
  for (int i = 0; i < 20; ++i) {
    r = nav_path_job(job, g, 1, 80, far, 1.5f, {});
    if (r.kind != NavJobKind::Pending) break;
  }
  ASSERT_EQ(r.kind, NavJobKind::Path);
  EXPECT_EQ(r.path.front(), 80u);
}

TEST(NavPathJob, AJobOfAnOlderGraphIsNotResumed) {
  // Two graphs of one size with different link costs: A's half-finished
  // search state (costs, parents, closed nodes) is wrong for B.
  NavGraph a = grid_graph(80, 80, 9, 0.0f);
  NavGraph b = grid_graph(80, 80, 10, 0.0f);
  ASSERT_NE(a.generation, b.generation);
  const std::uint32_t far = std::uint32_t(a.nodes.size() - 1);
  PathJob job;
  ASSERT_EQ(nav_path_job(job, a, 1, 0, far, 0.0f, {}).kind, NavJobKind::Pending);
  // The same owner and goal right after: on B the job starts over.
  auto want = plain_astar(b, 0, far);
  NavJobResult r;
  for (int i = 0; i < 60; ++i) {
    r = nav_path_job(job, b, 1, 0, far, 0.1f, {});
    if (r.kind != NavJobKind::Pending) break;
  }
  ASSERT_EQ(r.kind, want ? NavJobKind::Path : NavJobKind::NoPath);
  if (want) {
    EXPECT_NEAR(path_cost(b, r.path), *want, 1e-3f);
  }
  // Another requester is not held off by A's job on B either.
  job = PathJob{};
  ASSERT_EQ(nav_path_job(job, a, 1, 0, far, 0.0f, {}).kind, NavJobKind::Pending);
  EXPECT_NE(nav_path_job(job, b, 2, 0, far, 0.1f, {}).kind, NavJobKind::Busy);
}

TEST(NavPathJob, NoRouteEndsTheJob) {
  NavGraph g = grid_graph(10, 10, 11);
  g.nodes[99].links.clear();
  for (NavNode& n : g.nodes) std::erase_if(n.links, [](const NavLink& l) { return l.to == 99; });
  PathJob job;
  EXPECT_EQ(nav_path_job(job, g, 1, 0, 99, 0.0f, {}).kind, NavJobKind::NoPath);
  EXPECT_EQ(nav_path_job(job, g, 2, 0, 98, 0.1f, {}).kind, NavJobKind::Path);  // slot free again
}

TEST(NavRoutePoints, FarthestVisiblePointAlongTheWay) {
  // Five nodes in a line 4 m apart; walls hide chosen ones from the eye.
  struct Case {
    int hidden;  // index of the one hidden node (-1: none)
    std::optional<int> result;
  };
  for (Case c : {Case{-1, 4}, Case{1, 4}, Case{3, 2}}) {
    testing::nav::BoxMap m;
    NavGraph g;
    for (int i = 0; i < 5; ++i) {
      g.nodes.push_back(NavNode{{}, {0.0f, 0.0f, -4.0f - 4.0f * float(i)}});
      g.cells[nav_cell_of(g.nodes.back().pos)].push_back(std::uint32_t(i));
    }
    for (std::uint32_t i = 0; i + 1 < 5; ++i) g.nodes[i].links.push_back({i + 1, 4.0f});
    const glm::vec3 eye{6.0f, 60.0f * kInch, -4.0f};
    if (c.hidden >= 0) {
      // A post between the eye and that node alone.
      const glm::vec3 p = g.nodes[std::size_t(c.hidden)].pos + glm::vec3(0, 60 * kInch, 0);
      const glm::vec3 mid = (p + eye) * 0.5f;
      m.box(mid - glm::vec3(0.3f, 0.3f, 0.3f), mid + glm::vec3(0.3f, 0.3f, 0.3f));
    }
    auto got = nav_route_points(g, m.world(), g.nodes[0].pos, eye, g.nodes[4].pos);
    ASSERT_EQ(got.has_value(), c.result.has_value()) << c.hidden;
    if (got) {
      EXPECT_NEAR(got->z, g.nodes[std::size_t(*c.result)].pos.z, 1e-4f) << c.hidden;
    }
  }
  // The last visible point within 300 in of the eye gives nothing.
  testing::nav::BoxMap m;
  NavGraph g;
  g.nodes.push_back(NavNode{{}, {0.0f, 0.0f, 0.0f}});
  g.cells[nav_cell_of(g.nodes[0].pos)].push_back(0);
  EXPECT_FALSE(nav_route_points(g, m.world(), {0, 0, 0}, {290 * kInch, 60 * kInch, 0}, {0, 0, 0}));
  EXPECT_TRUE(nav_route_points(g, m.world(), {0, 0, 0}, {310 * kInch, 60 * kInch, 0}, {0, 0, 0}));
}

// The look-ahead's memo gives the corner the search gives: a grid of
// nodes with a hole in it (so some goals are out of reach), asked from and
// towards many places with eyes about it, with and without the memo; a new
// graph (another generation) starts the memo afresh.
TEST(NavRoutePoints, TheMemoGivesWhatTheSearchGives) {
  testing::nav::BoxMap m;
  m.box({6, 0, -14}, {8, 3, -6});
  NavGraph g;
  constexpr int kSide = 8;
  for (int z = 0; z < kSide; ++z)
    for (int x = 0; x < kSide; ++x) {
      g.nodes.push_back(NavNode{{}, {2.0f * float(x), 0.0f, -2.0f * float(z)}});
      g.cells[nav_cell_of(g.nodes.back().pos)].push_back(std::uint32_t(g.nodes.size() - 1));
    }
  auto at = [&](int x, int z) { return std::uint32_t(z * kSide + x); };
  for (int z = 0; z < kSide; ++z)
    for (int x = 0; x < kSide; ++x) {
      if (x == 7) continue;  // the last column is cut off: out of reach
      if (x + 1 < 7) g.nodes[at(x, z)].links.push_back({at(x + 1, z), 2.0f}), g.nodes[at(x + 1, z)].links.push_back({at(x, z), 2.0f});
      if (z + 1 < kSide) g.nodes[at(x, z)].links.push_back({at(x, z + 1), 2.0f}), g.nodes[at(x, z + 1)].links.push_back({at(x, z), 2.0f});
    }
  LookAheadMemo memo;
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  int found = 0;
  for (int q = 0; q < 300; ++q) {
    const glm::vec3 from{u(rng) * 14, 0, -u(rng) * 14}, toward{u(rng) * 14, 0, -u(rng) * 14};
    const glm::vec3 eye = from + glm::vec3(u(rng) * 4 - 2, 60 * kInch, u(rng) * 4 - 2);
    const auto plain = nav_route_points(g, m.world(), from, eye, toward);
    const auto kept = nav_route_points(g, m.world(), from, eye, toward, &memo);
    ASSERT_EQ(plain, kept) << q;
    found += plain ? 1 : 0;
  }
  EXPECT_GT(found, 10);
  EXPECT_GT(memo.paths.size(), 0u);
  EXPECT_EQ(memo.generation, g.generation);
  NavGraph other = g;
  other.generation = NavGraph::next_generation();
  (void)nav_route_points(other, m.world(), {0, 0, 0}, {0, 60 * kInch, 4}, {12, 0, -12}, &memo);
  EXPECT_EQ(memo.generation, other.generation);
  EXPECT_EQ(memo.paths.size(), 1u);
}

}  // namespace
}  // namespace bots::nav
