#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/app.hpp"

namespace window_icon {

// The built-in 64 by 64 RGBA icon (16384 bytes).
const std::vector<std::uint8_t>& icon_pixels();

// Gives the primary window the built-in icon once it exists.
struct WindowIconPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace window_icon
