#pragma once
// What the sound of a shot needs of the weapons: the weapon definition's
// sound fields, the pawn's weapon state, and the shot and hit messages.
// (The weapons subsystem fills these; only these fields exist so far.)
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace weapons {

struct WeaponDef {
  std::string name;  // internal name
  std::string fireSound, fireSoundPlayer, lastShotSound, lastShotSoundPlayer, emptyFireSoundPlayer, reloadSound,
      raiseSoundPlayer, putawaySoundPlayer, pullbackSound, pullbackSoundPlayer, rechamberSound;
  std::int32_t impactType = 2;
  std::int32_t weapClass = 0;  // 4: pistol
  float fire_time = 0.1f;      // seconds (iFireTime / 1000, at least 0.01)
};

struct WeaponState {
  std::shared_ptr<const WeaponDef> weapon;
  std::int32_t clip = 0;
  std::int32_t reserve = 0;
  bool reloading = false;  // the reload timer is set
};

struct ShotFired {
  eng::Entity shooter;
  glm::vec3 origin{0.0f};
  glm::vec3 end{0.0f};
  bool on_body = false;
  bool on_world = false;
};

struct HitConfirmed {
  eng::Entity shooter;
};

}  // namespace weapons
