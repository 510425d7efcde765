/*
 * Hands back the lighting mode already parsed into the settings record.
 */
#include "game/atmos/rt_lighting.hpp"

namespace atmos {

RtLightingMode rt_lighting_mode(const settings::Settings& s) { return s.rt_lighting; }

}  // namespace atmos
