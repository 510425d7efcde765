#pragma once
// Cover spots found at run time by rays against the world's collision
// geometry (layer mask 2, solid rays): the search around a pawn's feet, the
// search at the wall the pawn looks at (a dash), the wall-behind test, the
// grid scan and the availability probe.
#include <optional>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/collision/layers.hpp"
#include "game/cover/cover.hpp"

namespace eng::physics {
class CollisionWorld;
}

namespace cover {

using Space = eng::physics::CollisionWorld;

inline constexpr std::uint32_t kCoverMask = collision::kMaskWorld;

struct RayResult {
  float distance = 0.0f;
  glm::vec3 normal{0.0f};
};
// A solid ray on the cover layer; none for a zero or non-finite direction.
std::optional<RayResult> cover_ray(const Space& space, glm::vec3 origin, glm::vec3 direction, float max_distance);

// The best wall within reach of the feet in 16 directions, preferring the
// facing (only x and z used) and, at equal facing, the nearer wall.
std::optional<CoverPoint> find_cover_spot(const Space& space, glm::vec3 feet, glm::vec3 facing);
std::optional<CoverPoint> find_cover_spot(const Space& space, glm::vec3 feet, glm::vec3 facing, float stand_off_in);

// A spot at the wall the view looks at, more than 2.032 m and less than
// 27.94 m from `pawn` horizontally.
std::optional<CoverPoint> find_dash_spot(const Space& space, glm::quat view_rotation, glm::vec3 view_position,
                                         glm::vec3 pawn);

// Whether the wall of `normal` is still behind `point + offset`, for a
// pawn held `stand_off_in` inches off it (the cover.stand_off tunable).
bool wall_behind(const Space& space, glm::vec3 point, glm::vec3 normal, glm::vec3 offset,
                 float stand_off_in = tunables().stand_off);

// Distinct spots on a 1.016 m grid around the centre, in scan order.
std::vector<CoverPoint> cover_spots_near(const Space& space, glm::vec3 centre, float radius);

// The view direction of (yaw, pitch): -z turned by pitch, then yaw.
glm::vec3 look_direction(float yaw, float pitch);
// The same with the vertical part dropped, unit, or zero.
glm::vec3 flat_direction(float yaw, float pitch);

}  // namespace cover
