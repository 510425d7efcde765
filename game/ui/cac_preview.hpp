#pragma once
// The create-a-class gun figure: a class slot's gun as a weapon spec and a
// camo word (attachments, camo, supply variant, reticle, and what a popup row
// under the pointer would change), and the figure that replaces the flat
// gun picture of the classic create-a-class menus.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace ui::cac {

struct GunPreview {
  std::string spec;        // weapon, ":", attachments joined by "+"
  std::uint32_t camo = 0;  // camo number and reticle fields
  friend bool operator==(const GunPreview&, const GunPreview&) = default;
};

// The gun of class slot `slot` (201..249), or of the weapon list's highlight
// for slot 0; none when the slot holds no weapon.
std::optional<GunPreview> cac_slot_gun_preview(const MenuCore& core, const StatsStore& stats,
                                               const assets::ContentHandle& content, std::int32_t slot);

// Whether the popup on top of the stack edits a secondary weapon slot.
bool cac_popup_edits_secondary(std::span<const OpenMenu> open);

// Queues the gun figure in place of the first item that shows a class
// slot's primary gun picture (the secondary's while a secondary popup is on
// top); at most one per menu.
void menu_items_ownerdraw(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                          const Menu& menu, float width, float scale, std::vector<draw::DrawCommand>& out);

}  // namespace ui::cac
