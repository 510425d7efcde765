/*
 * Turns text switches and the navigation graph into log lines that explain the graph against the
 * collision world. Two entry points, nav_explain and floor_line_probe, hold back until the
 * resources they need exist, then do their work and set a flag that makes later calls return
 * early. The work itself sits in functions that take plain inputs and return text or structs, so
 * it can run without a world of resources. Input and printed positions are in inches with z up,
 * while the graph and the rays use metres with y up, so conversions happen at these edges.
 */
#include "game/bots/nav_diagnostics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/number.hpp"
#include "base/split.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/switches.hpp"
#include "game/collision/layers.hpp"
#include "game/match/records/objectives.hpp"
#include "game/world/records.hpp"

namespace bots {
namespace {

constexpr const char* kTarget = "tarnwick::bots";
constexpr float kInch = 0.0254f;
// 32 in, since 32 * 0.0254 = 0.8128; cell indices times this give engine x and z.
constexpr float kCell = 0.8128f;
constexpr std::uint32_t kNavMask = collision::kMaskWorldPlayerClip;

using base::split;

// A piece that doesn't parse is dropped and leaves no gap, so callers judge by the count alone:
// "1, x, 2, 3" gives three numbers and passes as a point.
std::vector<float> numbers(std::string_view text) {
  std::vector<float> out;
  for (std::string_view piece : split(text, ','))
    if (auto f = base::parse_f32(base::trim_unicode(piece))) out.push_back(*f);
  return out;
}

// The nearest integer, halves away from zero, saturating; NaN as 0.
std::int32_t cell_of(float v) {
  if (std::isnan(v)) return 0;
  const float r = std::round(v);
  // As a float this literal rounds up to 2147483648, the first value an int32 can't hold, so the
  // cast below only sees values in range.
  if (r >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// Engine metres as the outside game's inches: "(x y z)".
std::string game_point(glm::vec3 p) {
  // The outside y is the engine's -z and the outside z is the engine's y. Dividing by -kInch makes
  // an engine z of 0 print as "-0".
  return fmt::format("({:.0f} {:.0f} {:.0f})", p.x / kInch, p.z / -kInch, p.y / kInch);
}

std::string optional_index(std::optional<std::uint32_t> n) { return n ? fmt::format("Some({})", *n) : "None"; }

eng::physics::QueryFilter nav_mask() { return eng::physics::QueryFilter::layers(kNavMask); }

// The neighbour's floor: rays down from 38, 20 and then 6 in above the
// point's floor, each ending 110 in below it; a start inside geometry tries
// the next one.
std::optional<float> neighbour_floor(const eng::physics::CollisionWorld& world, float x, float z, float f) {
  for (float above : {0.9652f, 0.508f, 0.1524f}) {
    const float start = f + above;
    const auto hit = world.cast_ray(eng::physics::Ray{{x, start, z}, {0, -1, 0}, above + 2.794f}, nav_mask());
    // The rays share one lower end, so a miss from a higher start ends the search; a lower start
    // would only cover part of the same line.
    if (!hit) return std::nullopt;
    // A hit within 0.05 in of the start is taken as starting inside geometry.
    if (hit->distance <= 0.00127f) continue;
    // An upward component under 0.7 is a slope steeper than about 45.6 degrees. It ends the
    // search, and no lower start is tried.
    if (hit->normal.y < 0.7f) return std::nullopt;
    return start - hit->distance;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::array<float, 3>> nav_explain_points(std::string_view text) {
  std::vector<std::array<float, 3>> out;
  for (std::string_view item : split(text, ';')) {
    const std::vector<float> n = numbers(item);
    if (n.size() == 3) out.push_back({n[0], n[1], n[2]});
  }
  return out;
}

std::vector<std::string> nav_explain_lines(const nav::NavGraph& graph, const eng::physics::CollisionWorld& world,
                                           std::array<float, 3> point) {
  // Snaps the point to the nearest cell centre, which is the place then described. An x of 100 in
  // is 2.54 m, or 3.125 cells, so cell 3, whose centre prints as 96.
  const std::int32_t cx = cell_of(point[0] * kInch / kCell), cz = cell_of(-point[1] * kInch / kCell);
  const float x = float(cx) * kCell, z = float(cz) * kCell;
  const auto floor = nav::nav_floor_below(world, x, z, point[2] * kInch);
  if (!floor) return {"no floor here"};
  const float f = *floor;
  const glm::vec3 p(x, f, z);
  const auto node = nav::nav_node_at_cell(graph, cx, cz, f);
  // Asked with a height of 70 in for standing and 50 in for crouching, both with 14 in as the last
  // argument.
  auto stands = [&](glm::vec3 at, float h) { return nav::nav_stand_clear(world, nav_mask(), at, h, 0.3556f); };
  std::vector<std::string> lines;
  lines.push_back(fmt::format("point {} node {} stands {} crouches {}", game_point(p), optional_index(node),
                              stands(p, 1.778f), stands(p, 1.27f)));
  static constexpr std::array<std::array<int, 2>, 8> kNeighbours = {
      {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
  for (const auto& [dx, dz] : kNeighbours) {
    const float nx = float(cx + dx) * kCell, nz = float(cz + dz) * kCell;
    // Measured from this point's floor, not from the height asked for, so a neighbour counts only
    // if its floor is within reach of f.
    const auto nf = neighbour_floor(world, nx, nz, f);
    if (!nf) {
      lines.push_back(fmt::format("  -> ({},{}): no floor in reach", dx, dz));
      continue;
    }
    const glm::vec3 q(nx, *nf, nz);
    const auto node2 = nav::nav_node_at_cell(graph, cx + dx, cz + dz, *nf);
    // The sweep wants a node, but the graph may have none here. A temporary one with just the
    // position lets the passage be tested either way.
    nav::NavNode from;
    from.pos = p;
    // True only for a link from this point to the neighbour, not the reverse, and a mantle link
    // doesn't count.
    bool linked = false;
    if (node && node2)
      for (const nav::NavLink& l : graph.nodes[*node].links)
        if (l.to == *node2 && !l.mantle) linked = true;
    // The climb is signed, so a drop prints as a negative number of inches.
    lines.push_back(fmt::format("  -> ({},{}) {}: climb {:.0f}, passage {}, stands {} crouches {}, node {}, linked {}", dx,
                                dz, game_point(q), (*nf - f) / kInch, nav::nav_sweep_clear(world, from, q),
                                stands(q, 1.778f), stands(q, 1.27f), optional_index(node2), linked));
  }
  return lines;
}

// An index past the end of the flags counts as unreachable. Both lists come out in ascending
// order, which the tie rule of the gap search relies on.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> split_reachable(std::uint32_t first,
                                                                                  std::uint32_t end,
                                                                                  const std::vector<bool>& reachable) {
  std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> out;
  for (std::uint32_t i = first; i < end; ++i)
    (i < reachable.size() && reachable[i] ? out.first : out.second).push_back(i);
  return out;
}

std::vector<DiagnosticLine> objective_check_lines(const nav::NavGraph& graph, const std::vector<glm::vec3>& spawns,
                                                  const std::vector<ObjectiveTarget>& targets) {
  std::vector<DiagnosticLine> out;
  // Spawns with no node near are left out here, so they don't count in the "reached from" total
  // either.
  std::vector<std::uint32_t> spawn_nodes;
  for (const glm::vec3& s : spawns)
    if (auto n = nav::nav_nearest_node(graph, s)) spawn_nodes.push_back(*n);
  // Each spawn used costs a search over the graph, so only the first 24 with a node are taken.
  const std::size_t used = std::min<std::size_t>(24, spawn_nodes.size());
  std::vector<std::vector<bool>> reach;
  for (std::size_t i = 0; i < used; ++i) reach.push_back(nav::nav_reachable_from(graph, spawn_nodes[i]));
  for (const ObjectiveTarget& t : targets) {
    const auto n = nav::nav_nearest_node(graph, t.pos);
    if (!n) {
      out.push_back({true, fmt::format("objective check: {}: no navigation point near", t.label)});
      continue;
    }
    std::size_t reached = 0, reaches = 0;
    for (const auto& r : reach) reached += *n < r.size() && r[*n] ? 1 : 0;
    // Links have a direction, so the way back needs its own search from the objective. "Reached
    // from 4, reaches 0" would mean a place that can be entered but not left towards those spawns.
    const std::vector<bool> from = nav::nav_reachable_from(graph, *n);
    for (std::size_t i = 0; i < used; ++i) reaches += spawn_nodes[i] < from.size() && from[spawn_nodes[i]] ? 1 : 0;
    out.push_back({false, fmt::format("objective check: {}: nearest point {:.0f} units off ({} links), reached from {}/{} "
                                      "spawns, reaches {}",
                                      t.label, glm::distance(t.pos, graph.nodes[*n].pos) / kInch,
                                      graph.nodes[*n].links.size(), reached, reach.size(), reaches)});
  }
  // The island report needs a first spawn with a point.
  if (spawn_nodes.empty()) return out;
  // At least one spawn node exists at this point, so reach has a front. "First spawn" means the
  // first one that has a node near.
  const std::vector<bool>& f0 = reach.front();
  const auto n_nodes = static_cast<std::uint32_t>(graph.nodes.size());
  const auto r0 = static_cast<std::uint64_t>(std::count(f0.begin(), f0.end(), true));
  // No island report when nine tenths are reached. The division rounds down: of 25 nodes, 225 / 10
  // gives 22, so 22 reached is enough and 21 is not. The 64-bit product can't overflow.
  if (r0 >= std::uint64_t(9) * n_nodes / 10) return out;
  const auto [reachable, unreachable] = split_reachable(0, n_nodes, f0);
  struct Gap {
    std::uint32_t u;
    float distance;
    std::uint32_t r;
  };
  std::vector<Gap> gaps;
  if (!reachable.empty())
    for (std::uint32_t u : unreachable) {
      // Compares each unreachable node with every reachable one, so the cost is the product of the
      // two counts.
      Gap g{u, std::numeric_limits<float>::infinity(), reachable.front()};
      for (std::uint32_t r : reachable) {
        const float d = glm::distance(graph.nodes[u].pos, graph.nodes[r].pos);
        // Strictly less, so among equally near nodes the lowest index stays.
        if (d < g.distance) {
          g.distance = d;
          g.r = r;
        }
      }
      gaps.push_back(g);
    }
  // Equal gaps keep their node order, so the same graph gives the same report.
  std::stable_sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.distance < b.distance; });
  out.push_back({false, fmt::format("objective check: {} of {} points can't be reached from the first spawn",
                                    unreachable.size(), n_nodes)});
  std::vector<glm::vec3> printed;
  for (const Gap& g : gaps) {
    if (printed.size() >= 8) break;
    const glm::vec3 u = graph.nodes[g.u].pos;
    // An unreachable point within 5.08 m (200 in) of one already printed is skipped, so the eight
    // lines aren't all spent on one stretch of an island's edge.
    if (std::any_of(printed.begin(), printed.end(), [&](glm::vec3 p) { return glm::distance(p, u) < 5.08f; })) continue;
    printed.push_back(u);
    out.push_back({false, fmt::format("  gap {:.0f} units: {} to {}", g.distance / kInch, game_point(u),
                                      game_point(graph.nodes[g.r].pos))});
  }
  return out;
}

// Numbers after the fifth are ignored.
std::optional<FloorLine> floor_line_parse(std::string_view text) {
  const std::vector<float> n = numbers(text);
  if (n.size() < 5) return std::nullopt;
  FloorLine l{n[0], n[1], n[2], n[3], 0};
  const float c = n[4];
  // The literal rounds to 2^32 as a float, so any value reaching the cast fits. Fractions are cut
  // (2.9 gives 2), and negatives and NaN fail both tests and leave 0.
  if (c >= 4294967295.0f) l.count = std::numeric_limits<std::uint32_t>::max();
  else if (c > 0.0f) l.count = static_cast<std::uint32_t>(c);
  return l;
}

std::optional<std::vector<std::string>> floor_line_lines(const FloorLine& line, const DownRay& ray) {
  // Rays start at 15.24 m, which is 600 in, so the height printed below is 600 minus the hit
  // distance in inches: a hit 560 in down is z 40.
  auto origin = [](float x, float y) { return glm::vec3(x * kInch, 15.24f, -y * kInch); };
  // The first point is tested even when the count is 0. None tells the caller to try again, while
  // an empty list is a finished result.
  if (!ray(origin(line.x0, line.y0))) return std::nullopt;
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < line.count; ++i) {
    // Computed from the index rather than summed step by step, so rounding errors don't pile up
    // along the line.
    const float x = line.x0 + line.dx * float(i), y = line.y0 + line.dy * float(i);
    if (auto hit = ray(origin(x, y)))
      out.push_back(fmt::format("floor line ({:.0f} {:.0f}): z {:.1f} normal.y {:.2f}", x, y, 600.0f - hit->first / kInch,
                                hit->second));
    else
      out.push_back(fmt::format("floor line ({:.0f} {:.0f}): none", x, y));
  }
  return out;
}

void nav_explain(eng::World& world) {
  bool& done = world.local<bool>();
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  const auto* graph = world.try_resource<nav::NavGraph>();
  const auto* map = world.try_resource<world::MapInfo>();
  const auto* objectives = world.try_resource<match::Objectives>();
  // Returns with done unset while a resource is absent, so a later call tries again.
  if (done || !graph || !map || !objectives) return;
  const auto* switches_res = world.try_resource<BotSwitches>();
  // Either arm yields a temporary that the reference keeps alive to the end of the function.
  // Without the resource, default switches apply.
  const BotSwitches& switches = switches_res ? *switches_res : BotSwitches{};
  if (const auto& text = switches.nav_explain)
    for (const auto& p : nav_explain_points(*text))
      for (const std::string& line : nav_explain_lines(*graph, spatial.world(), p))
        eng::log::info_to(kTarget, "nav explain: {}", line);
  if (switches.sim) {
    std::vector<glm::vec3> spawns;
    for (const auto& s : map->spawn_points) spawns.push_back(s.position);
    std::vector<ObjectiveTarget> targets;
    for (const auto& f : objectives->flags) targets.push_back({fmt::format("flag {}", char(f.label)), f.position});
    for (const auto& s : objectives->sites) targets.push_back({fmt::format("site {}", char(s.label)), s.position});
    for (const DiagnosticLine& l : objective_check_lines(*graph, spawns, targets)) {
      if (l.warning) eng::log::warn_to(kTarget, "{}", l.text);
      else eng::log::info_to(kTarget, "{}", l.text);
    }
  }
  // Set even when no switch asked for output, so a switch turned on afterwards has no effect.
  done = true;
}

void floor_line_probe(eng::World& world) {
  bool& done = world.local<bool>();
  if (done || !world.has_resource<world::MapInfo>()) return;
  const auto* switches = world.try_resource<BotSwitches>();
  const std::optional<std::string> text = switches ? switches->floor_line : std::nullopt;
  // No line was asked for, so the probe retires for good.
  if (!text) {
    done = true;
    return;
  }
  const auto line = floor_line_parse(*text);
  const auto* spatial = &world.resource<eng::physics::SpatialQuery>();
  if (!line) return;
  const DownRay ray = [spatial](glm::vec3 origin) -> std::optional<std::pair<float, float>> {
    // 50.8 m is 2000 in, so from 600 in up the ray reaches down to z -1400.
    const auto hit = spatial->cast_ray(eng::physics::Ray{origin, {0, -1, 0}, 50.8f, true},
                                       eng::physics::QueryFilter::layers(kNavMask));
    if (!hit) return std::nullopt;
    return std::pair{hit->distance, hit->normal.y};
  };
  const auto lines = floor_line_lines(*line, ray);
  // No floor under the first point yet: done stays unset and the next call probes again.
  if (!lines) return;
  done = true;
  for (const std::string& l : *lines) eng::log::info_to(kTarget, "{}", l);
}

}  // namespace bots
