/*
 * Grows a graph of floor points outward from the spawn points: each seed is snapped to its grid
 * cell, a downward probe finds neighbouring floors, a capsule sweep decides whether a body can
 * cross, and links are stored with their cost. Mantle passes then join ledges and flood on from
 * the nodes they add, and an openness figure is measured once the nodes are final. Nodes are
 * referred to by index, and the cell map must list every index, since lookups go through it. The
 * frame-driven part copies the colliders, runs the build on a task, polls it, and publishes the
 * result as resources.
 */
#include "game/bots/nav.hpp"
#include "game/bots/switches.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/collision.hpp"
#include "game/movement/mantle.hpp"
#include "game/world/records.hpp"

namespace bots::nav {

namespace ph = eng::physics;

namespace {

constexpr float kStandHeight = 70.0f * kInch;
constexpr float kCrouchHeight = 50.0f * kInch;
constexpr float kBodyRadius = 14.0f * kInch;
// The highest rise that is walked; anything above becomes a jump link. The same 18 in appears as
// the literal 0.4572 in the standing test, the floor probe and the sweep, so a change here has to
// be made there too.
constexpr float kStep = 18.0f * kInch;
// Two floors in one cell closer than this count as one node: heights of 0 and 20 in share a node,
// 0 and 30 in get one each.
constexpr float kSameFloor = 24.0f * kInch;

const ph::QueryFilter& nav_filter() {
  static const ph::QueryFilter f = ph::QueryFilter::layers(kNavMask);
  return f;
}

// Casting a double outside the int32 range, or NaN, is undefined behaviour, so those cases are
// settled before the cast. Both limits are exact in a double, which they would not be in a float.
std::int32_t saturate_i32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// A downward probe from `top` ending at `bottom`: the hit distance.
std::optional<ph::RayHit> ray_down(const ph::CollisionWorld& world, float x, float top, float bottom, float z) {
  ph::Ray ray{{x, top, z}, {0.0f, -1.0f, 0.0f}, top - bottom, true};
  return world.cast_ray(ray, nav_filter());
}

float horizontal_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// Numbers start at 1, so the 0 that a fresh PathJob or LookAheadMemo holds matches no graph.
// Relaxed order is enough because only uniqueness matters, not the order of other memory.
std::uint64_t NavGraph::next_generation() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Cells are centred on multiples of the cell size, not cornered on them: x = 1.3 m is 1.6 cells
// and rounds to cell 2, whose centre is 1.6256 m.
CellKey nav_cell_of(glm::vec3 p) {
  return {saturate_i32(std::round(double(p.x) / double(kCell))), saturate_i32(std::round(double(p.z) / double(kCell)))};
}

glm::vec3 nav_cell_centre(CellKey c, float y) { return {float(c.x) * kCell, y, float(c.z) * kCell}; }

bool nav_stand_clear(const ph::CollisionWorld& world, const ph::QueryFilter& filter, glm::vec3 floor, float h,
                     float r) {
  // Cylinder length without the two caps. For h = 70 in and r = 14 in it is 70 - 18 - 28 - 2 = 22
  // in, centred 45.5 in up, so the capsule spans 20.5 to 70.5 in. With a wide radius the length
  // clamps to 0 and a sphere remains that reaches beyond that span: h = 50 in and r = 22 in covers
  // 13.5 to 57.5 in.
  const float segment = std::max(h - 0.4572f - 2.0f * r - 0.0508f, 0.0f);
  const float centre = (h - 0.4572f) / 2.0f + 0.4953f;
  return !world.any_overlap(ph::Shape::capsule(r, segment), ph::Pose{floor + glm::vec3(0.0f, centre, 0.0f)}, filter);
}

// Looks for a floor from 38 in above y down to 110 in below it. A hit almost at the ray's start
// means the start lies in or against geometry, such as a low ceiling, so the probe is repeated
// from 20 in and then 6 in above y before giving up.
std::optional<float> nav_floor_below(const ph::CollisionWorld& world, float x, float z, float y) {
  const float bottom = y - 2.794f;
  constexpr float kInside = 0.00127f;
  float top = y + 0.9144f + 0.0508f;
  auto hit = ray_down(world, x, top, bottom, z);
  if (!hit) return std::nullopt;
  if (hit->distance <= kInside) {
    top = y + 0.4572f + 0.0508f;
    hit = ray_down(world, x, top, bottom, z);
    if (!hit) return std::nullopt;
    if (hit->distance <= kInside) {
      top = y + 0.1524f;
      hit = ray_down(world, x, top, bottom, z);
      if (!hit || hit->distance <= kInside) return std::nullopt;
    }
  }
  // Rejects surfaces steeper than about 45 degrees. A steep hit ends the search; no floor beneath
  // it is looked for.
  if (hit->normal.y < 0.7f) return std::nullopt;
  return top - hit->distance;
}

// Slides a 32 in tall capsule level from one point to the other. Its centre is 35 in above the
// higher of the two floors, so its bottom is at 19 in and a step of 18 in does not block it.
bool nav_sweep_clear(const ph::CollisionWorld& world, const NavNode& from, glm::vec3 to) {
  const float dist = horizontal_distance(from.pos, to);
  // Also guards the division below; points with no horizontal distance between them, or a NaN one,
  // count as clear.
  if (!(dist > 0.0f)) return true;
  const float h = std::max(from.pos.y, to.y) + 0.4572f + 0.0254f + 0.4064f;
  static const ph::Shape capsule = ph::Shape::capsule(kBodyRadius, 4.0f * kInch);
  glm::vec3 dir{to.x - from.pos.x, 0.0f, to.z - from.pos.z};
  dir /= dist;
  return !world.cast_shape(capsule, ph::Pose{{from.pos.x, h, from.pos.z}}, dir, dist, ph::CastMode::StopAtStart,
                           nav_filter());
}

// Adds a node without looking for an existing one or for the node limit; callers check both first.
// Gives none when not even a crouched body fits. The push may reallocate the nodes, so references
// into them do not survive this call.
std::optional<std::uint32_t> nav_add_node(NavGraph& graph, const ph::CollisionWorld& world, glm::vec3 floor) {
  NavNode node;
  float height = kStandHeight;
  if (!nav_stand_clear(world, nav_filter(), floor, kStandHeight, kBodyRadius)) {
    if (!nav_stand_clear(world, nav_filter(), floor, kCrouchHeight, kBodyRadius)) return std::nullopt;
    node.crouch_only = true;
    height = kCrouchHeight;
  }
  // Width is measured at the height that fitted: class 0 has under 22 in of clear radius, class 1
  // has 22 in, class 2 has 30 in. Narrower classes cost more to enter.
  if (nav_stand_clear(world, nav_filter(), floor, height, 22.0f * kInch)) {
    node.width_class = 1;
    if (nav_stand_clear(world, nav_filter(), floor, height, 30.0f * kInch)) node.width_class = 2;
  }
  node.pos = floor;
  const auto index = static_cast<std::uint32_t>(graph.nodes.size());
  graph.nodes.push_back(std::move(node));
  graph.cells[nav_cell_of(floor)].push_back(index);
  return index;
}

std::optional<std::uint32_t> nav_node_at_cell(const NavGraph& graph, std::int32_t cx, std::int32_t cz, float y) {
  auto it = graph.cells.find({cx, cz});
  if (it == graph.cells.end()) return std::nullopt;
  for (std::uint32_t i : it->second)
    if (std::abs(graph.nodes[i].pos.y - y) < kSameFloor) return i;
  return std::nullopt;
}

// Breadth-first flood from the queued nodes. A node is queued only when it is created, so each is
// expanded once and its links are made once. Links are one-way: a drop of up to 110 in can be
// linked downwards while the way back up is found too high. The queue comes back empty.
void nav_expand_frontier(NavGraph& graph, const ph::CollisionWorld& world, std::vector<std::uint32_t>& queue) {
  static constexpr std::array<std::array<int, 2>, 8> kNeighbours{
      {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
  std::size_t head = 0;
  while (head < queue.size()) {
    // Copied out by value, since the push further down can reallocate the queue.
    const std::uint32_t s = queue[head++];
    const CellKey sc = nav_cell_of(graph.nodes[s].pos);
    for (const auto& [dx, dz] : kNeighbours) {
      const CellKey nc{sc.x + dx, sc.z + dz};
      const glm::vec3 centre = nav_cell_centre(nc, 0.0f);
      const float sy = graph.nodes[s].pos.y;
      auto floor = nav_floor_below(world, centre.x, centre.z, sy);
      if (!floor) continue;
      const glm::vec3 probed{centre.x, *floor, centre.z};
      if (!nav_sweep_clear(world, graph.nodes[s], probed)) continue;
      auto t = nav_node_at_cell(graph, nc.x, nc.z, *floor);
      // At the node limit no floor points are added, but links between existing nodes are still
      // made.
      if (!t && graph.nodes.size() < kMaxNodes) {
        t = nav_add_node(graph, world, probed);
        if (t) queue.push_back(*t);
      }
      if (!t) continue;
      // Taken only after the possible insertion above, which could have moved the nodes.
      const NavNode& target = graph.nodes[*t];
      float c = glm::distance(graph.nodes[s].pos, probed);
      // The detour is doubled for crouching before the width charge is added: a straight 32 in
      // link costs 46 in into a narrow standing node and 64 + 14 = 78 in into a narrow crouching
      // one.
      if (target.crouch_only) c *= 2.0f;
      if (target.width_class == 0)
        c += 14.0f * kInch;
      else if (target.width_class == 1)
        c += 5.0f * kInch;
      NavLink link{*t, c, false, false};
      if (*floor > sy + kStep) {
        // The large surcharge makes a path search prefer a walk of up to about 400 in more over a
        // jump.
        link.cost = c + 400.0f * kInch;
        link.jump = true;
      }
      graph.nodes[s].links.push_back(link);
    }
  }
  queue.clear();
}

// Tries a mantle from each node near each mantle box, using the movement code's own ledge and
// clearance checks. New ledge nodes are flooded at the end of a pass, so the next pass can mantle
// from floors that were only reached by the last one; three passes bound the chain.
std::size_t nav_mantle_passes(NavGraph& graph, const NavProbe& probe) {
  if (!probe.world || probe.mantle_boxes.empty()) return 0;
  movement::MoveContext ctx = movement::MoveContext::over(*probe.world);
  ctx.filter = nav_filter();
  ctx.mantle_surfaces = probe.mantle_surfaces;
  ctx.sort_lists();
  std::size_t total = 0;
  for (int pass = 0; pass < 3; ++pass) {
    std::size_t added = 0;
    std::vector<std::uint32_t> queue;
    for (const auto& [lo, hi] : probe.mantle_boxes) {
      const glm::vec3 centre{(lo.x + hi.x) / 2.0f, lo.y, (lo.z + hi.z) / 2.0f};
      const float radius = std::hypot(hi.x - lo.x, hi.z - lo.z) / 2.0f + 48.0f * kInch;
      for (std::uint32_t n : nav_nodes_within(graph, centre, radius)) {
        const glm::vec3 np = graph.nodes[n].pos;
        // The node must be no more than 40 in below the box's bottom and at least one step below
        // its top.
        if (!(lo.y - 40.0f * kInch <= np.y && np.y <= hi.y - kStep)) continue;
        const glm::vec3 closest{std::clamp(np.x, std::min(lo.x, hi.x), std::max(lo.x, hi.x)), np.y,
                                std::clamp(np.z, std::min(lo.z, hi.z), std::max(lo.z, hi.z))};
        const float k = horizontal_distance(np, closest);
        // The lower bound drops nodes inside the box's footprint, where k is 0 and the direction
        // would be a division by zero.
        if (!(k >= 1.0f * kInch && k <= 48.0f * kInch)) continue;
        const glm::vec3 dir{(closest.x - np.x) / k, 0.0f, (closest.z - np.z) / k};
        // The pawn is tested 16 in short of the box: from 40 in away it is moved 24 in forward,
        // and from under 16 in it stays where it is.
        const float move = std::max(k - 0.381f - 0.0254f, 0.0f);
        const glm::vec3 stand = np + dir * move;
        // Yaw 0 faces -z, hence both signs are turned: a box towards +x gives minus a quarter
        // turn.
        const float yaw = std::atan2(-dir.x, -dir.z);
        const movement::LedgeProbe ledge = movement::mantle_find_ledge(ctx, stand, 0, yaw);
        if (ledge.kind == 2) continue;
        const movement::MantleEnd end = movement::mantle_check_clearance(ctx, ledge.wall_dir, ledge.ledge, ledge.kind);
        const glm::vec3 dest = end.end;
        const CellKey dc = nav_cell_of(dest);
        const glm::vec3 dcentre = nav_cell_centre(dc, dest.y);
        auto floor = nav_floor_below(*probe.world, dcentre.x, dcentre.z, dest.y);
        // The landing is moved to its cell's centre, so the floor there must lie within a step of
        // where the mantle ended.
        if (!floor || !(std::abs(*floor - dest.y) <= kStep)) continue;
        auto t = nav_node_at_cell(graph, dc.x, dc.z, *floor);
        if (!t && graph.nodes.size() < kMaxNodes) {
          t = nav_add_node(graph, *probe.world, {dcentre.x, *floor, dcentre.z});
          if (t) queue.push_back(*t);
        }
        if (!t || *t == n) continue;
        auto& links = graph.nodes[n].links;
        // One link per pair: a walk or jump link already there wins, and later passes do not add
        // the same mantle again.
        if (std::any_of(links.begin(), links.end(), [&](const NavLink& l) { return l.to == *t; })) continue;
        links.push_back({*t, glm::distance(graph.nodes[n].pos, dest) + 150.0f * kInch, false, true});
        ++added;
      }
    }
    total += added;
    // The queue is empty here too, because a newly created node always gains a link and is
    // counted.
    if (added == 0) break;
    nav_expand_frontier(graph, *probe.world, queue);
  }
  return total;
}

// Stores the share of eight level rays, 45 degrees apart and 48 in above the floor, that run 160
// in unblocked; six clear rays give 0.75. Player-clip geometry is not in the mask, so it does not
// lower the figure.
void nav_openness(NavGraph& graph, const ph::CollisionWorld& world) {
  static const ph::QueryFilter sight = ph::QueryFilter::layers(kSightMask);
  for (NavNode& node : graph.nodes) {
    int open = 0;
    for (int i = 0; i < 8; ++i) {
      const float a = float(i) * 0.785398163f;
      ph::Ray ray{node.pos + glm::vec3(0.0f, 48.0f * kInch, 0.0f), {std::cos(a), 0.0f, std::sin(a)}, 160.0f * kInch,
                  true};
      if (!world.ray_blocked(ray, sight)) ++open;
    }
    node.openness = float(open) / 8.0f;
  }
}

std::vector<std::uint32_t> nav_nodes_within(const NavGraph& graph, glm::vec3 centre, float radius) {
  std::vector<std::uint32_t> out;
  // Written so that a NaN radius is refused along with a negative one.
  if (!(radius >= 0.0f) || graph.nodes.empty()) return out;
  // Rounding up covers all candidates because nodes sit on cell centres: 48 in is 1.5 cells, so
  // two cells are scanned each way. The cap keeps the conversion to an integer in range.
  const auto r = static_cast<std::int32_t>(std::min(std::ceil(radius / kCell), 1.0e6f));
  const CellKey c = nav_cell_of(centre);
  for (std::int32_t dx = -r; dx <= r; ++dx)
    for (std::int32_t dz = -r; dz <= r; ++dz) {
      auto it = graph.cells.find({c.x + dx, c.z + dz});
      if (it == graph.cells.end()) continue;
      for (std::uint32_t i : it->second) {
        const glm::vec3 p = graph.nodes[i].pos;
        if (std::abs(p.y - centre.y) < 120.0f * kInch && glm::distance(p, centre) <= radius) out.push_back(i);
      }
    }
  return out;
}

// Searches square rings of cells outwards and stops at the first ring holding a usable node, even
// if a further ring has one with a better score. Gives none beyond three cells.
std::optional<std::uint32_t> nav_nearest_node(const NavGraph& graph, glm::vec3 point) {
  const CellKey c = nav_cell_of(point);
  for (std::int32_t ring = 0; ring <= 3; ++ring) {
    std::optional<std::uint32_t> best;
    float best_score = 0.0f;
    for (std::int32_t dx = -ring; dx <= ring; ++dx)
      for (std::int32_t dz = -ring; dz <= ring; ++dz) {
        // Keeps only the ring's edge; the inner cells were searched in earlier rounds.
        if (std::max(std::abs(dx), std::abs(dz)) != ring) continue;
        auto it = graph.cells.find({c.x + dx, c.z + dz});
        if (it == graph.cells.end()) continue;
        for (std::uint32_t i : it->second) {
          const glm::vec3 p = graph.nodes[i].pos;
          const float dy = p.y - point.y;
          // Accepts floors from 72 in below the point to 40 in above it.
          if (!(dy >= -72.0f * kInch && dy <= 40.0f * kInch)) continue;
          // Height counts double, to favour the point's own floor: a node 10 in higher and 20 in
          // away scores 40 and loses to a level one 35 in away.
          const float score = 2.0f * std::abs(dy) + horizontal_distance(p, point);
          if (!best || score < best_score) {
            best = i;
            best_score = score;
          }
        }
      }
    if (best) return best;
  }
  return std::nullopt;
}

// Follows links in their own direction only, so a node that can be dropped to is marked even when
// there is no way back. A start outside the graph gives all false.
std::vector<bool> nav_reachable_from(const NavGraph& graph, std::uint32_t start) {
  std::vector<bool> seen(graph.nodes.size(), false);
  if (start >= graph.nodes.size()) return seen;
  std::vector<std::uint32_t> stack{start};
  seen[start] = true;
  while (!stack.empty()) {
    const std::uint32_t n = stack.back();
    stack.pop_back();
    for (const NavLink& l : graph.nodes[n].links)
      if (l.to < seen.size() && !seen[l.to]) {
        // Marked when pushed rather than when popped, so no node enters the stack twice.
        seen[l.to] = true;
        stack.push_back(l.to);
      }
  }
  return seen;
}

// With no spawn points the answer is false, and build_nav_graph then starts nothing.
bool nav_collision_ready(const ph::CollisionWorld& world, std::span<const glm::vec3> spawns) {
  for (std::size_t i = 0; i < spawns.size() && i < 3; ++i) {
    ph::Ray ray{spawns[i] + glm::vec3(0.0f, 40.0f * kInch, 0.0f), {0.0f, -1.0f, 0.0f}, 200.0f * kInch, true};
    if (world.ray_blocked(ray, nav_filter())) return true;
  }
  return false;
}

// The stages depend on their order: mantles need the flooded nodes to start from, and openness
// comes last because the mantle passes still add nodes. A null world gives an empty graph.
NavGraph nav_build_graph(const NavProbe& probe, std::span<const glm::vec3> spawns) {
  NavGraph graph;
  if (!probe.world) return graph;
  const ph::CollisionWorld& world = *probe.world;
  std::vector<std::uint32_t> queue;
  for (const glm::vec3& s : spawns) {
    const CellKey c = nav_cell_of(s);
    const glm::vec3 centre = nav_cell_centre(c, s.y);
    auto floor = nav_floor_below(world, centre.x, centre.z, s.y);
    // Spawns sharing a cell and floor seed one node only.
    if (!floor || nav_node_at_cell(graph, c.x, c.z, *floor)) continue;
    if (graph.nodes.size() >= kMaxNodes) break;
    if (auto n = nav_add_node(graph, world, {centre.x, *floor, centre.z})) queue.push_back(*n);
  }
  nav_expand_frontier(graph, world, queue);
  nav_mantle_passes(graph, probe);
  nav_openness(graph, world);
  return graph;
}

// Counts directed links, so a passage walkable both ways adds two; mantles are included in the
// link total.
NavCounts nav_link_counts(const NavGraph& graph) {
  NavCounts c;
  for (const NavNode& n : graph.nodes) {
    c.links += n.links.size();
    for (const NavLink& l : n.links) c.mantles += l.mantle ? 1 : 0;
  }
  return c;
}

std::string nav_dump_text(const NavGraph& graph) {
  std::string out;
  for (const NavNode& n : graph.nodes)
    fmt::format_to(std::back_inserter(out), "{:.0f},{:.0f},{:.0f},{}\n", n.pos.x / kInch, n.pos.y / kInch,
                   n.pos.z / kInch, n.links.size());
  return out;
}

// Reads the live world, so it runs before the task starts; the task then works on the copy alone.
NavSnapshot nav_snapshot_colliders(const eng::World& world) {
  NavSnapshot snap;
  snap.world = std::make_shared<ph::CollisionWorld>();
  const std::uint32_t wanted = kNavMask | kSightMask | collision::bits(collision::Layer::Mantle);
  for (auto [e, collider, pos, rot, layers] :
       world.query<ph::Collider, ph::Position, ph::Rotation, ph::CollisionLayers>(eng::Without<ph::ColliderDisabled>{})) {
    if ((layers.memberships & wanted) == 0) continue;
    ph::BodyDesc desc;
    desc.shape = collider.shape;
    desc.pose = ph::Pose{pos.value, rot.value};
    desc.layers = layers;
    desc.kind = ph::BodyKind::Static;
    (void)snap.world->add(e, desc);
  }
  for (auto [e, mantle, collider] : world.query<collision::MantleSurface, ph::Collider>()) {
    snap.mantle_surfaces.push_back(e);
    const ph::Aabb box = ph::shape_aabb(collider.shape);
    snap.mantle_boxes.emplace_back(box.min, box.max);
  }
  // Sorts indices instead of the surfaces themselves, because each box must stay at the same
  // position as its surface.
  std::vector<std::size_t> order(snap.mantle_surfaces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return snap.mantle_surfaces[a] < snap.mantle_surfaces[b]; });
  // Shares the collision world already filled above; the colliders are not copied again.
  NavSnapshot sorted{snap.world, {}, {}};
  for (std::size_t i : order) {
    sorted.mantle_surfaces.push_back(snap.mantle_surfaces[i]);
    sorted.mantle_boxes.push_back(snap.mantle_boxes[i]);
  }
  return sorted;
}

namespace {

// Holds the graph twice: one to become the NavGraph resource, one shared with background work. The
// copy carries the same generation, so work keyed to either fits both.
struct BuiltGraph {
  NavGraph graph;
  std::shared_ptr<const NavGraph> shared;
  NavSnapshot snapshot;
};

}  // namespace

// A build under way on a background task.
struct NavBuildPending {
  eng::Task<BuiltGraph> task;
};

namespace {

// `dump`: the file the graph's nodes are written to (TARNWICK_NAVDUMP).
base::Result<BuiltGraph> run_build(NavSnapshot snap, std::vector<glm::vec3> spawns, std::optional<std::string> dump) {
  const auto t0 = std::chrono::steady_clock::now();
  NavProbe probe{snap.world.get(), snap.mantle_surfaces, snap.mantle_boxes};
  NavGraph graph = nav_build_graph(probe, spawns);
  const NavCounts counts = nav_link_counts(graph);
  eng::log::info_to("tarnwick::bots::nav", "nav graph: {} points, {} links ({} mantles) in {}", graph.nodes.size(),
                    counts.links, counts.mantles,
                    base::debug_duration(std::chrono::steady_clock::now() - t0));
  if (dump) (void)base::atomic_write_file(*dump, nav_dump_text(graph));
  BuiltGraph out;
  // The copy has to be made before the graph is moved from on the next line.
  out.shared = std::make_shared<const NavGraph>(graph);
  out.graph = std::move(graph);
  out.snapshot = std::move(snap);
  return out;
}

}  // namespace

// Called each frame, it does one of three things: polls a build under way, does nothing while a
// graph exists, or starts a build when the map and its collision are present.
void build_nav_graph(eng::World& world) {
  if (auto* pending = world.try_resource_mut<NavBuildPending>()) {
    std::optional<base::Result<BuiltGraph>> done = pending->task.try_take();
    if (!done) return;
    auto cmds = world.commands();
    cmds.remove_resource<NavBuildPending>();
    if (!*done) {
      eng::log::warn_to("tarnwick::bots::nav", "nav graph: build failed: {}", done->error().to_string());
      // No graph was inserted, so a later call can start the build again.
      return;
    }
    BuiltGraph& built = **done;
    // The collision handed over is the copy the graph was built against, so later analyses see the
    // same geometry.
    cmds.insert_resource(NavCollision{built.snapshot.world, built.shared, built.snapshot.mantle_surfaces});
    cmds.insert_resource(std::move(built.graph));
    return;
  }
  const auto* info = world.try_resource<const world::MapInfo>();
  if (!info || world.has_resource<NavGraph>()) return;
  const auto* spatial = world.try_resource<const ph::SpatialQuery>();
  if (!spatial) return;
  std::vector<glm::vec3> spawns;
  for (const auto& s : info->spawn_points) spawns.push_back(s.position);
  // Not an error: the next call asks again.
  if (!nav_collision_ready(spatial->world(), spawns)) return;

  NavSnapshot snap = nav_snapshot_colliders(world);
  auto* pools = world.try_resource_mut<eng::TaskPools>();
  if (!pools) return;  // the bots plugin makes sure the pools exist
  const auto* switches = world.try_resource<BotSwitches>();
  NavBuildPending pending;
  // The lambda is mutable so that its captures can be moved on into the build rather than copied.
  pending.task = pools->async_compute().spawn([snap = std::move(snap), spawns = std::move(spawns),
                                               dump = switches ? switches->nav_dump : std::nullopt]() mutable {
    return run_build(std::move(snap), std::move(spawns), std::move(dump));
  });
  world.insert_resource(std::move(pending));
}

// Removing the graph is also what lets build_nav_graph start anew, since it refuses while one
// exists. The pending build must go as well, or its graph of the earlier collision would still be
// handed over.
void nav_clear(eng::World& world) {
  auto cmds = world.commands();
  cmds.remove_resource<NavGraph>();
  cmds.remove_resource<NavCollision>();
  // A build under way finishes on its task and its result is dropped.
  cmds.remove_resource<NavBuildPending>();
}

}  // namespace bots::nav
