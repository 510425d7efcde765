/*
 * Builds setting maps by walking the settings pages, and moves a live map to a wanted state one
 * changed setting at a time. All the walks get their default text from binding_to_text, so key
 * bindings and plain settings need no separate handling by callers.
 */
#include "game/perf/settings_defaults.hpp"

#include "base/ascii.hpp"
#include "base/env.hpp"

namespace perf {

using settings::EntryKind;
using settings::SettingEntry;
using settings::SettingMap;

std::string binding_to_text(const SettingEntry& entry) {
  if (entry.kind != EntryKind::KeyBinding) return std::string(entry.default_text);
  const auto actions = settings::binding_action_names();
  // An action index past the end of the table gives empty text instead of reading outside it.
  return entry.action < actions.size() ? std::string(actions[entry.action].default_text) : std::string{};
}

SettingMap settings_defaults_map() {
  SettingMap map;
  // If two entries share a key, the later one's default wins.
  for (const auto& page : settings::settings_pages())
    for (const auto& entry : page.entries) map.insert_or_assign(std::string(entry_setting_key(entry)), binding_to_text(entry));
  return map;
}

// Adds to or overwrites what the map holds; keys already there in mixed case stay beside the
// lower-case ones.
void settings_defaults_lowercase(SettingMap& map) {
  for (const auto& page : settings::settings_pages())
    for (const auto& entry : page.entries)
      map.insert_or_assign(base::to_ascii_lower(entry_setting_key(entry)), binding_to_text(entry));
}

SettingMap settings_defaults_with_env() {
  SettingMap map = settings_defaults_map();
  if (auto v = base::env_text("TARNWICK_LIGHTING")) map.insert_or_assign("r_lighting", *v);
  if (auto v = base::env_text("TARNWICK_SHADOWS")) map.insert_or_assign("r_shadows", *v);
  if (auto v = base::env_text("TARNWICK_FILMTINT")) map.insert_or_assign("r_filmtint", *v);
  return map;
}

bool settings_set_one(SettingMap& live, std::string_view key, std::optional<std::string_view> value,
                      const SettingMap& snapshot) {
  bool wrote = false;
  for (const auto& page : settings::settings_pages()) {
    for (const auto& entry : page.entries) {
      const std::string_view k = entry_setting_key(entry);
      std::string wanted;
      if (k == key) {
        // An empty but present value is written as empty text; only nullopt asks for the default.
        wanted = value ? std::string(*value) : binding_to_text(entry);
      } else {
        // Other entries go back to the snapshot, which undoes the setting changed by an earlier
        // call. A key that matches no entry therefore only restores.
        auto it = snapshot.find(k);
        if (it != snapshot.end()) wanted = it->second;
      }
      auto cur = live.find(k);
      // An entry missing from the live map is inserted even when its wanted text is empty, and
      // counts as a write.
      if (cur != live.end() && cur->second == wanted) continue;
      live.insert_or_assign(std::string(k), std::move(wanted));
      wrote = true;
    }
  }
  return wrote;
}

}  // namespace perf
