/*
 * Compares the sun-model setting without regard to ASCII case, an absent value counting as no
 * match.
 */
#include "game/world/records.hpp"

#include "base/ascii.hpp"
#include "base/env.hpp"

namespace world {

bool sun_model_is_harnak_value(std::optional<std::string_view> value) {
  return value && base::iequals(*value, "harnak");
}

SunModelSwitch SunModelSwitch::from_env() { return {base::env_text("TARNWICK_SUNMODEL")}; }

}  // namespace world
