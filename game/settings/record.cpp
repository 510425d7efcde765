#include <algorithm>
#include <cmath>

#include "base/env.hpp"
#include "base/number.hpp"
#include "engine/core/world.hpp"
#include "game/bindings/keys.hpp"
#include "game/settings/read.hpp"
#include "game/settings/settings.hpp"

namespace settings {
namespace {

// Raised to `lo`, then cut to `hi`; a value that is not a number becomes `lo`
// so that nothing downstream sees one.
float clamp_number(float v, float lo, float hi) {
  if (std::isnan(v)) return lo;
  return std::min(std::max(v, lo), hi);
}
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

PadSettings read_pad(const Settings& s) {
  PadSettings p;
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

}  // namespace

const Settings& settings_of(const eng::World& world) {
  static const Settings defaults;
  const auto* s = world.try_resource<Settings>();
  return s ? *s : defaults;
}

std::uint16_t texture_filter_of(std::optional<std::string_view> setting) {
  if (!setting) return 16;
  if (*setting == "bilinear") return 0;
  if (*setting == "trilinear") return 1;
  auto n = base::parse_u32(*setting);
  if (!n || *n > 0xFFFF) return 16;
  return static_cast<std::uint16_t>(*n);
}

AntiAliasing anti_aliasing_of(std::string_view r_aa) {
  if (r_aa == "off") return AntiAliasing::Off;
  if (r_aa == "fxaa") return AntiAliasing::Fxaa;
  if (r_aa == "smaa") return AntiAliasing::MsaaOff;
  return AntiAliasing::Msaa2;
}

ShadowQuality shadow_quality_of(std::string_view r_shadows) {
  if (r_shadows == "off") return ShadowQuality::Off;
  if (r_shadows == "low") return ShadowQuality::Low;
  if (r_shadows == "medium") return ShadowQuality::Medium;
  if (r_shadows == "ultra") return ShadowQuality::Ultra;
  return ShadowQuality::High;
}

float draw_distance_factor(std::string_view r_drawdistance) {
  if (r_drawdistance == "near") return 0.5f;
  if (r_drawdistance == "medium") return 0.75f;
  return 1.0f;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_resolution(std::string_view text) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto w = base::parse_u32(text.substr(0, x));
  auto h = base::parse_u32(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

std::string bound_key_name(const Settings& s, std::string_view action) {
  const std::string* text = s.find(action);
  if (!text) return "UNBOUND";
  return bindings::first_binding_display_name(*text).value_or("UNBOUND");
}

void read_typed(Settings& out) {
  const Settings& s = out;
  auto text = [&](std::string_view n) { return setting_text(s, n); };
  auto on = [&](std::string_view n) { return setting_enabled(s, n); };
  out.fov = clamp_number(setting_f32(s, "cg_fov"), 50.0f, 120.0f);
  out.ads_fov_scaled = text("cg_adsfov") != "independent";
  out.auto_lean = text("cg_autolean") != "0";
  const std::string_view gun = text("cg_gunposition");
  out.gun_position = gun == "standard" ? 1u : gun == "close" ? 2u : 0u;
  out.auto_lean_high = text("cg_autolean") == "1";
  out.mouse_sensitivity = clamp_number(setting_f32(s, "sensitivity") / 5.0f, 0.02f, 10.0f);
  out.ads_sensitivity = clamp_number(setting_f32(s, "cg_ads_sens"), 0.1f, 4.0f);
  out.invert_mouse = on("m_invert");
  out.bloom = on("r_bloom");
  out.film_effect = on("r_filmfx");
  out.vm_lighting = text("cg_vmlighting") != "classic";
  if (auto env = base::env_text("TARNWICK_TONEMAP")) out.aces_tonemap = *env == "aces";
  else out.aces_tonemap = text("r_tonemap") == "aces";
  out.hud_modern = text("cg_hudstyle") != "classic";
  out.max_fps = clamp_number(setting_f32(s, "com_maxfps"), 0.0f, INFINITY);
  // Volumes are not clamped, but a volume must stay a number.
  out.volume_master = finite_or(setting_f32(s, "snd_volume") / 100.0f, 0.0f);
  out.volume_effects = finite_or(setting_f32(s, "snd_effects") / 100.0f, 0.0f);
  out.volume_music = finite_or(setting_f32(s, "snd_music") / 100.0f, 0.0f);
  out.volume_voice = finite_or(setting_f32(s, "snd_voice") / 100.0f, 0.0f);
  out.volume_ui = finite_or(setting_f32(s, "snd_ui") / 100.0f, 0.0f);
  const std::string_view fx = text("fx_density");
  out.effect_density = fx == "low" ? 0.35f : fx == "medium" ? 0.65f : 1.0f;
  out.corpse_limit = clamp_number(setting_f32(s, "r_corpses"), 1.0f, INFINITY);
  out.fps_counter = setting_f32(s, "cg_drawfps");
  out.crosshair = on("cg_crosshair");
  out.hitmarkers = on("cg_hitmarkers");
  out.kill_feed = on("cg_killfeed");
  out.minimap_rotates = on("cg_minimap_rotate");
  out.damage_direction = on("cg_damage_direction");
  out.xp_popups = on("cg_xp_popups");
  out.hitmarker_sound = on("cg_hitmarker_sound");
  out.map_effects = on("fx_mapfx");
  out.xp_bar = on("cg_xpbar");
  out.rebaked_lightmaps = text("r_lightmaps") == "rebaked";
  out.live_lightmaps = text("r_lightmaps") == "live";
  out.clutter_physics = on("phys_clutter");
  const std::string* filter = s.find("r_texfilter");
  out.texture_filter = texture_filter_of(filter ? std::optional<std::string_view>(*filter) : std::nullopt);
  out.playstation_pads = on("pad_ps_features");
  out.anti_aliasing = anti_aliasing_of(text("r_aa"));
  out.shadows = shadow_quality_of(text("r_shadows"));
  out.ambient_occlusion = on("r_ssao");
  out.prop_shadows = on("r_propshadows");
  out.draw_distance = draw_distance_factor(text("r_drawdistance"));
  out.gamma = setting_f32(s, "r_gamma");
  out.volume_percent = setting_f32(s, "snd_volume");
  out.mute_unfocused = on("snd_mute_unfocused");
  const std::string_view mode = text("r_displaymode");
  out.display_mode = mode == "borderless"   ? DisplayMode::Borderless
                     : mode == "fullscreen" ? DisplayMode::Fullscreen
                                            : DisplayMode::Windowed;
  out.monitor = std::string(text("r_monitor"));
  out.resolution = parse_resolution(text("r_resolution"));
  out.vsync = on("r_vsync");
  out.pad = read_pad(s);
  out.activate_key = bound_key_name(s, "bind_activate");
}

}  // namespace settings
