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

std::optional<std::string> atmos_setting_override(std::string_view key) {
  std::lock_guard lock(override_mutex);
  if (!override_value) return std::nullopt;
  if (key == "r_sky") return override_value->sky;
  if (key == "r_volumetric") return override_value->volumetric;
  return std::nullopt;
}

std::string setting_text_env(const settings::Settings& store, std::string_view key, const char* env_name) {
  if (auto o = atmos_setting_override(key)) return *o;
  if (auto env = base::env_text(env_name)) return base::to_ascii_lower(*env);
  if (const std::string* value = store.find(key)) return base::to_ascii_lower(*value);
  return {};
}

}  // namespace atmos
