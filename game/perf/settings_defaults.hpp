#pragma once
// The settings pages' defaults as setting maps, one setting changed at a
// time for the timed-settings harness, and that harness's items.
#include <optional>
#include <string>
#include <string_view>

#include "game/settings/settings.hpp"

namespace perf {

// The default text of one entry: a key binding's default input, else the
// entry's own default.
std::string binding_to_text(const settings::SettingEntry& entry);
using settings::entry_setting_key;

// Every entry of every page, in page and entry order, key to default.
settings::SettingMap settings_defaults_map();
// The same walk into `map` with each key lower-cased (ASCII letters).
void settings_defaults_lowercase(settings::SettingMap& map);
// The store's first value: the defaults, then TARNWICK_LIGHTING into
// "r_lighting", TARNWICK_SHADOWS into "r_shadows" and TARNWICK_FILMTINT into
// "r_filmtint", each stored as given when set to valid text.
settings::SettingMap settings_defaults_with_env();

// For every page entry: the wanted value is `value` for `key`, the entry's
// default when `value` is none, and the snapshot's value (or empty) for every
// other entry; writes each wanted value that the live map does not hold
// already. True when something was written.
bool settings_set_one(settings::SettingMap& live, std::string_view key, std::optional<std::string_view> value,
                      const settings::SettingMap& snapshot);

}  // namespace perf
