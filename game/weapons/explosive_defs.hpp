#pragma once
// Explosive weapons by weapon name (rockets, grenade-launcher rounds, C4 and
// claymores), read at match start from the loaded content's weapon
// definitions; the optional games' importers add theirs. Beside the weapons,
// which read them when they fire, and below the optional games that add them.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace weapons {

enum class ExplosiveKind : std::uint8_t { Rocket = 0, Launched = 1, Sticky = 2, Claymore = 3 };

// Lengths in inches, speeds in inches per second, times in seconds.
struct ExplosiveDef {
  std::string model, trail_effect;
  std::string explosion_effect = "explosions/grenadeexp_default";
  std::string explosion_sound, kill_icon;
  std::string display_name;  // the damage label: "RPG-7", "M203", "C4", ...
  float speed = 0, speed_up = 0, speed_forward = 0;
  float fire_delay = 0;
  float activate_distance = 0;
  float impact_damage = 0;
  float radius = 0;
  float inner_damage = 0, outer_damage = 0;
  float lifetime = 10;
  float cone_angle = 180;  // degrees
  ExplosiveKind kind = ExplosiveKind::Rocket;
  friend bool operator==(const ExplosiveDef&, const ExplosiveDef&) = default;
};

// Resource. Inserting under an existing name replaces that definition.
struct ExplosiveDefs {
  std::unordered_map<std::string, ExplosiveDef> defs;
  const ExplosiveDef* find(std::string_view weapon) const {
    auto it = defs.find(std::string(weapon));
    return it == defs.end() ? nullptr : &it->second;
  }
};

}  // namespace weapons
