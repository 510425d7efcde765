#pragma once
// The radar's contacts: the enemy pawns the viewer's radar may show (pawns
// whose loadout holds the jammer perk are hidden).
#include <vector>

#include <glm/vec3.hpp>

#include "game/combat/pawn.hpp"

namespace eng {
class World;
}

namespace combat {

struct RadarContact {
  glm::vec3 position{0.0f};
  float stamp = 0.0f;  // the caller's value, copied into every contact
  friend bool operator==(const RadarContact&, const RadarContact&) = default;
};

// `viewer` is the viewing player's pawn when it has one; without one, pawns
// of `fallback_team` are the viewer's side.
std::vector<RadarContact> radar_contacts(const eng::World& world, const Pawn* viewer, Team fallback_team, float stamp);

}  // namespace combat
