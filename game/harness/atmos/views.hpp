#pragma once
// Camera views and sky variants of the atmosphere test, from their texts.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace harness::atmos {

struct AtmosView {
  bool sun_relative = false;  // the yaw is an offset from the sun's yaw
  float yaw = 0;              // radians
  float pitch = 0;            // radians
};

struct AtmosVariant {
  std::string sky;         // "classic" or "dynamic", served as r_sky
  std::string volumetric;  // "off", "low" or "high", served as r_volumetric
};

// "yaw:pitch" in degrees; the yaw may be "sun" with an offset ("sun+45"),
// the pitch exactly "sun" (the given sun pitch, radians).
std::optional<AtmosView> parse_atmos_view(std::string_view spec, float sun_pitch);

// The first variant whose "sky:volumetric" equals the trimmed name.
std::optional<AtmosVariant> find_atmos_variant(std::string_view name, std::span<const AtmosVariant> variants);

}  // namespace harness::atmos
