#pragma once
// The hip-fire crosshair: four ticks that part with the weapon's spread, an
// optional centre dot and the weapon's centre reticle, or a red cross while
// the first local player's line of fire is blocked. The ticks and the dot are
// images whose names carry their shape, painted on demand.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "game/textures/textures.hpp"
#include "game/ui/hud/painter.hpp"
#include "game/weapons/state.hpp"

namespace ui::hud {

// "tarnwick_xhairtick_" and the four values times 100, truncated and saturated (not a number: 0).
std::string tick_image_name(float length, float width, float outline, float roundness);
// A tick name's four values (each divided by 100); none for any other name.
std::optional<std::array<float, 4>> parse_tick_image_name(std::string_view name);
// A white tick with a black outline, 8 pixels a unit, with a one-unit margin.
textures::CpuImage hud_procedural_image(float length, float width, float outline, float roundness);

// The spread angle in degrees the ticks show.
float crosshair_spread(const weapons::WeaponStats& stats, std::uint8_t stance, float ads, float laser, float bloom);

void hud_crosshair(HudPainter& p, const weapons::WeaponState& weapon, std::uint8_t stance, float fov_y,
                   const std::array<float, 3>& tint, bool obstructed);

}  // namespace ui::hud
