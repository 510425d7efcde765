#include "game/pickups/pickup.hpp"

#include <fmt/format.h>

namespace pickups {

std::string ground_weapon_label(const Pickup& p) { return fmt::format("{} {}+{}", p.weapon, p.magazine, p.reserve); }

}  // namespace pickups
