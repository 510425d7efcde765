#pragma once
// What the menus hold of the players' attention, for the gameplay below the
// UI that stands aside for an open menu (kill streak keys, the pads'
// contexts and prompts, the headquarters' stations, the supply drop's hold)
// or waits for the menus to load (the settle). The UI writes it every frame
// once its menus have taken their input (ui::ui_publish_focus); before the
// first write everything is closed and nothing is loaded.
#include <array>

#include "engine/core/world.hpp"

namespace state {

struct UiFocus {
  bool ui_present = false;               // the UI's state exists (the menus or the HUD's stand-in)
  bool menus_loaded = false;             // the front end's menus are loaded (not the HUD's stand-in)
  bool menu_open = false;                // some menu is open
  bool text_entry = false;               // an edit field has the keyboard
  bool key_capture = false;              // the options wait for a key to bind
  std::array<bool, 4> slot_menu_open{};  // a split-screen player's own menu is open, per slot
  friend bool operator==(const UiFocus&, const UiFocus&) = default;
};

// The focus as the UI last wrote it; all closed in a world without a UI.
inline UiFocus ui_focus_of(const eng::World& world) {
  const auto* focus = world.try_resource<UiFocus>();
  return focus ? *focus : UiFocus{};
}

// Requests from the match to the menus, taken by the UI.
// The match is over: the front end opens the private match's lobby over the
// main menu once it is back (a resource, present until the UI takes it).
struct ReopenPrivateMatch {};
// Close every menu and drop the map a menu was about to start (a message; a
// campaign mission moving on to the next one sends it).
struct CloseMenus {};

}  // namespace state
