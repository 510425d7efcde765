/*
 * Works out a player's field of view and mouse look speed between hip and full aim. ads_fov_target
 * picks the two angles from player_fov, the weapon and the view style, blended_fov moves between
 * them, and aim_look_scale turns the current angle into look speed. Scope tunables, looked up per
 * weapon, feed the eye relief. Only set_fov_override writes to the world.
 */
#include "game/player/aim.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/env.hpp"
#include "base/number.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/process_wide.hpp"
#include "game/player/scope_style.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/tune/store.hpp"
#include "game/player/scope_tunables.hpp"

namespace player {

float fov_override(const eng::World& world) {
  const auto* o = world.try_resource<FovOverride>();
  return o ? o->degrees : 0.0f;
}

void set_fov_override(eng::World& world, float degrees) {
  if (auto* o = world.try_resource_mut<FovOverride>()) {
    if (o->degrees != degrees) o->degrees = degrees;
  } else {
    world.insert_resource(FovOverride{degrees});
  }
}

float player_fov(const eng::World& world) {
  const float o = fov_override(world);
  // An override counts only when finite and above 0, and is then kept within 10 to 120: 5 becomes
  // 10, 200 becomes 120. Anything else falls back to the setting.
  if (std::isfinite(o) && o > 0.0f) return std::min(std::max(o, 10.0f), 120.0f);
  return settings::settings_of(world).fov;
}

}  // namespace player

namespace player {

float scaled_aim_fov(float z, float f) {
  // Scales the tangents of the half angles. 0.6370703 is tan(32.5 degrees), so f = 65 returns z
  // unchanged, while z = 55 at f = 80 gives about 68.9.
  const float r = 2.0f * std::atan(std::tan(z * 0.017453292f / 2.0f) / 0.6370703f * std::tan(f * 0.017453292f / 2.0f));
  return r * 57.29578f;
}

std::pair<float, float> ads_fov_target(const eng::World& world, bool body_camera, const weapons::WeaponStats* record) {
  if (body_camera) return {80.0f, 75.0f};
  const float f = player::player_fov(world);
  const bool scaling = settings::settings_of(world).ads_fov_scaled;
  const bool single = splitscreen::local_player_count(world) < 2;
  const bool lens = player::scope_lens_on(world), three_d = player::scope_3d_on(world);
  const bool overlay = record && record->overlay.has_value();
  // For a lone player with a styled scope the main view stops at 55, whatever the record's zoom;
  // in split screen the record's zoom applies.
  if (overlay && (lens || three_d) && single) return {f, 55.0f};
  const float zoom = record ? record->ads_zoom_fov : 0.0f;
  if (three_d && single && record && record->name.find("acog") != std::string::npos) {
    const float z = std::max(zoom, 55.0f);
    return {f, scaling ? scaled_aim_fov(z, f) : z};
  }
  if (!(zoom > 0.0f)) return {f, zoom};
  return {f, scaling ? scaled_aim_fov(zoom, f) : zoom};
}

float laser_tune_zoom() {
  const float z = tune::get(player::tunable::kLasergunZoom);
  // NaN would pass through both max and min, so it is caught first.
  return std::isnan(z) ? 0.0f : std::min(std::max(z, 0.0f), 1.0f);
}

float blended_fov(float hip, float aim, const weapons::WeaponState& state, float laser_zoom) {
  const float l = state.laser * laser_zoom;
  // With hip 65, aim 55, ads 0, laser 1 and a laser zoom of 0.15, m is 0.15 and the result 63.5.
  const float m = std::isnan(l) ? state.ads : std::max(state.ads, l);
  return hip + m * (aim - hip);
}

namespace {
std::optional<float> env_number(const char* name) {
  const auto text = base::env_text(name);
  if (!text) return std::nullopt;
  return base::parse_f32(*text);
}
}  // namespace

float scope_tune(const weapons::WeaponStats& record, const tune::Tunable& t, float default_value) {
  const std::string_view kind = record.overlay ? "sniper" : "acog";
  std::string_view base = record.name;
  while (base.ends_with("_mp")) base.remove_suffix(3);
  // The kind's value becomes the default of the weapon's own lookup, which is how the weapon's
  // entry wins.
  const float k1 = tune::get_live(t, kind, default_value);
  return tune::get_live(t, base, k1);
}

float scope_tune(const weapons::WeaponStats& record, const tune::Tunable& t) {
  return scope_tune(record, t, t.default_value);
}

Relief scope_relief_settings(const weapons::WeaponStats& record, float ads) {
  const bool sniper = record.overlay.has_value();
  float relief = sniper ? 1.5f : 2.0f;
  const std::string_view name = record.name;
  if (name.substr(0, 8) == "dragunov") relief += 2.5f;
  if (name.substr(0, 7) == "barrett" && name.find("acog") != std::string_view::npos) relief -= 2.0f;
  const auto re = env_number("TARNWICK_SCOPE_RELIEF");
  const float rv = re ? *re : scope_tune(record, player::tunable::kScopeRelief, relief);
  const auto ee = env_number("TARNWICK_SCOPE_EYEPIECE");
  const float e = ee ? *ee : scope_tune(record, player::tunable::kScopeEyepiece, sniper ? 4.5f : 6.0f);
  const float x = std::clamp(ads, 0.0f, 1.0f);
  Relief out;
  // Smoothstep easing: an ads of 0.5 gives half of rv, with no jump in speed at either end.
  out.relief_now = rv * x * x * (3.0f - 2.0f * x);
  const float floor = 0.4f * e;
  // A relief of 1.5 with an eyepiece of 4.5 gives a scale of 4.5 / 6 = 0.75. For a positive
  // eyepiece the floor limits the scale to 2.5 when relief is negative.
  const float divisor = std::isnan(floor) ? out.relief_now + e : std::max(out.relief_now + e, floor);
  out.eyepiece_scale = e / divisor;
  return out;
}

std::pair<float, float> aim_look_scale(const eng::World& world, bool body_camera, const weapons::WeaponState& state) {
  const weapons::WeaponStats* record = state.active();
  const auto& applied = settings::settings_of(world);
  const float sensitivity = applied.mouse_sensitivity;
  const float ads_mult = applied.ads_sensitivity;
  const bool overlay = record && record->overlay.has_value();
  const bool styled = player::scope_lens_on(world) || player::scope_3d_on(world);
  const auto [b0, z0] = ads_fov_target(world, body_camera, record);
  float current;
  if (!overlay || !styled || body_camera || splitscreen::local_player_count(world) > 1) {
    current = blended_fov(b0, z0, state, laser_tune_zoom());
  } else {
    const float f = player::player_fov(world);
    // The main view only goes to 55 here, so look speed follows the record's zoom instead.
    current = f + (record->ads_zoom_fov - f) * state.ads;
  }
  const float ads = std::min(std::max(state.ads, 0.0f), 1.0f);
  // Dividing by the hip angle keeps hip speed independent of it. Aimed at 55 from 65 with an ADS
  // sensitivity of 1, turning runs at 55/65, about 0.85.
  const float scale = (1.0f + ads * (ads_mult - 1.0f)) * sensitivity * current * 0.0022f / b0;
  return {scale, sensitivity};
}

}  // namespace player
