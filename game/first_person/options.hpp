#pragma once
// The first-person switches (BODY, LIGHTING, SWAY, BOB, HANDS): defaults from
// the player's settings, overridden by TARNWICK_FP_<name> at every read, and
// the feel's strength factor TARNWICK_FP_WEIGHT.
#include <optional>
#include <string_view>

namespace first_person {

enum class Switch { Body, Lighting, Sway, Bob, Hands };

// The settings' defaults (all on until the settings are applied).
bool switch_default(Switch s);
void set_switch_default(Switch s, bool on);
// The defaults from the setting values (none: the setting is missing).
struct OptionSettings {
  std::optional<std::string_view> fullbody, vmlighting, weaponsway, bobstyle, livehands;
};
void first_person_options_apply(const OptionSettings& settings);

// On unless missing, empty, "0" or "off".
bool setting_enabled(std::optional<std::string_view> value);

// The switch of that name: TARNWICK_FP_<name> when set and valid text ("0"
// off, anything else on), else the default.
bool fp_env_switch(std::string_view name, bool default_on);
bool fp_switch(Switch s);
// The same rule over a given variable value, for tests.
bool env_switch_value(std::optional<std::string_view> value, bool default_on);

// TARNWICK_FP_WEIGHT read once: a number clamped to [0, 2], else 1.
float fp_weight();
float fp_weight_from(std::optional<std::string_view> text);

}  // namespace first_person
