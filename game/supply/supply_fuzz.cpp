// Any bytes as a supply file: read into a record, written back and read
// again (the second reading must give the same text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/supply/supply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<loadout::WeaponVariant> variants = [] {
    const std::vector<loadout::VariantWeapon> weapons = {{"m16", {1, 2, 3, 4, 5}}, {"beretta", {}}};
    return loadout::build_weapon_catalog(weapons);
  }();
  static const std::vector<supply::CharacterRow> characters = {{"default", "Default", 0, false},
                                                               {"ranger", "Ranger", 3, false}};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  supply::SupplyState first;
  supply::supply_state_parse(first, text, variants, characters, true);
  const std::string written = supply::supply_file_text(first);
  supply::SupplyState second;
  supply::supply_state_parse(second, written, variants, characters, true);
  if (supply::supply_file_text(second) != written) std::abort();
  return 0;
}
