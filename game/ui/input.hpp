#pragma once
// Keyboard and mouse input for the open menus, as one step over a frame's
// input: window and cursor, key capture for binding items, stepping and
// dragging setting items, the server list's wheel, hover focus, activation,
// typing into an edit field, Escape, and the start requests the menus leave.
// The engine system feeds it the frame and carries out what it returns.
#include <cstdint>
#include <optional>

#include "game/state/match_config.hpp"
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/bindings/keys.hpp"
#include "game/ui/draw/draw_list.hpp"
#include "game/ui/record_set.hpp"

namespace ui {

using drelk::zone::generic::Item;

struct MenuInputFrame {
  draw::WindowView window;
  std::vector<eng::KeyCode> keys_held, keys_pressed;
  std::vector<eng::MouseButton> buttons_held, buttons_pressed;
  float wheel = 0;  // vertical motion this frame
  // Keys pressed this frame (repeats included) and the text typed, in order.
  std::vector<eng::KeyCode> key_events;
  std::vector<std::string> typed;
  // Keys the pad layer pressed on a pad's behalf.
  std::vector<eng::KeyCode> pad_injected;
  bool held(eng::KeyCode k) const;
  bool pressed(eng::KeyCode k) const;
  bool held(eng::MouseButton b) const;
  bool pressed(eng::MouseButton b) const;
};

struct MenuInputResult {
  std::optional<std::string> start_map;  // the level to load (state Loading)
  std::optional<state::MatchConfig> match_config;  // the lobby's settings for that match
  bool start_hub = false, start_campaign = false;
  bool quit = false;
};

MenuInputResult ui_input_step(MenuRecords state, const MenuInputFrame& frame);

// What a key capture says when the key it bound was another action's: "I
// moved from Inspect Weapon to Forward." and, when that action is left
// without a key, "Inspect Weapon is now unbound." (the actions by their
// settings pages' labels).
std::string binding_moved_notice(const bindings::KeyBinding& key, std::uint8_t from, std::uint8_t to, bool from_left_unbound);

// One frame of the mouse over the figure previews: a press over a shown
// figure (unless the focused item has an action) starts dragging it, motion
// turns it (yaw and pitch 0.01 radian a pixel, the pitch within -0.6..0.6),
// letting go ends it. True while the drag takes the mouse.
bool figure_drag(Figures& figures, bool cursor_inside, float x, float y, bool held, bool pressed, bool has_action);

// Presses the top menu's item whose shown label is `label` (ASCII case
// ignored); warns when there is none.
void menu_press_item_by_label(MenuRecords state, std::string_view label);

// Steps a setting item's value: toggles flip, choices cycle, sliders move by
// their step within their range. False when the item's setting has no entry.
bool setting_item_step(MenuRecords state, const Item& item, int direction);
// An item the arrows step: a setting of the settings pages, a camo editor's
// choice, a lobby row; and the step the arrows make (a lobby row steps its
// setting, the others as setting_item_step).
bool setting_item(const MenuCore& core, const Item& item);
bool menu_item_step(MenuRecords state, const Item& item, int direction);
// The fraction along a slider item's bar at window x, none outside it.
std::optional<float> slider_fraction(const MenuCore& core, const StatsStore& stats,
                                     const assets::ContentHandle& content, const draw::ScreenPlacement& placement,
                                     const Item& item, float x);
// A slider value as written: rounded to its step and to thousandths, shortest text.
std::string slider_value_text(float min, float max, float step, float fraction);

}  // namespace ui
