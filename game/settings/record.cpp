#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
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

// A setting's stored text as a reader of the settings table sees it.
struct Text {
  const std::string* text;  // null: missing
  std::string_view key;
  const Settings* before;   // the record before this read, if known
  std::string_view view() const { return text ? std::string_view(*text) : std::string_view{}; }
  // The text trimmed and read as a decimal number; 0 when missing or unreadable.
  float number() const { return text_number(text); }
};

// The readers the settings table names: each turns a Text (and the field's
// value so far) into the field's value.

// The number, clamped as clamp_number does, after dividing it by `divisor`.
struct NumberIn {
  float lo, hi, divisor = 1.0f;
  float operator()(const Text& t, float) const { return clamp_number(t.number() / divisor, lo, hi); }
};
constexpr NumberIn number_in(float lo, float hi, float divisor = 1.0f) { return {lo, hi, divisor}; }

// The number as read (0 when missing or unreadable).
constexpr auto number = [](const Text& t, float) { return t.number(); };

// False when missing, empty, exactly "0" or "off" in any ASCII case.
constexpr auto enabled = [](const Text& t, bool) { return text_enabled(t.text); };

// The text equals (or differs from) `value` exactly; missing is empty.
struct Is {
  std::string_view value;
  bool equal;
  bool operator()(const Text& t, bool) const { return (t.view() == value) == equal; }
};
constexpr Is is(std::string_view v) { return {v, true}; }
constexpr Is is_not(std::string_view v) { return {v, false}; }

// Equal to `value` (or not) ignoring ASCII case; missing is empty.
struct IsAnyCase {
  std::string_view value;
  bool equal;
  bool operator()(const Text& t, bool) const { return base::iequals(t.view(), value) == equal; }
};
constexpr IsAnyCase is_any_case(std::string_view v) { return {v, true}; }
constexpr IsAnyCase not_any_case(std::string_view v) { return {v, false}; }

// A hold-or-toggle choice: "toggle" true, "hold" false, anything else (or
// missing) `fallback`.
struct ToggleMode {
  bool fallback;
  bool operator()(const Text& t, bool) const {
    if (t.text && *t.text == "toggle") return true;
    if (t.text && *t.text == "hold") return false;
    return fallback;
  }
};
constexpr ToggleMode toggle_mode(bool fallback) { return {fallback}; }

constexpr auto text = [](const Text& t, const std::string&) { return std::string(t.view()); };
// The text lower-cased (ASCII); missing is empty.
constexpr auto lower_text = [](const Text& t, const std::string&) { return base::to_ascii_lower(t.view()); };
// The text as stored; none when missing.
constexpr auto stored_text = [](const Text& t, const std::optional<std::string>&) {
  return t.text ? std::optional<std::string>(*t.text) : std::nullopt;
};
constexpr auto engaged_text = [](const Text& t, const std::optional<std::string>&) {
  return std::optional<std::string>(std::string(t.view()));
};

// A function of the text (missing is empty).
template <auto F>
struct By {
  template <class T>
  auto operator()(const Text& t, const T&) const {
    return F(t.view());
  }
};
template <auto F>
constexpr By<F> by{};

// A volume: the number over 100, not clamped. A text that is not a finite
// number (or a missing one) must not silence the game: the field keeps its
// last good value (the default at first), with a warning when the text is new.
constexpr auto volume = [](const Text& t, float previous) {
  const std::optional<float> v = t.text ? base::parse_f32(base::trim_unicode(*t.text)) : std::nullopt;
  if (v && std::isfinite(*v / 100.0f)) return *v / 100.0f;
  const std::string* was = t.before ? t.before->find(t.key) : nullptr;
  if (t.text && !(was && *was == *t.text))
    spdlog::warn("settings: {} \"{}\" is not a number; the volume stays at {}", t.key, *t.text,
                 std::lround(previous * 100.0f));
  return previous;
};

std::uint32_t gun_position_of(std::string_view v) { return v == "standard" ? 1u : v == "close" ? 2u : 0u; }
float effect_density_of(std::string_view v) { return v == "low" ? 0.35f : v == "medium" ? 0.65f : 1.0f; }

constexpr auto texture_filter = [](const Text& t, std::uint16_t) {
  return texture_filter_of(t.text ? std::optional<std::string_view>(*t.text) : std::nullopt);
};
// TARNWICK_TONEMAP, when set, goes over r_tonemap.
constexpr auto aces_tonemap = [](const Text& t, bool) {
  if (auto env = base::env_text("TARNWICK_TONEMAP")) return *env == "aces";
  return t.view() == "aces";
};
// TARNWICK_LIGHTING, when set, goes over r_lighting.
constexpr auto rt_lighting = [](const Text& t, RtLighting) {
  const auto env = base::env_text("TARNWICK_LIGHTING");
  return rt_lighting_from(env ? std::optional<std::string_view>(*env) : std::nullopt, t.view());
};
// The display name of the first input a key binding holds, or "UNBOUND".
std::string first_key_name(const std::string* text) {
  if (!text) return "UNBOUND";
  return bindings::first_binding_display_name(*text).value_or("UNBOUND");
}
constexpr auto first_key = [](const Text& t, const std::string&) { return first_key_name(t.text); };

// A key binding's inputs: the first two names of its text that read (none
// for a text naming none: the action is unbound), or the action's default
// input when the setting is missing.
constexpr auto bound = [](const Text& t, const bindings::KeyBindings&) {
  return t.text ? bindings::binding_text_parse(*t.text) : default_keys(t.key);
};
// TARNWICK_SCOPE, when set, goes over cg_scopestyle.
constexpr auto scope_style = [](const Text& t, ScopeStyle) {
  if (auto env = base::env_text("TARNWICK_SCOPE")) return scope_style_of(*env);
  return scope_style_of(t.view());
};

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

DisplayMode display_mode_of(std::string_view mode) {
  if (mode == "borderless") return DisplayMode::Borderless;
  if (mode == "fullscreen") return DisplayMode::Fullscreen;
  return DisplayMode::Windowed;
}

RtLighting rt_lighting_of(std::string_view text) {
  const std::string lower = base::to_ascii_lower(text);
  if (lower == "rt_low") return RtLighting::Low;
  if (lower == "rt_high") return RtLighting::High;
  return RtLighting::Off;
}

RtLighting rt_lighting_from(std::optional<std::string_view> env, std::string_view setting) {
  return rt_lighting_of(env ? *env : setting);
}

Resolution parse_resolution(std::string_view text) {
  const auto x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto w = base::parse_u32(text.substr(0, x));
  auto h = base::parse_u32(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

bindings::KeyBindings default_keys(std::string_view action) {
  for (const bindings::BindingAction& a : bindings::binding_actions())
    if (a.setting == action) return {a.default_binding};
  return {};
}

ScopeStyle scope_style_of(std::string_view text) {
  const std::string v = base::to_ascii_lower(text);
  if (v == "lens") return ScopeStyle::Lens;
  if (v == "3d") return ScopeStyle::ThreeD;
  return ScopeStyle::Classic;
}

const bindings::KeyBindings* bound_inputs(const Settings& s, std::string_view action) {
#define TW_SETTINGS_PAGE(array, id, title)
#define TW_SETTINGS_PAGE_END
#define TW_SETTINGS_FOLDER(k, data)
// Only the key bindings' rows answer.
#define TW_FIELD_IF_bind(k, member) \
  if (action == k) return &s.member;
#define TW_FIELD_IF_choice(k, member)
#define TW_FIELD_IF_toggle(k, member)
#define TW_FIELD_IF_slider(k, member)
#define TW_SETTING(k, kind, data, member, type, before_read, reader) TW_FIELD_IF_##kind(k, member)
#define TW_SETTING_ALSO(member, type, before_read, reader)
#define TW_PAD_SETTING(k, kind, data, member, type, before_read, reader)
#include "game/settings/table.inc"
#undef TW_FIELD_IF_bind
#undef TW_FIELD_IF_choice
#undef TW_FIELD_IF_toggle
#undef TW_FIELD_IF_slider
  return nullptr;
}

std::string bound_key_name(const Settings& s, std::string_view action) {
  const bindings::KeyBindings* inputs = bound_inputs(s, action);
  if (!inputs || inputs->empty()) return "UNBOUND";
  return bindings::key_binding_display_name(inputs->front());
}

void read_typed(Settings& out, const Settings* before) {
  [[maybe_unused]] std::string_view key;
  auto at = [&](std::string_view k) { return Text{out.find(k), k, before}; };
#define TW_SETTINGS_PAGE(array, id, title)
#define TW_SETTINGS_PAGE_END
#define TW_SETTINGS_FOLDER(k, data)
#define TW_SETTING(k, kind, data, member, type, before_read, reader) \
  key = k;                                                             \
  out.member = reader(at(key), out.member);
#define TW_SETTING_ALSO(member, type, before_read, reader) out.member = reader(at(key), out.member);
#define TW_PAD_SETTING(k, kind, data, member, type, before_read, reader) \
  key = k;                                                                 \
  out.pad.member = reader(at(key), out.pad.member);
#include "game/settings/table.inc"
}

}  // namespace settings
