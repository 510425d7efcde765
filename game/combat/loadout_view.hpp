#pragma once
// What combat, grenades and explosives read of a pawn's loadout (its perks,
// its special grenade and whether a weapon switch is running): the component
// LoadoutFacts on the pawn, which the loadout code keeps in step with its
// own record. A pawn without it has no loadout.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/entity.hpp"

namespace eng {
class World;
}

namespace combat {

// Component: written by the loadout code alone, there exactly while the
// pawn has a loadout; everything else reads it.
struct LoadoutFacts {
  std::vector<std::string> perks;
  std::optional<std::string> special_grenade;  // such as "flash_grenade"
  std::uint8_t switch_variant = 2;             // 2: no weapon switch running
  friend bool operator==(const LoadoutFacts&, const LoadoutFacts&) = default;
};

struct LoadoutView {
  std::span<const std::string> perks;
  std::optional<std::string_view> special_grenade;  // such as "flash_grenade"
  std::uint8_t switch_variant = 2;                  // 2: no weapon switch running
  bool has_perk(std::string_view perk) const;
};

// The view of the pawn's LoadoutFacts; it stays valid until the world's
// components change. None without them.
std::optional<LoadoutView> loadout_of(const eng::World& world, eng::Entity pawn);
// False without a loadout.
bool pawn_has_perk(const eng::World& world, eng::Entity pawn, std::string_view perk);

}  // namespace combat
