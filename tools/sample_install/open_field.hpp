#pragma once
// "mp_openfield": one flat square of paving, 4800 in (122 m) on a side, walled
// at its edges, with every spawn point within 64 in of its middle: open, flat
// ground more than 55 m around each spawn, for the movement checks, whose
// runs and strafes must never meet a wall.
#include <cstdint>
#include <vector>

namespace sample_install {

inline constexpr const char* kOpenFieldKey = "mp_openfield";
// Half the floor's side (inches) and the spawn points' distance from the middle.
inline constexpr float kOpenFieldHalf = 2400.0f;
inline constexpr float kOpenFieldSpawn = 64.0f;

std::vector<std::uint8_t> open_field_zone_image();

}  // namespace sample_install
