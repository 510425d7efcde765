#include "game/first_person/options.hpp"

#include <array>
#include <cmath>
#include <string>

#include "base/env.hpp"
#include "base/number.hpp"

namespace first_person {
namespace {

constexpr std::string_view kNames[5] = {"BODY", "LIGHTING", "SWAY", "BOB", "HANDS"};

bool not_classic(std::optional<std::string_view> v) { return !v || *v != "classic"; }

}  // namespace

bool switch_default(const SwitchDefaults& defaults, Switch s) { return defaults.on[static_cast<int>(s)]; }
void set_switch_default(SwitchDefaults& defaults, Switch s, bool on) { defaults.on[static_cast<int>(s)] = on; }

bool setting_enabled(std::optional<std::string_view> v) { return v && !v->empty() && *v != "0" && *v != "off"; }

void first_person_options_apply(SwitchDefaults& d, const OptionSettings& s) {
  set_switch_default(d, Switch::Body, setting_enabled(s.fullbody));
  set_switch_default(d, Switch::Lighting, not_classic(s.vmlighting));
  set_switch_default(d, Switch::Sway, setting_enabled(s.weaponsway));
  set_switch_default(d, Switch::Bob, not_classic(s.bobstyle));
  set_switch_default(d, Switch::Hands, setting_enabled(s.livehands));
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
  if (!v || std::isnan(*v)) return 1.0f;
  return *v < 0.0f ? 0.0f : (*v > 2.0f ? 2.0f : *v);
}

float fp_weight() {
  static const float w = [] {
    auto t = base::env_text("TARNWICK_FP_WEIGHT");
    return fp_weight_from(t ? std::optional<std::string_view>(*t) : std::nullopt);
  }();
  return w;
}

}  // namespace first_person
