#pragma once
// The create-a-class camo popups rebuilt from the base game's
// "<class>_popup_cac_camo": one popup per weapon slot that wears a camo (the
// primary, the secondary and the RPG), each with the Gold, Platinum, custom
// camo and reticle rows, rows shown only for weapons that can wear them, the
// mastery goal text, and the program's own camoPick command. And the camo
// step of loading the menu content: the popups of the five custom classes,
// the class menu's RPG camo button and preview swap, and the attachment
// popups' scripts sent on to the matching camo popup.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drelk/generic/menu.hpp"
#include "game/ui/camos/camo_rows.hpp"

namespace ui::camos {

using MenuMap = std::unordered_map<std::string, std::shared_ptr<const drelk::zone::generic::Menu>>;

// The popup named `name` for class slot stat s of the class whose base stat
// is b, with the camo weapon list A and its pistols B; none when the
// template lacks its camo_none button or its description text at y 210.
std::optional<drelk::zone::generic::Menu> build_camo_popup(const drelk::zone::generic::Menu& template_menu,
                                                           std::string_view name, std::int32_t b, std::int32_t s,
                                                           const std::vector<std::int32_t>& camo_weapons,
                                                           const std::vector<std::int32_t>& pistols);

// Adds the camo rows to the tables, then rebuilds the camo popups, class
// menus and attachment popups of every custom class whose camo popup the
// menus hold.
void build_camo_menus(MenuMap& menus, StringTables& tables, Localized& localized);

}  // namespace ui::camos
