#pragma once
// Picker menus of the new-style class editor: a choice popup of the classic
// create-a-class flow (weapons, attachments, camos, perks, the special
// grenade, the reticle, the custom camo picker) rebuilt as one column of rows
// named "pick_{}" / "pick_label_{}" in reading order, in a menu named
// "next_pick|{row}|{popup}", with the popup's title and side items kept
// beside it for the painter.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/guarded.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {

using drelk::zone::generic::Expression;
using drelk::zone::generic::Item;

// A button or multiple choice named other than "back", under 500 x 100 menu units, with a shown text.
bool is_picker_choice(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                      const Item& item);

// The weapon row (201 to 249) of "mp/statstable.csv" an image expression
// looks up; 0 when it reads "ui_primary_highlighted" instead; none otherwise.
std::optional<std::int32_t> stats_primary_weapon_row(const Expression& image);

// Whether the top menu is about the secondary weapon: a name ending in "2",
// "secondary" or "pistol", or a picker of a slot stat ending in 3.
bool top_menu_is_secondary_weapon(std::span<const OpenMenu> open);

// Whether `menu_open` builds a picker for this (lower-cased) name now.
bool picker_menu_wanted(const MenuCore& core, std::string_view name);
// The title a popup's name gives ("Camo", "Perk 2", "Weapon Class", ...).
std::string picker_title_from_name(std::string_view name, bool secondary_context);
// The picker for a source popup; none when the popup has no choice. Its
// side panel goes to the UI state's picker panels under the picker's name.
std::optional<Menu> build_next_picker_menu(const MenuCore& core, const StatsStore& stats,
                                           const assets::ContentHandle& content, FrontEndView& front_end,
                                           const Menu& source, std::string_view name);

// True when a "next_pick|" menu is on the stack and every menu above the
// topmost one is hidden by its visibility expression.
bool next_picker_menu_on_top(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content);

// The word after `keyword` in the item's focus script (then its mouse-enter
// script), skipping blanks and quotes; none when absent or empty.
std::optional<std::string> item_script_arg_after(const Item& item, std::string_view keyword);

}  // namespace ui::frontend

namespace gunmodel {
struct CustomCamo;
}
namespace ui::camos {
using gunmodel::CustomCamo;
}

namespace ui::frontend::custom_camo {

// A reticle being composed: shape 0..6, colour 0..7 (larger values are
// held to the last), size 0 small, 2 large, anything else medium.
struct ReticleChoice {
  std::uint32_t shape = 0, colour = 0, size = 1;
};
// The reticle's 16-bit code: shape + 16 x colour, + 512 when small, + 256 when large.
std::uint32_t reticle_code(const ReticleChoice& r);
// "Red Dot - Small".
std::string reticle_label(const ReticleChoice& r);
// A round sight picture of the reticle "next:reticle_{code}" in a rectangle.
void draw_reticle_preview(frontend::NextCanvas& c, const frontend::NextRect& r, std::uint32_t code);

// What the custom camo panel says of a slot: its name, "{pattern} - {finish}"
// and "{n} colours, scale {p}%, {r} deg"; an empty slot is "Slot {n} - Empty".
struct CustomCamoSummary {
  std::string title, label, summary;
};
CustomCamoSummary custom_camo_summary(const camos::CustomCamo* def, std::uint32_t slot);

// Paints a "next_pick|" menu as the class editor's choice screen; nothing for other menus.
void draw_next_cac_editor(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                          std::vector<draw::DrawCommand>& list);
}  // namespace ui::frontend::custom_camo
