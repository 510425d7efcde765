#pragma once
// The front end's home screen: the base game's main menu rebuilt as a list
// of tiles in three groups (its buttons kept, renamed "modern_<n>", placed
// as invisible hit regions), the layout the builder and the painter share,
// and the painter of the screen.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/record_set.hpp"

namespace ui::frontend {

inline constexpr std::size_t kHomeTiles = 14;
inline constexpr std::array<std::string_view, 3> kHomeGroups{"Play", "Player", "System"};
// Tile n's group index.
std::uint32_t home_tile_group(std::uint32_t tile);
// Tile n's label; tile 1 is the base game's first campaign mission (the
// title of the campaign's first mission, empty without a mission table).
std::string home_tile_label(std::uint32_t tile);
// Tiles 0, 1 and 12 are kept only with the test features on.
bool home_tile_is_test_feature(std::uint32_t tile);
// The tile a button's shown text (lower-cased) belongs to, by its keywords
// (tile 1's is the first mission's title in lower case).
std::optional<std::uint32_t> home_tile_for_text(std::string_view lower_text);

struct HomeLayout {
  std::vector<std::pair<std::uint32_t, float>> headers;  // (group, y)
  std::vector<std::pair<std::uint32_t, NextRect>> tiles;  // (tile, rectangle)
};
// Order and repeats of the tile numbers do not matter.
HomeLayout next_home_layout(std::span<const std::uint32_t> tiles);

// None when no button of the base game's menu is recognised.
std::optional<Menu> build_next_home_menu(const MenuCore& core, const StatsStore& stats,
                                         const assets::ContentHandle& content, const Menu& tmpl, bool test_features);

// The home screen's preview table entry for a tile label.
struct HomePreview {
  std::string_view heading, image;
  std::string description;
};
HomePreview home_preview(std::string_view label);
// The entry a tile previews: the first-mission tile's own, else its label's.
HomePreview home_tile_preview(std::uint32_t tile);
// The tile's icon of "next:icons_menu"; none for "Quit".
std::optional<std::uint32_t> home_tile_icon(std::uint32_t tile);

// The tile forced by a TARNWICK_UINEXT text (after its first colon, compared with the labels).
std::optional<std::uint32_t> home_forced_tile(std::optional<std::string_view> uinext);

// The painter's memory: the tile focused last.
struct HomeMemory {
  std::optional<std::uint32_t> remembered;
};
void draw_next_home(ConstMenuRecords ui, const OpenMenu& entry, float w, float h, std::vector<DrawCommand>& list,
                    HomeMemory& memory, std::optional<std::string_view> uinext);

}  // namespace ui::frontend
