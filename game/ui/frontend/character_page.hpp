#pragma once
// The character page: the base game style "supply_character" list restyled
// as "next_character" (one "char_{i}" row per character button and the page
// button, each keeping its action), and its painter: the rows with rarity
// and origin, a large live preview of the highlighted character, and how
// much of the catalogue has been collected.
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/front_end_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"
#include "game/wardrobe/catalogue.hpp"

namespace ui::frontend {

using drelk::zone::generic::Item;

// The character an item's action wears: the word in the first pair of
// quotes after `"supplyWear"` (to the end when the closing quote is missing).
const wardrobe::CharacterDef* item_wear_character(const Item& item);
// The menu's buttons that wear a character or turn the page, with their characters (none: the page button).
std::vector<std::pair<const Item*, const wardrobe::CharacterDef*>> character_menu_items(const Menu& menu);

struct CharacterRow {
  std::optional<float> header;  // a header's y
  std::size_t index = 0;        // the row's item among the character items
  NextRect rect;
};
// A header at 192, then rows from 226 every 48; the page button 12 lower.
std::vector<CharacterRow> character_rows_layout(std::span<const std::pair<const Item*, const wardrobe::CharacterDef*>> items);

std::optional<Menu> build_next_character_menu(const Menu& source);

// The rarity tiers' words and colours, by tier 0 to 3.
std::string_view tier_word(std::uint8_t tier);
Colour tier_colour(std::uint8_t tier);

void draw_next_character_at(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                            const FrontEndView& front_end, const OpenMenu& entry, float width, float height,
                            std::vector<DrawCommand>& list, std::int64_t now_ms);
void draw_next_character(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                         const FrontEndView& front_end, const OpenMenu& entry, float width, float height,
                         std::vector<DrawCommand>& list);

}  // namespace ui::frontend
