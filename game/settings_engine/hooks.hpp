#pragma once
// What the layers above the settings appliers put in the world for them
// (resources; each owner fills its own in its own systems): the menus' store
// the player edits and the exposure the hub adds to the colour grading.
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace settings_engine {

// Resource, put in the world by the menus' plugin: the menus' store as the
// settings read it. The menus copy their own store in (lower-cased names to
// texts; none before their store exists) before the settings watch runs, in
// every frame their store was added or changed, and after the menus' sync
// take what the settings set in it (`sets`, oldest first) into their own.
// Without it the settings read no menus, and the key names show unbound.
struct MenuStore {
  std::optional<std::unordered_map<std::string, std::string>> values;
  std::vector<std::pair<std::string, std::string>> sets;
};

// The settings watch and the menus' store reaching the setting store, in
// that order (in the input phase of the frame's first schedule): the menus'
// copy of their store runs before, their taking of what was set after.
enum class MenuSyncSet : std::uint8_t { Sync };

// Resource: the exposure (EV) added to the colour grading now, which the
// headquarters hub eases towards open sky or cover (0 outside it). Written
// by the hub, read by the colour grading.
struct ExposureOffset {
  float stops = 0;
};

}  // namespace settings_engine
