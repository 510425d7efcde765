#pragma once
// The messages bullet fire sends (positions in metres).
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/weapons/stats.hpp"

namespace weapons {

// One per pellet of every shot, and one per launcher shot.
struct ShotFired {
  WeaponRef weapon;  // the record that fired
  eng::Entity shooter;
  glm::vec3 origin{0.0f};
  glm::vec3 impact{0.0f};  // the first hit, the end of the range, or the origin for a launcher
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  bool hit_body = false;   // the first thing hit was a hit box
  bool hit_world = false;  // the first thing hit was anything else
};

// One per shot (its first pellet), for tracers.
struct BulletPath {
  eng::Entity shooter;
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
};

// A pellet that already went through a surface hit a body.
struct Penetrated {
  eng::Entity shooter;
  eng::Entity victim;
};

// A pellet hit a living enemy body (the hit marker).
struct HitConfirmed {
  eng::Entity shooter;
  bool headshot = false;
};

}  // namespace weapons
