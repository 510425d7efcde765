#pragma once
// Setting texts of the atmosphere: the atmosphere test's override of the sky
// and volumetric settings, then an environment variable, then the setting
// store.
#include <optional>
#include <string>
#include <string_view>

#include "game/settings/settings.hpp"

namespace atmos {

// The pair the atmosphere test serves as "r_sky" and "r_volumetric" while it
// runs a variant; none outside it. Kept process-wide under a lock.
struct SettingOverride {
  std::string sky;
  std::string volumetric;
};
void set_atmos_setting_override(std::optional<SettingOverride> value);
// The override's text for `key` ("r_sky" or "r_volumetric"), as stored; none
// without an override or for another key.
std::optional<std::string> atmos_setting_override(std::string_view key);

// The text of a setting: the override for `key` (as stored), else the
// environment variable `env_name` lower-cased, else the store's value
// lower-cased, else empty.
std::string setting_text_env(const settings::Settings& store, std::string_view key, const char* env_name);

}  // namespace atmos
