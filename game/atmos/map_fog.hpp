#pragma once
// The map's fog as the atmosphere reads it (the sky, god rays and sun shafts
// fade into it); game/fog/ reads it from the map's art script and inserts it.
#include <array>

namespace atmos {

// Resource: the map's fog, inserted when a match starts. Inches and sRGB.
struct MapFog {
  bool enabled = false;
  float start = 0;    // fog-free distance
  float halfway = 0;  // distance beyond the start at which the fog is half strong
  std::array<float, 3> colour{0, 0, 0};
  float opacity = 1;
  friend bool operator==(const MapFog&, const MapFog&) = default;
};

}  // namespace atmos
