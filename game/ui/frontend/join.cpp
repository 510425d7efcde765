/*
 * Builds the server browser as a menu of clickable items and paints the matching screen from a
 * FindMatchState. The two halves are tied together only by shared names such as "mm_row_0" and by
 * equal rectangles: the painter looks up the focused item's name to highlight its row, so a
 * rectangle or name changed in one half must change in the other. Both show at most the first 12
 * lobbies, and row i stands for lobbies[i] in each. The painter only reads the state and adds to
 * the draw list; actions leave through the items' scripts.
 */
#include "game/ui/frontend/join.hpp"

#include <algorithm>

#include <cmath>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/frontend/lists.hpp"
#include "game/ui/frontend/widgets.hpp"
#include "game/ui/draw/map_picture.hpp"

namespace ui::frontend {

// The listing counts as open below 12 players, which is also its fixed capacity, so a mock with 12
// is both closed and full.
LobbyListing mock_lobby_listing(std::string_view map_key, std::string_view mode_key, std::uint8_t players,
                                std::uint8_t bots, std::uint16_t ping, std::uint16_t state,
                                std::uint16_t state_seconds, std::string_view host_name) {
  LobbyListing l;
  l.mode_key = std::string(mode_key);
  l.map_key = std::string(map_key);
  l.host_name = std::string(host_name);
  l.state = state;
  l.state_seconds = state_seconds;
  l.open = players < 12 ? 1 : 0;
  l.bots = bots;
  l.capacity = 12;
  // The id follows from players and ping alone: 5 players at ping 60 give 35 + 60 = 95, and 40
  // players wrap to 280 - 256 = 24 before the ping is added. Two mocks with equal players and ping
  // share an id.
  l.lobby_id = ((7u * players) & 0xFFu) + ping;
  l.ping = ping;
  l.players = players;
  return l;
}

// Takes the number of rows from the snapshot, so the menu has to be built again when the number of
// lobbies changes.
Menu build_next_join_menu(const FindMatchState& snapshot) {
  const std::size_t n = std::min<std::size_t>(snapshot.lobbies.size(), 12);
  Menu menu;
  menu.window.name = "next_join";
  menu.full_screen = true;
  // Cancels the search before closing; the Back item below gets the same script, so both ways out
  // end the search.
  menu.on_esc = "\"play\" \"mouse_click\" ; \"uiScript\" \"mmCancel\" ; \"close\" \"self\" ; ";
  auto command = [](std::string_view word) {
    return "\"play\" \"mouse_click\" ; \"uiScript\" \"" + std::string(word) + "\" ; ";
  };
  menu.items.push_back(next_list_button_item({96, 226, 560, 64}, "mm_find", "Find Match", command("mmFind")));
  menu.items.push_back(next_list_button_item({96, 442, 560, 50}, "mm_mode", "Game Type", command("mmMode")));
  menu.items.push_back(next_list_button_item({96, 496, 560, 50}, "mm_full", "Hide Full", command("mmFull")));
  menu.items.push_back(next_list_button_item({96, 550, 560, 50}, "mm_ping", "Max Ping", command("mmPing")));
  menu.items.push_back(next_list_button_item({96, 604, 560, 50}, "mm_refresh", "Refresh", command("mmRefresh")));
  // Rows are 54 units apart and 50 high, so the twelfth ends at 300 + 11 * 54 + 50 = 944, inside
  // the painted panel that ends at 972. The join command carries the row's index and not the
  // lobby's id.
  for (std::size_t i = 0; i < n; ++i)
    menu.items.push_back(next_list_button_item({850, 300 + 54.0f * static_cast<float>(i), 950, 50},
                                        "mm_row_" + std::to_string(i), "Lobby " + std::to_string(i + 1),
                                        "\"play\" \"mouse_click\" ; \"uiScript\" \"mmJoin\" \"" + std::to_string(i) +
                                            "\" ; "));
  // Uses the first item as its model, so it must come after at least one other item has been
  // added.
  menu.items.push_back(next_back_item(menu.items.front(), menu.on_esc));
  return menu;
}

// The state plays no part: an open lobby that is "Ending" can still be joinable. With a capacity
// of 24, joining stops at 18 players, and a capacity of 0 is never joinable.
bool listing_is_joinable(const LobbyListing& l) {
  return l.open != 0 && l.players < std::min<std::uint8_t>(l.capacity, 18);
}

std::string listing_status_text(const LobbyListing& l) {
  if (l.state == 2) return "Ending";
  // Seconds are padded to two digits, so 125 seconds read "In match 2:05".
  if (l.state == 1) return fmt::format("In match {}:{:02}", l.state_seconds / 60, l.state_seconds % 60);
  // State 0 and any value above 2 end up here, where a count of 0 means that no start is pending.
  return l.state_seconds > 0 ? "Starting in " + std::to_string(l.state_seconds) : "In lobby";
}

// The match is exact and case-sensitive, so "war" and "war3p" stay apart. The result points at
// string literals and doesn't depend on the lifetime of the key.
std::string_view mode_key_name(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kModes[] = {
      {"war", "Team Deathmatch"}, {"dm", "Free-for-all"}, {"dom", "Domination"}, {"sd", "Search and Destroy"},
      {"koth", "Headquarters"},   {"sab", "Sabotage"},    {"war3p", "3rd Person TDM"}};
  for (auto [k, name] : kModes)
    if (k == key) return name;
  return "?";
}

void draw_next_join(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                    const OpenMenu& entry, float width, float height, std::vector<draw::DrawCommand>& list,
                    const FindMatchState& f, std::span<const dev::MapEntry> catalogue) {
  if (!entry.menu || entry.menu->window.name != "next_join") return;
  static constexpr std::string_view kModeFilters[] = {"All", "Team Deathmatch", "Free-for-all", "3rd Person TDM"};
  static constexpr std::string_view kPingFilters[] = {"Any", "80 ms", "150 ms", "250 ms"};
  constexpr Colour kAmber{0.949f, 0.788f, 0.298f, 1};
  NextCanvas c = next_canvas(core, stats, content, list, width, height);
  next_draw_background(c, 0.55f);
  next_draw_standard_header(c, "Play", "Server Browser");
  const std::optional<std::string_view> focused = next_focused_name(core, entry);
  // Without a focused item the optional is empty and equals no name, so no row is highlighted.
  auto is = [&](std::string_view name) { return focused == std::optional<std::string_view>(name); };

  next_draw_section_header(c, 96, 192, 560, "Find match", 1);
  next_draw_chevron_button(c, {96, 226, 560, 64}, f.searching ? "Cancel Search" : "Find Match: Team Deathmatch",
                           is("mm_find"));
  if (!f.searching && !f.busy)
    next_draw_image_region(c, {610.704f, 244, 22.5911f, 28}, "next:icons_hud", next_atlas_cell("next:icons_hud", 10),
                           kMuted);
  if (f.searching) {
    // Six dots chase each other round a circle of radius 9, one turn in about 1.6 seconds. Each is
    // 0.35 radians ahead of the one before, larger and more opaque, from alpha 0.3 up to 0.9,
    // which makes a tail.
    for (int i = 0; i < 6; ++i) {
      const float a = 4 * c.time + 0.35f * static_cast<float>(i);
      next_draw_disc(c, 108 + 9 * std::cos(a), 321 + 9 * std::sin(a), 2 + 0.25f * static_cast<float>(i),
                     {0.451f, 0.851f, 0.349f, 0.3f + 0.12f * static_cast<float>(i)});
    }
    next_draw_text(c, 130, 312, {19, 0.02f, 0, false}, f.status, kText, Align::Left);
    next_draw_text(c, 130, 340, {17, 0.02f, 0, false},
                   fmt::format("{:.0f} s   ping up to {} ms", f.search_seconds, f.ping_limit), kMuted, Align::Left);
  } else if (!f.status.empty()) {
    next_draw_wrapped_text(c, 96, 312, 560, {19, 0.02f, 0, false}, f.status, kAmber, 1.3f);
  }
  next_draw_section_header(c, 96, 408, 560, "Filters", 4);
  // The remainder keeps any filter number inside the table of four names; 5 shows the same as 1.
  next_draw_tick_row(c, {96, 442, 560, 50}, "Game Type", kModeFilters[f.mode_filter % 4], is("mm_mode"));
  next_draw_tick_row(c, {96, 496, 560, 50}, "Hide Full", f.hide_full ? "On" : "Off", is("mm_full"));
  next_draw_tick_row(c, {96, 550, 560, 50}, "Max Ping", kPingFilters[f.ping_filter % 4], is("mm_ping"));
  next_draw_list_row(c, {96, 604, 560, 50}, "Refresh", is("mm_refresh"), std::nullopt);
  // Moves the icon 32 units left while the row is focused: its centre is 656 - 46 + 12 = 622
  // otherwise and 590 with focus.
  const float k = is("mm_refresh") ? 78 : 46;
  next_draw_image_region(c, {656 - k + 12 - 11.850184f, 617, 23.7004f, 24}, "next:icons_menu",
                         next_atlas_cell("next:icons_menu", 11), {0.6627f, 0.6667f, 0.6235f, 0.6f});
  if (!f.relays.empty()) next_draw_text(c, 96, 672, {16, 0.02f, 0, false}, "Relays: " + f.relays, kDim, Align::Left);

  next_draw_frame_panel(c, {826, 192, 998, 780}, 84, 0.6f);
  next_draw_image_region(c, {849.351f, 218, 23.2988f, 22}, "next:icons_menu", next_atlas_cell("next:icons_menu", 1),
                         kAccent);
  const NextTextStyle caption{16, 0.2f, 1, true}, heading{13, 0.16f, 1, true};
  next_draw_text(c, 884, 218, caption, "Public lobbies", kMuted, Align::Left);
  if (!f.lobbies.empty())
    next_draw_text(c, 1800, 218, caption, std::to_string(f.lobbies.size()) + " found", kDim, Align::Right);
  next_draw_text(c, 874, 268, heading, "Map", kDim, Align::Left);
  next_draw_text(c, 1204, 268, heading, "Game type", kDim, Align::Left);
  next_draw_text(c, 1394, 268, heading, "Players", kDim, Align::Left);
  next_draw_text(c, 1554, 268, heading, "Ping", kDim, Align::Left);
  next_draw_text(c, 1784, 268, heading, "Status", kDim, Align::Right);
  // An empty list has two meanings, told apart by listed: an answer with no lobbies, or no answer
  // yet.
  if (f.lobbies.empty())
    next_draw_text(c, 874, 322, {20, 0, 0, false},
                   f.listed ? "No public lobbies right now. Find Match hosts one." : "Looking for lobbies...", kMuted,
                   Align::Left);
  const NextTextStyle row_text{22, 0.01f, 1, false}, count_text{20, 0.01f, 1, false};
  for (std::size_t i = 0; i < std::min<std::size_t>(f.lobbies.size(), 12); ++i) {
    const LobbyListing& l = f.lobbies[i];
    const float y = 300 + 54.0f * static_cast<float>(i);
    const bool on = is("mm_row_" + std::to_string(i)), j = listing_is_joinable(l);
    Colour colour = j ? kMuted : kDim;
    if (on) {
      next_draw_ramp(c, {850, y, 950, 50}, kAccent, 0.22f, 0.05f, false);
      next_draw_solid(c, {850, y, 4, 50}, kAccent);
      colour = j ? kText : kDim;
    } else {
      next_draw_solid(c, {850, y, 950, 50}, {0, 0, 0, 0.25f});
      next_draw_line(c, 850, y + 50, 1800, y + 50, 1, {1, 1, 1, 0.1f});
    }
    next_draw_solid(c, {862, y + 5, 76, 40}, kPanelFill);
    const float t = j ? 1.0f : 0.45f;
    // Shows the middle 40/57 of the picture's height. A 4:3 picture 76 wide would be 57 high, so
    // cutting 8.5 from top and bottom (8.5 / 57 = 0.149123) fits it into 76 by 40 without
    // stretching.
    next_draw_image_region(c, {862, y + 5, 76, 40}, draw::map_picture(draw::kLoadscreenPicture, l.map_key), {0, 0.149123f, 1, 0.850877f},
                           {t, t, t, 1});
    const Colour edge = on ? kAccent : Colour{1, 1, 1, 0.2f};
    next_draw_solid(c, {862, y + 5, 76, 1}, edge);
    next_draw_solid(c, {862, y + 44, 76, 1}, edge);
    // The side edges start below the top one and stop above the bottom one, so the translucent
    // colour isn't laid twice at the corners.
    next_draw_solid(c, {862, y + 6, 1, 38}, edge);
    next_draw_solid(c, {937, y + 6, 1, 38}, edge);
    // The fallback for a map that isn't in the catalogue: "mp_yard" shows as "yard". A title found
    // below replaces it.
    std::string map_name = l.map_key.starts_with("mp_") ? l.map_key.substr(3) : l.map_key;
    for (const auto& m : catalogue)
      if (m.key == l.map_key) {
        map_name = m.title;
        break;
      }
    next_draw_text(c, 952, y + 14, row_text, map_name, colour, Align::Left);
    next_draw_text(c, 1204, y + 14, row_text, mode_key_name(l.mode_key), colour, Align::Left);
    next_draw_text(c, 1394, y + 9, count_text, fmt::format("{}/{}", l.players, l.capacity), colour, Align::Left);
    next_draw_solid(c, {1394, y + 35, 110, 4}, {1, 1, 1, 0.12f});
    // A capacity of 0 counts as 1 to avoid dividing by zero, and the cap at 1 keeps the bar inside
    // its 110 units. With 6 of 12 players it is 55 long.
    const float fill = std::min(static_cast<float>(l.players) / static_cast<float>(std::max<std::uint8_t>(l.capacity, 1)), 1.0f);
    next_draw_solid(c, {1394, y + 35, 110 * fill, 4}, j ? kAccent : kDim);
    if (l.bots > 0)
      next_draw_text(c, 1464, y + 11.5f, {15, 0.02f, 0, false}, fmt::format("+{} bots", l.bots), kDim, Align::Left);
    // The starting values cover pings from 81 to 150, with two bars; up to 80 gives three and from
    // 151 one.
    Colour quality{0.9412f, 0.7059f, 0.2353f, 1};
    int bars = 2;
    if (l.ping < 81) quality = {0.451f, 0.851f, 0.349f, 1}, bars = 3;
    else if (l.ping >= 151) quality = {1, 0.3529f, 0.2784f, 1}, bars = 1;
    // The bars are 6, 11 and 16 high and share a bottom edge at y + 33. For a lobby that can't be
    // joined all three stay faint.
    for (int b = 0; b < 3; ++b) {
      const float bh = 6 + 5.0f * static_cast<float>(b);
      next_draw_solid(c, {1554 + 7.0f * static_cast<float>(b), y + 33 - bh, 5, bh},
                      j && b < bars ? quality : Colour{1, 1, 1, 0.15f});
    }
    next_draw_text(c, 1584, y + 15, count_text, std::to_string(l.ping) + " ms", j ? colour : kDim, Align::Left);
    const std::string status = listing_status_text(l);
    float sx = 1784;
    std::string suffix;
    if (j) {
      next_draw_text(c, 1784, y + 9, {16, 0.02f, 0, false}, status, kMuted, Align::Right);
    } else {
      next_draw_image_region(c, {1768.97f, y + 15.4f, 14.0686f, 19.2f}, "next:icons_menu",
                             next_atlas_cell("next:icons_menu", 6), kDim);
      // Ends the status and host texts at 1758, left of the icon that starts near 1769.
      sx = 1758;
      next_draw_text(c, sx, y + 9, {16, 0.02f, 0, false}, status, kDim, Align::Right);
      // A row gets here when it can't be joined, so an open lobby must have failed on its player
      // count.
      suffix = l.open ? "  \u00b7  FULL" : "  \u00b7  CLOSED";
    }
    next_draw_text(c, sx, y + 29.5f, heading, base::to_ascii_upper(l.host_name) + suffix, kDim, Align::Right);
  }
  const bool on_row = focused && focused->starts_with("mm_row_");
  const Prompt prompts[] = {{0, on_row ? "Join" : "Select"}, {1, "Back"}};
  next_draw_standard_footer(c, entry, prompts);
}

}  // namespace ui::frontend
