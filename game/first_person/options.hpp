#pragma once
// The first-person switches (BODY, LIGHTING, SWAY, BOB, HANDS): defaults from
// the player's settings, overridden by TARNWICK_FP_<name> at every read, and
// the feel's strength factor TARNWICK_FP_WEIGHT.
#include <array>
#include <optional>
#include <string_view>

#include "engine/core/world.hpp"
#include "game/settings/settings.hpp"

namespace first_person {

enum class Switch { Body, Lighting, Sway, Bob, Hands };

// The settings' defaults of the switches in an app, written by the
// first-person settings follower whenever the settings change; all on until
// the settings are applied (and in a world without them).
struct SwitchDefaults {
  std::array<bool, 5> on{true, true, true, true, true};
};
bool switch_default(const SwitchDefaults& defaults, Switch s);
void set_switch_default(SwitchDefaults& defaults, Switch s, bool on);
// The defaults from the settings record's typed fields (cg_fullbody,
// cg_vmlighting, cg_weaponsway, cg_bobstyle, cg_livehands).
void first_person_options_apply(SwitchDefaults& defaults, const settings::Settings& record);

// The switch of that name: TARNWICK_FP_<name> when set and valid text ("0"
// off, anything else on), else the default (on without defaults).
bool fp_env_switch(std::string_view name, bool default_on);
bool fp_switch(const SwitchDefaults* defaults, Switch s);
bool fp_switch(const eng::World& world, Switch s);
// The same rule over a given variable value, for tests.
bool env_switch_value(std::optional<std::string_view> value, bool default_on);

// TARNWICK_FP_WEIGHT read once: a number clamped to [0, 2], else 1.
float fp_weight();
float fp_weight_from(std::optional<std::string_view> text);

}  // namespace first_person
