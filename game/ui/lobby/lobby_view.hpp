#pragma once
// The lobby as the new-style screens read it: a view built on demand (teams
// with their rows, modes, map, texts and flags), and the menu "next_lobby"
// made from the classic PRIVATE MATCH menu by keeping its actions and
// turning its items into named hit areas on the 1920x1080 canvas.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/ui/frontend/kit.hpp"
#include "game/ui/frontend/lists.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/front_end_records.hpp"
#include "game/ui/lobby_records.hpp"
#include "game/ui/stats.hpp"

namespace ui::lobby {

using drelk::zone::generic::Item;

namespace roster {
// The only local player.
struct You {
  std::string name;
  std::int32_t rank = 0, prestige = 0;
  friend bool operator==(const You&, const You&) = default;
};
// One of two or more local players.
struct Local {
  std::uint32_t index = 0;
  std::string device;                  // "Any Controller", the device's name, or "Disconnected"
  std::optional<std::string> profile;  // slots other than 0 playing as a stored profile
  std::int32_t xp = 0;
  friend bool operator==(const Local&, const Local&) = default;
};
// A player on another machine.
struct Member {
  std::string name;  // with the outside games' tags after it
  std::uint8_t rank = 0, prestige = 0, games = 0, uses = 0;
  bool host = false;
  friend bool operator==(const Member&, const Member&) = default;
};
struct Bot {
  std::string name;
  friend bool operator==(const Bot&, const Bot&) = default;
};
}  // namespace roster
using RosterRow = std::variant<roster::You, roster::Local, roster::Member, roster::Bot>;

struct LobbyView {
  std::array<std::vector<RosterRow>, 2> rosters;
  std::vector<frontend::ModeEntry> modes;
  std::string status_text;
  std::optional<std::string> code_display, host_name;
  std::string map_key, map_title;
  std::array<std::string_view, 2> team_names{"Marines", "OpFor"};
  std::array<std::string_view, 2> team_icons{"faction_128_usmc", "faction_128_arab"};
  std::uint32_t setting_rows = 9;  // member slots a team shows: 6 in a public lobby
  std::uint8_t mode = 0, own_team = 0;
  bool locked = false, hardcore = false, split_screen = false, is_public = false;
  // Free-for-all: every player for themselves, so the two columns are one
  // list of players, under no team's name.
  bool free_for_all = false;
};

// A member's name with the short tags of its outside games: "X  [Grenmark Sorrel]".
std::string member_display_name(const LobbyMember& member);
std::vector<RosterRow> lobby_team_roster(const StatsStore& stats, const assets::ContentHandle& content,
                                         const LobbyState& lobby_state, const LocalMenus& local_menus,
                                         std::uint8_t team);
LobbyView lobby_view_build(const StatsStore& stats, const assets::ContentHandle& content, const LobbyState& lobby_state,
                           const LocalMenus& local);

// The source item under a new name over a canvas rectangle, drawing nothing itself.
Item next_lobby_item(const Item& source, const frontend::NextRect& rect, std::string_view name);
// "next_lobby" from the classic PRIVATE MATCH menu; none when no item was taken.
std::optional<Menu> build_next_lobby_menu(const LobbyState& lobby, const Menu& classic);

}  // namespace ui::lobby
