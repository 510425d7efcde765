#pragma once
// The image of one Grenmark gun material under a Grenmark camo: the gun's
// weapon row names the material's camo group, the camo row names the
// group's image.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gunmodel {

struct GrenmarkCamoTables {
  // Lower-cased weapon key to its row: cells 3 and 4 name camo groups, cells 5 on the materials.
  const std::unordered_map<std::string, std::vector<std::string>>* weapon_rows = nullptr;
  std::span<const std::string> camo_columns;
  std::span<const std::vector<std::string>> camo_rows;
};

std::optional<std::string> grenmark_camo_image(const GrenmarkCamoTables& tables, std::string_view weapon_key,
                                               std::string_view material, std::size_t camo_row,
                                               std::optional<std::string_view> fallback);

}  // namespace gunmodel
