/*
 * Turns the settings' texts into the typed records other code reads. fill_applied_settings looks
 * names up in the store, clamps the numbers that need a range and matches texts exactly;
 * publish_key_and_pad_records replaces the pad record and raises its generation. The two record
 * accessors hand out the world's copy, or a shared default when the world has none, so callers
 * need no null check. The PlayStation switch lives outside the world as an atomic, because another
 * thread reads it.
 */
#include "game/settings_apply/applied.hpp"

#include <algorithm>
#include <cmath>
#include <atomic>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "game/settings_apply/read.hpp"
#include "game/textures/textures.hpp"

namespace settings_apply {
namespace {

std::atomic<bool> g_playstation{false};

// Raised to `lo`, then cut to `hi`; a value that is not a number becomes `lo`
// so that nothing downstream sees one.
float clamp_number(float v, float lo, float hi) {
  // std::max and std::min would pass a NaN first argument straight through, so it has to be caught
  // before them.
  if (std::isnan(v)) return lo;
  return std::min(std::max(v, lo), hi);
}
// Catches infinities as well as NaN, for values that get no clamp.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

void put(float& a, float v) { a = v; }
void put(bool& a, bool v) { a = v; }

}  // namespace

const AppliedSettings& applied_settings(const eng::World& world) {
  // A function-local static is built once and lives until the program ends, so the returned
  // reference stays valid.
  static const AppliedSettings defaults;
  const auto* applied = world.try_resource<AppliedSettings>();
  return applied ? *applied : defaults;
}

const InputRecords& input_records(const eng::World& world) {
  static const InputRecords none;
  const auto* records = world.try_resource<InputRecords>();
  return records ? *records : none;
}
// Relaxed order is enough: the flag guards no other data, and an atomic load is never torn.
bool playstation_pad_switch() { return g_playstation.load(std::memory_order_relaxed); }

void fill_applied_settings(const settings::Settings& s, AppliedSettings& out) {
  auto text = [&](std::string_view n) { return setting_text(s, n); };
  auto on = [&](std::string_view n) { return setting_enabled(s, n); };
  put(out.fov, clamp_number(setting_f32(s, "cg_fov"), 50.0f, 120.0f));
  put(out.ads_fov_scaled, text("cg_adsfov") != "independent");
  // "0" turns the lean off, "1" turns it on together with auto_lean_high below, and other text
  // turns it on alone.
  put(out.auto_lean, text("cg_autolean") != "0");
  const std::string_view gun = text("cg_gunposition");
  out.gun_position = gun == "standard" ? 1u : gun == "close" ? 2u : 0u;
  put(out.auto_lean_high, text("cg_autolean") == "1");
  // A setting of 5 gives 1.0; the limits stand for settings from 0.1 to 50.
  put(out.mouse_sensitivity, clamp_number(setting_f32(s, "sensitivity") / 5.0f, 0.02f, 10.0f));
  put(out.ads_sensitivity, clamp_number(setting_f32(s, "cg_ads_sens"), 0.1f, 4.0f));
  put(out.invert_mouse, on("m_invert"));
  put(out.bloom, on("r_bloom"));
  put(out.film_effect, on("r_filmfx"));
  put(out.vm_lighting, text("cg_vmlighting") != "classic");
  // When the variable is set its text decides alone: anything but "aces" turns the curve off even
  // if r_tonemap asks for it.
  if (auto env = base::env_text("TARNWICK_TONEMAP")) put(out.aces_tonemap, *env == "aces");
  else put(out.aces_tonemap, text("r_tonemap") == "aces");
  put(out.hud_modern, text("cg_hudstyle") != "classic");
  put(out.max_fps, clamp_number(setting_f32(s, "com_maxfps"), 0.0f, INFINITY));
  // Volumes are not clamped, but a volume must stay a number.
  put(out.volume_master, finite_or(setting_f32(s, "snd_volume") / 100.0f, 0.0f));
  put(out.volume_effects, finite_or(setting_f32(s, "snd_effects") / 100.0f, 0.0f));
  put(out.volume_music, finite_or(setting_f32(s, "snd_music") / 100.0f, 0.0f));
  put(out.volume_voice, finite_or(setting_f32(s, "snd_voice") / 100.0f, 0.0f));
  put(out.volume_ui, finite_or(setting_f32(s, "snd_ui") / 100.0f, 0.0f));
  const std::string_view fx = text("fx_density");
  put(out.effect_density, fx == "low" ? 0.35f : fx == "medium" ? 0.65f : 1.0f);
  put(out.corpse_limit, clamp_number(setting_f32(s, "r_corpses"), 1.0f, INFINITY));
  put(out.fps_counter, setting_f32(s, "cg_drawfps"));
  put(out.crosshair, on("cg_crosshair"));
  put(out.hitmarkers, on("cg_hitmarkers"));
  put(out.kill_feed, on("cg_killfeed"));
  put(out.minimap_rotates, on("cg_minimap_rotate"));
  put(out.damage_direction, on("cg_damage_direction"));
  put(out.xp_popups, on("cg_xp_popups"));
  put(out.hitmarker_sound, on("cg_hitmarker_sound"));
  put(out.map_effects, on("fx_mapfx"));
  put(out.xp_bar, on("cg_xpbar"));
  put(out.rebaked_lightmaps, text("r_lightmaps") == "rebaked");
  put(out.live_lightmaps, text("r_lightmaps") == "live");
  put(out.clutter_physics, on("phys_clutter"));
  // A missing setting goes in as none, not as empty text, so the parser can tell the two apart.
  const std::string* filter = s.find("r_texfilter");
  out.texture_filter = textures::parse_texture_filter(filter ? std::optional<std::string_view>(*filter) : std::nullopt);
}

PadSettings read_pad_settings(const settings::Settings& s) {
  PadSettings p;
  // Pad numbers are passed on as read, without the limits fill_applied_settings puts on the
  // mouse's.
  p.sensitivity = setting_f32(s, "pad_sens");
  p.ads_sensitivity = setting_f32(s, "pad_ads_sens");
  p.deadzone_left = setting_f32(s, "pad_deadzone_left");
  p.deadzone_right = setting_f32(s, "pad_deadzone_right");
  p.invert = setting_enabled(s, "pad_invert");
  p.aim_assist = setting_enabled(s, "pad_aim_assist");
  p.rumble = setting_enabled(s, "pad_rumble");
  p.tactical_layout = setting_text(s, "pad_layout") == "tactical";
  p.glyphs = std::string(setting_text(s, "pad_glyphs"));
  return p;
}

std::string bound_key_name(const settings::Settings& s, std::string_view action, FirstKeyName first_key_name) {
  const std::string* text = s.find(action);
  if (!text || !first_key_name) return "UNBOUND";
  return first_key_name(*text).value_or("UNBOUND");
}

void publish_key_and_pad_records(InputRecords& records, const settings::Settings& s, FirstKeyName first_key_name) {
  // Checked before the call because bound_key_name answers "UNBOUND" without key names, which
  // would overwrite the name already published.
  if (first_key_name) records.activate_key = bound_key_name(s, "bind_activate", first_key_name);
  records.pad = read_pad_settings(s);
  // Counts replacements, not differences: it grows even when the new pad record equals the old
  // one.
  ++records.generation;
}

void set_playstation_pad_switch(bool on) { g_playstation.store(on, std::memory_order_relaxed); }

}  // namespace settings_apply
