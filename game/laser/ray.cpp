/*
 * Finds how far a laser reaches in the collision world and how bright its beam is at that end, and
 * reads the laser's tunables under their common prefix.
 */
#include "game/laser/ray.hpp"

#include <algorithm>
#include <string>

#include "engine/physics/plugin.hpp"
#include "game/tune/store.hpp"

namespace laser {

float lasergun_tune(std::string_view name, float default_value) {
  std::string key = "lasergun.";
  key.append(name);
  return tune::tune_get(key, default_value);
}

LaserReach laser_reach(const eng::physics::SpatialQuery& spatial, glm::vec3 origin, glm::vec3 direction,
                       eng::Entity own_pawn,
                       const std::function<std::optional<eng::Entity>(eng::Entity)>& hitbox_owner) {
  eng::physics::Ray ray;
  ray.origin = origin;
  ray.direction = direction;
  ray.max_distance = kLaserRange;
  ray.solid = true;
  eng::physics::QueryFilter filter = eng::physics::QueryFilter::layers(kLaserMask);
  // Hitboxes owned by the firing pawn are passed through; otherwise the ray could end on the body
  // holding the gun.
  filter.predicate = [&](eng::Entity collider) {
    const auto owner = hitbox_owner(collider);
    return !(owner && *owner == own_pawn);
  };
  // A miss returns LaserReach as constructed.
  LaserReach out;
  if (auto hit = spatial.cast_ray(ray, filter)) {
    out.length = hit->distance;
    out.hit = true;
  }
  return out;
}

// Falls linearly with length down to the floor: over the 38.1 m range, 7.62 m gives 0.8, and a
// floor of 0.5 holds from 19.05 m on.
float laser_end_brightness(float length, float end_floor) {
  return std::max(end_floor, 1.0f - length / kLaserRange);
}

}  // namespace laser
