#pragma once
// The two pages of Create a Class in the new style: the class list
// ("next_cac_select": the five custom classes and a summary of the current
// one) and the class editor ("next_cac_edit": the rows of one class under
// their section headers, each with its value, and a detail panel for the row
// focused last). The menus' items are invisible hit regions; these paint.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/screen_memory.hpp"

namespace ui::frontend {

// The number after "cac_slot_" (a leading plus allowed).
std::optional<std::uint32_t> cac_slot_number(std::string_view item_name);
// The slot a TARNWICK_UINEXT value asks for: the number m after its first colon gives m - 1 (0 for 0).
std::optional<std::uint32_t> cac_forced_slot(std::optional<std::string_view> uinext);
// The class slot of a class menu's stack name "menu_cac_<key>", for the five class keys.
std::optional<std::uint32_t> cac_menu_class_slot(std::string_view stack_name);
// A camo number's name in the class editor.
std::string_view cac_camo_name(std::uint32_t camo);
// Whether a class editor row is drawn indented (the variants, camo and lasers).
bool cac_row_indented(std::string_view item);
// The statistics table's description of an item reference ("@" and column 7, localized), empty when none.
std::string stats_table_description(const assets::ContentHandle& content, std::string_view reference);

// Both pages keep the class slot they show (0 at start) in `memory`; the
// editor also keeps its row focused last (an item name; empty at start).
void draw_next_cac_select(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                          std::vector<DrawCommand>& list, std::optional<std::string_view> uinext, ScreenMemory& memory);
void draw_next_cac_edit(ConstMenuRecords ui, const OpenMenu& entry, float width, float height,
                        std::vector<DrawCommand>& list, ScreenMemory& memory);

}  // namespace ui::frontend
