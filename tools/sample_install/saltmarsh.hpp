#pragma once
// "mp_saltmarsh": a sandy island in a sheet of sea water with a hull
// standing in the water off its shore and lamps over its spawn points; the
// showcase map whose climate preset replaces the map's water by the open sea.
#include <cstdint>
#include <vector>

#include "testing/drelk/zone/kinds_writer.hpp"

namespace sample_install {

inline constexpr const char* kSaltmarshKey = "mp_saltmarsh";
// The island's half size, the sea's half size and the hull's box (inches).
inline constexpr float kSaltmarshIsland = 480.0f;
inline constexpr float kSaltmarshSea = 2400.0f;
inline constexpr float kSaltmarshHullLo[3] = {700, -160, -200}, kSaltmarshHullHi[3] = {1000, 160, 260};
// The half size of the square the minimap shows (its corners' entities): the island, the hull and
// the sea round them, as far as the minimap reaches from the island's edge.
inline constexpr float kSaltmarshMapHalf = 1600.0f;

// The map's lamps: omni lights over the spawn points and one spot light.
std::vector<testing::drelk::PrimaryLightSpec> saltmarsh_lamps();
std::vector<std::uint8_t> saltmarsh_zone_image();

}  // namespace sample_install
