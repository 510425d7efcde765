#pragma once
// The custom camos the gun models paint: a design's record (pattern, four
// colours, scale, rotation, finish, name) and the app's table of them, which
// the menus keep (ui/camos/custom_camo.hpp).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/guarded.hpp"

namespace gunmodel {

using Rgb8 = std::array<std::uint8_t, 3>;

struct CustomCamo {
  std::string name;          // at most 16 allowed characters (custom_camo_clean_name)
  std::uint32_t pattern = 0;  // 0..8, kCamoPatterns
  std::uint32_t count = 2;    // colours used, 2..4 (Solid paints the first alone)
  std::uint32_t scale = 0;    // 0..8, kCamoScales
  std::uint32_t finish = 0;   // 0..2, kCamoFinishes
  std::array<Rgb8, 4> colours{};
  std::uint16_t rotation = 0;  // degrees, a multiple of 15 below 360
  friend bool operator==(const CustomCamo&, const CustomCamo&) = default;
};

// One optional record per camo value 300..308.
using CamoTable = std::array<std::shared_ptr<const CustomCamo>, 9>;
constexpr std::int64_t kFirstCustomCamo = 300;

// Whether camo `value` names a slot of the table.
constexpr bool is_custom_camo_value(std::int64_t value) {
  return value >= kFirstCustomCamo && value < kFirstCustomCamo + std::int64_t(std::tuple_size_v<CamoTable>);
}
// The table slot of custom camo `value` (is_custom_camo_value holds).
constexpr std::size_t custom_camo_slot(std::int64_t value) { return static_cast<std::size_t>(value - kFirstCustomCamo); }
// The record of camo `value`: none when it is not a custom camo or its slot is empty.
inline std::shared_ptr<const CustomCamo> custom_camo_at(const CamoTable& table, std::int64_t value) {
  return is_custom_camo_value(value) ? table[custom_camo_slot(value)] : nullptr;
}

// The app's custom camos, a resource the gun model plugin inserts (and the UI
// plugin, which fills it, when it runs without the gun models). The UI's
// start gives it the table the menus' core holds (ui::MenuCore::custom_camos):
// the menus' commands change it with only the menus' records at hand. The gun
// models read it while they build, in systems the schedule may run beside
// the menus', so one reader-writer lock guards it; a poisoned lock reads as
// empty.
struct CustomCamos {
  std::shared_ptr<base::SharedGuarded<CamoTable>> table = std::make_shared<base::SharedGuarded<CamoTable>>();
  // The records as they are now (all empty when the lock is poisoned).
  CamoTable snapshot() const;
};

}  // namespace gunmodel
