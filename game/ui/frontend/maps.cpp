/*
 * Turns the classic map menu into a tabbed grid of tiles and paints it. The builder reads a
 * catalogue index from each button's action, groups the buttons by tab and writes the tab, the
 * index and the grid position into the menu and item names. The painter works from those names
 * alone, so both sides must agree on their format, and on the grid arithmetic that each of them
 * carries out from the tile count. The chosen tab travels through the setting "ui_next_maptab",
 * which a tab item's script writes before it reopens the menu.
 */
#include "game/ui/frontend/maps.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/draw/map_picture.hpp"
#include "game/ui/state_context.hpp"

namespace ui::frontend {
namespace {

// Indexed by the tab number from map_tab_of, so the order here must follow its results 0, 1 and 2.
constexpr std::string_view kTabLabels[3] = {"Harnak", "Custom", "Sorrel"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The item is taken by value, so the template's button stays as it was and only the copy gets the
// new rectangle and name.
Item as_tile(Item item, const NextRect& rect, std::string name) {
  next_item_as_region(item, rect, name);
  return item;
}

// An unsigned decimal with an optional leading "+".
std::optional<std::uint64_t> unsigned_text(std::string_view t) {
  // One sign at most is dropped: "+1" gives 1, while "+" is then empty and "++1" still holds a
  // sign, so both give none.
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty() || !std::all_of(t.begin(), t.end(), is_digit)) return std::nullopt;
  return base::parse_u64(t);
}

}  // namespace

std::string_view first_digit_run(std::string_view text) {
  // Without a digit both iterators stand at the end, and substr at the text's size with length 0
  // is a valid empty view.
  const auto start = std::find_if(text.begin(), text.end(), is_digit);
  const auto end = std::find_if_not(start, text.end(), is_digit);
  return text.substr(static_cast<std::size_t>(start - text.begin()), static_cast<std::size_t>(end - start));
}

std::optional<std::uint64_t> lobby_map_index(std::string_view action) {
  constexpr std::string_view kWord = "lobbyMap";
  const auto at = action.find(kWord);
  if (at == std::string_view::npos) return std::nullopt;
  // Cutting at the next "lobbyMap" keeps a later command's number from being taken for this one;
  // without a second word, find gives npos and the whole rest stays.
  std::string_view piece = action.substr(at + kWord.size());
  piece = piece.substr(0, piece.find(kWord));
  const std::string_view digits = first_digit_run(piece);
  if (digits.empty()) return std::nullopt;
  return base::parse_u64(digits);
}

std::uint32_t map_tab_of(std::span<const dev::MapEntry> catalogue, std::uint64_t index) {
  // The index is tested before the title, so maps 0 to 20 stay on tab 0 whatever they are called.
  // An index past the catalogue's end goes to tab 1 without a read.
  if (index <= 20) return 0;
  return index < catalogue.size() && catalogue[index].title.starts_with("SORREL") ? 2 : 1;
}

std::optional<Menu> build_next_maps_menu(const MenuCore& core, const Menu& tmpl,
                                         std::span<const dev::MapEntry> catalogue,
                                         std::optional<std::uint64_t> current_map) {
  // The pointers lead into tmpl.items, which must stay unchanged until the tiles are copied. A map
  // with two buttons is kept twice.
  std::vector<std::pair<std::uint64_t, const Item*>> maps;
  for (const Item& item : tmpl.items)
    if (item.item_type == 1)
      if (auto index = lobby_map_index(item.action)) maps.emplace_back(*index, &item);
  // Past this point at least one tab has a map, which the tab fallback and the front() call below
  // rely on.
  if (maps.empty()) return std::nullopt;
  bool present[3] = {false, false, false};
  for (const auto& [index, _] : maps) present[map_tab_of(catalogue, index)] = true;
  // A map missing from the catalogue counts as the first one.
  const std::uint64_t current = current_map && *current_map < catalogue.size() ? *current_map : 0;
  // The current map's tab is only the default. The setting replaces it when it is a number below 3
  // whose tab has maps: "7" with current map 22 leaves tab 1.
  std::uint32_t tab = map_tab_of(catalogue, current);
  if (auto chosen = unsigned_text(dvar_get(core, "ui_next_maptab")); chosen && *chosen < 3 && present[*chosen])
    tab = static_cast<std::uint32_t>(*chosen);
  // The current map's tab may hold none of the template's maps: then the first tab that does.
  if (!present[tab]) tab = present[0] ? 0 : present[1] ? 1 : 2;

  // Copying the whole template keeps its other fields, such as on_esc. Clearing the copy's items
  // leaves the pointers into tmpl valid.
  Menu menu = tmpl;
  menu.items.clear();
  menu.window.name = "next_maps|" + std::to_string(tab);
  std::vector<std::pair<std::uint64_t, const Item*>> tiles;
  for (const auto& m : maps)
    if (map_tab_of(catalogue, m.first) == tab) tiles.push_back(m);
  // Up to 24 tiles make at most four rows of six; the 25th switches to seven columns.
  // draw_next_maps repeats this arithmetic, so a change here must be made there too, or pictures
  // and clickable areas part.
  const std::size_t m = tiles.size();
  const std::size_t cols = m < 25 ? 6 : 7;
  const float c = static_cast<float>(cols);
  const float tw = (1728 - 16 * (c - 1)) / c;
  const std::size_t rows = std::max<std::size_t>((m + cols - 1) / cols, 1);
  const float r = static_cast<float>(rows);
  // Tiles are 16:9 until the rows would exceed 704 units. With 29 tiles in seven columns the width
  // is about 233.1, the 16:9 height about 131.1, and five rows allow (704 - 64) / 5 = 128, so 128
  // is taken.
  const float th = std::min(tw * 9 / 16, (704 - 16 * (r - 1)) / r);
  for (std::size_t b = 0; b < m; ++b) {
    const NextRect rect{96 + (tw + 16) * static_cast<float>(b % cols), 256 + (th + 16) * static_cast<float>(b / cols),
                        tw, th};
    // The position in the name tells the painter where the tile lies, and keeps names distinct
    // when one map has two buttons.
    menu.items.push_back(
        as_tile(*tiles[b].second, rect, "map_" + std::to_string(tiles[b].first) + "_" + std::to_string(b)));
  }
  // This must be a copy: the push_back calls below may reallocate the items and would leave a
  // reference dangling.
  const Item first = menu.items.front();
  std::uint32_t k = 0;
  if (std::count(std::begin(present), std::end(present), true) > 1)
    for (std::uint32_t n = 0; n < 3; ++n) {
      // k counts only the tabs shown, so a missing tab leaves no gap: with tabs 0 and 2, tab 2
      // stands at x 396.
      if (!present[n]) continue;
      Item tab_item = as_tile(first, {96 + 300.0f * static_cast<float>(k), 186, 284, 44}, "maptab_" + std::to_string(n));
      tab_item.text = std::string(kTabLabels[n]);
      // The copied tile may bring a text expression, which would compete with the fixed label.
      tab_item.text_exp.clear();
      tab_item.on_focus = "\"play\" \"mouse_over\" ; ";
      tab_item.action = "\"play\" \"mouse_click\" ; \"setdvar\" \"ui_next_maptab\" \"" + std::to_string(n) +
                        "\" ; \"close\" \"self\" ; \"open\" \"private_match_maps\" ; ";
      menu.items.push_back(std::move(tab_item));
      ++k;
    }
  menu.items.push_back(next_back_item(first, tmpl.on_esc));
  return menu;
}

namespace {
// "a_b" after the prefix: two unsigned decimals.
std::optional<std::pair<std::uint64_t, std::uint64_t>> tile_numbers(std::string_view rest) {
  // "21_0" gives 21 and 0. A second underscore ends up in the right part and fails its digit
  // check.
  const auto us = rest.find('_');
  if (us == std::string_view::npos) return std::nullopt;
  const auto a = unsigned_text(rest.substr(0, us)), b = unsigned_text(rest.substr(us + 1));
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}
}  // namespace

void draw_next_maps(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                    const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list,
                    std::span<const dev::MapEntry> catalogue, std::string_view selected_map) {
  if (!entry.menu) return;
  const std::string_view name = entry.menu->window.name;
  if (!name.starts_with("next_maps|")) return;
  const auto tab = unsigned_text(name.substr(10));
  if (!tab) return;
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  next_draw_solid(c, next_visible_area(c), kShade);
  next_draw_standard_header(c, "Private Match", "Choose Map");
  const std::optional<std::string_view> focused = next_focused_name(core, entry);
  const auto& items = entry.menu->items;

  std::uint32_t i = 0;
  const NextTextStyle tab_style{24, 0.12f, 1, true};
  for (const Item& item : items) {
    if (!item.window.name.starts_with("maptab_")) continue;
    const auto n = unsigned_text(std::string_view(item.window.name).substr(7));
    const bool current = n && *n == *tab, is_focused = focused == std::optional<std::string_view>(item.window.name);
    const std::string_view label = n && *n < 3 ? kTabLabels[*n] : std::string_view();
    // Labels are placed by their order among the tab items, 4 units inside the rectangles the
    // builder laid out at 96 + 300 * k.
    const float x = 100 + 300.0f * static_cast<float>(i);
    const float w = next_draw_text(c, x, 196, tab_style, label, current || is_focused ? kText : kMuted, Align::Left);
    if (current) next_draw_solid(c, {x, 228, w, 3}, kAccent);
    else if (is_focused) next_draw_solid(c, {x, 228, w, 2}, kMuted);
    ++i;
  }

  std::size_t m = 0;
  // Tab items are not counted, since "maptab_" does not begin with "map_".
  for (const Item& item : items) m += item.window.name.starts_with("map_");
  const std::size_t cols = m < 25 ? 6 : 7;
  const float cf = static_cast<float>(cols);
  const float tw = (1728 - 16 * (cf - 1)) / cf;
  const float r = static_cast<float>(std::max<std::size_t>((m + cols - 1) / cols, 1));
  const float th = std::min(tw * 9 / 16, (704 - 16 * (r - 1)) / r);
  StateContext ctx(core, stats, content);
  for (const Item& item : items) {
    if (!item.window.name.starts_with("map_")) continue;
    const auto ab = tile_numbers(std::string_view(item.window.name).substr(4));
    // A skipped tile leaves its place empty; the others do not move, because their position comes
    // from their name.
    if (!ab || ab->first >= catalogue.size()) continue;
    const dev::MapEntry& map = catalogue[ab->first];
    const float x = 96 + (tw + 16) * static_cast<float>(ab->second % cols);
    const float y = 256 + static_cast<float>(ab->second / cols) * (16 + th);
    const bool is_focused = focused == std::optional<std::string_view>(item.window.name);
    next_draw_solid(c, {x, y, tw, th}, kPanelFill);
    // q is half the share of the picture's height that is shown, treating the picture as 4:3. A
    // 16:9 tile gives 0.75 / 2 = 0.375, so the middle from 0.125 to 0.875 is drawn at full width.
    const float q = std::min(1.0f, (4.0f / 3.0f) / (tw / th)) / 2;
    const float k = is_focused ? 1.0f : 0.62f;
    next_draw_image_region(c, {x, y, tw, th}, draw::map_picture(draw::kLoadscreenPicture, map.key), {0, 0.5f - q, 1, 0.5f + q}, {k, k, k, 1});
    next_draw_ramp(c, {x, y + 0.45f * th, tw, 0.55f * th}, kShade, 0, 0.92f, true);
    // The text expression wins over the plain text, and the catalogue's title steps in when the
    // localized result is blank.
    std::string title =
        item.text_exp.empty() ? item.text : expr::menu_value_to_string(expr::evaluate(item.text_exp, ctx));
    title = localize_text(*content, title);
    if (base::trim_ascii(title).empty()) title = map.title;
    // A map that is not installed says so on a line of its own above the
    // title, and the title fits its tile.
    constexpr std::string_view kMissing = " (not installed)";
    if (!map.installed) {
      if (title.ends_with(kMissing)) title.resize(title.size() - kMissing.size());
      next_draw_text(c, x + 16, y + th - 64, {14, 0.16f, 1, true}, "Not installed", kMuted, Align::Left);
    }
    const NextTextStyle style{26, 0, 1, false};
    // The text starts 16 units in and is fitted to tw - 32, which leaves the same margin on the
    // right.
    next_draw_text(c, x + 16, y + th - 40, style, next_fit_text(c, style, title, tw - 32), kText, Align::Left);
    if (map.key == selected_map) next_draw_menu_icon(c, x + tw - 22, y + 22, 20, kAccent);
    if (is_focused) {
      next_draw_rect_outline(c, {x, y, tw, th}, 2, kText);
      next_draw_corner_brackets(c, {x - 5, y - 5, tw + 10, th + 10}, 18, 3, kAccent);
      next_draw_solid(c, {x, y + th - 4, tw, 4}, kAccent);
    } else {
      next_draw_rect_outline(c, {x, y, tw, th}, 1, {1, 1, 1, 0.2f});
    }
  }
  const Prompt prompts[] = {{0, "Select"}, {1, "Back"}};
  next_draw_standard_footer(c, entry, prompts);
}

}  // namespace ui::frontend
