#pragma once
// Plain value types of the collision layer: poses, layers, filters and hits.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace eng::physics {

// The entity a collision object belongs to.
using BodyEntity = eng::Entity;

// Position and rotation of a collider in world space (no scale).
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

  friend bool operator==(const Pose&, const Pose&) = default;
};

// 32 collision layers, one bit each. A collider belongs to the layers of its
// memberships; its filters say which layers it interacts with in simulation.
// Queries only test memberships against their own mask.
struct CollisionLayers {
  std::uint32_t memberships = 0x1;
  std::uint32_t filters = 0xFFFFFFFFu;

  friend bool operator==(const CollisionLayers&, const CollisionLayers&) = default;
};

inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

// The debug form of a layer mask: "LayerMask(42)".
std::string layer_mask_text(std::uint32_t mask);

// What a query may hit: colliders whose memberships share a bit with `mask`,
// that are not in `excluded` and, when given, that `predicate` accepts.
// The span and the predicate must outlive the query call.
struct QueryFilter {
  std::uint32_t mask = kAllLayers;
  std::span<const BodyEntity> excluded{};
  std::function<bool(BodyEntity)> predicate{};

  static QueryFilter layers(std::uint32_t mask) {
    QueryFilter f;
    f.mask = mask;
    return f;
  }
};

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};  // normalised by the query
  float max_distance = 0.0f;
  // A solid ray that starts inside a convex collider hits it at distance 0
  // at its origin; a ray that is not solid passes out of the collider and
  // hits the point where it leaves it.
  bool solid = true;
};

struct RayHit {
  BodyEntity entity{};
  float distance = 0.0f;
  glm::vec3 point{0.0f};
  // Unit surface normal facing back along the ray. A solid ray that starts
  // inside a collider reports the reversed ray direction.
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

// How a shape cast treats colliders the shape already touches at its start.
enum class CastMode : std::uint8_t {
  // A collider touched or overlapped at the start is hit at distance 0.
  StopAtStart,
  // Colliders touched at the start are ignored unless the motion goes
  // deeper into them (those are still hit at distance 0).
  IgnoreStartContacts,
  // One cast for a mover sliding from where it rests: the result of a
  // StopAtStart cast, unless that cast's hit is a collider touched at the
  // start which the motion runs along or away from (contact normal within
  // 0.05 of square to the motion), where it is the result of an
  // IgnoreStartContacts cast instead.
  SlideFromStart,
};

struct ShapeHit {
  BodyEntity entity{};
  float distance = 0.0f;  // along the unit cast direction
  // Contact point on the hit collider (world space, at the time of impact).
  glm::vec3 point{0.0f};
  // Outward unit normal of the hit collider at the contact.
  glm::vec3 normal_hit{0.0f, 1.0f, 0.0f};
  // Outward unit normal of the cast shape at the contact.
  glm::vec3 normal_shape{0.0f, -1.0f, 0.0f};
};

}  // namespace eng::physics
