#pragma once
// Split-screen players' own menus: each local player's menus run in that
// player's context (swapped into the UI state while they are handled),
// fitted into the player's part of the window and driven by the player's own
// device: the keyboard-and-mouse player by cursor, click and Enter, a pad
// player by direction steps and its Enter and Escape (none of them while a
// modal dialog holds the input).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/app.hpp"
#include "game/pads/device/frame.hpp"
#include "game/splitscreen/slots.hpp"
#include "game/ui/draw/draw_list.hpp"
#include "game/ui/draw/split.hpp"
#include "game/ui/record_set.hpp"

namespace ui::split_menus {

// A slot's part of the window in logical pixels (at least 1 by 1) and its
// 640 by 480 virtual screen fitted to that part's height.
struct SlotView {
  float left = 0, top = 0, width = 1, height = 1;
  draw::ScreenPlacement placement;
};
SlotView slot_view(const draw::WindowView& window, std::uint32_t players, std::uint32_t slot);

// What a local player brings to one frame of the split-screen menus.
struct SlotInput {
  std::uint32_t slot = 0;
  bool own_pad = false;  // false: the keyboard-and-mouse player
  // A slot with no device of its own (waiting for a pad): the keyboard and
  // mouse answer its menus (own_pad false), with the keyboard's Enter and
  // click, once the keyboard's own slot has no menu open and while the cursor
  // is in its part of the window; its Escape stays the keyboard slot's.
  bool borrows_keyboard = false;
  bool escape = false, enter = false, click = false;  // pressed this frame
  pads::device::PadNav nav;
  std::uint8_t team = 0;
  // 0 plays, 1 the class menu does not open with Escape, 2 takes no part.
  std::uint8_t menu_state = 0;
  // A modal dialog holds the input (state::ModalDialog): a pad player's
  // buttons and steps work no menu and its focus stays where it is.
  bool modal = false;
};

// Runs a player's in-match class and team menu logic while that player's
// context is live.
using SlotMenuLogic = std::function<void(MenuRecords, const SlotInput&)>;

// One frame over the local players in slot order; true when a slot the
// keyboard and mouse answer has a menu open. A click goes to the slot whose
// part of the window holds the cursor, Enter to the keyboard's own slot when
// its menus are open, else to the first borrowing slot with an open menu. Does nothing (false) for fewer
// than two players or on the HUD's copy of the state.
bool split_menu_step(MenuRecords state, const draw::WindowView& window, std::uint32_t players,
                     std::span<const SlotInput> inputs, const SlotMenuLogic& logic = {});

// Whether slot `slot` holds the keyboard and mouse (none without the list).
bool slot_holds_keyboard_mouse(const splitscreen::LocalPlayers* locals, std::uint32_t slot);
// Whether the keyboard and mouse answer slot `slot`'s menus: it holds them,
// or it has no device of its own (its pad is still to come).
bool slot_answered_by_mouse(const splitscreen::LocalPlayers* locals, std::uint32_t slot);

// Every slot's own menus, each in its part of the window, the cursor drawn
// only in the parts of the slots the keyboard and mouse answer.
std::vector<draw::DrawCommand> split_draw_commands(MenuRecords state, const frontend::ScreenRecords& records,
                                                   const draw::WindowView& window, std::uint32_t players,
                                                   const splitscreen::LocalPlayers* locals);

// Runs split_menu_step on the local players' input each frame of a match.
void split_menu_system(eng::World& world);

struct SplitMenusPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace ui::split_menus
