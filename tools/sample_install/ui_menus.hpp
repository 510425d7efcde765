#pragma once
// The sample install's menus, as the UI zones hold them: the multiplayer
// menus (the main menu and its pages, the in-match class, team and pause
// menus, the create-a-class menus) and the campaign's menus.
#include <string>
#include <vector>

#include "testing/drelk/zone/generic_writer.hpp"

namespace sample_install {

// The multiplayer menus' menuDef_t assets; see ui_mp_zone_image and
// ui_mp_plain_zone_image for what each flag adds.
std::vector<testing::drelk::GenStruct> mp_menu_assets(bool match_menus, bool supply_menus, bool cac_menus);
// The campaign's menus: the main menu, the acts ("levels") and a popup of missions per act.
std::vector<testing::drelk::GenStruct> single_player_menu_assets();
// The attribute table's cells (mp/attributestable.csv, 7 columns), which the menus' attribute bars read.
std::vector<std::string> attribute_cells();

}  // namespace sample_install
