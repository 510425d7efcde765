/*
 * Turns the settings record into two world resources: a small set of flags and a text for each
 * settings-page key. settings_watch replaces the flags when they differ, and asks snapshot_stale
 * through a const reference before it takes the mutable one that snapshot_refresh needs. Those two
 * walk the same pages with the same lookup and default rule, so a change to one has to be made in
 * the other.
 */
#include "game/settings_engine/watch.hpp"

#include <string>

#include "base/ascii.hpp"
#include "game/perf/settings_defaults.hpp"
#include "game/settings_engine/settings_engine.hpp"

namespace settings_engine {

const WatchFlags& watch_flags(const eng::World& world) {
  static const WatchFlags defaults;
  const auto* flags = world.try_resource<WatchFlags>();
  return flags ? *flags : defaults;
}

WatchFlags flags_from(const settings::Settings& record) {
  WatchFlags f;
  // The typed field's number is used as the level itself, so its values have to stay 0, 1 and 2.
  f.rt_lighting_level = static_cast<std::uint8_t>(record.rt_lighting_chosen);
  f.ragdolls_enabled = record.ragdolls;
  f.film_tint_kept = record.film_tint;
  return f;
}

bool snapshot_stale(const SettingsSnapshot& snapshot, const StoreMap& store) {
  std::string lower;  // one buffer for every key's lower-cased form
  for (const auto& page : settings::settings_pages()) {
    for (const auto& entry : page.entries) {
      const std::string_view key = settings::entry_setting_key(entry);
      auto have = snapshot.values.find(key);
      if (have == snapshot.values.end()) return true;
      lower.assign(key);
      // Store names are lower-case while the snapshot keeps the page's spelling, so only the store
      // lookup uses the lowered key.
      base::make_ascii_lower(lower);
      auto found = store.find(lower);
      if (found != store.end() ? have->second != found->second : have->second != perf::binding_to_text(entry))
        return true;
    }
  }
  return false;
}

bool snapshot_refresh(SettingsSnapshot& snapshot, const StoreMap& store) {
  bool changed = false;
  for (const auto& page : settings::settings_pages()) {
    for (const auto& entry : page.entries) {
      const std::string_view key = settings::entry_setting_key(entry);
      auto found = store.find(base::to_ascii_lower(key));
      std::string value = found != store.end() ? found->second : perf::binding_to_text(entry);
      auto have = snapshot.values.find(key);
      // Keys are added or overwritten and never removed; one that leaves the store falls back to
      // its default text.
      if (have == snapshot.values.end()) {
        snapshot.values.emplace(std::string(key), std::move(value));
        changed = true;
      } else if (have->second != value) {
        have->second = std::move(value);
        changed = true;
      }
    }
  }
  return changed;
}

void settings_watch(eng::World& world) {
  // Put in empty, so the stale check below finds a resource and the first refresh fills it.
  if (!world.try_resource<SettingsSnapshot>()) world.insert_resource(SettingsSnapshot{});
  const settings::Settings& record = world.resource<settings::Settings>();
  const StoreMap& store = record.values;
  world.set_resource_if_changed(flags_from(record));
  // Compared in place: the snapshot is copied and written only on a change.
  if (snapshot_stale(world.resource<SettingsSnapshot>(), store))
    snapshot_refresh(world.resource_mut<SettingsSnapshot>(), store);
}

}  // namespace settings_engine
