#pragma once
// The private match's map choice rebuilt for the front end: the classic
// menu's map buttons ("lobbyMap" and a catalogue index in their action) laid
// out as a grid of tiles on one of three tabs (the base game's maps, custom
// maps, Sorrel maps), with tab items and Back; the buttons' scripts stay.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <vector>

#include "game/dev/dev.hpp"
#include "game/ui/draw/placement.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace ui::frontend {

// The characters from the first ASCII digit to the last digit of its run; empty without a digit.
std::string_view first_digit_run(std::string_view text);
// The catalogue index after the first "lobbyMap" of an action; none without one or when it does not fit.
std::optional<std::uint64_t> lobby_map_index(std::string_view action);
// 0 for the first 21 maps, then 2 for maps whose display name begins "SORREL", else 1.
std::uint32_t map_tab_of(std::span<const dev::MapEntry> catalogue, std::uint64_t index);

// `current_map`: the catalogue index of the lobby's map, when it has one there.
std::optional<Menu> build_next_maps_menu(const MenuCore& core, const Menu& tmpl,
                                         std::span<const dev::MapEntry> catalogue,
                                         std::optional<std::uint64_t> current_map);

// The maps screen: paints only menus named "next_maps|" and a tab number.
// `selected_map`: the lobby's map key.
void draw_next_maps(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                    const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list,
                    std::span<const dev::MapEntry> catalogue, std::string_view selected_map);

}  // namespace ui::frontend
