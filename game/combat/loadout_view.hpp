#pragma once
// What combat, grenades and explosives read of a pawn's loadout (its perks,
// its special grenade and whether a weapon switch is running). The loadout
// code registers the reader; without one every pawn has no loadout.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/entity.hpp"

namespace eng {
class World;
}

namespace combat {

struct LoadoutView {
  std::span<const std::string> perks;
  std::optional<std::string_view> special_grenade;  // such as "flash_grenade"
  std::uint8_t switch_variant = 2;                  // 2: no weapon switch running
  bool has_perk(std::string_view perk) const;
};

// The view stays valid until the world's components change.
using LoadoutReader = std::optional<LoadoutView> (*)(const eng::World&, eng::Entity);
void set_loadout_reader(LoadoutReader reader);
std::optional<LoadoutView> loadout_of(const eng::World& world, eng::Entity pawn);
// False without a loadout.
bool pawn_has_perk(const eng::World& world, eng::Entity pawn, std::string_view perk);

}  // namespace combat
