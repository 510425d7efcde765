#include "game/atmos/rt_lighting.hpp"

#include <atomic>
#include <string>

#include "base/ascii.hpp"
#include "base/env.hpp"

namespace atmos {

namespace {
std::atomic<std::uint8_t>& setting_byte() {
  static std::atomic<std::uint8_t> b{0};
  return b;
}
}  // namespace

RtLightingMode rt_mode_of(std::string_view text) {
  const std::string lower = base::to_ascii_lower(text);
  if (lower == "rt_low") return RtLightingMode::Low;
  if (lower == "rt_high") return RtLightingMode::High;
  return RtLightingMode::Off;
}

RtLightingMode rt_mode_from(std::optional<std::string_view> env, std::uint8_t byte) {
  if (env) return rt_mode_of(*env);
  if (byte == 1) return RtLightingMode::Low;
  if (byte == 2) return RtLightingMode::High;
  return RtLightingMode::Off;
}

RtLightingMode rt_lighting_mode() {
  const auto env = base::env_text("TARNWICK_LIGHTING");
  return rt_mode_from(env ? std::optional<std::string_view>(*env) : std::nullopt,
                      setting_byte().load(std::memory_order_relaxed));
}

void apply_setting_r_lighting(std::string_view value) {
  setting_byte().store(static_cast<std::uint8_t>(rt_mode_of(value)), std::memory_order_relaxed);
}

}  // namespace atmos
