#pragma once
// A Sorrel weapon asset (WeaponCompleteDef with its WeaponDef) for tests and
// the sample install, written in the reader's walk order.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/tosvik/zone_writer.hpp"

namespace testing::tosvik {

struct WeaponSpec {
  std::string name;          // szInternalName
  std::string display_name;  // szDisplayName
  bool with_def = true;      // false: no WeaponDef at all
  // Scalar members of the WeaponDef (then of the WeaponCompleteDef) by name:
  // floats for float members, integers for the rest.
  std::map<std::string, double> def_values, complete_values;
  std::vector<std::uint32_t> gun_models;    // up to 16 pointer words (references to model entries)
  std::vector<std::uint32_t> world_models;  // up to 16
  std::vector<std::optional<std::string>> anims;  // up to 37
  std::vector<std::uint16_t> hide_tags;           // script string numbers, up to 32
  std::vector<std::uint16_t> notetrack_keys, notetrack_values;  // up to 16 each
  std::optional<std::vector<float>> location_damage;             // 20 floats
  std::map<std::string, std::string> sounds;                     // sound member -> alias name
};
void write_weapon(SorrelZoneWriter& w, const WeaponSpec& weapon);

}  // namespace testing::tosvik
