#pragma once
// The pause menus, made at every opening from the base game's in-match menu
// "class": the match pause (its online-only vote and mute rows taken out),
// the mission pause (also without the end-game, class and team rows, its
// leave button reading "Quit Mission") and the headquarters hub's "hq_pause".
// Beside them the item-removal rules the built-in menus share.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/generic/menu.hpp"

namespace ui {

inline constexpr std::string_view kClassPauseMenu = "class";
inline constexpr std::string_view kHqPauseMenu = "hq_pause";
inline constexpr std::string_view kHqPauseTitle = "Headquarters";
inline constexpr std::string_view kHqPauseLine = "Make classes, open supply drops, and get ready for the next game.";

using PauseItems = std::vector<drelk::zone::generic::Item>;

// The shown text upper-cased: the string of a two-entry text expression
// whose second entry is a string, else the item's own text.
std::string item_display_text(const drelk::zone::generic::Item& item);
// A button in the base game's left-hand column: x left of -200, centred.
bool left_column_item(const drelk::zone::generic::Item& item);
// The row (rect y) of the first button whose display text is `key`.
std::optional<float> menu_find_button_row(std::span<const drelk::zone::generic::Item> items, std::string_view key);

// The removal rules; each removes in place, keeping the others' order. Rows
// are the same within 0.5.
void remove_vote_mute_rows(PauseItems& items, float vote_row, float mute_row);
// The in-match menu's team emblem: a square item (not a button), at least 100
// wide, placed from the left; it shows the player's faction.
bool team_emblem_item(const drelk::zone::generic::Item& item);
void hq_pause_filter(PauseItems& items, float vote_row, float mute_row);
void remove_endgame_buttons(PauseItems& items);
void remove_listed_rows(PauseItems& items, std::span<const float> rows);
void remove_spectator_buttons(PauseItems& items);
void remove_figure_rows(PauseItems& items, std::span<const float> rows);
void remove_duplicate_leave_buttons(PauseItems& items);

// One item of the hub's pause menu on its way from the in-match menu: items
// of the left-hand column below `cut_y` move up by `shift`; the leave, team
// and first class buttons become the hub's; later class buttons are dropped
// (the answer is false).
struct HqItemsContext {
  float cut_y = 0, shift = 0;  // left-column items below cut_y move up by shift
  bool class_seen = false;
};
bool hq_menu_items(HqItemsContext& context, drelk::zone::generic::Item& item);

// The pause menu "class" from a copy of the template; none when the template
// lacks the vote or the mute row (the template then opens as it is). A
// networked guest's has no end-game button: the match is the host's to end.
std::optional<drelk::zone::generic::Menu> class_pause_menu_build(drelk::zone::generic::Menu menu, bool campaign,
                                                                 bool guest = false);
// The hub's pause menu from a copy of "class"; none when the template lacks
// the vote, mute or leave row.
std::optional<drelk::zone::generic::Menu> hq_pause_menu_build(drelk::zone::generic::Menu menu);

// The question of the leave popup "popup_leavegame" the pause menus open:
// a campaign mission is quit, the headquarters left, a match left.
std::string_view leave_question(bool campaign, bool hub);
// The classic leave popup asking `leave_question`: its first message item
// reads the question, any other message item is emptied.
drelk::zone::generic::Menu leave_popup_with_question(drelk::zone::generic::Menu popup, std::string_view question);

// The in-match menu a pause (or a settings page's way back) opens.
std::string_view pause_menu_name(bool hub_active);

}  // namespace ui
