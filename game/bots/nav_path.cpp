// Path searches over the navigation graph: one bounded A* core behind the
// synchronous searches, the shared time-sliced job and the look-ahead.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "game/bots/nav.hpp"

namespace bots::nav {

namespace ph = eng::physics;

namespace {

constexpr std::uint64_t kJobSlice = 1500;
// Total expansions for one job, spread over 40 slices of kJobSlice.
constexpr std::uint64_t kJobLimit = 60000;
constexpr std::uint64_t kLookAheadBudget = 8000;

// Heap order: the entry with the smaller key (then the smaller node) on top.
bool heap_after(const NavOpenEntry& a, const NavOpenEntry& b) {
  // The standard heap keeps the greatest entry on top, so the comparisons are reversed. Breaking
  // ties by node fixes the order of equal keys, whatever order they were pushed in.
  if (a.key != b.key) return a.key > b.key;
  return a.node > b.node;
}

void push_open(NavSearch& s, NavOpenEntry e) {
  s.open.push_back(e);
  std::push_heap(s.open.begin(), s.open.end(), heap_after);
}

// Needs a non-empty list. The heap call only moves the top entry to the back, from where it is
// then taken off.
NavOpenEntry pop_open(NavSearch& s) {
  std::pop_heap(s.open.begin(), s.open.end(), heap_after);
  NavOpenEntry e = s.open.back();
  s.open.pop_back();
  return e;
}

// Must come before a node's first write to the scratch arrays. The reset visits only the nodes
// listed here, so a write to an unlisted node would leak into the next search.
void touch(NavScratch& s, std::uint32_t n) {
  if (s.touched_flag[n]) return;
  s.touched_flag[n] = true;
  s.touched.push_back(n);
}

// Limit leaves the open list and scratch ready for another call with a higher limit, while Found
// and Failed end the search.
enum class Step : std::uint8_t { Found, Failed, Limit };

// Runs the loop until the goal, an empty open list, or `limit` expansions in
// all; `extra` gives the extra cost of entering a node.
template <class Extra>
Step run_search(const NavGraph& g, NavScratch& sc, NavSearch& s, std::uint64_t limit, Extra&& extra, NavPath& out) {
  const glm::vec3 goal_pos = g.nodes[s.goal].pos;
  for (;;) {
    if (s.open.empty()) return Step::Failed;
    const NavOpenEntry top = pop_open(s);
    const std::uint32_t n = top.node;
    // Tested before the limit, so a goal on top of the heap is still found when the expansions are
    // used up.
    if (n == s.goal) {
      nav_expanded_total().fetch_add(s.expanded, std::memory_order_relaxed);
      out.clear();
      for (std::uint32_t at = n; at != kNoNode; at = sc.parent[at]) {
        out.push_back(at);
        if (out.size() > g.nodes.size()) break;  // a parent cycle cannot happen; never loop on one
      }
      std::reverse(out.begin(), out.end());
      return Step::Found;
    }
    // A node is pushed again each time its cost improves, and the older entries stay in the heap.
    // This drops them when they surface.
    if (sc.closed[n]) continue;
    sc.closed[n] = true;
    if (s.expanded >= limit) {
      // Not expanded yet: open it again so a resumed search expands it.
      sc.closed[n] = false;
      push_open(s, top);
      return Step::Limit;
    }
    const float base = sc.best[n];
    for (const NavLink& l : g.nodes[n].links) {
      const std::uint32_t t = l.to;
      // Closed nodes are not opened again, so the path is sure to be the cheapest only while
      // entering a node costs at least the straight distance covered.
      if (t >= g.nodes.size() || sc.closed[t]) continue;
      touch(sc, t);
      // NaN marks a cost not asked for yet. Once asked it holds for the whole search, so a job
      // spread over many calls doesn't see it change midway.
      if (std::isnan(sc.extra[t])) sc.extra[t] = extra(t);
      // With base 5, link cost 3 and extra 2 the tentative cost is 10. It replaces any best above
      // 10, and with the goal 4 m off the heap key is 14.
      const float tentative = l.cost + base + sc.extra[t];
      if (sc.best[t] > tentative) {
        sc.best[t] = tentative;
        sc.parent[t] = n;
        push_open(s, {tentative + glm::distance(g.nodes[t].pos, goal_pos), t});
      }
    }
    ++s.expanded;
  }
}

// The scratch arrays are indexed by node number without further checks, so they must have been
// fitted to this graph first.
bool valid_pair(const NavGraph& g, const NavScratch& sc, std::uint32_t start, std::uint32_t goal) {
  return start < g.nodes.size() && goal < g.nodes.size() && sc.best.size() == g.nodes.size();
}

}  // namespace

// Grows by a search's expansions when that search reaches its goal. Threads may add at once;
// relaxed order is enough because no other data depends on the count.
std::atomic<std::uint64_t>& nav_expanded_total() {
  static std::atomic<std::uint64_t> total{0};
  return total;
}

void nav_scratch_resize(NavScratch& s, std::size_t count) {
  // With an equal count the contents stay as they are, which is what lets a sliced job resume.
  // Clearing between searches is nav_scratch_reset's task.
  if (s.best.size() == count) return;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  s.best.assign(count, std::numeric_limits<float>::infinity());
  s.parent.assign(count, kNoNode);
  s.closed.assign(count, false);
  s.extra.assign(count, nan);
  s.touched_flag.assign(count, false);
  s.touched.clear();
}

// Costs only as much as the last search touched, not the size of the graph.
void nav_scratch_reset(NavScratch& s) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (std::uint32_t n : s.touched) {
    if (n >= s.best.size()) continue;
    s.best[n] = std::numeric_limits<float>::infinity();
    s.parent[n] = kNoNode;
    s.closed[n] = false;
    s.extra[n] = nan;
    s.touched_flag[n] = false;
  }
  s.touched.clear();
}

// Expects valid indices and a clean scratch. The open list lives in the returned search and the
// costs and parents in the scratch, so the two must be kept and dropped together.
NavSearch nav_astar_begin(const NavGraph& graph, NavScratch& scratch, std::uint32_t start, std::uint32_t goal) {
  NavSearch s;
  s.goal = goal;
  touch(scratch, start);
  scratch.best[start] = 0.0f;
  s.open.push_back({glm::distance(graph.nodes[start].pos, graph.nodes[goal].pos), start});
  return s;
}

// None means either no route or a spent budget. The scratch is left dirty, and the caller must
// reset it before the next search.
std::optional<NavPath> nav_astar(const NavGraph& graph, NavScratch& scratch, std::uint32_t start, std::uint32_t goal,
                                 std::uint64_t budget) {
  if (!valid_pair(graph, scratch, start, goal)) return std::nullopt;
  NavSearch s = nav_astar_begin(graph, scratch, start, goal);
  NavPath path;
  if (run_search(graph, scratch, s, budget, [](std::uint32_t) { return 0.0f; }, path) == Step::Found) return path;
  return std::nullopt;
}

std::optional<NavPath> nav_astar_weighted(const NavGraph& graph, NavScratch& scratch, std::uint32_t start,
                                          std::uint32_t goal, std::uint64_t budget,
                                          const std::unordered_map<std::uint32_t, float>& extra) {
  if (!valid_pair(graph, scratch, start, goal)) return std::nullopt;
  NavSearch s = nav_astar_begin(graph, scratch, start, goal);
  NavPath path;
  auto cost = [&](std::uint32_t n) {
    auto it = extra.find(n);
    // Nodes not in the map cost nothing extra.
    return it == extra.end() ? 0.0f : it->second;
  };
  if (run_search(graph, scratch, s, budget, cost, path) == Step::Found) return path;
  return std::nullopt;
}

std::optional<NavPath> nav_find_path_tls(const NavGraph& graph, std::uint32_t start, std::uint32_t goal,
                                         std::uint64_t budget) {
  // One scratch per thread needs no lock and keeps its memory between calls. The path holds its
  // own copy of the node numbers, so the reset can follow at once.
  thread_local NavScratch scratch;
  nav_scratch_resize(scratch, graph.nodes.size());
  auto path = nav_astar(graph, scratch, start, goal, budget);
  nav_scratch_reset(scratch);
  return path;
}

NavJobResult nav_path_job(PathJob& job, const NavGraph& graph, std::uint64_t requester, std::uint32_t start,
                          std::uint32_t goal, float now, const NavExtraCost& extra_cost) {
  // A job of another graph holds node indices of that graph: drop it before
  // the scratch is fitted to this one.
  if (job.search && job.generation != graph.generation) {
    job.search.reset();
    nav_scratch_reset(job.scratch);
  }
  nav_scratch_resize(job.scratch, graph.nodes.size());
  // An invalid request is refused without disturbing a job already running on this graph.
  if (start >= graph.nodes.size() || goal >= graph.nodes.size()) return {NavJobKind::NoPath, {}};

  auto discard = [&] {
    job.search.reset();
    nav_scratch_reset(job.scratch);
  };
  if (job.search) {
    const float age = now - job.started;
    if (job.owner == requester) {
      // The owner's job restarts when over one second old or when the goal changes. A changed
      // start doesn't restart it, so the path can begin where the owner stood when the job began.
      if (age > 1.0f || job.search->goal != goal) discard();
    } else {
      // Another requester can take over only after a second: with a job started at 10.0, a call at
      // 10.6 gets Busy and one at 11.2 starts its own search.
      if (age > 1.0f)
        discard();
      else
        return {NavJobKind::Busy, {}};
    }
  }
  if (!job.search) {
    if (start == goal) return {NavJobKind::Path, {start}};
    job.search = nav_astar_begin(graph, job.scratch, start, goal);
    job.owner = requester;
    job.started = now;
    job.generation = graph.generation;
  }

  NavSearch& s = *job.search;
  // s.expanded counts over all slices, so the limit is a running total: 1500 in the first call,
  // 3000 in the second. If the 40th reaches 60000 without the goal, the job ends with NoPath.
  const std::uint64_t limit = std::min(s.expanded + kJobSlice, kJobLimit);
  auto cost = [&](std::uint32_t n) { return extra_cost ? extra_cost(n) : 0.0f; };
  NavPath path;
  const Step step = run_search(graph, job.scratch, s, limit, cost, path);
  if (step == Step::Found) {
    discard();
    return {NavJobKind::Path, std::move(path)};
  }
  // The count is read before discard, which destroys the search that s refers to.
  if (step == Step::Failed || s.expanded >= kJobLimit) {
    discard();
    return {NavJobKind::NoPath, {}};
  }
  return {NavJobKind::Pending, {}};
}

std::optional<NavJobInfo> nav_path_job_current(const PathJob& job, const NavGraph& graph) {
  // Node numbers mean nothing in another graph, so a job from an older generation is reported as
  // none.
  if (!job.search || job.generation != graph.generation) return std::nullopt;
  return NavJobInfo{job.owner, job.search->goal, job.started};
}

std::optional<glm::vec3> nav_route_points(const NavGraph& graph, const ph::CollisionWorld& world, glm::vec3 from,
                                          glm::vec3 eye, glm::vec3 toward, LookAheadMemo* memo) {
  auto a = nav_nearest_node(graph, from);
  auto b = nav_nearest_node(graph, toward);
  if (!a || !b) return std::nullopt;
  NavPath own;
  const NavPath* path = &own;
  if (*a == *b) {
    own = {*a};
  } else if (memo) {
    // Emptied as a whole on a new graph or when full. Checking before the insert keeps the size
    // within kLookAheadMemoSize.
    if (memo->generation != graph.generation || memo->paths.size() >= kLookAheadMemoSize) {
      memo->paths.clear();
      memo->generation = graph.generation;
    }
    // Start in the high half, goal in the low half, so the two directions between a pair are
    // stored apart: 1 to 2 gives 4294967298.
    const std::uint64_t key = (std::uint64_t(*a) << 32) | *b;
    auto it = memo->paths.find(key);
    // A failed search is stored too, as an empty entry, so a pair without a path isn't searched
    // again until the memo is emptied.
    if (it == memo->paths.end()) it = memo->paths.emplace(key, nav_find_path_tls(graph, *a, *b, kLookAheadBudget)).first;
    if (!it->second) return std::nullopt;
    path = &*it->second;
  } else {
    auto found = nav_find_path_tls(graph, *a, *b, kLookAheadBudget);
    if (!found) return std::nullopt;
    own = std::move(*found);
  }
  static const ph::QueryFilter sight = ph::QueryFilter::layers(kSightMask);
  std::optional<glm::vec3> candidate;
  for (std::size_t i = 0; i < path->size(); ++i) {
    const glm::vec3 p = graph.nodes[(*path)[i]].pos + glm::vec3(0.0f, 60.0f * kInch, 0.0f);
    const float d = glm::distance(eye, p);
    // When the point is the eye itself the direction would divide by zero, so it counts as visible
    // without a ray.
    bool visible = p == eye;
    if (!visible && d > 0.0f) visible = !world.ray_blocked({eye, (p - eye) / d, d, true}, sight);
    if (visible) {
      candidate = p;
    } else if (i >= 3) {
      break;
    }
  }
  // A candidate within 300 in (7.62 m) of the eye gives none, even if an earlier point on the path
  // was farther away.
  if (candidate && glm::distance(*candidate, eye) > 300.0f * kInch) return candidate;
  return std::nullopt;
}

}  // namespace bots::nav
