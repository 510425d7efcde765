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
#include "engine/input/key_code.hpp"

namespace ui::shot {

// A menu step: MENU[#LABEL][@NAME=VALUE;...]; "-MENU" closes the menu instead.
struct MenuStep {
  std::string menu, label;
  std::vector<std::pair<std::string, std::string>> settings;
};
MenuStep parse_menu_step(std::string_view entry);
std::vector<std::string> split_list(std::string_view list);

// Every one of `chars` in `text` replaced by "_".
std::string shot_safe_name(std::string_view text, std::string_view chars);
// "F5", "Tab", "KeyG" ... the keys the match steps may name.
std::optional<eng::KeyCode> key_name_parse(std::string_view text);
// An optional "+" and decimal digits of 1 or more: the zero-based slot index.
std::optional<std::uint32_t> parse_slot_index(std::string_view text);

// Presses queued for local-player slots ("p2:dir:up", "p2:KeyG"); nothing in
// the game takes them yet.
struct SlotPress {
  std::uint32_t slot = 0;
  std::optional<eng::KeyCode> key;
  std::int32_t value = 0;
  bool direction = false;
  std::int32_t dx = 0, dy = 0;
};
struct SlotPresses {
  std::vector<SlotPress> queue;
};

// Adds the driver when TARNWICK_UISHOT is set, and nothing otherwise.
struct UiShotPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace ui::shot
