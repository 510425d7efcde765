/*
 * Turns a direction into an orientation, and picks from several candidates the way along which a
 * ray gets farthest. Both searches take the best result so far and return it, replaced or
 * unchanged, so a range can be split over several calls.
 */
#include "game/weapons/probes.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>

namespace weapons {
namespace {
std::optional<glm::vec3> normalised(glm::vec3 v) {
  const float len = glm::length(v);
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return v / len;
}
}  // namespace

glm::quat look_rotation(glm::vec3 direction) {
  const glm::vec3 forward = normalised(direction).value_or(glm::vec3(0, 0, -1));
  const glm::vec3 back = -forward;
  // Straight up or down the cross product vanishes, and a fixed right axis takes over. For (0, 1,
  // 0) back is (0, -1, 0), right (0, 0, -1) and up (1, 0, 0).
  const glm::vec3 right = normalised(glm::cross(glm::vec3(0, 1, 0), back)).value_or(glm::vec3(0, 0, -1));
  const glm::vec3 up = glm::cross(back, right);
  return glm::quat_cast(glm::mat3(right, up, back));
}

std::pair<float, float> target_open_heading(const Probe& probe, int start, int end, std::pair<float, float> best) {
  for (int i = start; i < end; ++i) {
    const float angle = probe.base_angle + static_cast<float>(i) * 2.0f * glm::pi<float>() / 16.0f;
    float distance = 0.0f;
    if (auto dir = normalised(glm::vec3(-std::sin(angle), 0.0f, -std::cos(angle)))) {
      const float reach = probe.cap + 1.0f;
      auto hit = probe.cast ? probe.cast(probe.origin, *dir, reach) : std::nullopt;
      distance = hit ? *hit : reach;
    }
    if (distance >= best.second) best = {angle, distance};
  }
  return best;
}

std::pair<glm::vec3, float> target_open_direction(const Probe& probe, std::span<const glm::vec3> directions,
                                                  std::pair<glm::vec3, float> best) {
  for (const glm::vec3& d : directions) {
    float distance = 0.0f;
    if (auto dir = normalised(d)) {
      auto hit = probe.cast ? probe.cast(probe.origin, *dir, 6.35f) : std::nullopt;
      distance = hit ? *hit : 6.35f;
    }
    // Returns the direction as given, not its unit form; one that cannot be normalised counts as
    // distance 0.
    if (distance >= best.second) best = {d, distance};
  }
  return best;
}

}  // namespace weapons
