/*
 * Resolves whether a first-person feature is on: the environment variable is asked first, then the
 * defaults copied from the settings, then plain on. The text rules are split from the environment
 * reads so they can be run on given values. Switches are read anew at each call, while the weight
 * is fixed at its first use.
 */
#include "game/first_person/options.hpp"

#include <array>
#include <cmath>
#include <string>

#include "base/env.hpp"
#include "base/number.hpp"

namespace first_person {
namespace {

// Indexed by the value of Switch, so the order must match the enum, or one switch would obey
// another's variable.
constexpr std::string_view kNames[5] = {"BODY", "LIGHTING", "SWAY", "BOB", "HANDS"};


}  // namespace

bool switch_default(const SwitchDefaults& defaults, Switch s) { return defaults.on[static_cast<int>(s)]; }
void set_switch_default(SwitchDefaults& defaults, Switch s, bool on) { defaults.on[static_cast<int>(s)] = on; }

void first_person_options_apply(SwitchDefaults& d, const settings::Settings& s) {
  set_switch_default(d, Switch::Body, s.full_body);
  set_switch_default(d, Switch::Lighting, s.vm_lighting);
  set_switch_default(d, Switch::Sway, s.weapon_sway);
  set_switch_default(d, Switch::Bob, s.bob_modern);
  set_switch_default(d, Switch::Hands, s.live_hands);
}

bool env_switch_value(std::optional<std::string_view> value, bool default_on) {
  if (!value) return default_on;
  return *value != "0";
}

bool fp_env_switch(std::string_view name, bool default_on) {
  const std::string var = "TARNWICK_FP_" + std::string(name);
  const std::optional<std::string> text = base::env_text(var.c_str());
  return env_switch_value(text ? std::optional<std::string_view>(*text) : std::nullopt, default_on);
}

bool fp_switch(const SwitchDefaults* defaults, Switch s) {
  return fp_env_switch(kNames[static_cast<int>(s)], defaults ? switch_default(*defaults, s) : true);
}

bool fp_switch(const eng::World& world, Switch s) { return fp_switch(world.try_resource<SwitchDefaults>(), s); }

float fp_weight_from(std::optional<std::string_view> text) {
  if (!text) return 1.0f;
  auto v = base::parse_f32(*text);
  // NaN fails both comparisons below and would pass through the clamp unchanged. Otherwise -1
  // gives 0 and 3.5 gives 2.
  if (!v || std::isnan(*v)) return 1.0f;
  return *v < 0.0f ? 0.0f : (*v > 2.0f ? 2.0f : *v);
}

float fp_weight() {
  // A function-local static, so later changes to the variable have no effect in this process.
  static const float w = [] {
    auto t = base::env_text("TARNWICK_FP_WEIGHT");
    return fp_weight_from(t ? std::optional<std::string_view>(*t) : std::nullopt);
  }();
  return w;
}

}  // namespace first_person
