#pragma once
// The ray-traced lighting mode the player chose: TARNWICK_LIGHTING when set,
// else the app's "r_lighting" setting.
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/settings/settings.hpp"

namespace atmos {

enum class RtLightingMode : std::uint8_t { Off = 0, Low = 1, High = 2 };

// "rt_low" and "rt_high" in any ASCII case; anything else off.
RtLightingMode rt_mode_of(std::string_view text);
// The mode from the variable's text (none when unset), else the setting's.
RtLightingMode rt_mode_from(std::optional<std::string_view> env, std::string_view setting);
// The mode of TARNWICK_LIGHTING and the store's "r_lighting".
RtLightingMode rt_lighting_mode(const settings::Settings& s);

}  // namespace atmos
