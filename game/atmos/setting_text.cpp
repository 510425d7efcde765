/*
 * Resolves the sky and volumetric setting texts through three layers, the process-wide override,
 * the environment and the record, where the first that has a value wins.
 */
#include "game/atmos/setting_text.hpp"

#include <mutex>

#include "base/ascii.hpp"
#include "base/env.hpp"

namespace atmos {

namespace {
std::mutex override_mutex;
std::optional<SettingOverride> override_value;
}  // namespace

void set_atmos_setting_override(std::optional<SettingOverride> value) {
  std::lock_guard lock(override_mutex);
  override_value = std::move(value);
}

// Returns a copy made under the lock, so the caller's text stays valid when another thread
// replaces the override.
std::optional<std::string> atmos_setting_override(std::string_view key) {
  std::lock_guard lock(override_mutex);
  if (!override_value) return std::nullopt;
  if (key == "r_sky") return override_value->sky;
  if (key == "r_volumetric") return override_value->volumetric;
  return std::nullopt;
}

namespace {
std::string text_env(std::string_view key, const char* env_name, const std::string& typed) {
  // Presence is tested, not content, so an override holding an empty text still wins.
  if (auto o = atmos_setting_override(key)) return *o;
  if (auto env = base::env_text(env_name)) return base::to_ascii_lower(*env);
  return typed;
}
}  // namespace

std::string sky_setting(const settings::Settings& record) { return text_env("r_sky", "TARNWICK_SKY", record.sky); }
std::string volumetric_setting(const settings::Settings& record) {
  return text_env("r_volumetric", "TARNWICK_VOLUMETRIC", record.volumetric);
}

}  // namespace atmos
