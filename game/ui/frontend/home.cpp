/*
 * Sorts the buttons of an existing menu into numbered tiles by the words they show, lays the tiles
 * out in groups and paints the result. The tile number ties the steps together: the builder stores
 * it in an item's name as "modern_<n>", and the painter finds the item again by that name. Both
 * run the same layout over the tiles found, so painted rows and hit regions agree without passing
 * coordinates along. What lasts between frames is the caller's HomeMemory, which keeps the preview
 * steady when nothing has the focus.
 */
#include "game/ui/frontend/home.hpp"

#include <algorithm>
#include <set>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/items.hpp"
#include "game/ui/main_menu.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/widgets.hpp"

namespace ui::frontend {
namespace {

struct Tile {
  // Index into kHomeGroups; the layout gives no place to a tile whose group lies outside it.
  std::uint32_t group;
  std::string_view label;
  // Lower case, since they are searched for in lower-cased text. Unused slots stay empty and must
  // be skipped, because an empty view is found in any text.
  std::array<std::string_view, 4> keywords;
};
// Tile 1 stands for the base game's first campaign mission: its label and
// keyword come from the campaign's mission table (mission_title below).
constexpr std::array<Tile, kHomeTiles> kTiles{{
    {0, "Campaign", {"campaign"}},
    {0, "", {}},
    {0, "Headquarters", {"headquarters"}},
    {0, "Private Match", {"private match", "start new server"}},
    {0, "Server Browser", {"join game"}},
    {1, "Create a Class", {"create a class"}},
    {1, "Character", {"character"}},
    {1, "Supply Drops", {"supply drop"}},
    {1, "Combat Record", {"combat record", "rank and challenges", "rank & challenges", "challenges"}},
    {1, "Select Profile", {"profile"}},
    {2, "Options", {"options"}},
    {2, "Controls", {"controls"}},
    {2, "Single Player", {"single player"}},
    {2, "Quit", {"quit"}},
}};

// Used to measure a row's label, so that the "new" badge can be put after its end.
constexpr NextTextStyle kRowLabel{28, 0.01f, 1, false};
constexpr std::uint32_t kMissionTile = 1;

// The first campaign mission's title, as the main menu's row shows it;
// empty without a mission table.
std::string mission_title() {
  const auto first = first_campaign_mission();
  return first ? first->title : std::string();
}

}  // namespace

// A number past the table falls into group 2, the last one.
std::uint32_t home_tile_group(std::uint32_t tile) { return tile < kHomeTiles ? kTiles[tile].group : 2; }
std::string home_tile_label(std::uint32_t tile) {
  // Must come before the table lookup, as the table's own label for this tile is empty.
  if (tile == kMissionTile) return mission_title();
  return tile < kHomeTiles ? std::string(kTiles[tile].label) : "";
}
bool home_tile_is_test_feature(std::uint32_t tile) { return tile == 0 || tile == 1 || tile == 12; }

// Substring search in tile order, so the lowest matching tile wins: "options & controls" gives 10,
// not 11. Reordering the table can therefore change where a button lands.
std::optional<std::uint32_t> home_tile_for_text(std::string_view text) {
  const std::string mission = base::to_ascii_lower(mission_title());
  for (std::uint32_t t = 0; t < kHomeTiles; ++t) {
    if (t == kMissionTile) {
      // Without a mission title this tile is passed over; searching for an empty title would claim
      // any text that tiles 0 and up had not matched yet.
      if (!mission.empty() && text.find(mission) != std::string_view::npos) return t;
      continue;
    }
    for (std::string_view k : kTiles[t].keywords)
      if (!k.empty() && text.find(k) != std::string_view::npos) return t;
  }
  return std::nullopt;
}

HomeLayout next_home_layout(std::span<const std::uint32_t> tiles) {
  // The set drops repeats and sorts, so tiles within a group run by rising number whatever order
  // the caller gives.
  const std::set<std::uint32_t> present(tiles.begin(), tiles.end());
  HomeLayout out;
  // Running top edge, in canvas units. For tiles 10, 0, 3, 0 the first header is at 176, tile 0 at
  // 210 and tile 3 at 260; the next header is at 332 and tile 10 at 366. With all fourteen tiles
  // the last row spans 972 to 1020.
  float y = 176;
  for (std::uint32_t g = 0; g < kHomeGroups.size(); ++g) {
    std::vector<std::uint32_t> in_group;
    for (std::uint32_t t : present)
      if (t < kHomeTiles && kTiles[t].group == g) in_group.push_back(t);
    // An empty group takes no header and no space.
    if (in_group.empty()) continue;
    out.headers.emplace_back(g, y);
    y += 34;
    for (std::uint32_t t : in_group) {
      out.tiles.emplace_back(t, NextRect{96, y, 560, 48});
      y += 50;
    }
    y += 22;
  }
  return out;
}

// Filters the template's items down to recognised ones, then places them in a second pass, since a
// tile's position depends on which others were kept. Two buttons may map to the same tile, such as
// "private match" and "start new server"; both are kept with the same name and rectangle, and the
// painter chooses between them.
std::optional<Menu> build_next_home_menu(const MenuCore& core, const StatsStore& stats,
                                         const assets::ContentHandle& content, const Menu& tmpl, bool test_features) {
  std::vector<std::pair<std::uint32_t, Item>> kept;
  for (const Item& item : tmpl.items) {
    if (item.item_type != 1) continue;
    const std::string text = base::to_ascii_lower(menu_item_text_expr_untrimmed(core, stats, content, item));
    // Items with blank text are dropped here, before the debug message for unmatched ones.
    if (base::trim_ascii(text).empty()) continue;
    const auto tile = home_tile_for_text(text);
    if (!tile) {
      spdlog::debug("new main menu: no row for {}", text);
      continue;
    }
    if (home_tile_is_test_feature(*tile) && !test_features) continue;
    kept.emplace_back(*tile, item);
  }
  if (kept.empty()) return std::nullopt;
  std::vector<std::uint32_t> numbers;
  for (const auto& [t, _] : kept) numbers.push_back(t);
  const HomeLayout layout = next_home_layout(numbers);
  // Copying the template keeps its other window and menu settings; just the items and the window
  // name are replaced.
  Menu menu = tmpl;
  menu.items.clear();
  menu.window.name = "main_modern";
  // Items keep the template's order, which can differ from the order on screen. The rectangle
  // comes from the tile number, not from the position in the list.
  for (auto& [tile, item] : kept) {
    NextRect rect{0, 0, 0, 0};
    for (const auto& [t, r] : layout.tiles)
      if (t == tile) rect = r;
    menu.items.push_back(
        next_item_from_template(std::move(item), rect, "modern_" + std::to_string(tile), home_tile_label(tile)));
  }
  return menu;
}

// Exact, case-sensitive match on the label. A label changed in kTiles must be changed here too, or
// its tile falls through to the "Leave the game." entry that serves "Quit".
HomePreview home_preview(std::string_view label) {
  struct Row {
    std::string_view label;
    HomePreview preview;
  };
  static const Row kRows[] = {
      {"Campaign", {"Story", "next:preview_campaign", "Play the whole campaign, from its first mission to its last."}},
      {"Single Player", {"Story", "next:preview_campaign", "Harnak's own single player."}},
      {"Headquarters",
       {"Social hub", "next:preview_headquarters",
        "Make classes, open supply drops and gather your squad between matches."}},
      {"Private Match",
       {"Host a match", "next:preview_private_match",
        "Bots, splitscreen for up to four, and lobby codes to invite friends."}},
      {"Server Browser",
       {"Online", "next:preview_join_game", "Find a server on the relay and join the match in progress."}},
      {"Create a Class",
       {"Loadout", "next:preview_create_a_class",
        "Build five custom classes: weapons, attachments, camos, reticles and perks."}},
      {"Character", {"Loadout", "next:preview_character", "Choose the soldier you play as on each side."}},
      {"Supply Drops",
       {"Rewards", "next:preview_supply_drops", "Open drops for weapon variants, camos and characters."}},
      {"Combat Record",
       {"Career", "next:preview_combat_record", "Your stats, challenges, emblem and calling cards."}},
      {"Select Profile", {"Profile", "next:preview_1", "Switch between player profiles."}},
      {"Options", {"System", "next:preview_system", "Graphics, sound, game and HUD settings."}},
      {"Controls", {"System", "next:preview_system", "Keyboard, mouse and controller bindings."}},
  };
  for (const Row& r : kRows)
    if (r.label == label) return r.preview;
  return {"System", "next:preview_system", "Leave the game."};
}

HomePreview home_tile_preview(std::uint32_t tile) {
  // The installed campaign's own first mission, as its mission table tells it.
  if (tile == kMissionTile) {
    const auto first = first_campaign_mission();
    // Builds, for a title "A" and an objective "B", "The campaign's first mission: A. B."; with
    // neither it ends after "mission". The full stops are added here.
    std::string description = "The campaign's first mission";
    if (first && !first->title.empty()) description += ": " + first->title;
    description += ".";
    if (first && !first->objective.empty()) description += " " + first->objective + ".";
    return {"Story", "next:preview_campaign", std::move(description)};
  }
  return home_preview(home_tile_label(tile));
}

std::optional<std::uint32_t> home_tile_icon(std::uint32_t tile) {
  // One entry per tile, in tile order, with -1 for no icon. When tiles are added, a forgotten
  // entry would be zero-filled and show icon 0 rather than none.
  static constexpr int kIcons[kHomeTiles] = {1, 1, 0, 10, 11, 2, 3, 5, 9, 7, 4, 12, 1, -1};
  if (tile >= kHomeTiles || kIcons[tile] < 0) return std::nullopt;
  return static_cast<std::uint32_t>(kIcons[tile]);
}

std::optional<std::uint32_t> home_forced_tile(std::optional<std::string_view> uinext) {
  if (!uinext) return std::nullopt;
  const auto colon = uinext->find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view rest = uinext->substr(colon + 1);
  // "x:Options" gives tile 10, while "x:options" gives none. The empty-label test keeps "x:" from
  // selecting the mission tile when there is no title.
  for (std::uint32_t t = 0; t < kHomeTiles; ++t)
    if (const std::string label = home_tile_label(t); !label.empty() && label == rest) return t;
  return std::nullopt;
}

void draw_next_home(ConstMenuRecords ui, const OpenMenu& entry, float w, float h, std::vector<DrawCommand>& list,
                    HomeMemory& memory, std::optional<std::string_view> uinext) {
  NextCanvas c = next_canvas(ui.core, ui.stats, ui.content.content, list, w, h);
  const float fade = next_open_fade(next_now_ms(ui.core), ui.front_end.next_opened.home);

  // A menu above that shows hides everything but the backdrop.
  const auto self =
      std::find_if(ui.core.open.begin(), ui.core.open.end(), [&](const OpenMenu& e) { return &e == &entry; });
  // The entry is found by address, so it has to be the element of the open list itself; for a
  // copy, the check for covering menus is skipped.
  if (self != ui.core.open.end())
    for (auto above = self + 1; above != ui.core.open.end(); ++above)
      if (above->menu && next_menu_covers(ui.core, ui.stats, ui.content.content, *above->menu)) {
        next_draw_background(c, 0.05f);
        return;
      }
  // Drawn before the alpha is set to the fade, so the backdrop does not fade in with the rest.
  next_draw_background(c, 0.05f);
  c.alpha = fade;
  next_draw_image(c, {96, 40, 300, 83.0202f}, "next:logo", kWhite);
  next_draw_player_card(c);
  next_draw_supply_counter(c, 1164);

  const auto& items = entry.menu->items;
  auto item_of = [&](std::uint32_t tile) -> std::optional<std::size_t> {
    const std::string name = "modern_" + std::to_string(tile);
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].window.name == name) return i;
    return std::nullopt;
  };
  // Counts tiles by item name, ignoring visibility. The builder's layout did the same, so a hidden
  // item must still hold its place here or the rows below would leave their hit regions.
  std::vector<std::uint32_t> present;
  for (std::uint32_t t = 0; t < kHomeTiles; ++t)
    if (item_of(t)) present.push_back(t);

  std::optional<std::uint32_t> focused;
  if (const auto index = next_focused_index(ui.core, entry); index && *index < items.size()) {
    const std::string& name = items[*index].window.name;
    for (std::uint32_t t : present)
      if (name == "modern_" + std::to_string(t)) focused = t;
  }
  // A forced tile overrides the real focus and is remembered too. If it is not among the present
  // tiles, no row is highlighted and the preview falls back to the first one present.
  if (const auto forced = home_forced_tile(uinext)) focused = forced;
  if (focused) memory.remembered = focused;
  std::optional<std::uint32_t> previewed;
  if (memory.remembered && std::find(present.begin(), present.end(), *memory.remembered) != present.end())
    previewed = memory.remembered;
  else if (!present.empty())
    previewed = present.front();

  // One stat from 3000 to 3599 with bit 0x10000 set is enough to mark the "Create a Class" row,
  // and the search stops there.
  bool new_unlock = false;
  for (std::int32_t s = 3000; s < 3600 && !new_unlock; ++s)
    if (stat_get(ui.stats, s) & 0x10000) new_unlock = true;
  const std::uint32_t drops = next_unopened_drops(ui.core);
  const std::optional<std::string> badge = drops > 0 ? std::optional(std::to_string(drops)) : std::nullopt;

  const HomeLayout layout = next_home_layout(present);
  // Headers and rows slide in from the left as the fade rises: at 0.25 they sit 18 units left of
  // their final place. The preview below mirrors this from the right.
  c.dx = (1 - fade) * -24;
  for (const auto& [group, y] : layout.headers) next_draw_label_divider(c, 96, y, 560, kHomeGroups[group]);
  for (const auto& [tile, r] : layout.tiles) {
    // Takes the first visible item of this name, so of two buttons sharing a tile either can show
    // the row. If none is visible, the row is left blank and the others do not move up.
    std::optional<std::size_t> shown;
    const std::string name = "modern_" + std::to_string(tile);
    for (std::size_t i = 0; i < items.size() && !shown; ++i)
      if (items[i].window.name == name &&
          menu_item_visible(ui.core, ui.stats, ui.content.content, ui.browser, entry, i))
        shown = i;
    if (!shown) continue;
    const std::string label = home_tile_label(tile);
    const bool is_focused = focused == tile;
    const bool supply = tile == 7;
    next_draw_list_row(c, r, label, is_focused,
                       supply && badge ? std::optional<std::string_view>(*badge) : std::nullopt);
    // On the supply row the drop count replaces the icon.
    if (const auto icon = home_tile_icon(tile); icon && !(supply && badge)) {
      // Distance from the row's right edge, before the 12 added below: the icon's x is 590 on a
      // focused row and 622 otherwise.
      const float k = is_focused ? 78 : 46;
      next_draw_atlas_icon(c, "next:icons_menu", *icon, r.x + r.w - k + 12, r.y + r.h / 2, 34.8f, 24,
                           is_focused ? kText : Colour{0.6627f, 0.6667f, 0.6235f, 0.6f});
    }
    if (tile == 5 && new_unlock) {
      const float lw = next_text_size(c, kRowLabel, label);
      next_draw_image(c, {r.x + 24 + lw + 14, r.y + r.h / 2 - 15, 85, 30}, "next:badge_new", kWhite);
    }
  }

  if (previewed) {
    c.dx = (1 - fade) * 24;
    const std::string label = home_tile_label(*previewed);
    const HomePreview p = home_tile_preview(*previewed);
    next_draw_solid(c, {826, 176, 998, 620}, kPanelFill);
    // The picture loses an equal strip on each side. The remaining 0.80484 of its width is half of
    // 998 / 620, so a picture twice as wide as high fills the panel undistorted.
    next_draw_image_region(c, {826, 176, 998, 620}, p.image, {0.0975806f, 0, 0.902419f, 1}, kWhite);
    // Both ramps go over the picture and under the text, to keep the text readable; this one
    // covers the panel's lower 434 units, where the text lies.
    next_draw_ramp(c, {826, 362, 998, 434}, kShade, 0, 0.95f, true);
    next_draw_ramp(c, {826, 176, 598.8f, 620}, kShade, 0.5f, 0, false);
    // The frame reaches 10 units beyond the panel on each side.
    next_draw_nine_slice(c, {816, 166, 1018, 640}, "next:panels/frame_big", 569, 256, 84, 1, {1, 1, 1, 0.95f});
    next_draw_text(c, 862, 618, {16, 0.2f, 1, true}, p.heading, kAccent, Align::Left);
    next_draw_text(c, 862, 646, {72, 0.02f, 2, true}, label, kText, Align::Left);
    next_draw_wrapped_text(c, 862, 732, 926, {20, 0, 0, false}, p.description, kMuted, 1.3f);
  }
  // The footer fades with the rest but must not inherit the preview's slide.
  c.dx = 0;
  const Prompt select{0, "Select"};
  next_draw_footer(c, "Game experience may change during online play.", std::span(&select, 1));
}

}  // namespace ui::frontend
