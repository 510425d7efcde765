/*
 * Turns the lobby's state into two independent results: a snapshot for the pages to read, and a
 * rebuilt menu of hit areas. The snapshot path collects each team's rows first, then adds the
 * texts, map and flags around them. The menu path recognises classic items by alignment, position
 * and words in their action strings, so a change to the classic layout or its commands changes
 * what is picked up here. Both take const inputs and keep nothing between calls, so a changed
 * lobby shows only after building again.
 */
#include "game/ui/lobby/lobby_view.hpp"

#include <cmath>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/dev/dev.hpp"
#include "game/netplay/lobby_profile.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/draw/panels.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/lobby/lobby_menus.hpp"
#include "game/ui/frontend/cac.hpp"
#include "game/ui/profiles/profiles.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::lobby {
namespace {

constexpr std::uint8_t kLeft = 1, kRight = 3, kCentre = 2, kTop = 1;
constexpr std::int32_t kButton = 1;

bool has(const Item& item, std::string_view word) { return item.action.find(word) != std::string::npos; }

}  // namespace

std::string member_display_name(const LobbyMember& member) {
  const std::string tags = draw::games_tags(member.games);
  return tags.empty() ? member.name : member.name + "  [" + tags + "]";
}

std::vector<RosterRow> lobby_team_roster(const StatsStore& stats, const assets::ContentHandle& content,
                                         const LobbyState& lobby_state, const LocalMenus& local_menus,
                                         std::uint8_t team) {
  const LobbyState& lobby = lobby_state;
  std::vector<RosterRow> rows;
  // The count is capped at the size of the teams array, so the slot index stays in range for
  // teams.
  const std::size_t locals = std::min<std::size_t>(lobby.local_count, lobby.teams.size());
  for (std::size_t s = 0; s < locals; ++s) {
    if (lobby.teams[s] != team) continue;
    // A sole local player is described by the stored stats instead of a device, with negative
    // values raised to 0.
    if (lobby.local_count == 1) {
      rows.push_back(roster::You{combat_record::player_identity(stats),
                                 std::max(ui::player_stat_value(stats, content, "rank"), 0),
                                 std::max(ui::player_stat_value(stats, content, "plevel"), 0)});
      continue;
    }
    roster::Local local{static_cast<std::uint32_t>(s),
                        lobby_device_label(local_menus.connected_devices, lobby.devices[s]), std::nullopt, 0};
    // Slot 0 is never given a profile here. A slot whose folder matches no stored profile keeps an
    // empty profile and 0 xp.
    if (s != 0 && lobby.profiles[s])
      for (const profiles::ProfileEntry& p : profiles::list_profiles())
        if (p.folder == *lobby.profiles[s]) {
          local.profile = p.display_name;
          local.xp = p.xp;
        }
    rows.push_back(std::move(local));
  }
  for (const LobbyMember& m : lobby.members) {
    // In a lobby the member list also holds this game's own entry, which already has its row from
    // the loop above; without this test the player would appear twice.
    if (m.team != team || (lobby.in_lobby && m.peer == lobby.own_peer)) continue;
    rows.push_back(roster::Member{member_display_name(m), m.rank, m.prestige, m.games, m.uses, m.peer == 0});
  }
  // The team indexes the bot lists directly, so callers must pass 0 or 1.
  for (const std::string& bot : lobby.bots[team]) rows.push_back(roster::Bot{bot});
  return rows;
}

LobbyView lobby_view_build(const StatsStore& stats, const assets::ContentHandle& content, const LobbyState& lobby_state,
                           const LocalMenus& local) {
  const LobbyState& lobby = lobby_state;
  LobbyView v;
  v.rosters = {lobby_team_roster(stats, content, lobby_state, local, 0),
               lobby_team_roster(stats, content, lobby_state, local, 1)};
  v.modes = frontend::lobby_mode_names(lobby, lobby.third_person_offered);
  v.status_text = lobby.status_text;
  v.code_display = lobby.code_display;
  for (const LobbyMember& m : lobby.members)
    if (m.peer == 0) {
      v.host_name = m.name;
      break;
    }
  const auto& maps = dev::multiplayer_maps();
  // A map row past the end of the list leaves both the key and the title empty.
  if (lobby.map < maps.size()) {
    v.map_key = maps[lobby.map].key;
    v.map_title = maps[lobby.map].title;
  }
  v.is_public = bool(lobby.listing);
  v.setting_rows = v.is_public ? 6 : 9;
  v.mode = lobby.mode;
  v.own_team = lobby.teams[0];
  v.locked = lobby_settings_locked(lobby);
  v.hardcore = lobby.hardcore;
  v.free_for_all = lobby_selected_mode(lobby) == 1;
  v.split_screen = lobby.local_count >= 2;
  return v;
}

Item next_lobby_item(const Item& source, const frontend::NextRect& rect, std::string_view name) {
  Item it = source;
  frontend::next_item_as_region(it, rect, name);
  // The page paints the item's shown text: a plain label becomes a literal text expression.
  if (it.text_exp.empty() && !it.text.empty())
    it.text_exp = {drelk::zone::generic::ExprOp{expr::OP_LEFTPAREN}, drelk::zone::generic::ExprString{it.text}};
  // Cleared only after the label has been copied into the expression above; the other order would
  // lose it.
  it.text.clear();
  // Horizontal positions count from the canvas centre, at 2.25 canvas pixels a unit: canvas x 96
  // is stored as (96 - 960) / 2.25 = -384.
  it.window.rect.horz_align = kCentre;
  it.window.rect.vert_align = kTop;
  return it;
}

std::optional<Menu> build_next_lobby_menu(const LobbyState& lobby, const Menu& classic) {
  Menu menu = classic;
  menu.items.clear();
  menu.window.name = "next_lobby";
  const std::vector<Item>& items = classic.items;
  auto is_button = [](const Item& it) { return it.item_type == kButton; };

  // 1. The settings rows: map, mode, time, score, difficulty, split screen.
  std::optional<Item> first_row;
  // Counts only the rows taken, so names and places stay consecutive whatever is skipped; the
  // third row is lobby_set_2 at y 226 + 96 = 322.
  std::uint32_t n = 0;
  for (const Item& it : items) {
    const auto& r = it.window.rect;
    if (!is_button(it) || r.horz_align != kLeft || r.y < 30 || r.y > 260) continue;
    if (has(it, "lobbyStart") || has(it, "lobbyTeam") || has(it, "hardcore")) continue;
    Item row = next_lobby_item(it, {96, 226 + 48.0f * n, 560, 44}, "lobby_set_" + std::to_string(n));
    // The mode chooser also carries the hardcore switch.
    if (has(it, "mode") && has(it, "lobbyNext")) row.action = R"("play" "mouse_click" ; "open" "next_modes" ; )";
    // Remembers the untouched classic item, which later serves as the pattern for the back button
    // and as the sign that something was taken.
    if (!first_row) first_row = it;
    menu.items.push_back(std::move(row));
    ++n;
  }
  const float fn = static_cast<float>(n);

  // 2. Joining the other team sits in that team's column header.
  for (const Item& it : items)
    if (has(it, "lobbyTeam")) {
      // Picks the opposite column: a player on team 0 gets x 1083 + 511 = 1594, one on team 1 gets
      // 1083.
      const float other = lobby.teams[0] == 0 ? 1.0f : 0.0f;
      menu.items.push_back(next_lobby_item(it, {1083 + 511 * other, 416, 160, 36}, "lobby_join_team"));
      if (!first_row) first_row = it;
      break;
    }

  // 3. The start button.
  const Item* start = nullptr;
  for (const Item& it : items)
    if (has(it, "lobbyStart")) {
      start = &it;
      break;
    }
  // When no action names lobbyStart, the first button with an empty action below y 230 stands in
  // for it.
  if (!start)
    for (const Item& it : items)
      if (is_button(it) && it.action.empty() && it.window.rect.y > 230) {
        start = &it;
        break;
      }
  if (start) {
    menu.items.push_back(next_lobby_item(*start, {96, 226 + 48 * fn + 14, 560, 60}, "lobby_start"));
    if (!first_row) first_row = *start;
  }

  // 4. The lobby's own buttons, the code field and the team columns.
  const float m = 226 + 48 * fn + 14 + 60 + 40;
  for (const Item& it : items) {
    const auto& r = it.window.rect;
    if (r.horz_align != kRight) continue;
    std::optional<Item> made;
    if (has(it, "lobbyInvite")) {
      made = next_lobby_item(it, {96, m + 34, 560, 48}, "lobby_invite");
    } else if (has(it, "lobbyLeave")) {
      made = next_lobby_item(it, {96, m + 104, 560, 48}, "lobby_leave");
    } else if (it.window.name == "ui_pm_code") {
      made = next_lobby_item(it, {96, m + 96, 411, 48}, "ui_pm_code");
    } else if (has(it, "lobbyJoinCode")) {
      made = next_lobby_item(it, {519, m + 96, 137, 48}, "lobby_join");
    } else {
      int team;
      // The column comes from the classic x alone; items between or outside the two ranges are
      // dropped.
      if (r.x >= -421 && r.x <= -224) team = 0;
      else if (r.x >= -213 && r.x <= -16) team = 1;
      else continue;
      if (r.y < 54 || r.y > 260) continue;
      // Classic rows are 20 apart starting at 60, and rounding absorbs small offsets: y 100 gives
      // row 2, drawn at 466 + 86 = 552.
      const int row = std::max(0, static_cast<int>(std::lround((r.y - 60) / 20)));
      const float t = static_cast<float>(team), y = 466 + 43.0f * static_cast<float>(row);
      const std::string place = std::to_string(team) + "_" + std::to_string(row);
      if (has(it, "lobbySwitch")) {
        made = next_lobby_item(it, {1265 + 511 * t, y, 48, 40}, "lobby_switch_" + place);
      } else if (has(it, "lobbyProfile")) {
        made = next_lobby_item(it, {1211 + 511 * t, y, 48, 40}, "lobby_profile_" + place);
      } else {
        const char* kind = has(it, "lobbyAdd") ? "add" : has(it, "lobbyRemove") ? "bot" : "player";
        float w = 487;
        // Device rows are narrowed to leave space for the small buttons on their right. Slot 0
        // ends at 826 + 433 = 1259, before switch at 1265; other slots end at 1205, before profile
        // at 1211.
        if (has(it, "lobbyDevice")) w = has(it, "lobbyDevice 0") ? 433 : 379;
        made = next_lobby_item(it, {826 + 511 * t, y, w, 40}, std::string("lobby_") + kind + "_" + place);
      }
    }
    if (!made) continue;
    if (!first_row) first_row = it;
    menu.items.push_back(std::move(*made));
  }
  // Must come before the back button, which dereferences first_row.
  if (!first_row) return std::nullopt;

  // 5. Back.
  menu.items.push_back(frontend::next_back_item(*first_row, classic.on_esc));
  return menu;
}

}  // namespace ui::lobby
