#pragma once
// The settings watch: every frame, three flags other systems read, and a
// snapshot of every settings-page value that is marked changed only when a
// value differs, both from the setting store.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/core/app.hpp"
#include "game/settings/settings.hpp"

namespace settings_engine {

// Every settings-page key (as the page names it) to its text: the store's
// value, else the entry's default.
struct SettingsSnapshot {
  settings::SettingMap values;
  friend bool operator==(const SettingsSnapshot&, const SettingsSnapshot&) = default;
};

// Resource: written by settings_watch in Update (replaced only when a
// flag differs); its readers run after it.
struct WatchFlags {
  std::uint8_t rt_lighting_level = 0;  // r_lighting: 2 "rt_high", 1 "rt_low", else 0
  bool ragdolls_enabled = true;        // false only for ragdoll_enable "0"
  bool film_tint_kept = false;         // r_filmtint "on", any case
  friend bool operator==(const WatchFlags&, const WatchFlags&) = default;
};
// The world's flags; their defaults in a world without them (before the
// first watch, or without the settings plugin).
const WatchFlags& watch_flags(const eng::World& world);

// The setting store's texts (lower-cased names to texts).
using StoreMap = settings::SettingMap;
// The flags from the record's typed fields (r_lighting as the player chose
// it, ragdoll_enable, r_filmtint).
WatchFlags flags_from(const settings::Settings& record);

// Brings `snapshot` up to date with the store; true when any value changed.
bool snapshot_refresh(SettingsSnapshot& snapshot, const StoreMap& store);
// Whether snapshot_refresh would change `snapshot`, without copying or writing it.
bool snapshot_stale(const SettingsSnapshot& snapshot, const StoreMap& store);

// The watch itself: reads the setting store right after the frame's sets
// were applied to it.
void settings_watch(eng::World& world);

}  // namespace settings_engine
