#pragma once
// Ostvald rifle grenades: a gun's "<name>_gl_mp" variant names the grenade's
// weapon file under "altWeapon"; each becomes an explosive definition
// "ulkor_<grenade>" on the base game's grenade launcher as template.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/weapons/explosive_defs.hpp"
#include "game/ostvald/catalog.hpp"

namespace eng {
class World;
}

namespace ostvald {

// The grenade weapon of a catalogue gun: the "altWeapon" value of its
// "<gun>_gl_mp" variant, white space around it removed, when the catalogue
// has that weapon file; the one reading of it, for the explosive's key and
// the loadout's alternate weapon alike.
std::optional<std::string> ostvald_rifle_grenade_weapon(const OstvaldCatalog& catalog, std::string_view gun);

std::optional<std::pair<std::string, weapons::ExplosiveDef>> ostvald_rifle_grenade_def(
    const OstvaldCatalog& catalog, const weapons::ExplosiveDef& templ, std::string_view gun);

// Adds every grenade of the catalogue; returns how many (none without a
// catalogue, an empty map or "gl_m16_mp": then nothing is logged).
std::optional<std::size_t> add_rifle_grenades(const OstvaldCatalog* catalog, weapons::ExplosiveDefs& defs);

// The match-start system.
void add_ostvald_rifle_grenades(eng::World& world);

}  // namespace ostvald
