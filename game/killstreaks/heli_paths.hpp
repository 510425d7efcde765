#pragma once
// The attack helicopter's routes: chains of map entities linked by
// `targetname` and `target`, turned into one table of points with the entry
// routes, the loop route, the crash routes and the exit points. Built on
// entering a match; helicopters hold node indices into it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/entity/entity.hpp"
#include "game/killstreaks/air_support.hpp"

namespace drelk {
struct Zone;
}
namespace eng {
class World;
}
namespace weapons {
struct ExplosiveDef;
}

namespace killstreaks::helicopter {

// `HeliNode` and `HeliPaths` are the shared records of air_support.hpp.

// The table from a map's entities, in map order.
HeliPaths build_heli_paths(std::span<const drelk::MapEntity> entities);

// "helicopter: {} paths in, {} loop, {} crash, {} leave points"
std::string heli_paths_line(const HeliPaths& paths);

// The two rocket weapons, Allies' first.
inline constexpr const char* kRocketWeapons[2] = {"cobra_ffar_mp", "hind_ffar_mp"};

// A rocket's explosive definition from the first weapon definition of that
// name in zone order, or none when no zone has one.
std::optional<weapons::ExplosiveDef> heli_rocket_def(std::span<const drelk::Zone> zones, std::string_view weapon);

// System, on entering a match after the world load: builds `HeliPaths` from
// the first zone's map entities (nothing while no zone is loaded) and
// registers the rockets' definitions.
void load_heli_paths(eng::World& world);

}  // namespace killstreaks::helicopter
