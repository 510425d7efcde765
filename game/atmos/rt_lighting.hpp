#pragma once
// The ray-traced lighting mode the player chose: the settings record's typed
// r_lighting (TARNWICK_LIGHTING, when set, goes over the setting as the
// record is read).
#include "game/settings/settings.hpp"

namespace atmos {

using RtLightingMode = settings::RtLighting;

// The record's lighting mode.
RtLightingMode rt_lighting_mode(const settings::Settings& s);

}  // namespace atmos
