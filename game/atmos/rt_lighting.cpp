#include "game/atmos/rt_lighting.hpp"

#include <string>

#include "base/ascii.hpp"
#include "base/env.hpp"

namespace atmos {

RtLightingMode rt_mode_of(std::string_view text) {
  const std::string lower = base::to_ascii_lower(text);
  if (lower == "rt_low") return RtLightingMode::Low;
  if (lower == "rt_high") return RtLightingMode::High;
  return RtLightingMode::Off;
}

RtLightingMode rt_mode_from(std::optional<std::string_view> env, std::string_view setting) {
  return rt_mode_of(env ? *env : setting);
}

RtLightingMode rt_lighting_mode(const settings::Settings& s) {
  const auto env = base::env_text("TARNWICK_LIGHTING");
  const std::string* setting = s.find("r_lighting");
  return rt_mode_from(env ? std::optional<std::string_view>(*env) : std::nullopt,
                      setting ? std::string_view(*setting) : std::string_view());
}

}  // namespace atmos
