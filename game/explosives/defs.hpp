#pragma once
// Explosive weapons by weapon name (rockets, grenade-launcher rounds, C4 and
// claymores), read at match start from the loaded content's weapon
// definitions; the optional games' importers add theirs.
#include <string_view>

#include "game/weapons/explosive_defs.hpp"

namespace explosives {

std::string_view kind_name(weapons::ExplosiveKind kind);  // "Rocket", "Launched", ...

}  // namespace explosives
