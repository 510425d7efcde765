#pragma once
// The menus' records that the front end's screens keep between frames: the
// front end's own (its message, pickers' panels, figure previews and open
// times), the class editor's emblem and the split-screen players' menus.
// Each is a resource inserted with the menus' others when the UI starts.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/ui/lobby_records.hpp"
#include "game/ui/menu_records.hpp"

namespace ui {

struct PickerPanel;

// Resource: the front end's screens' record.
struct FrontEndView {
  // Shown once by the front end after a failed start (for example a map that did not load).
  std::optional<std::string> front_end_message;
  // The built pickers' side panels by picker menu name (game/ui/picker_panel.hpp);
  // a later picker of the same name replaces the panel, copies share it.
  std::unordered_map<std::string, std::shared_ptr<const PickerPanel>> picker_panels;
  Figures figures;
  NextOpenTimes next_opened;
};

// Resource: the class editor's record: the emblem being drawn and its undo
// steps, and the base-game create-a-class popup the game chooser opens once
// as it is.
struct ClassEditor {
  std::optional<std::string> cac_pass_through;
  Emblem emblem = emblem_chevron();
  std::uint8_t emblem_colour = 6;
  std::vector<Emblem> emblem_undo;  // at most 32, newest last
};

// Resource: the split-screen players' menus: the devices the lobby offers,
// each local player's own part of the menus, the slot handled last and
// whether a local player's menus have the mouse.
struct LocalMenus {
  std::vector<ConnectedDevice> connected_devices;
  std::vector<LocalPlayerUi> local_player_uis;
  std::uint32_t active_slot = 0;
  bool local_menus_have_mouse = false;
  // The cursor was freed for the keyboard-and-mouse player's menus and is
  // grabbed again when they close; forgotten with the contexts at a match's end.
  bool local_menus_took_cursor = false;
};

}  // namespace ui
