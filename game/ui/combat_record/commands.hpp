#pragma once
// The combat record's "uiScript combat..." commands: tab, page, filter and
// weapon navigation kept in settings, the player's name, clan tag and
// calling card, and the emblem editor (a 16 x 16 grid of palette colours
// with a paint colour and an undo list, saved as 256 hexadecimal digits).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/record_set.hpp"

namespace ui::combat_record {

struct CallingCard {
  std::string_view key, title, goal, image;
  std::int32_t stat = 0, threshold = 0;
};
std::span<const CallingCard> calling_cards();
const CallingCard* calling_card_find_unlocked(std::span<const CallingCard> cards, std::string_view key,
                                              const StatsStore& stats);

// The emblem's 16 colours (red, green, blue, alpha); 0 is the empty cell.
std::span<const std::array<float, 4>, 16> emblem_palette();

// The index of the stored calling card when it is unlocked, else 0 ("standard").
std::size_t selected_calling_card(const StatsStore& stats);

std::optional<Emblem> emblem_from_hex(std::string_view text);
std::string emblem_to_hex(const Emblem& cells);
void emblem_push_undo(ClassEditor& class_editor);
void emblem_paint_cell(ClassEditor& class_editor, std::uint64_t cell);

// Letters, digits, blank, "_", "-" and "." only, at most `max` of them, then trimmed.
std::string sanitize_name_text(std::string_view text, std::size_t max);
// The shown identity: the cleaned player name ("Player" when empty), after
// the cleaned clan tag in square brackets and a blank when there is one.
std::string player_identity(const StatsStore& stats);
// The weapon names of the weapon rows of "mp/statstable.csv" (cell 2 "weapon_...", name in cell 4), sorted, without repeats.
std::vector<std::string> statstable_weapons(const UiContent& content);
// The same weapons in the order of the table's rows, each once (its first
// row): the weapon cycler walks them in this order.
std::vector<std::string> statstable_weapons_in_table_order(const UiContent& content);

// Carries out a command whose word (lower-cased) begins with "combat".
void combat_command(MenuRecords state, std::span<const std::string> tokens);

}  // namespace ui::combat_record
