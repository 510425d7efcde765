#pragma once
// Loose objects that tumble and settle: a body (its box collider in the
// model's frame, mass and contact values) and, while it moves, its linear
// and angular velocity. The simulation falls, bounces off the world's
// static geometry and comes to rest, then drops `Moving`.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace clutter {

// Component.
struct Body {
  std::string name;
  std::vector<std::string> parts;
  std::optional<std::string> option;
  glm::vec3 half_extents{0.1f};  // box, metres
  glm::vec3 center{0.0f};        // box centre in the model's frame
  float mass = 1.0f;
  float restitution = 0.2f;
  float friction = 0.6f;
  // The remaining tuning values, at the clutter defaults.
  std::array<float, 4> tuning{1.0f, 1.0f, 0.3f, 60.0f};
};

// Component while the body moves.
struct Moving {
  glm::vec3 velocity{0.0f};  // m/s
  glm::vec3 angular{0.0f};   // rad/s
  std::uint8_t state = 0;    // 0 fresh, 1 has touched the ground
};

inline constexpr float kGravity = 9.81f;
inline constexpr float kRestSpeed = 0.05f;  // m/s: slower than this on the ground is at rest
inline constexpr std::uint32_t kWorldMask = 0x2;

// One step of a body at `position` (its box centre): gravity, then the move
// against `ground`, a ray query (origin, unit direction, length) giving the
// hit distance and normal. Returns the new position; `moving.state` becomes
// 2 when the body has come to rest.
struct GroundHit {
  float distance = 0.0f;
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
};
template <class Cast>
glm::vec3 clutter_step(const Body& body, Moving& moving, glm::vec3 position, float dt, const Cast& cast);

void simulate_clutter(eng::World& world);

struct ClutterPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

// Definition of the template above.
template <class Cast>
glm::vec3 clutter_step(const Body& body, Moving& m, glm::vec3 p, float dt, const Cast& cast) {
  if (!(dt > 0.0f)) return p;
  m.velocity.y -= kGravity * dt;
  const glm::vec3 move = m.velocity * dt;
  const float len = glm::length(move);
  // The box's smallest half extent keeps it off the surface it lands on.
  const float skin = std::min(body.half_extents.y, std::min(body.half_extents.x, body.half_extents.z));
  if (!(len > 0.0f)) return p;
  const glm::vec3 dir = move / len;
  const std::optional<GroundHit> hit = cast(p, dir, len + skin);
  if (!hit) return p + move;
  const glm::vec3 n = hit->normal;
  p += dir * std::max(hit->distance - skin, 0.0f);
  const float vn = glm::dot(m.velocity, n);
  glm::vec3 normal_part = vn * n;
  glm::vec3 tangent = m.velocity - normal_part;
  if (vn < 0.0f) normal_part *= -body.restitution;
  tangent *= std::max(0.0f, 1.0f - body.friction);
  m.velocity = normal_part + tangent;
  m.angular *= std::max(0.0f, 1.0f - body.friction);
  m.state = 1;
  if (n.y > 0.5f && glm::length(m.velocity) < kRestSpeed + kGravity * dt) m.state = 2;
  return p;
}

}  // namespace clutter
