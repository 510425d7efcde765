#pragma once
// The create-a-class menus of the front end: the base game's class list and
// class menus rebuilt as invisible hit regions laid out on the 1920x1080
// canvas (the painters draw over them), keeping the base game's button
// scripts; the editor's row table and layout; and whether one of the two
// menus is the visible top of the stack.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

using drelk::zone::generic::Item;

struct CacEditorRow {
  std::string_view section, item, harnak_text, label;
};
inline constexpr std::array<CacEditorRow, 14> CAC_EDITOR_ROWS{{
    {"Weapons", "cac_primary", "Primary Weapon", "Primary"},
    {"Weapons", "cac_primary_variant", "Primary Variant", "Variant"},
    {"Weapons", "cac_camo", "Camo", "Camo"},
    {"Weapons", "cac_primary_laser", "", "IR Laser"},
    {"Weapons", "cac_secondary", "Secondary Weapon", "Secondary"},
    {"Weapons", "cac_secondary_variant", "Secondary Variant", "Variant"},
    {"Weapons", "cac_secondary_laser", "", "IR Laser"},
    {"Perks", "cac_perk1", "Perk 1", "Perk 1"},
    {"Perks", "cac_perk2", "Perk 2", "Perk 2"},
    {"Perks", "cac_perk3", "Perk 3", "Perk 3"},
    {"Perks", "cac_special", "Special Grenade", "Special Grenade"},
    {"Kill Streaks", "cac_streaks", "", "Kill Streaks"},
    {"Class", "cac_rename", "Rename", "Rename"},
    {"Class", "cac_reset", "Reset to Default", "Reset to Default"},
}};

inline constexpr std::array<std::string_view, 5> kClassKeys{"assault", "specops", "heavygunner", "demolitions",
                                                            "sniper"};

// The item's window made an invisible hit region over a canvas rectangle
// (colours cleared, no background or border, text scale 0); texts and scripts stay.
void next_item_as_region(Item& item, const NextRect& rect, std::string_view name);
// The item re-created as an invisible hit region over a canvas rectangle, with a new text.
Item next_item_from_template(Item item, const NextRect& rect, std::string_view name, std::string_view text);
// The standard Back item ("cac_back" over (96, 984, 150, 44)) made from a template item.
Item next_back_item(Item item, std::string_view action);

struct CacEditorLayout {
  std::vector<std::pair<float, std::string_view>> headers;  // (y, section)
  std::array<NextRect, 14> rows;
};
CacEditorLayout cac_editor_layout();

std::optional<Menu> build_next_cac_edit_menu(const MenuCore& core, const StatsStore& stats,
                                             const assets::ContentHandle& content, const Menu& tmpl);
std::optional<Menu> build_next_cac_select_menu(const MenuCore& core, const StatsStore& stats,
                                               const assets::ContentHandle& content, const Menu& tmpl);
bool next_cac_menu_on_top(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content);

// The visibility expression of a menu above hides nothing only when it evaluates to zero.
bool next_menu_covers(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                      const Menu& above);

}  // namespace ui::frontend
