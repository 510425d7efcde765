#pragma once
// The weapon variants screen of the front end: the base game's supply
// variants menu rebuilt as "next_variants" (its equip buttons as rows on the
// canvas and a Back button), and its painter: the variants owned for the
// weapon of the class slot in `ui_supply_slot`, the equipped one ticked, and
// a panel with a live preview and the highlighted variant's details.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/ui/draw/placement.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

// The row pitch and height of n variant rows, canvas units.
std::pair<float, float> variant_row_pitch(std::size_t n);
// "next_variants" from the template "supply_variants"; none when it has no equip button.
std::optional<Menu> build_next_variants_menu(const Menu& tmpl);

// What the painter copies out of the supply record for the slot's weapon.
struct VariantsView {
  std::string equipped = "none";  // the equipped variant's id
  std::size_t owned = 0;          // variants of the weapon the player owns
};
// "Primary Variant" for a slot ending in 1, else "Secondary Variant".
std::string_view variants_title(std::int32_t slot);
void draw_next_variants_page(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                             const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list,
                             const VariantsView& view);
// The same with the view read from the supply record under its lock.
void draw_next_variants(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                        const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list);

}  // namespace ui::frontend
