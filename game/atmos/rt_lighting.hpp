#pragma once
// The ray-traced lighting mode the player chose: TARNWICK_LIGHTING when set,
// else the "r_lighting" setting as last applied.
#include <cstdint>
#include <optional>
#include <string_view>

namespace atmos {

enum class RtLightingMode : std::uint8_t { Off = 0, Low = 1, High = 2 };

// "rt_low" and "rt_high" in any ASCII case; anything else off.
RtLightingMode rt_mode_of(std::string_view text);
// The mode from the variable's text (none when unset) and the stored setting byte.
RtLightingMode rt_mode_from(std::optional<std::string_view> env, std::uint8_t setting_byte);
RtLightingMode rt_lighting_mode();

// Stores the mode byte of a new "r_lighting" value.
void apply_setting_r_lighting(std::string_view value);

}  // namespace atmos
