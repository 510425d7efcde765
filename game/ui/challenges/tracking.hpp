#pragma once
// What the match turns into challenge progress for the local player: kills
// with the gun in hand (and to the head), kills by stance, ten kills in one
// life, the fifth kill of one enemy, and new assists. Events are queued on
// ui::challenges::Counts for the completion system.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/entity.hpp"

namespace eng {
class App;
}

namespace ui::challenges {

// Resource, back to its initial value at the start of every match.
struct Tracking {
  std::map<eng::Entity, std::pair<std::string, std::uint8_t>> last_damage;  // weapon, hit location
  std::int32_t life_kills = 0;                                             // per life
  std::map<eng::Entity, std::int32_t> victim_kills;
  std::int32_t last_assists = 0;
};

// The weapon's short name: its internal name up to the first underscore, ASCII lower-cased.
std::string weapon_short_name(std::string_view internal_name);

void challenge_tracking_register(eng::App& app);

}  // namespace ui::challenges
