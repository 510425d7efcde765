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

// The sky's and the volumetric lighting's setting: the override's text (as
// stored), else TARNWICK_SKY or TARNWICK_VOLUMETRIC lower-cased, else the
// record's typed field (r_sky, r_volumetric; lower-cased, empty when missing).
std::string sky_setting(const settings::Settings& record);
std::string volumetric_setting(const settings::Settings& record);

}  // namespace atmos
