/*
 * Builds the two lobby menus, the private-match screen and the map chooser, as item lists cloned
 * from the look of an existing menu. The entry point at the end picks by menu name, takes a
 * template holding the kept frame items and one sample row, and hands it to a builder that stamps
 * the row out at new heights. Clicks become script text carrying "uiScript" commands, so the
 * private-match builder only reads the lobby state. Setting rows read their text from settings
 * when shown, which is why those are published before that menu is built.
 */
#include "game/ui/lobby/lobby_menus.hpp"

#include <algorithm>
#include <cmath>

#include "base/ascii.hpp"
#include "drelk/generic/menu.hpp"
#include "game/dev/dev.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::lobby {
bool lobby_settings_locked(const LobbyState& lobby) {
  // Peer 0 is the host, so a host keeps control until the lobby has a listing; with neither a
  // lobby nor a listing nothing is locked.
  return (lobby.in_lobby && lobby.own_peer != 0) || bool(lobby.listing);
}

namespace {

namespace gen = drelk::zone::generic;

constexpr std::uint8_t kLeft = 1, kRight = 3, kTop = 1;
constexpr std::uint32_t kVisible = 4;  // the item's window shows
constexpr std::int32_t kButton = 1, kEditField = 4;
// Left edge of each team's column, indexed by team. A column is 196 wide, so team 0 spans -420 to
// -224 and leaves a gap of 12 before team 1 at -212.
constexpr float kColumns[2] = {-420, -212};

bool locked(const LobbyState& lobby) { return lobby_settings_locked(lobby); }

std::string click(std::initializer_list<std::string> commands) {
  const std::vector<std::string> list(commands);
  return click_script_from_cmds(list);
}
std::string lobby_click(std::string_view words) { return click({lobby_command(words)}); }

// Replaces the number after `"ui_highlight" ` in a script.
void renumber(std::string& script, std::int32_t index) {
  // The trailing space is part of the match, so the search stops right where the value begins. The
  // value may be quoted or bare; if no digits follow, it is left as it is.
  constexpr std::string_view kName = "\"ui_highlight\" ";
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = script.find(kName, from);
    if (at == std::string::npos) return;
    std::size_t start = at + kName.size();
    const bool quoted = start < script.size() && script[start] == '"';
    if (quoted) ++start;
    std::size_t end = start;
    while (end < script.size() && script[end] >= '0' && script[end] <= '9') ++end;
    if (end > start) script.replace(start, end - start, std::to_string(index));
    // Resuming at the value, past the name just matched, guarantees progress, so a script with
    // several highlights gets each one renumbered and the loop ends.
    from = start;
  }
}


// The edit field for the join code, tied to the setting "ui_pm_code". It spans -212 to -80, which
// leaves 4 units before the "Join" button that the private-match menu puts at -76 on the same
// line.
Item code_field() {
  Item it;
  it.window.name = "ui_pm_code";
  it.window.rect = gen::Rect{-212, 310, 132, 18, kRight, kTop};
  it.window.dynamic_flags = kVisible;
  it.window.fore_color = {1, 1, 1, 1};
  it.window.back_color = {0.1f, 0.1f, 0.1f, 0.45f};
  it.window.border_color = {0.9f, 0.9f, 0.95f, 0.3f};
  it.window.border = 1;
  it.window.border_size = 1;
  it.window.style = 1;
  it.item_type = kEditField;
  it.dvar = "ui_pm_code";
  it.text_scale = 0.3f;
  it.text_align_x = 8;
  gen::EditField f;
  f.max_chars = 9;
  f.max_paint_chars = 9;
  it.type_data = f;
  return it;
}

}  // namespace

std::string lobby_device_label(std::span<const ConnectedDevice> connected, const LocalDevice& d) {
  if (d.kind == LocalDevice::Kind::AnyController) return "Any Controller";
  for (const ConnectedDevice& c : connected) {
    // A gamepad must match by id, since several can be connected; any other kind takes the first
    // connected device that is not a gamepad, whatever its id.
    const bool same = d.kind == LocalDevice::Kind::Gamepad ? c.gamepad && c.id == d.id : !c.gamepad;
    if (same) return c.name;
  }
  return "Disconnected";
}

// Each command gets its own " ; " terminator, the last one included, so more script can be
// appended directly. An empty list still gives the click sound.
std::string click_script_from_cmds(std::span<const std::string> commands) {
  std::string out = R"("play" "mouse_click" ; )";
  for (const std::string& c : commands) out += c + " ; ";
  return out;
}

// Drops leading and trailing spaces and squeezes runs to one, so "  lobbyMap   3 " becomes
// "uiScript" lobbyMap 3, with only the first word quoted. Other whitespace such as tabs is kept.
std::string lobby_command(std::string_view words) {
  std::string collapsed;
  for (char c : words) {
    if (c == ' ' && (collapsed.empty() || collapsed.back() == ' ')) continue;
    collapsed.push_back(c);
  }
  while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  return "\"uiScript\" " + collapsed;
}

// Splits the source menu in two: the item or items of its first left-hand row go to `row` as the
// pattern to clone, and the items aligned neither left nor right stay as the frame. Gives nothing
// when there is no content or the source menu is not found, so callers must check the result.
std::optional<LobbyTemplate> lobby_menu_from_template(const assets::ContentHandle& content, std::string_view name,
                                                      std::string_view title) {
  if (!content) return std::nullopt;
  const auto source = ui_menu_find(*content, "menu_cac_assault");
  if (!source) return std::nullopt;
  LobbyTemplate t;
  t.menu.window = source->window;
  t.menu.window.name = std::string(name);
  t.menu.font = source->font;
  t.menu.full_screen = source->full_screen;
  t.menu.blur_radius = source->blur_radius;
  t.menu.focus_color = source->focus_color;
  t.menu.disable_color = source->disable_color;
  t.menu.on_esc = R"("play" "mouse_click" ; "close" "self" ; )";
  for (const Item& it : source->items) {
    const std::uint8_t h = it.window.rect.horz_align;
    // Picks the row by position: left-aligned, x below 230 and y from 33.5 to 34.5. This must come
    // before the next test, which drops left and right items from the menu; a row may consist of
    // several items.
    if (h == kLeft && it.window.rect.x < 230 && std::fabs(it.window.rect.y - 34) <= 0.5f) t.row.push_back(it);
    if (h == kLeft || h == kRight) continue;
    Item kept = it;
    if (kept.text == "@MPUI_CREATE_A_CLASS_CAP") kept.text = std::string(title);
    t.menu.items.push_back(std::move(kept));
  }
  return t;
}

// Clones the sample row at height `y`. Every item of the row gets the same text and action, and
// `index` becomes the row's highlight number.
std::vector<Item> lobby_template_row(std::span<const Item> row, float y, const RowText& text, std::string_view action,
                                     std::int32_t index) {
  std::vector<Item> out;
  for (const Item& source : row) {
    Item it = source;
    it.window.rect.y = y;
    // Both text sources are cleared first, so the sample's own caption or expression cannot remain
    // beside the new one. A setting row then gets a three-part expression that looks the named
    // setting up; a plain row gets literal text.
    it.text_exp.clear();
    it.text.clear();
    if (text.setting)
      it.text_exp = {gen::ExprOp{expr::OP_DVARSTRING}, gen::ExprString{text.text}, gen::ExprOp{expr::OP_RIGHTPAREN}};
    else
      it.text = text.text;
    it.action = std::string(action);
    // Runs after the action is assigned, so a highlight number in the new action is rewritten too.
    // Without this each cloned row would still carry the sample row's number.
    for (std::string* s : {&it.mouse_enter, &it.mouse_exit, &it.action, &it.on_focus, &it.leave_focus})
      if (s->find("ui_highlight") != std::string::npos) renumber(*s, index);
    out.push_back(std::move(it));
  }
  return out;
}

Item lobby_button_item(float x, float y, float w, std::string text, std::string action, const draw::Colour& colour) {
  Item it;
  it.window.rect = gen::Rect{x, y, w, 18, kRight, kTop};
  it.window.dynamic_flags = kVisible;
  it.window.fore_color = colour;
  it.item_type = kButton;
  it.text = std::move(text);
  it.text_scale = 0.3f;
  it.text_align_x = 8;
  it.mouse_enter = R"("play" "mouse_over" ; )";
  it.action = std::move(action);
  return it;
}

Menu build_private_match_menu(const LobbyState& lobby_state, const LocalMenus& local, LobbyTemplate t) {
  const LobbyState& lobby = lobby_state;
  const bool lock = locked(lobby);
  // Narrower than the lock: a host in a listed lobby is locked but is no guest, so it gets a start
  // row rather than the waiting text.
  const bool guest = lobby.in_lobby && lobby.own_peer != 0;
  Menu& m = t.menu;
  auto add = [&](std::vector<Item> items) {
    for (Item& it : items) m.items.push_back(std::move(it));
  };
  struct Row {
    float y;
    const char* setting;
    const char* command;
  };
  static constexpr Row kRows[] = {
      {58, "ui_pm_mode", "lobbyNext mode"},         {82, "ui_pm_time", "lobbyNext time"},
      {106, "ui_pm_score", "lobbyNext score"},      {130, "ui_pm_difficulty", "lobbyNext difficulty"},
      {154, "ui_pm_team", "lobbyTeam"},             {178, "ui_pm_hardcore", "lobbyNext hardcore"},
      {202, "ui_pm_split", "lobbyNext splitscreen"},
  };
  // The map row takes highlight 1, the seven setting rows take 2 to 8 and the start row 9. When
  // locked, its action is empty, so a click does not open the map chooser.
  add(lobby_template_row(t.row, 34, {"ui_pm_map", true}, lock ? "" : click({R"("open" "private_match_maps")"}), 1));
  std::int32_t index = 2;
  for (const Row& r : kRows) add(lobby_template_row(t.row, r.y, {r.setting, true}, lobby_click(r.command), index++));
  const RowText start = guest ? RowText{"Waiting for the host", false}
                        : lobby.listing ? RowText{"ui_mm_start", true}
                                        : RowText{"Start Match", false};
  add(lobby_template_row(t.row, 236, start, lobby_click("lobbyStart"), 9));

  for (std::uint8_t team = 0; team < 2; ++team) {
    const float x = kColumns[team];
    std::uint32_t row = 0;
    // Captures `row` by reference, so each call gives the current line: 60 for the first, 80 for
    // the second. Local players, members and bots share this one counter, which must advance for
    // each of them.
    auto row_y = [&] { return 60 + 20.0f * static_cast<float>(row); };
    for (std::size_t s = 0; s < lobby.local_count && s < lobby.teams.size(); ++s) {
      if (lobby.teams[s] != team) continue;
      // A lone local player gets no buttons here, but the line is still counted below, so the bots
      // start under it.
      if (lobby.local_count >= 2) {
        const std::string slot = std::to_string(s);
        m.items.push_back(lobby_button_item(
            x + 6, row_y(), s == 0 ? 166 : 142,
            "Player " + std::to_string(s + 1) + " - " + lobby_device_label(local.connected_devices, lobby.devices[s]),
            lobby_click("lobbyDevice " + slot), kLobbyGold));
        // Slot 0 has no "P" button, so its label is 166 wide and ends where the switch button
        // starts, at x + 172. Other slots use 142, which ends at x + 148 and leaves room for "P".
        if (s != 0)
          m.items.push_back(lobby_button_item(x + 148, row_y(), 22, "P", lobby_click("lobbyProfile " + slot), kLobbyGold));
        m.items.push_back(lobby_button_item(x + 172, row_y(), 22, team == 0 ? ">>" : "<<",
                                            lobby_click("lobbySwitch " + slot), kLobbyGold));
      }
      ++row;
    }
    // Remote members only reserve lines here; no item is added for them. This game's own entry is
    // skipped because its local slots were counted above, and counting it again would leave an
    // empty line.
    for (const LobbyMember& member : lobby.members)
      if (member.team == team && !(lobby.in_lobby && member.peer == lobby.own_peer)) ++row;
    for (std::size_t b = 0; b < lobby.bots[team].size(); ++b) {
      // The command names the bot by team and position in the list, so the menu has to be rebuilt
      // once the list changes. When locked, the name stays visible without an action.
      const std::string action =
          lock ? std::string() : lobby_click("lobbyRemove " + std::to_string(team) + " " + std::to_string(b));
      m.items.push_back(lobby_button_item(x, row_y(), 196, lobby.bots[team][b], action, kLobbyGrey));
      ++row;
    }
    // Offered only while the team has room for one more player, and placed 4 units lower to set it
    // apart from the names.
    if (!lock && lobby_team_count(lobby, team) <= kTeamSize - 1)
      m.items.push_back(
          lobby_button_item(x, row_y() + 4, 196, "+ Add Bot", lobby_click("lobbyAdd " + std::to_string(team)), kLobbyGold));
  }

  if (lobby.in_lobby || lobby.connecting) {
    const bool hosts = lobby.in_lobby && lobby.own_peer == 0;
    m.items.push_back(
        lobby_button_item(-136, 340, 120, hosts ? "Close Lobby" : "Leave Lobby", lobby_click("lobbyLeave"), kLobbyGold));
  } else {
    m.items.push_back(lobby_button_item(-420, 310, 196, "Invite Friends", lobby_click("lobbyInvite"), kLobbyGold));
    m.items.push_back(code_field());
    m.items.push_back(lobby_button_item(-76, 310, 60, "Join", lobby_click("lobbyJoinCode"), kLobbyGold));
  }
  // The explicit move is needed because `t.menu` is a member of a parameter and would otherwise be
  // copied.
  return std::move(t.menu);
}

// Row height and text scale that fit the list into 406 units. Up to 21 maps keep the full 19; 29
// maps give 14 each, and their text scale stops at 0.8 of 0.3, or 0.24, to stay readable. Zero
// maps is handled apart to avoid dividing by zero.
std::pair<float, float> choose_map_rows(std::size_t maps) {
  const float h = maps == 0 ? 19.0f : std::min(406.0f / static_cast<float>(maps), 19.0f);
  return {h, 0.3f * std::max(h / 19.0f, 0.8f)};
}

Menu build_choose_map_menu(MenuCore& core, StatsStore& stats, LobbyState& lobby, LobbyTemplate t) {
  return build_choose_map_menu(core, stats, lobby, std::move(t), dev::multiplayer_maps());
}

Menu build_choose_map_menu(MenuCore& core, StatsStore& stats, LobbyState& lobby, LobbyTemplate t,
                           std::span<const dev::MapEntry> maps) {
  // Starts the hovered row at the lobby's current map, so the setting holds a valid choice before
  // the pointer enters a row.
  dvar_set(core, stats, "ui_pm_hover", std::to_string(lobby.map));
  const auto [h, scale] = choose_map_rows(maps.size());
  for (std::size_t r = 0; r < maps.size(); ++r) {
    const std::string n = std::to_string(r);
    // The row number sent is the position in `maps`, so the command must be resolved against a
    // list in the same order. The choice comes before the close in the script.
    const std::string action = click({lobby_command("lobbyMap " + n), R"("close" "self")"});
    // A map the install lacks stays in its row, marked; choosing it says so.
    const std::string title = maps[r].installed ? maps[r].title : maps[r].title + " (not installed)";
    for (Item& it : lobby_template_row(t.row, 34 + static_cast<float>(r) * h, {title, false}, action,
                                       static_cast<std::int32_t>(r + 1))) {
      if (it.item_type == kButton) {
        it.text_scale = scale;
        // Caps the height at the row pitch, so that shrunken rows do not overlap and catch each
        // other's pointer.
        it.window.rect.h = std::min(it.window.rect.h, h);
        const std::string hover = R"("setdvar" "ui_pm_hover" ")" + n + "\" ; ";
        std::string& enter = it.mouse_enter;
        // The sample's enter script may lack a final separator. It is added before the hover
        // command, or the two would run together as one; a script that is empty or already ends in
        // ';' gets none.
        const std::string_view before = base::trim_ascii(enter);
        if (!before.empty() && !before.ends_with(';')) enter += " ;";
        if (!enter.empty() && enter.back() != ' ') enter += ' ';
        enter += hover;
      }
      t.menu.items.push_back(std::move(it));
    }
  }
  return std::move(t.menu);
}

// Builds the menu of that name afresh from the current lobby state; gives nothing for any other
// name or when the template cannot be made.
std::optional<Menu> build_private_match_maps_menu(MenuRecords state, std::string_view name) {
  if (name == "private_match") {
    auto t = lobby_menu_from_template(state.content.content, name, "PRIVATE MATCH");
    if (!t) return std::nullopt;
    lobby_publish_settings(state.core, state.stats, state.lobby.lobby);
    return build_private_match_menu(state.lobby.lobby, state.local, std::move(*t));
  }
  if (name == "private_match_maps") {
    auto t = lobby_menu_from_template(state.content.content, name, "CHOOSE MAP");
    if (!t) return std::nullopt;
    return build_choose_map_menu(state.core, state.stats, state.lobby.lobby, std::move(*t));
  }
  return std::nullopt;
}

}  // namespace ui::lobby
