/*
 * Stores when two screen blurs began and how long they run, and works out their strength from the
 * clock at each read, so nothing needs updating between script calls. The apply functions write a
 * record, the _at functions evaluate it, and the world functions do both on the stored resource.
 * Writers and readers must use the same clock.
 */
#include "game/campaign/shock.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "engine/core/world.hpp"
#include "game/campaign/campaign.hpp"

namespace campaign {
namespace {

std::string_view unquoted(std::string_view v) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::optional<float> shock_setting_number(std::string_view settings, std::string_view key) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos <= settings.size()) {
    // With no backslash left, the min turns npos into the end, so the last field is kept and pos
    // then passes size() and ends the loop.
    const std::size_t next = std::min(settings.find('\\', pos), settings.size());
    fields.push_back(settings.substr(pos, next - pos));
    pos = next + 1;
  }
  // Stepping by two keeps a value from being taken for a key. The first match decides, and a last
  // key without a value is skipped.
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
    if (base::iequals(base::trim_ascii(fields[i]), key)) return base::parse_f32(unquoted(base::trim_ascii(fields[i + 1])));
  return std::nullopt;
}

float script_blur_at(const ScreenShock& s, float now) {
  if (!s.blur_start) return 0;
  if (!(s.blur_fade > 0)) return s.blur_to;
  return s.blur_from + (s.blur_to - s.blur_from) * std::min(1.0f, (now - *s.blur_start) / s.blur_fade);
}

float shock_blur_at(const ScreenShock& s, float now) {
  if (!s.shock_start) return 0;
  const float e = now - *s.shock_start;
  const float ramp = s.shock_blend > 0 ? std::min(e / s.shock_blend, 1.0f) : 1.0f;
  float fade = e < s.shock_duration ? 1.0f : 0.0f;
  // The fade fills the last shock_fade seconds of the duration: with 3 s and a fade of 1, e = 2.5
  // gives 0.5 and a blur of 3.
  if (s.shock_fade > 0) fade = std::clamp((s.shock_duration - e) / s.shock_fade, 0.0f, 1.0f);
  return 6.0f * ramp * fade;
}

void script_blur_apply(ScreenShock& s, float amount, float time, float now) {
  // Read before the fields change, so the new fade starts from what the old one shows at this
  // moment.
  const float current = script_blur_at(s, now);
  s.blur_start = now;
  s.blur_from = current;
  s.blur_to = std::max(amount, 0.0f);
  s.blur_fade = std::max(time, 0.0f);
}

void script_shellshock_apply(ScreenShock& s, float duration, std::optional<std::string_view> settings, float now) {
  const bool blurred = !settings || settings->find("\"blurred\"") != std::string_view::npos;
  // Written as a negation so that a NaN duration also ends the shock.
  if (!(duration > 0) || !blurred) {
    s.shock_start.reset();
    return;
  }
  s.shock_start = now;
  s.shock_duration = duration;
  s.shock_blend = 0.4f;
  s.shock_fade = 1.0f;
  if (settings) {
    s.shock_blend = shock_setting_number(*settings, "bg_shock_screenBlurBlendTime").value_or(0.4f);
    s.shock_fade = shock_setting_number(*settings, "bg_shock_screenBlurBlendFadeTime").value_or(1.0f);
  }
}

void script_blur_set(eng::World& world, float amount, float time, float now) {
  world.init_resource<ScreenShock>();
  script_blur_apply(world.resource_mut<ScreenShock>(), amount, time, now);
}

void script_shellshock_set(eng::World& world, float duration, std::optional<std::string_view> settings, float now) {
  world.init_resource<ScreenShock>();
  script_shellshock_apply(world.resource_mut<ScreenShock>(), duration, settings, now);
}

void screen_shock_reset(eng::World& world, float now) {
  world.insert_resource(ScreenShock{now, 0, 0, 0, std::nullopt, 0, 0, 0});
}

ScreenShock screen_shock(const eng::World& world) {
  const auto* s = world.try_resource<ScreenShock>();
  return s ? *s : ScreenShock{};
}

float screen_blur_amount(const eng::World& world, float now) {
  if (!campaign_active(world)) return 0;
  const ScreenShock s = screen_shock(world);
  return std::max(script_blur_at(s, now), shock_blur_at(s, now));
}

}  // namespace campaign
