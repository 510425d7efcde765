#pragma once
// "mp_ironyard": a walled yard paved in tiles, a few of them sunk two inches
// to leave dips that gather puddles; a showcase map whose climate preset is
// on by default, with spawn points for the team and free-for-all modes.
#include <array>
#include <cstdint>
#include <vector>

namespace sample_install {

inline constexpr const char* kIronyardKey = "mp_ironyard";
// Tiles along each side, their size (inches) and the rows and columns of the sunk tiles.
inline constexpr int kIronyardTiles = 18;
inline constexpr float kIronyardTile = 48.0f;
inline constexpr std::array<int, 4> kIronyardDipRows = {3, 6, 11, 14};  // every pairing is a dip
// The half size of the square the minimap shows (its corners' entities): the walls' outer edges.
inline constexpr float kIronyardMapHalf = kIronyardTiles * kIronyardTile / 2 + 16.0f;

std::vector<std::uint8_t> ironyard_zone_image();

}  // namespace sample_install
