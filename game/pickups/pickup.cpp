/*
 * Computes the ground-weapon rules as free functions of their arguments. Nothing here reads the
 * world or keeps state between calls, so the caller applies each result itself. Positions are in
 * metres, and 0.0254 converts to or from inches where a rule counts in them. Pruning hands back
 * indices, which hold only while the caller's list is unchanged.
 */
#include "game/pickups/pickup.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace pickups {

std::string ground_weapon_label(const pickups::Pickup& p) {
  return fmt::format("{} {}+{}", p.weapon ? p.weapon->name : std::string(), p.clip, p.reserve);
}

std::string_view spec_weapon_name(std::string_view spec) { return spec.substr(0, spec.find(':')); }

float pickup_box_half_length(std::int32_t weapon_class) {
  if (weapon_class == 4) return 0.1524f;
  if (weapon_class == 2) return 0.3048f;
  return 0.4572f;
}

std::vector<std::size_t> prune_dropped_weapons(std::span<const glm::vec3> positions, std::span<const glm::vec3> pawns) {
  // Also keeps the unsigned subtraction below from wrapping when fewer than kPickupsKept lie.
  if (positions.size() <= kPickupsKept) return {};
  std::vector<std::pair<float, std::size_t>> by_distance;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    float nearest = std::numeric_limits<float>::max();
    for (const glm::vec3& p : pawns) nearest = std::min(nearest, glm::distance(positions[i], p));
    by_distance.push_back({nearest, i});
  }
  // Farthest first; equal distances keep their order.
  std::stable_sort(by_distance.begin(), by_distance.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < positions.size() - kPickupsKept; ++k) out.push_back(by_distance[k].second);
  return out;
}

std::optional<float> pickup_score(glm::vec3 eye, glm::vec3 view, glm::vec3 pickup) {
  const glm::vec3 to = pickup - eye;
  const float d = glm::length(to);
  // The negated test also turns away NaN, and the division by d below needs d above zero.
  if (d > kSwapReach || !(d > 0.0f)) return std::nullopt;
  const float c = glm::dot(view, to / d);
  return d / 0.0254f + 128.0f * (1.0f - c);
}

bool over_pickup(glm::vec3 pawn, glm::vec3 pickup) {
  // A positive d.y means the pawn is above the pickup.
  const glm::vec3 d = (pawn - pickup) / 0.0254f;
  return std::fabs(d.x) <= 36.0f && std::fabs(d.z) <= 36.0f && d.y >= -18.0f && d.y <= 88.0f;
}

std::uint32_t scavenge_take(std::uint32_t max_ammo, std::uint32_t reserve, std::uint32_t clip_left,
                            std::uint32_t reserve_left) {
  // Above the maximum the difference would wrap, so the room is 0: 130 held against 120 takes
  // none.
  const std::uint32_t room = max_ammo > reserve ? max_ammo - reserve : 0;
  const std::uint64_t held = std::uint64_t(clip_left) + reserve_left;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(held, room));
}

glm::vec3 drop_velocity(glm::vec3 pawn_velocity, float yaw, float r1, float r2, float r3) {
  const glm::vec3 facing(-std::sin(yaw), 0.0f, -std::cos(yaw));
  return pawn_velocity + 0.0254f * (10.0f * facing + glm::vec3(100.0f * r1, 5.0f * r2 + 10.0f, 100.0f * r3));
}

}  // namespace pickups
