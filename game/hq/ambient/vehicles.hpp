#pragma once
// Vehicles of the hub's background life: the helicopter that loops over the
// training level and the road traffic, both following a spline through the
// map's path nodes. Map positions are inches (x, y, z up); the nodes hold
// engine metres; speeds read in miles per hour are kept in inches a second.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "drelk/entity/entity.hpp"

namespace hq::ambient {

struct PathNode {
  std::uint32_t has_speed = 0;
  float speed = 0;  // inches a second; the previous node's without a readable "speed"
  glm::vec3 position{0};
  bool stop = false;
};

struct Vehicle {
  std::vector<PathNode> nodes;
  std::uint64_t index = 0;
  float t = 0, speed = 0, target_speed = 0, hold_until = 0;
  float yaw = 0, bank = 0, pitch = 0;
  bool aircraft = false, looped = false, height_ready = false;
};

// The chain of nodes from the entity named `first` along "target" keys; it
// ends at a repeated name, a missing entity or one without an origin.
std::vector<PathNode> build_vehicle_path(std::span<const drelk::MapEntity> entities, std::string_view first);
glm::vec3 catmull_rom_point(std::span<const PathNode> nodes, std::uint64_t index, float t, bool looped);
// Heading in the ground plane from a to b (0 faces +x, positive turns +x towards -z); 0 when they coincide.
float heading(glm::vec3 a, glm::vec3 b);
// The angle brought into [-pi, pi).
float wrap_angle(float a);
// The vehicle's model turn: yaw about up, then bank, then pitch.
glm::quat vehicle_rotation(float yaw, float bank, float pitch);

// What one frame does to a vehicle.
struct VehicleStep {
  bool arrived = false;                // an open path has ended: despawn it
  std::optional<glm::vec3> translation;  // none leaves the pose as it was
  glm::quat rotation{1, 0, 0, 0};
};
// Ground heights under two points (front, back), for ground vehicles.
using GroundProbe = std::function<std::optional<float>(glm::vec3 from)>;
// One frame of a vehicle at clock `now` with delta `dt` (clamped to 0.1 s);
// `previous_height` is the translation's height before the step.
VehicleStep vehicle_step(Vehicle& v, float now, float dt, float previous_height, const GroundProbe& ground);

}  // namespace hq::ambient
