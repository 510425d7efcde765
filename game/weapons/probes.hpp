#pragma once
// Small shared functions: turning a direction into an orientation and the
// freest way for a practice target to face or move.
#include <functional>
#include <optional>
#include <span>
#include <utility>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace weapons {

// The rotation whose -Z axis points along `direction` and whose Y axis is as
// close to world up as it can be; the identity for a direction that cannot
// be normalised.
glm::quat look_rotation(glm::vec3 direction);

// A ray test from the probe's origin: the hit distance along a unit
// direction within `max`, or none.
struct Probe {
  glm::vec3 origin{0.0f};
  std::function<std::optional<float>(glm::vec3 origin, glm::vec3 direction, float max)> cast;
  float base_angle = 0.0f;
  float cap = 0.0f;  // metres
};
// The best of headings start..end-1 of sixteen around the base angle: the
// one with the farthest free distance (a later heading wins a tie).
std::pair<float, float> target_open_heading(const Probe& probe, int start, int end, std::pair<float, float> best);
// The best of the directions, each probed 6.35 m.
std::pair<glm::vec3, float> target_open_direction(const Probe& probe, std::span<const glm::vec3> directions,
                                                  std::pair<glm::vec3, float> best);

}  // namespace weapons
