#pragma once
// The new-style popup: a base game's small popup rebuilt as a "next_popup|"
// menu, painted as a centred dialog over a dimmed screen: its message, its
// edit fields with a blinking cursor while typed into, its buttons as list
// rows and the Select / Cancel prompts.
#include <cstddef>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

// Whether a base-game item counts as a popup button: a button with an action
// other than semicolons and blanks, wider than 20 and narrower than 500 units.
bool next_popup_button(const drelk::zone::generic::Item& item);
// Whether a base-game menu may be redrawn as a new-style popup: not full
// screen, not already new-style, 1 to 5 popup buttons laid out together, no
// list, owner-draw or setting controls, at most 4 texts.
bool next_popup_eligible(const Menu& menu);

// The room a message takes, in lines: none for a blank one, else one per 46 bytes, at most 4.
std::size_t popup_message_lines(std::string_view message);
// The panel's height for that many buttons, edit fields and message lines.
float popup_panel_height(std::size_t buttons, std::size_t fields, std::size_t message_lines);

// The popup rebuilt as "next_popup|<name>": its buttons, then its edit
// fields, as rows of a panel centred on the canvas (their scripts kept), and
// a "popup_message" item with the message (for "popup_leavegame" the
// question of `leave_question`: "Leave this match?" in a match; else the
// popup's texts).
Menu next_popup_build(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                      const Menu& popup);

void draw_next_popup(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                     const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list);

}  // namespace ui::frontend
