#pragma once
// The attribute bars of a weapon spec (accuracy, damage, range, fire rate,
// mobility from "mp/attributestable.csv", with its attachments' values),
// compared with a second spec; and the weapon spec a class weapon slot
// shows in the class editor's screens.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

// One attribute (table column 2 to 6) of a weapon, or of the weapon with an
// attachment when that row gives a value above 0; 0..1 (the table's percent / 100).
float weapon_attribute(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                       std::string_view weapon, std::optional<std::string_view> attachment, std::int32_t column);
// The five bar values of a spec ("weapon:att+att"), each held to 0..1.
std::array<float, 5> weapon_bar_stats(const MenuCore& core, const StatsStore& stats,
                                      const assets::ContentHandle& content, std::string_view spec);
// The five bars at (x, y), `width` wide; the part by which the spec beats or
// trails the comparison spec in green or red.
void next_draw_weapon_bars(NextCanvas& c, float x, float y, float width, std::string_view spec,
                           std::optional<std::string_view> compare);

// The attachments of a slot's attachment mask, in the order the class editor lists them.
std::string attachments_of_mask(std::string_view weapon, std::int32_t mask);
// The weapon spec and camo value of class weapon slot `stat` (201 + 10 k, + 2
// for the secondary), with the attachment or camo under the pointer of a
// choice screen open on that slot; for stat 0 the weapon under the pointer
// of a weapon list ("ui_primary_highlighted", no attachments, no camo);
// none for an empty slot or a negative stat.
std::optional<std::pair<std::string, std::uint64_t>> cac_popup_ownerdraw(const MenuCore& core, const StatsStore& stats,
                                                                         const assets::ContentHandle& content,
                                                                         std::int32_t stat);

// The live preview of class weapon slot `stat` (also its preview id): the
// spec and camo given, or what a choice screen open on the slot shows, with
// the given weapon's stats-table picture.
void next_draw_class_weapon_preview(NextCanvas& c, const NextRect& r, std::int32_t stat, std::string_view spec,
                                    std::uint64_t camo);

}  // namespace ui::frontend
