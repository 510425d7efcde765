#pragma once
// The outside game's 29 surface types, in index order. Every feature that
// cares about what a surface is made of (collision faces, impacts, footsteps,
// penetration, bounces) indexes or compares against these names.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace terrain {

inline constexpr std::array<std::string_view, 29> kSurfaceNames = {
    "default", "bark",    "brick", "carpet", "cloth",   "concrete", "dirt",    "flesh",   "foliage", "glass",
    "grass",   "gravel",  "ice",   "metal",  "mud",     "paper",    "plaster", "rock",    "sand",    "snow",
    "water",   "wood",    "asphalt", "ceramic", "plastic", "rubber", "cushion", "fruit", "paintedmetal",
};

// The name of a surface index; none above 28.
constexpr std::optional<std::string_view> surface_name(std::uint32_t index) {
  if (index >= kSurfaceNames.size()) return std::nullopt;
  return kSurfaceNames[index];
}

// The index of a surface name; none for a name not in the list.
constexpr std::optional<std::uint8_t> surface_index(std::string_view name) {
  for (std::size_t i = 0; i < kSurfaceNames.size(); ++i)
    if (kSurfaceNames[i] == name) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

}  // namespace terrain
