#pragma once
// Generated collision maps for navigation tests and benchmarks: boxes in a
// plain collision world (floors, walls, steps, ledges), laid out on a grid of
// rooms joined by doorways, with spawn positions on the floors.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/collision_world.hpp"

namespace testing::nav {

// Builds boxes into a world; entity ids count up from 1. Lengths in metres,
// layers as the map's colliders use them (world geometry 0x2).
class BoxMap {
 public:
  BoxMap();
  // An axis-aligned box from corner `lo` to corner `hi`.
  eng::physics::BodyEntity box(glm::vec3 lo, glm::vec3 hi, std::uint32_t layers = 0x2);
  // A box turned about the z axis (a slope) by `radians`, centred at `centre`.
  eng::physics::BodyEntity tilted_box(glm::vec3 centre, glm::vec3 half, float radians, std::uint32_t layers = 0x2);
  eng::physics::CollisionWorld& world() { return *world_; }
  std::shared_ptr<eng::physics::CollisionWorld> shared() { return world_; }

 private:
  std::shared_ptr<eng::physics::CollisionWorld> world_;
  std::uint32_t next_ = 1;
};

struct GeneratedMap {
  std::shared_ptr<eng::physics::CollisionWorld> world;
  std::vector<glm::vec3> spawns;
  glm::vec3 min{0.0f}, max{0.0f};
};

// rooms x rooms square rooms of `room` metres, each walled with a doorway in
// every inner wall; every third room has a raised platform reached by a
// stair of 12 in steps. Spawn points stand in the corner rooms.
GeneratedMap generate_rooms(int rooms, float room);

}  // namespace testing::nav
