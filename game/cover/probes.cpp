/*
 * Finds walls a pawn can stand against by casting solid rays through one helper that fixes the
 * cover layer. The core search starts from a point at floor level; the dash search and the grid
 * scan first find such a point, then hand it over. No state is kept between calls, though the
 * stand-off comes from the tunables where no argument gives it. A failed search gives an empty
 * optional, false or an empty list.
 */
#include "game/cover/probes.hpp"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/physics/collision_world.hpp"

namespace cover {
namespace {

namespace ph = eng::physics;

constexpr float kLowHeight = 24 * kInch;
constexpr float kHighHeight = 40 * kInch;
constexpr float kTopHeight = 62 * kInch;
constexpr float kReach = 46 * kInch;
// Longer than kReach by 12 inches, so a wall whose upper part is set back a little still counts as
// high.
constexpr float kTopReach = 58 * kInch;
constexpr float kCell = 40 * kInch;

std::optional<ph::RayHit> ray(const Space& space, glm::vec3 origin, glm::vec3 dir, float length) {
  ph::Ray r{origin, dir, length, true};
  return space.cast_ray(r, ph::QueryFilter::layers(kCoverMask));
}

// Unit horizontal part of v, or zero.
glm::vec3 flat_unit(glm::vec3 v) {
  const glm::vec3 f(v.x, 0.0f, v.z);
  const float len = std::sqrt(f.x * f.x + f.z * f.z);
  // The negated comparison also catches NaN, which would pass a plain len <= 0 test.
  if (!(len > 0.0f) || !std::isfinite(len)) return glm::vec3(0.0f);
  const float inv = 1.0f / len;
  // A tiny length can have an infinite inverse and a huge one a subnormal inverse; neither would
  // scale f to unit length.
  if (!std::isnormal(inv)) return glm::vec3(0.0f);
  return f * inv;
}

// Lets a wall tilt about 20 degrees from vertical, since asin(0.35) is about 20.5 degrees.
bool upright(glm::vec3 n) { return std::abs(n.y) < 0.35f; }

}  // namespace

glm::vec3 look_direction(float yaw, float pitch) {
  // Angles are in radians: positive pitch looks up, and a yaw of pi/2 looks along -x.
  const glm::quat q = glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
  return q * glm::vec3(0, 0, -1);
}

glm::vec3 flat_direction(float yaw, float pitch) { return flat_unit(look_direction(yaw, pitch)); }

std::optional<RayResult> cover_ray(const Space& space, glm::vec3 origin, glm::vec3 direction, float max_distance) {
  const float len = glm::length(direction);
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  // Dividing by the length keeps max_distance in world units however long the direction is.
  auto hit = ray(space, origin, direction / len, max_distance);
  if (!hit) return std::nullopt;
  return RayResult{hit->distance, hit->normal};
}

std::optional<CoverPoint> find_cover_spot(const Space& space, glm::vec3 feet, glm::vec3 facing) {
  return find_cover_spot(space, feet, facing, tunables().stand_off);
}

std::optional<CoverPoint> find_cover_spot(const Space& space, glm::vec3 feet, glm::vec3 facing, float stand_off_in) {
  const glm::vec3 f = flat_unit(facing);
  const float s = stand_off_in * kInch;
  std::optional<CoverPoint> best;
  float best_score = 0.0f;
  for (int i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) * 2.0f * 3.14159265358979f / 16.0f;
    const glm::vec3 d(std::sin(a), 0.0f, std::cos(a));
    // The wall must also face back along the ray within about 45 degrees, so grazing hits on side
    // walls are dropped.
    auto counts = [&](std::optional<ph::RayHit> h) {
      return h && upright(h->normal) && -glm::dot(h->normal, d) > 0.7f;
    };
    auto low = ray(space, feet + glm::vec3(0, kLowHeight, 0), d, kReach);
    if (!counts(low)) continue;
    auto high_hit = ray(space, feet + glm::vec3(0, kHighHeight, 0), d, kReach);
    if (!counts(high_hit)) continue;
    const glm::vec3 n = flat_unit(high_hit->normal);
    auto top = ray(space, feet + glm::vec3(0, kTopHeight, 0), d, kTopReach);
    // The top ray only sorts high from low cover; a miss still leaves a valid low spot.
    const bool high = top && upright(top->normal);
    const float t = high_hit->distance;
    // Distance costs at most 0.3. Facing a wall 0.8 m ahead scores 1 - 0.3 * 0.8 / 1.168, about
    // 0.79; the next direction, 22.5 degrees off, scores about 0.70. With a zero facing the
    // nearest hit wins.
    const float score = f.x * d.x + f.z * d.z - 0.3f * t / kReach;
    // The hit point is moved off the wall along its normal, not back along the ray, so slanted
    // rays keep the same stand-off.
    CoverPoint c{{feet.x + d.x * t + n.x * s, feet.y, feet.z + d.z * t + n.z * s}, {n.x, 0.0f, n.z}, high};
    if (!best || score > best_score) {
      best = c;
      best_score = score;
    }
  }
  return best;
}

std::optional<CoverPoint> find_dash_spot(const Space& space, glm::quat view_rotation, glm::vec3 view_position,
                                         glm::vec3 pawn) {
  glm::vec3 dir = view_rotation * glm::vec3(0, 0, -1);
  const float len = glm::length(dir);
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  dir /= len;
  auto hit = ray(space, view_position, dir, 1300 * kInch);
  if (!hit || !(std::abs(hit->normal.y) <= 0.35f)) return std::nullopt;
  const float s = tunables().stand_off * kInch;
  const glm::vec3 n = flat_unit(hit->normal);
  // Starting 50 inches above the hit with a 120 inch ray finds floors down to 70 inches below it.
  // Looking at a point 2 m above the floor therefore gives no spot.
  const glm::vec3 p = hit->point + n * s + glm::vec3(0, 50 * kInch, 0);
  auto floor = ray(space, p, glm::vec3(0, -1, 0), 120 * kInch);
  if (!floor) return std::nullopt;
  const glm::vec3 g = p - glm::vec3(0, floor->distance, 0);
  auto spot = find_cover_spot(space, g, -n);
  if (!spot) return std::nullopt;
  const float dx = spot->pos.x - pawn.x, dz = spot->pos.z - pawn.z;
  const float h = std::sqrt(dx * dx + dz * dz);
  // Measured to the final spot, not to the wall hit; both bounds are exclusive.
  if (h > 80 * kInch && h < 1100 * kInch) return spot;
  return std::nullopt;
}

bool wall_behind(const Space& space, glm::vec3 point, glm::vec3 normal, glm::vec3 offset, float stand_off_in) {
  const float len = glm::length(normal);
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  const glm::vec3 n = normal / len;
  // The offset shifts the ray sideways so callers can test how far the wall extends. The extra 14
  // inches tolerate a pawn standing somewhat too far out.
  auto hit = ray(space, point + offset + glm::vec3(0, 32 * kInch, 0), -n, (stand_off_in + 14.0f) * kInch);
  return hit && glm::dot(hit->normal, n) > 0.9f;
}

std::vector<CoverPoint> cover_spots_near(const Space& space, glm::vec3 centre, float radius) {
  std::vector<CoverPoint> out;
  const float q = radius / kCell;
  std::int64_t k = 0;
  // The range is checked before the cast, because converting NaN or an out-of-range float to an
  // integer is undefined. A radius of 2.5 m gives k = 2, hence 25 probes; one between zero and a
  // cell still probes the centre.
  if (std::isnan(q)) k = 0;
  else if (q >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) k = std::numeric_limits<std::int32_t>::max();
  else if (q <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) k = std::numeric_limits<std::int32_t>::min();
  else k = static_cast<std::int64_t>(q);
  if (k < 0) return out;
  const float stand_off = tunables().stand_off;
  for (std::int64_t i = -k; i <= k; ++i)
    for (std::int64_t j = -k; j <= k; ++j) {
      const glm::vec3 probe(centre.x + static_cast<float>(i) * kCell, centre.y + 50 * kInch,
                            centre.z + static_cast<float>(j) * kCell);
      auto hit = ray(space, probe, glm::vec3(0, -1, 0), 110 * kInch);
      if (!hit) continue;
      const glm::vec3 g(probe.x, centre.y + 50 * kInch - hit->distance, probe.z);
      // A zero facing leaves distance as the sole criterion, so each floor point yields its
      // nearest wall.
      auto spot = find_cover_spot(space, g, glm::vec3(0.0f), stand_off);
      if (!spot) continue;
      bool dup = false;
      for (const CoverPoint& o : out)
        if (glm::dot(o.normal, spot->normal) >= 0.9f && glm::distance(o.pos, spot->pos) <= 48 * kInch) {
          dup = true;
          break;
        }
      if (!dup) out.push_back(*spot);
    }
  return out;
}

}  // namespace cover
