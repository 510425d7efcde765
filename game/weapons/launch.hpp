#pragma once
// The message of an explosive weapon fired or thrown (a rocket, a
// grenade-launcher round, a placed charge): sent by the weapons when such a
// weapon fires (and by the kill streaks' and the networked match's own
// launchers), read by the explosives, which fly and detonate it. Beside the
// weapons that send it, below the explosives that read it.
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace weapons {

// Message: an explosive weapon fired or was thrown.
struct Launch {
  std::string weapon;
  eng::Entity shooter;
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
  float yaw = 0.0f;  // 0 faces -z, positive turns towards -x
};

}  // namespace weapons
