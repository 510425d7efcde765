#pragma once
// The lobby menus' records: local players' devices, the members and listing
// of the online lobby and the private-match lobby itself, held in the
// resource LobbyView.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// A local player's input device: the keyboard and mouse, one gamepad (by its
// device id) or any controller (whichever pad presses first).
struct LocalDevice {
  enum class Kind : std::uint8_t { KeyboardMouse, Gamepad, AnyController };
  Kind kind = Kind::AnyController;
  std::uint32_t id = 0;  // gamepads
  friend bool operator==(const LocalDevice&, const LocalDevice&) = default;
};
// A connected input device as the lobby offers it.
struct ConnectedDevice {
  bool gamepad = false;
  std::uint32_t id = 0;
  std::string name;
};

// Someone in the relay lobby.
struct LobbyMember {
  std::string name;
  std::uint8_t rank = 0, prestige = 0;
  std::uint8_t games = 0;  // installed games: bit 0 the base game, 1 Grenmark, 2 Sorrel, 3 Ostvald
  std::uint16_t peer = 0;  // 0 is the host
  std::uint8_t team = 0;
  std::uint8_t uses = 0;  // games whose guns the member's classes use, as `games`
};
// What the host of a public lobby hands to the relay to be found by.
struct LobbyListing {
  std::string mode, map, relay;
  std::uint8_t phase = 0;     // 0 waiting in the lobby, 1 match in progress, 2 match over
  std::uint16_t seconds = 0;  // phase 0: of the countdown; phase 1: of the match
  bool open = false;          // phase 0: no start decided; phase 1: the match takes joiners
  std::uint8_t bots = 0;      // of both teams
  std::uint8_t capacity = 12;
  std::uint8_t humans = 0;  // members of the lobby
  friend bool operator==(const LobbyListing&, const LobbyListing&) = default;
};
// A lobby's listing: not public, public with nothing published, or public with the last published listing.
struct ListingSlot {
  enum class Kind : std::uint8_t { NotPublic, Unpublished, Published };
  Kind kind = Kind::NotPublic;
  LobbyListing last;
  explicit operator bool() const { return kind != Kind::NotPublic; }
};
// A player admitted into a running match, written out at the end of the frame.
struct PendingJoin {
  std::string name;
  std::uint16_t peer = 0;
  std::uint8_t team = 0;
  std::optional<std::string> replaces;  // the bot whose place the player takes
};
// The private-match lobby (written by its commands) with the online lobby's fields.
struct LobbyState {
  // The lobby offers the third-person mode (the test features are on: UiSwitches).
  bool third_person_offered = false;
  std::array<LocalDevice, 4> devices{LocalDevice{LocalDevice::Kind::KeyboardMouse, 0}, LocalDevice{}, LocalDevice{},
                                     LocalDevice{}};
  std::array<std::vector<std::string>, 2> bots;       // bot names by team, in the order added
  std::array<std::optional<std::string>, 4> profiles;  // split-screen slots' profile folders; none a guest
  std::uint64_t map = 0;                               // row of the offered maps
  std::uint8_t mode = 0, time_limit = 1, score_limit = 2, bot_skill = 1;
  std::uint8_t local_count = 1;
  std::array<std::uint8_t, 4> teams{};  // 0 Marines, 1 OpFor
  bool hardcore = false;
  bool start_requested = false;
  // Online.
  std::vector<LobbyMember> members;
  std::string status_text;
  ListingSlot listing;
  bool in_lobby = false, connecting = false, switch_team_requested = false;
  std::uint16_t own_peer = 0;
  std::uint8_t pending_action = 255;  // 0 host, 1 join by code, 2 leave, 255 none
  std::array<std::uint8_t, 8> pending_code{};
  std::uint8_t own_games = 0;  // this machine's installed games, as a member's mask
  std::optional<std::string> code_display;  // the hosted lobby's code as shown ("ABCD-EFGH")
  std::vector<PendingJoin> pending_joins;
  // Why a networked guest was dropped from its running match (its host
  // stopped answering, the relay closed the lobby): the home screen it lands
  // on shows it once, as its message.
  std::optional<std::string> dropped_message;
  bool join_in_progress_open = false;  // the running match takes joiners
  // Host election and the start (seconds of the lobby's clock).
  std::optional<double> election_requested_at;
  bool request_election = false, host_changed = false, start_as_host = false, start_now = false;
  std::vector<std::uint8_t> last_lobby_bytes;
  // Public lobby (seconds of the lobby's clock).
  bool countdown_running = false;
  double countdown_deadline = 0, next_publish = 0;
  bool public_host = false, menu_seen = false, next_cycle_due = false;
};
// The members of the member list on a team.
std::uint32_t lobby_team_count(const LobbyState& lobby, std::uint8_t team);

// Resource: the lobby menus' record, inserted with the menus' others when the UI starts.
struct LobbyView {
  LobbyState lobby;
  bool lobby_refreshing = false;  // the lobby menu is being rebuilt in place (no opening fade)
};

}  // namespace ui
