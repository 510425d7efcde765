#include "game/cover/bots.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <glm/geometric.hpp>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/nav.hpp"

namespace cover::bots {
namespace {

constexpr float kLineHeight = 30 * kInch;
constexpr float kEndStep = 24 * kInch;

float flat_distance(glm::vec3 a, glm::vec3 b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The first k of 1..7 at which the wall is missing along `dir`.
std::optional<int> wall_end(const Space& space, const CoverPoint& p, glm::vec3 dir) {
  for (int k = 1; k <= 7; ++k)
    if (!wall_behind(space, p.pos, p.normal, dir * (kEndStep * static_cast<float>(k)))) return k;
  return std::nullopt;
}

glm::vec3 along_of(glm::vec3 n) { return {-n.z, 0.0f, n.x}; }

}  // namespace

void cover_map_scan(const Space& space, std::span<const glm::vec3> points, CoverMap& map, std::size_t budget) {
  const std::size_t end = std::min(points.size(), map.scanned + budget);
  for (std::size_t i = map.scanned; i < end; ++i) {
    auto spot = find_cover_spot(space, points[i], glm::vec3(0.0f));
    if (!spot) continue;
    const std::size_t from = map.spots.size() > 60 ? map.spots.size() - 60 : 0;
    bool near = false;
    for (std::size_t j = from; j < map.spots.size(); ++j)
      if (glm::distance(map.spots[j].pos, spot->pos) <= 36 * kInch) {
        near = true;
        break;
      }
    if (!near) map.spots.push_back(*spot);
  }
  map.scanned = std::max(map.scanned, end);
}

void cover_map_build(eng::World& world) {
  if (!cover_enabled()) return;
  auto& map = world.resource_mut<CoverMap>();
  const auto* graph = world.try_resource<::bots::nav::NavGraph>();
  const std::optional<std::uint64_t> gen = graph ? std::optional(graph->generation) : std::nullopt;
  if (gen != map.generation) {
    map = CoverMap{};
    map.generation = gen;
  }
  const auto* spatial = world.try_resource<eng::physics::SpatialQuery>();
  if (!graph || !spatial || map.scanned >= graph->nodes.size()) return;
  std::vector<glm::vec3> points;
  const std::size_t end = std::min(graph->nodes.size(), map.scanned + 120);
  points.resize(end);
  for (std::size_t i = map.scanned; i < end; ++i) points[i] = graph->nodes[i].pos;
  cover_map_scan(spatial->world(), points, map, 120);
}

glm::vec3 nearest_enemy_position(std::span<const PawnAt> pawns, const combat::Pawn& bot, glm::vec3 bot_position,
                                 glm::vec3 start, std::uint8_t mode) {
  glm::vec3 best = start;
  float best_d = glm::distance(start, bot_position);
  for (const PawnAt& p : pawns) {
    if (!p.pawn || combat::same_side(*p.pawn, bot, mode)) continue;
    const float d = glm::distance(p.position, bot_position);
    if (d < best_d) {
      best = p.position;
      best_d = d;
    }
  }
  return best;
}

std::optional<CoverPoint> pick_cover_point(const Space& space, std::span<const CoverPoint> points, glm::vec3 from,
                                           glm::vec3 threat, float range, bool hop) {
  const float d = flat_distance(from, threat);
  struct Kept {
    std::size_t index;
    float e;
  };
  std::vector<Kept> kept;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const CoverPoint& p = points[i];
    glm::vec3 t(threat.x - p.pos.x, 0.0f, threat.z - p.pos.z);
    const float tl = glm::length(t);
    t = tl > 0.0f ? t / tl : glm::vec3(0.0f);
    if (!(glm::dot(t, p.normal) < -0.3f)) continue;
    const float e = glm::distance(from, p.pos);
    if (!(e < range)) continue;
    if (hop ? !(e > 60 * kInch && flat_distance(p.pos, threat) < d - 3.0f) : !(e > 0.0f)) continue;
    kept.push_back({i, e});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.e < b.e; });
  const std::size_t tests = std::min<std::size_t>(kept.size(), 10);
  for (std::size_t k = 0; k < tests; ++k) {
    const CoverPoint& p = points[kept[k].index];
    const glm::vec3 a = from + glm::vec3(0, kLineHeight, 0);
    const glm::vec3 b = p.pos + glm::vec3(0, kLineHeight, 0);
    const float len = glm::distance(a, b);
    if (!(len > 0.0f)) return p;
    if (!cover_ray(space, a, b - a, len)) return p;
  }
  return std::nullopt;
}

void bot_leave_cover(eng::Entity bot, float now, bool high, eng::Commands& commands, Cooldowns& cooldowns,
                     std::string_view reason) {
  eng::log::info_to("tarnwick::cover::bots", "bot cover: {} done ({})", bot, reason);
  cooldowns[bot] = now + 7.0f;
  commands.remove<BotCover, InCover>(bot);
  commands.insert(bot, LeavingCover{now, high});
}

std::optional<float> cover_has_end(const Space& space, const CoverPoint& point) {
  const glm::vec3 along = along_of(point.normal);
  const auto r = wall_end(space, point, along);
  const auto l = wall_end(space, point, -along);
  if (!r && !l) return std::nullopt;
  if (r && !l) return 1.0f;
  if (l && !r) return -1.0f;
  return *l < *r ? -1.0f : 1.0f;
}

std::optional<CoverPoint> find_spot_with_edge(const Space& space, std::span<const CoverPoint> points) {
  for (const CoverPoint& p : points) {
    auto side = cover_has_end(space, p);
    if (!side) continue;
    const glm::vec3 along = along_of(p.normal);
    bool wall = true;
    for (float inches : {10.0f, 20.0f, 30.0f})
      if (!wall_behind(space, p.pos, p.normal, -along * *side * (inches * kInch))) {
        wall = false;
        break;
      }
    if (wall) return p;
  }
  return std::nullopt;
}

}  // namespace cover::bots
