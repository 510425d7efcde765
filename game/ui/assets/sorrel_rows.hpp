#pragma once
// Sorrel's guns, gun attributes, attachments and camos appended to the base
// game's create-a-class tables in their column layout, with their texts
// registered among the base game's localized strings: "tosvik_" before
// references, "tosvik/" before image names, "TOSVIK_" before text keys.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/ui/menu_records.hpp"

namespace tosvik {
struct SorrelTables;
}

namespace ui::assets {

// What the create-a-class tables need of the Sorrel gun catalogue.
struct SorrelCacCatalog {
  struct Weapon {
    std::string name;
    std::int32_t stat_index = 0;
    std::uint8_t weapon_class = 0;  // 0 assault .. 4 shotgun, 5 machine pistol, 6 pistol
    std::string name_key, text_key, image;
    std::vector<std::string> attachments;
  };
  struct Attachment {
    std::string name, name_key, text_key, image;
  };
  struct Camo {
    std::string name_key, text_key, image;
    std::uint64_t number = 0;
  };
  struct Attribute {
    std::string key, weapon;  // weapon: a gun's name, or name + "_" + one of its attachments
    std::array<std::int32_t, 5> values{};
  };
  std::vector<Weapon> weapons;
  std::vector<Attachment> attachments;
  std::vector<Camo> camos;
  std::vector<Attribute> attributes;
  std::unordered_map<std::string, std::string> strings;  // upper-cased key to text
};

SorrelCacCatalog sorrel_cac_catalog(const tosvik::SorrelTables& tables);

// Registers "TOSVIK_<KEY>" with Sorrel's text for the key (or the key itself) and returns it.
std::string import_sorrel_string(const SorrelCacCatalog& catalog,
                                 std::unordered_map<std::string, std::string>& localized, std::string_view key);
// The loader's step for Sorrel: nothing without a catalogue.
void add_sorrel_cac_rows(const SorrelCacCatalog* catalog, std::unordered_map<std::string, std::string>& localized,
                         std::unordered_map<std::string, StringTable>& tables);

}  // namespace ui::assets
