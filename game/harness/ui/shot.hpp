#pragma once
// The UI screenshot driver: with TARNWICK_UISHOT naming a folder, the menus
// are walked without a person at the keyboard and a screenshot is saved
// after each step (the main menu, the focused main menu, each menu step of
// TARNWICK_UIMENUS, then a match started from the menus with the steps of
// TARNWICK_UIGAME), and the program quits.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "engine/input/key_code.hpp"

namespace ui {
struct MenuRecords;
struct LobbyState;
}

namespace harness::ui {

// A menu step: MENU[#LABEL][@NAME=VALUE;...].
struct MenuStep {
  std::string menu, label;
  std::vector<std::pair<std::string, std::string>> settings;
};
MenuStep parse_menu_step(std::string_view entry);
// Runs one menu step: the focus cleared, MENU opened (none when it is empty
// or begins with "~"), the settings set in order, for "~NUMBER" the first
// gun preview dragged by NUMBER, then the item LABEL pressed.
void menu_step(eng::World& world, ::ui::MenuRecords state, std::string_view entry);
std::vector<std::string> split_list(std::string_view list);

// Every one of `chars` in `text` replaced by "_".
std::string shot_safe_name(std::string_view text, std::string_view chars);
// "F5", "Tab", "KeyG" ... the keys the match steps may name.
std::optional<eng::KeyCode> key_name_parse(std::string_view text);
// An optional "+" and decimal digits of 1 or more: the zero-based slot index.
std::optional<std::uint32_t> parse_slot_index(std::string_view text);

// A press for one local player's input: "pN:KEY" presses the key (a name
// of key_name_parse) in player N's input record for a frame; "pN:dir:up"
// (down, left, right) is one step of player N's pad direction, which moves
// the focus in that player's own split-screen menus.
struct SlotPress {
  std::string step;  // the step's text, for its error line
  std::uint32_t slot = 0;
  std::optional<eng::KeyCode> key;
  bool direction = false;
  std::int32_t dx = 0, dy = 0;  // the direction: x +1 right, y +1 down
};
// The press of a "pN:..." step; none, with the reason in `why`, when the
// step is not one.
std::optional<SlotPress> parse_slot_press(std::string_view step, std::string& why);

// The lobby is connecting or has an online request on the way: the match
// start from the menus waits for it.
bool lobby_busy(const ::ui::LobbyState& lobby);

// Presses the item labelled `label` in local player `slot`'s menus: the
// shared menus for a single player, that player's own menus in split
// screen (made current for the press, the previous player's restored).
// False when there is no such player.
bool slot_menu_press(::ui::MenuRecords state, std::uint32_t slot, std::uint32_t players, std::string_view label);

// The presses the driver queued this frame; apply_slot_presses takes them.
struct SlotPresses {
  std::vector<SlotPress> queue;
};
// Puts the queued presses into the input records of the players' pawns,
// after the frame's input was gathered and before anything reads it. A press
// that cannot act (no such player, a player waiting for its pad, a
// direction for a player without a pad or outside split screen) logs an
// error line naming its step.
void apply_slot_presses(eng::World& world);
void add_slot_presses(eng::App& app);

// Adds the driver when TARNWICK_UISHOT is set, and nothing otherwise.
struct UiShotPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::ui
