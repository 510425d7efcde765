/*
 * Resolves a gun material to an image name in two table steps: the weapon's row turns the material
 * into a group name, and the camo's row turns that group into an image, with the group name itself
 * as the result when the second step finds nothing.
 */
#include "game/gunmodel/grenmark_camo.hpp"

#include "base/ascii.hpp"

namespace gunmodel {

std::optional<std::string> grenmark_camo_image(const GrenmarkCamoTables& tables, std::string_view weapon_key,
                                               std::string_view material, std::size_t camo_row,
                                               std::optional<std::string_view> fallback) {
  while (material.starts_with(',')) material.remove_prefix(1);
  while (material.starts_with("mc/")) material.remove_prefix(3);
  auto fall_back = [&]() -> std::optional<std::string> {
    if (fallback) return std::string(*fallback);
    return std::nullopt;
  };
  if (!tables.weapon_rows) return fall_back();
  auto it = tables.weapon_rows->find(base::to_ascii_lower(weapon_key));
  if (it == tables.weapon_rows->end() || it->second.size() <= 5) return fall_back();
  const std::vector<std::string>& row = it->second;
  // Zero can mean no match because the search starts at cell 5.
  std::size_t match = 0;
  for (std::size_t i = 5; i < row.size(); ++i)
    if (!row[i].empty() && !material.empty() && base::iequals(row[i], material)) {
      match = i;
      break;
    }
  if (match == 0) return fall_back();
  // Cells 9 to 17 use the group in cell 4, the others the one in cell 3.
  const std::string& group = (match >= 9 && match <= 17) ? row[4] : row[3];
  if (camo_row == 0) return group;
  for (std::size_t c = 0; c < tables.camo_columns.size(); ++c) {
    if (!base::iequals(tables.camo_columns[c], group)) continue;
    if (camo_row < tables.camo_rows.size() && c < tables.camo_rows[camo_row].size() &&
        !tables.camo_rows[camo_row][c].empty()) {
      const std::string& cell = tables.camo_rows[camo_row][c];
      return cell == "gold" ? std::string("camo_gold_c") : cell;
    }
    // The first column named like the group decides, even when its cell is empty.
    break;
  }
  return group;
}

}  // namespace gunmodel
