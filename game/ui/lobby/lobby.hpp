#pragma once
// The private-match lobby: the "lobby..." menu commands that choose the
// map, mode, limits, bot skill, hardcore, the bots of each team and the
// local players (device, team, profile), the settings texts the lobby menus
// show, and the hand-over of a start request as the match configuration.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/dev/dev.hpp"
#include "game/state/match_config.hpp"
#include "game/ui/record_set.hpp"

namespace ui::lobby {

struct ModeRow {
  std::string_view name, key;
  std::array<std::int32_t, 6> scores;
  std::uint8_t default_score;
};
// The seven modes by position (the position is the mode id).
std::span<const ModeRow> lobby_modes();
inline constexpr std::array<std::uint32_t, 6> kTimeLimitMinutes = {5, 10, 15, 20, 30, 60};
struct SkillRow {
  std::string_view name;
  float skill;
};
inline constexpr std::array<SkillRow, 4> kBotSkills = {{{"Recruit", 0.25f}, {"Regular", 0.5f}, {"Hardened", 0.7f}, {"Veteran", 0.9f}}};
// A team holds at most this many players, bots and local players included.
inline constexpr std::uint32_t kTeamSize = state::kMaxTeamPlayers;

// The mode id at the lobby's position (6 reads as 0 without the third-person mode).
std::uint8_t lobby_selected_mode(const LobbyState& lobby);

// A guest of an online lobby or anyone in a public one cannot change the match settings.
bool lobby_settings_locked(const LobbyState& lobby);

// The lobby as a new state starts it: the default map's row, Team Deathmatch, 10 minutes, Regular bots.
LobbyState lobby_initial();

// The argument at `index` as an unsigned decimal (an optional "+"), 0 when it is not one.
std::uint64_t token_as_uint(std::span<const std::string> tokens, std::size_t index);

// The game a map comes from, as a bit of a member's games mask: 0 the base
// game, 2 Sorrel; none for a custom map.
std::optional<std::uint8_t> map_source_game(std::string_view key);
// The title of the game some other member lacks for that map ("that custom
// map" for a custom one whenever anyone else is there); none when all have it.
std::optional<std::string_view> lobby_map_refused(const LobbyState& lobby, std::string_view key);
// A map the install lacks is never chosen nor started: the status line says
// "<title> is not installed: pick another map.", the log names its key, and
// the lobby stays as it was. True when `map` is such a map.
bool lobby_map_missing(LobbyState& lobby, const dev::MapEntry& map);
// "lobbyMap" on the row of `maps` (clamped to the last): refused when the
// map is missing or someone online lacks its game; else the lobby's map.
void lobby_choose_map(LobbyState& lobby_state, std::span<const dev::MapEntry> maps, std::uint64_t row);
// Humans on a team: the local slots on it plus the members on it other than this game.
std::uint32_t lobby_humans(const LobbyState& lobby, std::uint8_t team);
// Whether a player on team `from` may move to the other team; when that team
// is full and has a bot, its last bot moves the other way. A public lobby
// keeps the humans within one of each other and takes 6 a team, a private one 9.
bool lobby_can_switch_team(LobbyState& lobby, std::uint8_t from);

// Seconds since the UI state was made: the clock of the election's timeout.
double lobby_clock_seconds(const MenuCore& core);

// Runs one "lobby..." command (the first token is the word).
void lobby_ui_script(MenuRecords state, std::span<const std::string> tokens);
// The setting a lobby row steps ("mode", "time", "score", "difficulty",
// "hardcore", "splitscreen"): the word of its "lobbyNext" command, or "mode"
// for the new style's mode row (a click opens the mode chooser); none for
// any other item. Its arrows (the Left and Right keys, the pad's sideways
// steps, the back arrow of the row) step it with lobby_row_step.
std::optional<std::string> lobby_row_setting(const drelk::zone::generic::Item& item);
// "lobbyNext" (direction above 0) or "lobbyPrev" (below) of that setting.
void lobby_row_step(MenuRecords state, std::string_view setting, int direction);
// Writes the lobby's display texts (ui_pm_map ... ui_pm_split, ui_mapname).
void lobby_publish_settings(MenuCore& core, StatsStore& stats, const LobbyState& lobby_state);
// Publishes, then rebuilds an open "private_match" menu in place.
void lobby_refresh_menu(MenuRecords state);

// Adds one bot to a team with room, named by the first free default name of
// the app's bot lobby `names`.
void lobby_add_bot(LobbyState& lobby, ::bots::persona::BotLobby& names, std::uint8_t team);
void lobby_add_local_player(LobbyState& lobby, std::span<const ConnectedDevice> connected);
void lobby_cycle_device(LobbyState& lobby, std::span<const ConnectedDevice> connected, std::size_t slot);
void lobby_switch_local_team(LobbyState& lobby, std::size_t slot);
void lobby_cycle_profile(LobbyState& lobby, std::size_t slot);

// The start at `now` (seconds): offline, as a guest or alone the request is
// set at once (with the lobby's map to start); a host with others who all
// have the games in play asks the relay to elect the host and waits.
void lobby_request_start(MenuCore& core, LobbyState& lobby, double now);
// The same over the map list `maps`: nothing starts while the lobby's map is missing.
void lobby_request_start(MenuCore& core, LobbyState& lobby_state, double now, std::span<const dev::MapEntry> maps);
// Applies an election's answer: when `changed`, the new host (former peer
// `former_peer`) and the old host swap peer numbers; a host then starts.
void lobby_host_elected(MenuCore& core, LobbyState& lobby_state, bool changed, std::uint16_t former_peer);
// The election has waited longer than 5 seconds: this game stays the host and starts.
bool lobby_election_timed_out(MenuCore& core, LobbyState& lobby, double now);
inline constexpr double kElectionTimeout = 5.0;
// Takes a start request once: the match configuration of the lobby's settings.
std::optional<state::MatchConfig> take_private_match_settings(LobbyState& lobby_state);

}  // namespace ui::lobby
