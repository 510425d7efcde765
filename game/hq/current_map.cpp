/*
 * Keeps one process-wide record of the current map: its name, a change count, a showcase preset
 * and per-map values. set_current_map resets the per-map values before storing the name, so none
 * carry over from the last map; the other functions read the record.
 */
#include "game/hq/current_map.hpp"

#include <mutex>
#include <shared_mutex>

namespace hq {
namespace {
struct Record {
  std::shared_mutex lock;
  std::string name;
  bool poisoned = false;
  std::atomic<std::uint32_t> changes{0};
  std::atomic<std::uint32_t> preset{0};
  PerMapValues per_map;
};
Record& record() {
  static Record r;
  return r;
}
}  // namespace

std::string set_current_map(std::string_view key) {
  Record& r = record();
  r.changes.fetch_add(1, std::memory_order_acq_rel);
  r.per_map.tod_lighting = false;
  r.per_map.raining = false;
  r.per_map.generic_climate_preset = 0;
  r.per_map.daylight_factor = 1.0f;
  {
    std::unique_lock lock(r.lock);
    if (!r.poisoned) {
      try {
        r.name.assign(key);
      } catch (...) {
        // Nothing clears this flag: later calls leave the name alone, and current_map_name returns
        // an empty string from then on.
        r.poisoned = true;
        throw;
      }
    }
  }
  // A key outside kShowcaseMaps leaves 0, which also replaces the previous map's preset.
  std::uint32_t preset = 0;
  for (const auto& m : kShowcaseMaps)
    if (key == m.key) preset = m.preset;
  r.preset = preset;
  return std::string(key);
}

std::string current_map_name() {
  Record& r = record();
  std::shared_lock lock(r.lock);
  if (r.poisoned) return {};
  return r.name;
}

std::uint32_t current_map_changes() { return record().changes.load(std::memory_order_acquire); }
std::uint32_t showcase_preset() { return record().preset.load(std::memory_order_acquire); }
PerMapValues& per_map_values() { return record().per_map; }

}  // namespace hq
