/*
 * Builds one split-screen player's menu commands as if that player's part were a window of its
 * own, starting at 0, 0. The slot's state is swapped in for the painting and out again, the cursor
 * and tag are added, and at the end the whole list is shifted to where the part lies.
 */
#include "game/ui/draw/split.hpp"

#include <algorithm>
#include <string>

#include "drelk/generic/menu.hpp"
#include "game/ui/draw/text.hpp"
#include "game/ui/hud/kill_feed.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::draw {

std::optional<ViewportFraction> split_viewport(std::uint32_t players, std::uint32_t slot) {
  if (slot >= players) return std::nullopt;
  switch (players) {
    case 2: return slot == 0 ? ViewportFraction{0, 0, 1, 0.5f} : ViewportFraction{0, 0.5f, 1, 1};
    case 3:
      if (slot == 0) return ViewportFraction{0, 0, 1, 0.5f};
      return slot == 1 ? ViewportFraction{0, 0.5f, 0.5f, 1} : ViewportFraction{0.5f, 0.5f, 1, 1};
    case 4: {
      // The low bit of the slot picks the column and the next one the row: slot 2 gives l = 0, t =
      // 0.5, the lower-left quarter.
      const float l = (slot % 2) * 0.5f, t = (slot / 2) * 0.5f;
      return ViewportFraction{l, t, l + 0.5f, t + 0.5f};
    }
    default: return ViewportFraction{};
  }
}

void move_command(DrawCommand& command, float dx, float dy) {
  // One generic body serves the whole variant because each alternative has x and y; a new command
  // type without them would not compile.
  std::visit([&](auto& c) {
    c.x += dx;
    c.y += dy;
  }, command);
}

std::vector<DrawCommand> split_slot_commands(MenuRecords state, const frontend::ScreenRecords& records,
                                             const WindowView& window, std::uint32_t players, std::uint32_t slot,
                                             bool pad_assigned) {
  std::vector<DrawCommand> out;
  const auto frac = split_viewport(players, slot);
  // Tested before anything is swapped, so this return leaves the state untouched. The size test
  // has to precede the index.
  if (!frac || slot >= state.local.local_player_uis.size() || state.local.local_player_uis[slot].open.empty())
    return out;
  const ScreenPlacement whole = window_placement(window);
  const float ox = frac->left * whole.width, oy = frac->top * whole.height;
  // At least one unit each way, so a window without area still gives a scale above zero.
  const float w = std::max((frac->right - frac->left) * whole.width, 1.0f);
  const float h = std::max((frac->bottom - frac->top) * whole.height, 1.0f);
  const ScreenPlacement placement = screen_placement(w, h);
  // The slot's menus are painted as that player's: what a painter keeps per
  // player (the class panel's last focused class) follows the active slot.
  const std::uint32_t active = state.local.active_slot;
  ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local, slot);
  state.local.active_slot = slot;
  menu_draw_pass(state, records, placement, out);
  state.local.active_slot = active;
  // The same call as before the painting, now undoing it, with the active slot already restored. A
  // return placed between the two would leave this slot's stack in the whole window's place.
  ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local, slot);
  if (!pad_assigned && window.cursor) {
    const float k = window.scale_factor > 0 ? window.scale_factor : 1.0f;
    const auto [px, py] = *window.cursor;
    if (px >= 0 && px < window.physical_width && py >= 0 && py < window.physical_height) {
      // From physical pixels to the part's own coordinates: at scale factor 1 in a 1280x960
      // window, slot 2 of 4 turns (100, 700) into (100, 220).
      const float cx = px / k - ox, cy = py / k - oy;
      // The upper bounds are exclusive, so a pointer on a shared edge belongs to one part only.
      // The draw call stands last because it must run only for a pointer inside; when it returns
      // false, the plain image is centred on the pointer instead.
      if (cx >= 0 && cx < w && cy >= 0 && cy < h && !menu_cursor_draw(state.core, cx, cy, h, out)) {
        const float size = 32 * placement.scale;
        draw_list_push(out, Image{"ui_cursor", cx - 16 * placement.scale, cy - 16 * placement.scale, size, size,
                                  {1, 1, 1, 1}});
      }
    }
  }
  for (DrawCommand& c : hud::hud_ammo_icon_text(state.core, state.stats, state.content.content, placement,
                                                 "PLAYER " + std::to_string(slot + 1)))
    out.push_back(std::move(c));
  // Must follow all the appending, since everything so far is relative to the part's corner.
  for (DrawCommand& c : out) {
    move_command(c, ox, oy);
    // Each player's previews render in slots of their own: two players on one
    // page (the class menu) would otherwise ask one slot for different guns.
    if (auto* p = std::get_if<Preview>(&c); p && p->slot && slot > 0)
      *p->slot += static_cast<std::int32_t>(slot) * kSplitPreviewIds;
  }
  return out;
}

}  // namespace ui::draw
