/*
 * Works out tunables whose default depends on the current map. A lookup through map_tune joins the
 * key to the map's name, asks builtin_map_look whether a look applies, and hands tune_get the
 * look's number or the caller's as the default, so a value from the tuning file or the overlay
 * still wins over a look. The map's name and the stock-look flag are read afresh at each call; the
 * preset comes from the caller, who can take it from preset_in_force. look_line_parse stands apart
 * and touches no shared state.
 */
#include "game/tune/map_look.hpp"

#include <cmath>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "engine/core/world.hpp"
#include "game/state/current_map.hpp"
#include "game/tune/store.hpp"
#include "game/tune/tunables.hpp"

namespace tune {
namespace {

// The one per-map lookup behind the map_tune_* variants: `look_value` picks
// the default that a built-in look puts in place of the caller's.
template <class LookValue>
float map_tune(const ShowcasePreset* preset, std::string_view key, float default_value, LookValue look_value) {
  const auto look = builtin_map_look(preset);
  return tune_get(per_map_key(key), look ? look_value(*look) : default_value);
}

}  // namespace

const ShowcasePreset* preset_in_force(const eng::World& world) {
  const auto* in_force = world.try_resource<ShowcasePresetInForce>();
  // The pointer leads into the world's own resource, so it must not be kept past a change of the
  // preset there.
  return in_force && in_force->preset ? &*in_force->preset : nullptr;
}

std::optional<BuiltinLook> builtin_map_look(const ShowcasePreset* preset) {
  // Rain beats even a look marked Always: a preset with rain 0.5 gives none on every map. The snow
  // flag plays no part.
  if ((preset && preset->rain > 0) || state::stock_look_shown().load()) return std::nullopt;
  const std::string map = state::current_map_name();
  for (const BuiltinLook& look : kBuiltinLooks) {
    if (map != look.map) continue;
    // A row for this map that does not apply lets the search go on to later rows; the first that
    // applies wins.
    if (look.applies == LookApplies::Always || (look.applies == LookApplies::WithShowcasePreset && preset)) return look;
  }
  return std::nullopt;
}

std::string per_map_key(std::string_view key) {
  std::string out(key);
  out += '.';
  out += state::current_map_name();
  return out;
}

float map_tune_x(const ShowcasePreset* preset, std::string_view key, glm::vec3 v, float d) {
  return map_tune(preset, key, d, [&](const BuiltinLook&) { return v.x; });
}
float map_tune_y(const ShowcasePreset* preset, std::string_view key, glm::vec3 v, float d) {
  return map_tune(preset, key, d, [&](const BuiltinLook&) { return v.y; });
}
float map_tune_z(const ShowcasePreset* preset, std::string_view key, glm::vec3 v, float d) {
  return map_tune(preset, key, d, [&](const BuiltinLook&) { return v.z; });
}
float map_tune_warmth(const ShowcasePreset* preset, std::string_view key, float d) {
  return map_tune(preset, key, d, [](const BuiltinLook& look) { return look.warmth; });
}
float map_tune_tint(const ShowcasePreset* preset, std::string_view key, float d) {
  return map_tune(preset, key, d, [](const BuiltinLook& look) { return look.tint; });
}
float map_tune_unset(const ShowcasePreset* preset, std::string_view key, float d) {
  return map_tune(preset, key, d, [](const BuiltinLook&) { return kLookUnset; });
}

namespace {
// The per-map declarations are named "<key>.{}"; map_tune takes the key.
std::string_view base_of(const Tunable& t) {
  std::string_view key = t.name;
  // "warmth.{}" becomes "warmth", to which per_map_key adds the map's name; a name without the
  // ending is passed on whole.
  if (key.ends_with(".{}")) key.remove_suffix(3);
  return key;
}
}  // namespace

float get_for_map(const Tunable& t) { return get(t, state::current_map_name()); }
float get_for_map_live(const Tunable& t, float live_default) {
  return get_live(t, state::current_map_name(), live_default);
}

float map_tune_warmth(const ShowcasePreset* preset, const Tunable& t) {
  return map_tune_warmth(preset, base_of(t), t.default_value);
}
float map_tune_tint(const ShowcasePreset* preset, const Tunable& t) {
  return map_tune_tint(preset, base_of(t), t.default_value);
}
float map_tune_unset(const ShowcasePreset* preset, const Tunable& t) {
  return map_tune_unset(preset, base_of(t), t.default_value);
}

float map_exposure(const ShowcasePreset* preset) {
  if (preset) return get_live(kExposure, preset->name, preset->exposure);
  // No preset is in force here, so a look marked WithShowcasePreset cannot supply the exposure.
  return map_tune(nullptr, base_of(kExposure), kExposure.default_value,
                  [](const BuiltinLook& look) { return look.exposure; });
}

std::optional<std::pair<std::string, float>> look_line_parse(std::string_view line) {
  // The comment is cut off first, so a '=' behind the '#' does not count and "warmth = # 3" is
  // left without a number.
  line = base::trim_ascii(line.substr(0, line.find('#')));
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const auto value = base::parse_f32(base::trim_ascii(line.substr(eq + 1)));
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return std::pair{std::string(base::trim_ascii(line.substr(0, eq))), *value};
}

}  // namespace tune
