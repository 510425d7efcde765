#pragma once
// The custom camos the gun models paint: a design's record (pattern, four
// colours, scale, rotation, finish, name) and the table of them shared with
// the menus, which keep it (ui/camos/custom_camo.hpp).
#include <array>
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

// Process-wide: one optional record per camo value 300..308, behind one
// reader-writer lock (the menus write it, the gun models read it while they
// build); a poisoned lock reads as empty.
using CamoTable = std::array<std::shared_ptr<const CustomCamo>, 9>;
base::SharedGuarded<CamoTable>& custom_camo_table();

}  // namespace gunmodel
