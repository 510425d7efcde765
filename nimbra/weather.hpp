#pragma once
// The package's weather as a host hands it over, and the rain shelter map
// the package offers a host.
#include <cstdint>

#include "engine/core/asset.hpp"
#include "engine/render/image.hpp"

namespace nimbra::weather {

// Resource: wind along x and z (m/s), rain amount (0..1) and wetness (0..1).
struct Weather {
  float wind_x = 0.0f;
  float wind_z = 0.0f;
  float rain = 0.0f;
  float wetness = 0.0f;
};

// Resource: a map of the height over which rain is sheltered, one texel per
// cell of `cell_size` metres, `cells` a side, wrapping over the plane.
struct Shelter {
  eng::Handle<eng::Image> map;
  float cell_size = 0.5f;
  std::uint32_t cells = 512;
};

}  // namespace nimbra::weather
