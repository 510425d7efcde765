#include "game/bots/tactical.hpp"
#include "game/bots/switches.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <unordered_map>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/panic.hpp"
#include "base/random.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "game/bots/demos.hpp"
#include "game/bots/lab.hpp"
#include "game/state/current_map.hpp"
#include "game/world/records.hpp"

namespace bots::tactical {

namespace ph = eng::physics;
using nav::kInch;
using nav::NavGraph;

namespace {

constexpr float kEye = 60.0f * kInch;
constexpr float kTarget = 48.0f * kInch;
constexpr float kFar = 2600.0f * kInch;

float horizontal(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

glm::vec3 flat_unit(glm::vec3 v) {
  const float l = std::hypot(v.x, v.z);
  return l > 0.0f && std::isfinite(l) ? glm::vec3(v.x / l, 0.0f, v.z / l) : glm::vec3(0.0f);
}

// A solid ray from `from` to `to`: true when nothing is in between (a target
// that gives no direction counts as seen).
bool sees(const RayCaster& ray, glm::vec3 from, glm::vec3 to) {
  const float d = glm::distance(from, to);
  if (!(d > 0.0f) || !std::isfinite(d)) return true;
  return !ray(from, (to - from) / d, d);
}

// Shuffles the first `keep` places (draws from k to n - 1) and keeps them.
template <class T>
void shuffle_keep(std::vector<T>& v, std::size_t keep, std::uint64_t seed) {
  if (v.size() <= keep) return;
  base::ChaCha12Rng rng(seed);
  for (std::size_t k = 0; k < keep; ++k) std::swap(v[k], v[rng.uniform_index(k, v.size())]);
  v.resize(keep);
}

}  // namespace

RayCaster world_ray_caster(const ph::CollisionWorld& world) {
  return [&world](glm::vec3 origin, glm::vec3 dir, float max) -> std::optional<float> {
    static const ph::QueryFilter filter = ph::QueryFilter::layers(nav::kSightMask);
    auto hit = world.cast_ray({origin, dir, max, true}, filter);
    if (!hit) return std::nullopt;
    return hit->distance;
  };
}

std::vector<SpawnArea> tactical_spawn_areas(std::span<const glm::vec3> spawns) {
  std::vector<std::size_t> parent(spawns.size());
  std::iota(parent.begin(), parent.end(), std::size_t(0));
  auto root = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (std::size_t i = 0; i < spawns.size(); ++i)
    for (std::size_t j = i + 1; j < spawns.size(); ++j)
      if (glm::distance(spawns[i], spawns[j]) < 400.0f * kInch) parent[root(i)] = root(j);
  std::vector<SpawnArea> areas;
  std::unordered_map<std::size_t, std::size_t> index;
  for (std::size_t i = 0; i < spawns.size(); ++i) {
    auto [it, fresh] = index.emplace(root(i), areas.size());
    if (fresh) areas.emplace_back();
    areas[it->second].members.push_back(i);
  }
  for (SpawnArea& a : areas) {
    glm::vec3 sum{0.0f};
    for (std::size_t m : a.members) sum += spawns[m];
    a.centre = sum / float(a.members.size());
  }
  return areas;
}

std::vector<float> tactical_traffic(const NavGraph& graph, std::span<const glm::vec3> spawns) {
  std::vector<float> traffic(graph.nodes.size(), 0.0f);
  struct Point {
    glm::vec3 pos;
    std::uint32_t node;
  };
  std::vector<Point> points;
  for (const glm::vec3& s : spawns)
    if (auto n = nav::nav_nearest_node(graph, s)) points.push_back({s, *n});
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j)
      if (glm::distance(points[i].pos, points[j].pos) > 800.0f * kInch) pairs.emplace_back(i, j);
  shuffle_keep(pairs, 400, 2);
  thread_local nav::NavScratch scratch;
  for (const auto& [i, j] : pairs) {
    std::unordered_map<std::uint32_t, float> table;
    for (int route = 0; route < 2; ++route) {
      nav::nav_scratch_resize(scratch, graph.nodes.size());
      auto path = nav::nav_astar_weighted(graph, scratch, points[i].node, points[j].node, 120000, table);
      nav::nav_scratch_reset(scratch);
      if (!path) break;
      for (std::uint32_t n : *path) {
        traffic[n] += 1.0f;
        table[n] += 40.0f * kInch;
        for (const nav::NavLink& l : graph.nodes[n].links) {
          traffic[l.to] += 0.35f;
          table[l.to] += 20.0f * kInch;
        }
      }
    }
  }
  float top = 1e-6f;
  for (float t : traffic) top = std::max(top, t);
  for (float& t : traffic) t /= top;
  return traffic;
}

std::vector<LanePoint> tactical_lane_points(const NavGraph& graph, const std::vector<float>& traffic) {
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < traffic.size() && i < graph.nodes.size(); ++i)
    if (traffic[i] > 0.08f) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return traffic[a] > traffic[b]; });
  std::vector<LanePoint> out;
  for (std::uint32_t n : order) {
    const glm::vec3 p = graph.nodes[n].pos;
    if (std::all_of(out.begin(), out.end(),
                    [&](const LanePoint& l) { return glm::distance(l.position, p) > 160.0f * kInch; }))
      out.push_back({n, p, traffic[n]});
    if (out.size() >= 220) break;
  }
  return out;
}

namespace {

void learned_blend(const NavGraph& graph, const MapHabits& habits, std::vector<float>& traffic) {
  std::vector<float> held(graph.nodes.size(), 0.0f);
  for (const glm::vec3& p : habits.traffic_points)
    for (std::uint32_t n : nav::nav_nodes_within(graph, p, 48.0f * kInch))
      held[n] += std::max(0.0f, 1.0f - glm::distance(graph.nodes[n].pos, p) / (48.0f * kInch));
  std::vector<float> positive;
  for (float h : held)
    if (h > 0.0f) positive.push_back(h);
  std::sort(positive.begin(), positive.end());
  float reference = 1.0f;
  if (!positive.empty()) reference = std::max(positive[positive.size() * 95 / 100], 1e-6f);
  for (std::size_t i = 0; i < traffic.size(); ++i)
    traffic[i] = 0.7f * std::min(held[i] / reference, 1.0f) + 0.3f * traffic[i];
}

std::vector<HoldingSpot> learned_spots(const NavGraph& graph, const std::vector<LanePoint>& lanes,
                                       const RayCaster& ray, const MapHabits& habits, bool old_look) {
  std::vector<HoldingSpot> out;
  const float r = habits.held_spots.empty() ? 1.0f : habits.held_spots.front().seconds;
  for (const HeldSpot& held : habits.held_spots) {
    if (held.seconds < 0.05f * r) break;
    auto node = nav::nav_nearest_node(graph, held.position);
    if (!node) continue;
    const glm::vec3 np = graph.nodes[*node].pos;
    if (glm::distance(np, held.position) > 40.0f * kInch) continue;
    if (std::any_of(out.begin(), out.end(),
                    [&](const HoldingSpot& s) { return glm::distance(s.position, np) < 60.0f * kInch; }))
      continue;
    const glm::vec3 eye = np + glm::vec3(0.0f, kEye, 0.0f);
    HoldingSpot spot;
    for (const LookDirection& look : held.looks) {
      // A look with no horizontal part keeps its clamped pitch: it points
      // straight up or down (and is cast so); only a zero look has no direction.
      glm::vec3 dir = look.dir;
      if (!old_look) {
        const glm::vec3 h = flat_unit(dir);
        const float pitch = std::clamp(std::asin(std::clamp(dir.y, -1.0f, 1.0f)), -0.2617994f, 0.2617994f);
        dir = {h.x * std::cos(pitch), std::sin(pitch), h.z * std::cos(pitch)};
      }
      float reach = kFar;
      const float len = glm::length(dir);
      if (len > 0.0f && std::isfinite(len)) {
        const glm::vec3 unit = dir / len;
        if (auto hit = ray(eye, unit, kFar)) {
          if (*hit < 250.0f * kInch && !old_look) continue;
          reach = *hit;
        }
        dir = unit;
      }
      reach = std::max(reach, 64.0f * kInch);
      Lane lane;
      lane.end = np + dir * reach;
      lane.weight = look.weight;
      const glm::vec3 h = flat_unit(dir);
      for (std::size_t i = 0; i < lanes.size(); ++i) {
        const glm::vec3 p = lanes[i].position;
        const float d = glm::distance(np, p);
        if (!(d >= 150.0f * kInch && d < kFar)) continue;
        if (!(glm::dot(flat_unit(p - np), h) > 0.77f)) continue;
        if (sees(ray, eye, p + glm::vec3(0.0f, kTarget, 0.0f))) lane.seen.push_back(std::uint16_t(i));
      }
      spot.lanes.push_back(std::move(lane));
    }
    if (spot.lanes.empty()) continue;
    for (const Lane& l : spot.lanes) spot.watched.insert(spot.watched.end(), l.seen.begin(), l.seen.end());
    std::sort(spot.watched.begin(), spot.watched.end());
    spot.watched.erase(std::unique(spot.watched.begin(), spot.watched.end()), spot.watched.end());
    spot.position = np;
    spot.facing = flat_unit(spot.lanes.front().end - np);
    spot.value = held.seconds;
    spot.weight = std::sqrt(held.seconds / r) * (held.players < 2 ? 0.6f : 1.0f);
    out.push_back(std::move(spot));
  }
  return out;
}

std::vector<HoldingSpot> generic_spots(const NavGraph& graph, const std::vector<float>& traffic,
                                       const std::vector<LanePoint>& lanes, const RayCaster& ray) {
  std::vector<std::uint32_t> candidates;
  for (std::uint32_t i = 0; i < graph.nodes.size(); ++i)
    if (!graph.nodes[i].crouch_only && graph.nodes[i].openness <= 0.75f) candidates.push_back(i);
  shuffle_keep(candidates, 900, 1);
  std::vector<HoldingSpot> spots;
  for (std::uint32_t n : candidates) {
    const glm::vec3 np = graph.nodes[n].pos;
    HoldingSpot spot;
    float sum = 0.0f;
    glm::vec3 dir_sum{0.0f};
    for (std::size_t i = 0; i < lanes.size(); ++i) {
      const float d = glm::distance(np, lanes[i].position);
      if (!(d >= 250.0f * kInch && d < kFar)) continue;
      if (!sees(ray, np + glm::vec3(0.0f, kEye, 0.0f), lanes[i].position + glm::vec3(0.0f, kTarget, 0.0f))) continue;
      spot.watched.push_back(std::uint16_t(i));
      const float w = lanes[i].traffic * (d < 400.0f * kInch ? 0.6f : d < 1600.0f * kInch ? 1.0f : 0.7f);
      sum += w;
      const glm::vec3 u = (lanes[i].position - np) / d;
      dir_sum += w * glm::vec3(u.x, 0.0f, u.z);
    }
    if (spot.watched.empty()) continue;
    spot.position = np;
    spot.facing = flat_unit(dir_sum);
    spot.value = sum * (1.0f - 0.6f * traffic[n]) * (1.25f - 0.5f * graph.nodes[n].openness);
    spots.push_back(std::move(spot));
  }
  std::stable_sort(spots.begin(), spots.end(), [](const HoldingSpot& a, const HoldingSpot& b) { return a.value > b.value; });
  std::vector<HoldingSpot> kept;
  for (HoldingSpot& s : spots) {
    if (std::all_of(kept.begin(), kept.end(),
                    [&](const HoldingSpot& k) { return glm::distance(k.position, s.position) > 220.0f * kInch; }))
      kept.push_back(std::move(s));
    if (kept.size() >= 80) break;
  }
  return kept;
}

}  // namespace

TacticalMap tactical_map_build(const NavGraph& graph, std::span<const glm::vec3> spawns, const RayCaster& ray,
                               const MapHabits* habits, bool old_look) {
  TacticalMap map;
  map.spawn_areas = tactical_spawn_areas(spawns);
  map.traffic = tactical_traffic(graph, spawns);
  if (habits && !habits->traffic_points.empty()) learned_blend(graph, *habits, map.traffic);
  map.lane_points = tactical_lane_points(graph, map.traffic);
  if (habits) map.spots = learned_spots(graph, map.lane_points, ray, *habits, old_look);
  map.from_real_matches = !map.spots.empty();
  for (HoldingSpot& s : generic_spots(graph, map.traffic, map.lane_points, ray)) {
    bool clear = true;
    for (const HoldingSpot& k : map.spots) clear = clear && glm::distance(k.position, s.position) > 220.0f * kInch;
    if (clear) map.spots.push_back(std::move(s));
  }
  return map;
}

// ---- team heat and spot choice -----------------------------------------

void tactical_add_heat(TeamIntel& intel, const NavGraph& graph, std::uint8_t team, glm::vec3 point, float amount) {
  TW_ASSERT(team < 2);
  auto& heat = intel.heat[team];
  if (heat.size() < graph.nodes.size()) heat.resize(graph.nodes.size(), 0.0f);
  for (std::uint32_t n : nav::nav_nodes_within(graph, point, 300.0f * kInch))
    heat[n] += amount * (1.0f - glm::distance(graph.nodes[n].pos, point) / (300.0f * kInch));
}

void tactical_decay_heat(TeamIntel& intel, float now) {
  const float elapsed = now - intel.last_decay;
  if (!(elapsed > 1.0f)) return;
  const float f = std::exp(-std::min(elapsed, 5.0f) / 85.0f);
  for (auto& list : intel.heat)
    for (float& h : list) h *= f;
  intel.last_decay = now;
}

float tactical_spot_score(const TacticalMap& map, std::size_t lane_point, const Trip& trip, const TeamIntel& intel,
                          std::uint8_t team) {
  TW_ASSERT(lane_point < map.lane_points.size() && team < 2);
  const LanePoint& p = map.lane_points[lane_point];
  float c = 1.0f;
  if (trip.given) {
    const float t = glm::distance(trip.a, trip.b);
    const float detour = glm::distance(p.position, trip.b) + glm::distance(p.position, trip.a) - t;
    c = 0.35f + std::exp(-detour / (0.35f * t + 300.0f * kInch));
  }
  const auto& heat = intel.heat[team];
  const float n = p.node < heat.size() ? heat[p.node] : 0.0f;
  return 1.5f * n / (1.0f + n) + c * p.traffic;
}

std::vector<glm::vec3> tactical_spot_watch_points(const TacticalMap& map, std::size_t spot, const Trip& trip,
                                                  const TeamIntel& intel, std::uint8_t team) {
  TW_ASSERT(spot < map.spots.size());
  const HoldingSpot& s = map.spots[spot];
  std::vector<glm::vec3> out;
  if (!s.lanes.empty()) {
    std::vector<std::pair<float, glm::vec3>> scored;
    for (const Lane& l : s.lanes) {
      float sum = 0.0f;
      for (std::uint16_t i : l.seen) sum += tactical_spot_score(map, i, trip, intel, team);
      scored.emplace_back(l.seen.empty() ? 0.5f * l.weight : (std::min(sum, 3.0f) + 0.5f) * l.weight, l.end);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [score, end] : scored) out.push_back(end);
    return out;
  }
  std::vector<std::pair<float, std::uint16_t>> scored;
  for (std::uint16_t i : s.watched) scored.emplace_back(tactical_spot_score(map, i, trip, intel, team), i);
  std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t k = 0; k < scored.size() && k < 3; ++k) out.push_back(map.lane_points[scored[k].second].position);
  return out;
}

FrontBand tactical_front_band(const TacticalMap& map, glm::vec3 from, glm::vec3 objective) {
  FrontBand band;
  const float e = horizontal(from, objective);
  if (e < 800.0f * kInch || map.lane_points.size() < 8) return band;
  band.axis = {-(objective.z - from.z) / e, 0.0f, (objective.x - from.x) / e};
  std::vector<float> offsets;
  for (const LanePoint& l : map.lane_points) offsets.push_back(glm::dot(l.position - from, band.axis));
  std::sort(offsets.begin(), offsets.end());
  const std::size_t n = offsets.size();
  const float lo = offsets[n / 10], hi = offsets[9 * n / 10];
  band.exists = true;
  band.origin = from;
  band.centre = (lo + hi) / 2.0f;
  band.half_width = std::max((hi - lo) / 2.0f, 300.0f * kInch);
  return band;
}

float objective_proximity_factor(std::span<const ObjectiveEntry> entries, std::uint8_t team, glm::vec3 point) {
  if (entries.empty()) return 1.0f;
  auto secure = [&](const ObjectiveEntry& e) {
    return e.owner == team && !e.contested && (e.capturing == team || e.capturing == 2);
  };
  const bool all = std::all_of(entries.begin(), entries.end(), secure);
  float d = INFINITY;
  for (const ObjectiveEntry& e : entries)
    if (all || !secure(e)) d = std::min(d, horizontal(point, e.position));
  const float q = d / (700.0f * kInch);
  return 0.5f + 1.5f * std::exp(-q * q);
}

std::optional<std::size_t> tactical_pick_spot(const TacticalMap& map, glm::vec3 bot, const Trip& trip,
                                              const TeamIntel& intel, std::uint8_t team,
                                              std::span<const std::size_t> claimed, bool halve_behind,
                                              const FrontBand& band, std::span<const ObjectiveEntry> objectives,
                                              float lane_offset, const std::function<std::size_t(std::size_t)>& draw) {
  std::vector<std::pair<float, std::size_t>> ranked;
  for (std::size_t s = 0; s < map.spots.size(); ++s) {
    if (std::find(claimed.begin(), claimed.end(), s) != claimed.end()) continue;
    const HoldingSpot& spot = map.spots[s];
    const float dist = glm::distance(spot.position, bot);
    if (!(dist < 3000.0f * kInch)) continue;
    float value = 0.0f;
    for (std::uint16_t i : spot.watched) value += tactical_spot_score(map, i, trip, intel, team);
    value /= dist / (1500.0f * kInch) + 1.0f;
    float o = 1.0f;
    if (band.exists) {
      const float off = glm::dot(spot.position - band.origin, band.axis);
      o = std::exp(-2.0f * std::abs((off - band.centre) / band.half_width - lane_offset));
    }
    if (!objectives.empty()) o *= objective_proximity_factor(objectives, team, spot.position);
    value *= o;
    if (map.from_real_matches) value *= spot.lanes.empty() ? 0.3f : spot.weight + 0.5f;
    for (std::size_t c : claimed)
      if (c < map.spots.size() && glm::distance(map.spots[c].position, spot.position) < 600.0f * kInch) {
        value *= 0.3f;
        break;
      }
    if (halve_behind && trip.given && glm::distance(spot.position, trip.a) < glm::distance(spot.position, trip.b))
      value *= 0.5f;
    ranked.emplace_back(value, s);
  }
  if (ranked.empty()) return std::nullopt;
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  const std::size_t k = draw(std::min<std::size_t>(3, ranked.size()));
  return ranked[std::min(k, ranked.size() - 1)].second;
}

// ---- developer dumps ----------------------------------------------------

std::string tactical_dump_text(const TacticalMap& map, const NavGraph& graph) {
  std::string out = "kind,x,y,z,value,dx,dz\n";
  auto it = std::back_inserter(out);
  for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
    const glm::vec3 p = graph.nodes[i].pos / kInch;
    fmt::format_to(it, "node,{:.0f},{:.0f},{:.0f},{:.3f},0,0\n", p.x, p.y, p.z, i < map.traffic.size() ? map.traffic[i] : 0.0f);
  }
  for (const LanePoint& l : map.lane_points) {
    const glm::vec3 p = l.position / kInch;
    fmt::format_to(it, "lane,{:.0f},{:.0f},{:.0f},{:.3f},0,0\n", p.x, p.y, p.z, l.traffic);
  }
  for (const HoldingSpot& s : map.spots) {
    const glm::vec3 p = s.position / kInch;
    fmt::format_to(it, "{},{:.0f},{:.0f},{:.0f},{:.3f},{:.3f},{:.3f}\n", s.lanes.empty() ? "spot" : "learned", p.x, p.y,
                   p.z, s.value, s.facing.x, s.facing.z);
  }
  for (const SpawnArea& a : map.spawn_areas) {
    const glm::vec3 p = a.centre / kInch;
    fmt::format_to(it, "area,{:.0f},{:.0f},{:.0f},{},0,0\n", p.x, p.y, p.z, a.members.size());
  }
  return out;
}

void tactical_dump_csv(const TacticalMap& map, const NavGraph& graph, const std::string& path) {
  (void)base::atomic_write_file(path, tactical_dump_text(map, graph));
}

std::string tactical_holdfit_rows(const NavGraph& graph, std::span<const glm::vec3> spawns, const RayCaster& ray,
                                  const MapHabits* habits, const std::string& map_name) {
  const auto areas = tactical_spawn_areas(spawns);
  const auto traffic = tactical_traffic(graph, spawns);
  const auto lanes = tactical_lane_points(graph, traffic);
  std::vector<std::uint32_t> sample;
  for (std::uint32_t i = 0; i < graph.nodes.size(); ++i)
    if (!graph.nodes[i].crouch_only) sample.push_back(i);
  shuffle_keep(sample, 2500, 3);
  std::string out;
  auto it = std::back_inserter(out);
  for (std::uint32_t n : sample) {
    const nav::NavNode& node = graph.nodes[n];
    float close = 0, mid = 0, far = 0, height = 0;
    std::size_t seen = 0;
    float lane_dist = INFINITY, spawn_dist = INFINITY;
    for (const LanePoint& l : lanes) {
      const float d = glm::distance(node.pos, l.position);
      lane_dist = std::min(lane_dist, d);
      if (!(d >= 250.0f * kInch && d < kFar)) continue;
      if (!sees(ray, node.pos + glm::vec3(0.0f, kEye, 0.0f), l.position + glm::vec3(0.0f, kTarget, 0.0f))) continue;
      (d < 400.0f * kInch ? close : d < 1600.0f * kInch ? mid : far) += l.traffic;
      ++seen;
      height += node.pos.y - l.position.y;
    }
    for (const SpawnArea& a : areas) spawn_dist = std::min(spawn_dist, glm::distance(node.pos, a.centre));
    float held = 0.0f;
    if (habits)
      for (const HeldSpot& h : habits->held_spots)
        if (horizontal(h.position, node.pos) <= 150.0f * kInch && std::abs(h.position.y - node.pos.y) <= 60.0f * kInch)
          held += h.seconds;
    const glm::vec3 p = node.pos / kInch;
    fmt::format_to(it, "{},{:.0f},{:.0f},{:.0f},{:.3f},{:.3f},{:.3f},{},{:.3f},{:.3f},{:.0f},{:.0f},{:.0f},{},{:.1f}\n",
                   map_name, p.x + 0.0f, -p.z + 0.0f, p.y + 0.0f, close, mid, far, seen, traffic[n], node.openness, lane_dist / kInch,
                   seen ? height / float(seen) / kInch : 0.0f, spawn_dist / kInch, node.links.size(), held);
  }
  return out;
}

bool tactical_holdfit_csv(const NavGraph& graph, std::span<const glm::vec3> spawns, const RayCaster& ray,
                          const MapHabits* habits, const std::string& map_name, const std::string& path) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(path, ec);
  std::ofstream f(path, std::ios::app | std::ios::binary);
  if (!f) return false;
  if (!existed)
    f << "map,x,y,z,close,mid,long,seen,traffic,exposure,lane_dist,height,spawn_dist,links,held\n";
  f << tactical_holdfit_rows(graph, spawns, ray, habits, map_name);
  f.flush();
  eng::log::info_to("tarnwick::bots::tactical", "hold fit: {} written to {}", map_name, path);
  return true;
}

// ---- the build system ----------------------------------------------------

namespace {

struct TacticalBuilt {
  TacticalMap map;
  bool exit_after = false;
};

}  // namespace

struct TacticalPending {
  eng::Task<TacticalBuilt> task;
};

void tactical_build_system(eng::World& world) {
  if (auto* pending = world.try_resource_mut<TacticalPending>()) {
    auto done = pending->task.try_take();
    if (!done) return;
    auto cmds = world.commands();
    cmds.remove_resource<TacticalPending>();
    if (!*done) {
      eng::log::warn_to("tarnwick::bots::tactical", "map analysis failed: {}", done->error().to_string());
      return;
    }
    if ((*done)->exit_after) {
      world.send(eng::AppExit{0});
      return;
    }
    cmds.insert_resource(std::move((*done)->map));
    return;
  }
  const auto* info = world.try_resource<const world::MapInfo>();
  const auto* shared = world.try_resource<const nav::NavCollision>();
  if (!info || !shared || !shared->graph || !shared->world || !world.has_resource<nav::NavGraph>() ||
      world.has_resource<TacticalMap>() || world.has_resource<demos::Loading>())
    return;
  auto* pools = world.try_resource_mut<eng::TaskPools>();
  if (!pools) return;
  std::vector<glm::vec3> spawns;
  for (const auto& s : info->spawn_points) spawns.push_back(s.position);
  std::string map_name = state::current_map_name();
  const auto* learned = world.try_resource<const LearnedHabits>();
  std::shared_ptr<const std::map<std::string, MapHabits>> maps = learned ? learned->maps : nullptr;
  const bool old_look = bots_lab_has("oldlook");
  const auto* switches = world.try_resource<BotSwitches>();
  std::optional<std::string> dump = switches ? switches->tactics_dump : std::nullopt;
  std::optional<std::string> holdfit = switches ? switches->holdfit : std::nullopt;
  TacticalPending pending;
  pending.task = pools->async_compute().spawn([graph = shared->graph, collision = shared->world,
                                               spawns = std::move(spawns), map_name = std::move(map_name),
                                               maps = std::move(maps), old_look, dump = std::move(dump),
                                               holdfit = std::move(holdfit)]() {
    const auto t0 = std::chrono::steady_clock::now();
    const MapHabits* habits = nullptr;
    if (maps && !map_name.empty()) {
      LearnedHabits lh{maps};
      habits = lh.find(map_name);
    }
    const RayCaster ray = world_ray_caster(*collision);
    TacticalBuilt built;
    built.map = tactical_map_build(*graph, spawns, ray, habits, old_look);
    std::size_t learned_spots = 0;
    for (const HoldingSpot& s : built.map.spots) learned_spots += s.lanes.empty() ? 0 : 1;
    eng::log::info_to("tarnwick::bots::tactical",
                      "map analysis: {} spawn areas, {} lane points, {} holding spots ({} from real matches) in {}",
                      built.map.spawn_areas.size(), built.map.lane_points.size(), built.map.spots.size(),
                      learned_spots, base::debug_duration(std::chrono::steady_clock::now() - t0));
    if (dump) tactical_dump_csv(built.map, *graph, *dump);
    if (holdfit && !map_name.empty()) {
      tactical_holdfit_csv(*graph, spawns, ray, habits, map_name, *holdfit);
      built.exit_after = true;
    }
    return built;
  });
  world.insert_resource(std::move(pending));
}

void tactical_clear(eng::World& world) {
  auto cmds = world.commands();
  cmds.remove_resource<TacticalMap>();
  cmds.remove_resource<TacticalPending>();
}

}  // namespace bots::tactical
