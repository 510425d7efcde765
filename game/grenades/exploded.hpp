#pragma once
// The message every applied blast of an explosive or grenade sends (beside
// the grenades, which send it too and sit below the explosives).
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace grenades {

struct Exploded {
  std::string weapon;  // weapon name, e.g. "c4_mp"
  std::string effect;  // the definition's explosion effect
  std::string sound;   // the definition's explosion sound
  eng::Entity attacker{};
  glm::vec3 position{0.0f};  // metres
  float radius = 0.0f;       // inches
  float inner_damage = 0.0f;  // with the attacker's explosive-damage multiplier
  float outer_damage = 0.0f;
};

}  // namespace grenades
