#pragma once
// Launched and placed explosives by weapon name, filled at match start from
// the loaded content (the weapons subsystem fills the base game's; the
// optional games' importers add theirs).
#include <cstdint>
#include <map>
#include <string>

namespace explosives {

struct ExplosiveDef {
  std::string projectile_model, trail_effect, explosion_effect, explosion_sound, kill_icon;
  std::string label;
  float projectile_speed = 0, projectile_speed_up = 0, projectile_speed_forward = 0;
  float fire_delay = 0;  // seconds
  float projectile_activate_dist = 0;  // inches
  float damage = 0;
  float explosion_radius = 0;  // inches
  float explosion_inner_damage = 0, explosion_outer_damage = 0;
  float projectile_lifetime = 10;  // seconds
  float damage_cone_angle = 180;   // degrees
  std::uint8_t kind = 0;  // 0 rocket, 1 grenade launcher, 2 C4, 3 claymore
  friend bool operator==(const ExplosiveDef&, const ExplosiveDef&) = default;
};

// Resource. Inserting under an existing name replaces that definition.
struct ExplosiveDefs {
  std::map<std::string, ExplosiveDef> defs;
};

}  // namespace explosives
