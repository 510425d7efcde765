#pragma once
// The combat record's weapon list: the weapons of "mp/statstable.csv", the
// name each is shown under with the tag of the game it comes from, and the
// record order (more kills, then longer held, then by shown name).
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::combat_record {

// "Name (Tag)": the localized display name of the weapon's table row (the
// upper-cased weapon name when it has none) and its game: "GRENMARK" for
// "peskar_", "Ostvald" for "ulkor_", "Sorrel" for "tosvik_", else "Harnak".
std::string weapon_display_name(const assets::ContentHandle& content, std::string_view weapon);
// Whether a sorts before b in the record order.
bool weapon_record_order(const StatsStore& stats, const assets::ContentHandle& content, std::string_view a,
                         std::string_view b);
// statstable_weapons in the record order (stable: ties keep the name order).
std::vector<std::string> sorted_weapon_list(const StatsStore& stats, const assets::ContentHandle& content);
// The first three of the sorted list whose kills counter is not 0.
std::vector<std::string> preferred_weapons(const StatsStore& stats, const assets::ContentHandle& content);
// The index of the first name equal to "cr_weapon", byte for byte.
std::optional<std::size_t> combat_selected_weapon_index(std::span<const std::string> list, const MenuCore& core);

}  // namespace ui::combat_record
