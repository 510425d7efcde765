#pragma once
// The split-screen players' menus: each local player's own open-menu stack
// drawn in that player's part of the window (halves or quarters), with its
// own cursor and a "PLAYER n" tag, over the whole window's menus.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/ui/draw/draw_list.hpp"

namespace ui::draw {

// A slot's part of the window as fractions (left, top, right, bottom).
struct ViewportFraction {
  float left = 0, top = 0, right = 1, bottom = 1;
  friend bool operator==(const ViewportFraction&, const ViewportFraction&) = default;
};
// The part of slot `slot` among `players` local players; none for a slot
// past the players (five or more share the whole window).
std::optional<ViewportFraction> split_viewport(std::uint32_t players, std::uint32_t slot);

// A command moved by (dx, dy).
void move_command(DrawCommand& command, float dx, float dy);

// How far apart the players' preview ids lie: slot n's previews ask for the
// id its painter gives plus n times this, slot 0's for the painter's own.
inline constexpr std::int32_t kSplitPreviewIds = 100000;

// The commands of slot `slot`'s menus in window pixels (its stack swapped in
// and back), with its cursor unless a pad drives the slot; empty when the
// slot has no part of the window, no per-player state or nothing open.
std::vector<DrawCommand> split_slot_commands(MenuRecords state, const frontend::ScreenRecords& records,
                                             const WindowView& window, std::uint32_t players, std::uint32_t slot,
                                             bool pad_assigned);

}  // namespace ui::draw
