#pragma once
// The new-style combat record screen painted every frame over its restyled
// menu: background, header, navigation column, the page of the current tab
// (Overview, Weapons, Challenges, Identity, Calling Cards) or the emblem
// editor, and the footer. Input stays with the menu runtime; the painter
// reads its focus and the record's settings only.
#include <optional>
#include <vector>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/front_end_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

// The profile's player card: calling card banner, emblem (or rank icon), name, rank and XP bar.
void draw_player_card(NextCanvas& c, const NextRect& rect);
// The 16 x 16 emblem grid in a square: the editable look (checkerboard and
// gaps) or the flat look (painted cells only).
void draw_emblem_grid(NextCanvas& c, const Emblem& grid, const NextRect& rect, bool editable);
// "Page {} / {}  ·  {} entries", right-aligned at (1824, 162).
void draw_combat_page_indicator(NextCanvas& c, std::uint64_t count, std::uint64_t per_page);
// The three-dimensional preview of a name over a canvas rectangle.
void next_draw_model_preview(NextCanvas& c, const NextRect& r, std::string_view name);
// Paints a frame of "combat_record" / "combat_emblem" when its menu is the restyled one.
void draw_next_combat_record(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                             const ClassEditor& class_editor, const OpenMenu& entry, float width, float height,
                             std::vector<draw::DrawCommand>& list);

// Internal pieces shared by the painter's files.
namespace record {
inline constexpr Colour kBackdrop{5 / 255.0f, 6 / 255.0f, 7 / 255.0f, 1};
// Whether the item drawn is the focused one of this screen.
bool item_focused(const MenuCore& core, const OpenMenu& entry, const drelk::zone::generic::Item& item);
void draw_emblem_view(NextCanvas& c, const ClassEditor& editor, const OpenMenu& entry);
void draw_overview_page(NextCanvas& c);
void draw_preferred_weapons(NextCanvas& c);
void draw_weapons_page(NextCanvas& c, const OpenMenu& entry);
void draw_challenges_page(NextCanvas& c, const OpenMenu& entry);
void draw_identity_page(NextCanvas& c, const OpenMenu& entry);
void draw_cards_page(NextCanvas& c, const OpenMenu& entry);
}  // namespace record

}  // namespace ui::frontend
