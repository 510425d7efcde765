/*
 * Keeps one record for the whole process: the name sits behind a lock, while the change count and
 * preset are atomics that readers load without it.
 */
#include "game/state/current_map.hpp"

#include "base/guarded.hpp"

namespace state {
namespace {
struct Record {
  base::SharedGuarded<std::string> name;
  std::atomic<std::uint32_t> changes{0};
  std::atomic<std::uint32_t> preset{0};
};
Record& record() {
  static Record r;
  return r;
}
}  // namespace

std::string set_current_map(std::string_view key) {
  Record& r = record();
  r.changes.fetch_add(1, std::memory_order_acq_rel);
  // With a poisoned lock the name stays as it was, but the count and the preset still move.
  if (auto name = r.name.write(); !name.poisoned()) name->assign(key);
  std::uint32_t preset = 0;
  // Exact, case-sensitive match; a key outside the table resets the preset to 0.
  for (const auto& m : kShowcaseMaps)
    if (key == m.key) preset = m.preset;
  r.preset = preset;
  return std::string(key);
}

std::string current_map_name() {
  return record().name.get_or({});
}

std::uint32_t current_map_changes() { return record().changes.load(std::memory_order_acquire); }
std::uint32_t showcase_preset() { return record().preset.load(std::memory_order_acquire); }

}  // namespace state
