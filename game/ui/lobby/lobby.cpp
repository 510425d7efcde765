/*
 * Keeps the private match lobby: menu words change the LobbyState, the settings are published as
 * dvars for the menu to show, and a start turns them into a MatchConfig. lobby_ui_script is the
 * way in for the menu's words. A start goes through lobby_request_start to decide_start, which
 * sets a flag that take_private_match_settings later takes once. In an online lobby with others
 * the start may first wait for a host election, ended by lobby_host_elected or
 * lobby_election_timed_out. Joining, leaving and a guest's team change are only noted in the state
 * as requests.
 */
#include "game/ui/lobby/lobby.hpp"

#include <algorithm>
#include <chrono>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "engine/core/log.hpp"
#include "drelk/generic/menu.hpp"
#include "game/dev/dev.hpp"
#include "game/match/bot_names.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/profiles/profiles.hpp"
#include "game/state/match_config.hpp"
#include "game/ui/state_ops.hpp"
#include "multiplayer/protocol/listing.hpp"

namespace ui::lobby {
namespace {

// A row's position is the mode's number, which also goes into the match config, so the order
// matters. Each row holds the label, the game type, six score choices and the position of the
// default one: Team Deathmatch's default 2 is 75.
constexpr std::array<ModeRow, 7> kModes = {{
    {"Team Deathmatch", "war", {25, 50, 75, 100, 150, 250}, 2},
    {"Free-for-all", "dm", {10, 20, 30, 40, 50, 75}, 2},
    {"Domination", "dom", {100, 150, 200, 250, 300, 400}, 2},
    {"Search and Destroy", "sd", {2, 3, 4, 5, 6, 7}, 2},
    {"Headquarters", "koth", {100, 150, 200, 250, 300, 400}, 3},
    {"Sabotage", "sab", {1, 2, 3, 4, 5, 6}, 0},
    {"3rd Person TDM", "war3p", {25, 50, 75, 100, 150, 250}, 2},
}};
// Positions in kModes, to be kept in step with it. kThirdPerson is also the number of modes that
// are on offer without it, so its row has to stay last.
constexpr std::uint8_t kDomination = 2, kHeadquarters = 4, kThirdPerson = 6;

// Goes through lobby_selected_mode, so a stored mode that is not on offer reads as the one that
// would be played.
const ModeRow& selected_row(const LobbyState& lobby) { return kModes[lobby_selected_mode(lobby)]; }

// lobby.score_limit is a position in the row's scores, not a score. 6 or more stands for the
// mode's default: 2 in Domination is 200, and so is 6.
std::int32_t score_value(const LobbyState& lobby) {
  const ModeRow& row = selected_row(lobby);
  return row.scores[lobby.score_limit < 6 ? lobby.score_limit : row.default_score];
}

// Peer 0 is the host, so any other number inside a lobby is a guest.
bool guest(const LobbyState& lobby) { return lobby.in_lobby && lobby.own_peer != 0; }
bool has_room(const LobbyState& lobby, std::uint8_t team) { return lobby_team_count(lobby, team) <= kTeamSize - 1; }

// The score and time positions are reset, because the same position means another score in another
// mode. The mode is stored first, since the lookup below reads it.
void mode_change(LobbyState& lobby, std::uint8_t position) {
  lobby.mode = position;
  const std::uint8_t id = lobby_selected_mode(lobby);
  lobby.score_limit = kModes[id].default_score;
  lobby.time_limit = (id == kDomination || id == kHeadquarters) ? 4 : 1;
}

// Moves all local players together to the side opposite the first one's; when there is no room,
// nothing changes.
void team_change(LobbyState& lobby) {
  const std::uint8_t target = lobby.teams[0] == 0 ? 1 : 0;
  if (lobby.in_lobby || lobby.connecting) {
    // This check may already move a bot across to make room, so the switch below has to follow
    // once it returns true.
    if (!lobby_can_switch_team(lobby, lobby.teams[0])) return;
  } else if (lobby.local_count + lobby.bots[target].size() > kTeamSize) {
    return;
  }
  // Fills the unused slots as well, so they agree with the first player.
  lobby.teams.fill(target);
}

bool same_device(const LocalDevice& a, const LocalDevice& b) { return a == b; }
// The keyboard and mouse get id 0 whatever the device's own id, so two such entries compare as the
// same device.
LocalDevice device_of(const ConnectedDevice& d) {
  return d.gamepad ? LocalDevice{LocalDevice::Kind::Gamepad, d.id} : LocalDevice{LocalDevice::Kind::KeyboardMouse, 0};
}

}  // namespace

std::span<const ModeRow> lobby_modes() { return kModes; }

// Seconds since the menu core was made, from a clock that never runs backwards. Election times are
// stored and compared on this scale.
double lobby_clock_seconds(const MenuCore& core) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - core.created).count();
}

// The result is the position of a bit in LobbyMember::games, which is why 0 is a real answer and a
// map of unknown origin gives an empty one.
std::optional<std::uint8_t> map_source_game(std::string_view key) {
  for (const auto& m : dev::kHarnakMaps)
    if (key == m.key) return 0;
  if (key.starts_with("sorrel_")) return 2;
  return std::nullopt;
}

// The end of the lobby's notices about the map chosen; a good choice, or a
// start, takes such a notice away.
constexpr std::string_view kPickAnotherMap = ": pick another map.";
// Knows a map notice by its ending, so other texts such as "Joining..." stay. A new map notice
// needs the same ending to be cleared here.
void clear_map_notice(LobbyState& lobby) {
  if (lobby.status_text.ends_with(kPickAnotherMap)) lobby.status_text.clear();
}

// Does more than ask: when the map is missing it also puts the notice into the lobby's status
// text.
bool lobby_map_missing(LobbyState& lobby, const dev::MapEntry& map) {
  if (map.installed) return false;
  lobby.status_text = map.title + " is not installed" + std::string(kPickAnotherMap);
  spdlog::info("lobby: {} is not installed", map.key);
  return true;
}

// A row past the end means the last map, and an empty list changes nothing. If the map is missing
// or refused, the earlier choice stays and only the notice changes.
void lobby_choose_map(LobbyState& lobby_state, std::span<const dev::MapEntry> maps, std::uint64_t row) {
  LobbyState& lobby = lobby_state;
  if (maps.empty()) return;
  row = std::min<std::uint64_t>(row, maps.size() - 1);
  if (lobby_map_missing(lobby_state, maps[row])) return;
  if (auto title = lobby_map_refused(lobby, maps[row].key)) {
    lobby.status_text = "Not everyone here has " + std::string(*title) + std::string(kPickAnotherMap);
    spdlog::info("lobby: {} refused online: not everyone has {}", maps[row].key, *title);
    return;
  }
  lobby.map = row;
  clear_map_notice(lobby);
}

std::optional<std::string_view> lobby_map_refused(const LobbyState& lobby, std::string_view key) {
  // The own entry is skipped only inside a lobby, where own_peer says which entry that is.
  const auto other = [&](const LobbyMember& m) { return !lobby.in_lobby || m.peer != lobby.own_peer; };
  // With nobody else here there is no one to ask, so custom maps are allowed too.
  if (std::none_of(lobby.members.begin(), lobby.members.end(), other)) return std::nullopt;
  const auto game = map_source_game(key);
  // The members' bits say nothing about a custom map, so it is refused as soon as anyone else is
  // here.
  if (!game) return "that custom map";
  // The map's bit must be set for each other member. With games 5 (bits 0 and 2) a map of game 2
  // passes, as 5 >> 2 is 1; with games 1 it gives 0 and the map is refused.
  for (const LobbyMember& m : lobby.members)
    if (other(m) && !((m.games >> *game) & 1u)) return *game == 2 ? "Sorrel" : "Harnak";
  return std::nullopt;
}

// Third person, and any position beyond it, falls back to mode 0 while it is not offered.
std::uint8_t lobby_selected_mode(const LobbyState& lobby) {
  if (lobby.mode >= kThirdPerson) return lobby.third_person_offered ? kThirdPerson : 0;
  return lobby.mode;
}

// If the default map is not in the list, lobby.map keeps the value it was made with.
LobbyState lobby_initial() {
  LobbyState lobby;
  const auto& maps = dev::multiplayer_maps();
  for (std::size_t i = 0; i < maps.size(); ++i)
    if (maps[i].key == state::kDefaultMap) {
      lobby.map = i;
      break;
    }
  return lobby;
}

// Reads a number leniently: a missing token, text with anything but digits, or a number that
// parse_u64 turns down gives 0. One leading '+' is dropped, so "+2" is 2 and "-1" is 0. Callers
// cannot tell a bad token from a real 0.
std::uint64_t token_as_uint(std::span<const std::string> tokens, std::size_t index) {
  if (index >= tokens.size()) return 0;
  std::string_view t = tokens[index];
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  return base::parse_u64(t).value_or(0);
}

namespace {
std::uint32_t humans_on(const LobbyState& lobby, std::uint8_t team) {
  std::uint32_t n = 0;
  for (std::size_t s = 0; s < lobby.local_count && s < lobby.teams.size(); ++s)
    if (lobby.teams[s] == team) ++n;
  // The own member entry is left out, because this machine's players were counted from their slots
  // above.
  for (const LobbyMember& m : lobby.members)
    if (m.team == team && !(lobby.in_lobby && m.peer == lobby.own_peer)) ++n;
  return n;
}
}  // namespace

std::uint32_t lobby_humans(const LobbyState& lobby, std::uint8_t team) { return humans_on(lobby, team); }

// Tells whether one player may leave team `from`, and may move a bot to make that true. Call it
// only when the switch will follow. Any `from` other than 0 counts as team 1.
bool lobby_can_switch_team(LobbyState& lobby, std::uint8_t from) {
  const std::uint8_t a = from == 0 ? 0 : 1, b = a == 0 ? 1 : 0;
  std::uint32_t cap = kTeamSize;
  if (lobby.listing) {
    // A listed lobby keeps its human players even: after the move the sides may differ by one at
    // most. 3 against 2 becomes 2 against 3 and passes; 2 against 2 would become 1 against 3 and
    // is refused.
    const std::uint32_t ha = humans_on(lobby, a), hb = humans_on(lobby, b);
    // The test for 0 keeps the unsigned count from wrapping round.
    const std::uint32_t h = ha == 0 ? 0 : ha - 1, o = hb + 1;
    if ((h > o ? h - o : o - h) > 1) return false;
    cap = 6;
  }
  if (lobby_team_count(lobby, b) < cap) return true;
  // The other side is full, so its last bot changes places with the player. With no bot there, the
  // switch is refused.
  if (lobby.bots[b].empty()) return false;
  lobby.bots[a].push_back(std::move(lobby.bots[b].back()));
  lobby.bots[b].pop_back();
  return true;
}

// Tries the default names in order until one is on neither team. The loop has no other end, so it
// relies on bot_default_name giving new names as i grows.
void lobby_add_bot(LobbyState& lobby, ::bots::persona::BotLobby& names, std::uint8_t team) {
  if (team > 1 || !has_room(lobby, team)) return;
  for (std::uint32_t i = 0;; ++i) {
    std::string name = match::bot_default_name(names, i);
    const auto taken = [&](const std::vector<std::string>& list) {
      return std::find(list.begin(), list.end(), name) != list.end();
    };
    if (taken(lobby.bots[0]) || taken(lobby.bots[1])) continue;
    lobby.bots[team].push_back(std::move(name));
    return;
  }
}

// Adds one local player on the first player's team, or on the other when that is full. Then it
// sorts out the devices so that, where possible, no two players share one.
void lobby_add_local_player(LobbyState& lobby, std::span<const ConnectedDevice> connected) {
  std::uint8_t team = lobby.teams[0];
  if (!has_room(lobby, team)) team = team == 0 ? 1 : 0;
  // Past four players, or with no room on either side, the count goes back to one. Repeated
  // presses on the menu row thus go round.
  if (lobby.local_count >= 4 || !has_room(lobby, team)) {
    lobby.local_count = 1;
    return;
  }
  const std::size_t slot = lobby.local_count;
  lobby.teams[slot] = team;
  lobby.local_count = static_cast<std::uint8_t>(slot + 1);
  // Slot 0 is skipped: the first player keeps the device they have, and the others give way.
  for (std::size_t s = 1; s <= slot; ++s) {
    LocalDevice& d = lobby.devices[s];
    // AnyController counts as a clash, so that such a slot gets a device of its own when one is
    // free.
    bool clash = d.kind == LocalDevice::Kind::AnyController;
    for (std::size_t o = 0; o < lobby.local_count && !clash; ++o)
      if (o != s && same_device(lobby.devices[o], d)) clash = true;
    if (!clash) continue;
    // With nothing connected there is no device to hand out. A slot that repeats an earlier one
    // falls back to the default, and the earlier one keeps its device.
    if (connected.empty()) {
      bool earlier = false;
      for (std::size_t o = 0; o < s; ++o) earlier = earlier || same_device(lobby.devices[o], d);
      if (earlier) d = LocalDevice{};
      continue;
    }
    // Takes the first connected device that no other slot holds. With two pads and slot 0 on the
    // first, slot 1 gets the second; with none left it gets the default.
    std::optional<LocalDevice> free;
    for (const auto& c : connected) {
      const LocalDevice cand = device_of(c);
      bool held = false;
      for (std::size_t o = 0; o < lobby.local_count; ++o)
        if (o != s && same_device(lobby.devices[o], cand)) held = true;
      if (!held) {
        free = cand;
        break;
      }
    }
    d = free.value_or(LocalDevice{});
  }
}

void lobby_cycle_device(LobbyState& lobby, std::span<const ConnectedDevice> connected, std::size_t slot) {
  if (slot >= lobby.local_count || slot >= lobby.devices.size()) return;
  std::vector<LocalDevice> choices;
  for (const auto& c : connected) choices.push_back(device_of(c));
  // The default device closes the list, so cycling passes it before it starts over.
  choices.push_back(LocalDevice{});
  const LocalDevice previous = lobby.devices[slot];
  // A device that is no longer connected is not found below, and the cycle then starts at the
  // first choice.
  std::size_t next = 0;
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (same_device(choices[i], previous)) {
      next = (i + 1) % choices.size();
      break;
    }
  const LocalDevice chosen = choices[next];
  // The slot that held the chosen device gets this slot's earlier one, so the two trade and no
  // device is held twice. AnyController is exempt, as several slots may have it.
  if (chosen.kind != LocalDevice::Kind::AnyController)
    for (std::size_t o = 0; o < lobby.local_count; ++o)
      if (o != slot && same_device(lobby.devices[o], chosen)) lobby.devices[o] = previous;
  lobby.devices[slot] = chosen;
}

// Moves this one player only. Unlike lobby_can_switch_team it moves no bot, so a full side means
// no change.
void lobby_switch_local_team(LobbyState& lobby, std::size_t slot) {
  if (slot >= lobby.local_count || slot >= lobby.teams.size()) return;
  const std::uint8_t other = lobby.teams[slot] == 0 ? 1 : 0;
  if (lobby_team_count(lobby, other) < kTeamSize) lobby.teams[slot] = other;
}

// Only slots 1 to 3 choose a profile. The active profile is left out of the choices, and so are
// those that the other extra players hold.
void lobby_cycle_profile(LobbyState& lobby, std::size_t slot) {
  if (slot < 1 || slot > 3) return;
  const std::string active = profiles::active_profile_name();
  // The empty choice comes first and means no profile. With A and B free the cycle runs none, A,
  // B, none. A stored profile that is no longer a choice also leads to none.
  std::vector<std::optional<std::string>> choices{std::nullopt};
  for (const auto& e : profiles::list_profiles()) {
    if (e.folder == active) continue;
    bool held = false;
    for (std::size_t o = 1; o < lobby.local_count && o < lobby.profiles.size(); ++o)
      if (o != slot && lobby.profiles[o] == e.folder) held = true;
    if (!held) choices.emplace_back(e.folder);
  }
  std::size_t next = 0;
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i] == lobby.profiles[slot]) {
      next = (i + 1) % choices.size();
      break;
    }
  lobby.profiles[slot] = choices[next];
}

// Writes the settings as the texts the menu shows. The time and skill positions are capped at
// their last entry, so a value out of range still reads a real row.
void lobby_publish_settings(MenuCore& core, StatsStore& stats, const LobbyState& lobby_state) {
  const LobbyState& lobby = lobby_state;
  const auto& maps = dev::multiplayer_maps();
  const dev::MapEntry* map = lobby.map < maps.size() ? &maps[lobby.map] : nullptr;
  dvar_set(core, stats, "ui_pm_map", "Map: " + (map ? map->title : std::string()));
  dvar_set(core, stats, "ui_pm_mode", "Game Type: " + std::string(selected_row(lobby).name));
  dvar_set(core, stats, "ui_pm_time",
           "Time Limit: " + std::to_string(kTimeLimitMinutes[std::min<std::size_t>(lobby.time_limit, 5)]) + " Minutes");
  dvar_set(core, stats, "ui_pm_score", "Score Limit: " + std::to_string(score_value(lobby)));
  dvar_set(core, stats, "ui_pm_difficulty",
           "Bot Difficulty: " + std::string(kBotSkills[std::min<std::size_t>(lobby.bot_skill, 3)].name));
  // The label names the side that a press would move to, not the present one: players on team 0
  // are shown "Join OpFor".
  dvar_set(core, stats, "ui_pm_team",
           std::string(lobby.local_count >= 2 ? "All " : "") + "Join " + (lobby.teams[0] == 0 ? "OpFor" : "Marines"));
  dvar_set(core, stats, "ui_pm_hardcore", lobby.hardcore ? "Hardcore: On" : "Hardcore: Off");
  dvar_set(core, stats, "ui_pm_split",
           lobby.local_count <= 1 ? std::string("Splitscreen: Off")
                                  : "Splitscreen: " + std::to_string(lobby.local_count) + " Players");
  if (map) dvar_set(core, stats, "ui_mapname", map->key);
}

// Publishes the settings, then closes and opens the private match menu again, keeping its focus
// and its place among the open menus. If the menu is not open, only the dvars change.
void lobby_refresh_menu(MenuRecords state) {
  lobby_publish_settings(state.core, state.stats, state.lobby.lobby);
  auto it = std::find_if(state.core.open.begin(), state.core.open.end(),
                         [](const OpenMenu& m) { return m.name == "private_match"; });
  if (it == state.core.open.end()) return;
  const bool was_top = std::next(it) == state.core.open.end();
  // The focus is kept by the item's name, because its position may differ after the menu is opened
  // again.
  std::optional<std::string> focused_name;
  if (state.core.focus_menu == "private_match" && it->menu && state.core.focus_item < it->menu->items.size())
    focused_name = it->menu->items[state.core.focus_item].window.name;
  // Set around the close and the open, so that code they run can tell a refresh from a player
  // leaving the menu.
  state.lobby.lobby_refreshing = true;
  menu_close(state, "private_match");
  menu_open(state, "private_match");
  state.lobby.lobby_refreshing = false;
  // The earlier iterator may no longer be used after the list was changed, so the menu is looked
  // up again.
  auto again = std::find_if(state.core.open.begin(), state.core.open.end(),
                            [](const OpenMenu& m) { return m.name == "private_match"; });
  if (again == state.core.open.end()) return;
  if (focused_name && again->menu)
    for (std::size_t i = 0; i < again->menu->items.size(); ++i)
      if (again->menu->items[i].window.name == *focused_name) {
        menu_focus_item(state, std::pair{std::string("private_match"), std::uint64_t(i)});
        break;
      }
  // Opening put the menu on top. If main, private_match, popup were open, the list is now main,
  // popup, private_match; taking the last out and inserting it before the new last restores the
  // order.
  if (!was_top && state.core.open.size() >= 2 && std::next(again) == state.core.open.end()) {
    // Back under the popup that was over it.
    OpenMenu moved = std::move(state.core.open.back());
    state.core.open.pop_back();
    state.core.open.insert(state.core.open.end() - 1, std::move(moved));
  }
}

namespace {
// Marks the start for take_private_match_settings and notes the map to load. A map position
// outside the list leaves pending_map as it was.
void decide_start(MenuCore& core, LobbyState& lobby_state, bool hosting,
                  std::span<const dev::MapEntry> maps = std::span<const dev::MapEntry>(dev::multiplayer_maps())) {
  LobbyState& lobby = lobby_state;
  lobby.start_requested = true;
  lobby.start_as_host = hosting;
  if (lobby.map < maps.size()) core.pending_map = maps[lobby.map].key;
}

std::string game_short_names(std::uint8_t bits) {
  static constexpr std::array<std::string_view, 4> kNames = {"", "GRENMARK", "SORREL", "Ostvald"};
  std::string out;
  // Starts at bit 1, so the game of bit 0 is not named.
  for (std::size_t b = 1; b < kNames.size(); ++b)
    if ((bits >> b) & 1u) {
      if (!out.empty()) out += ", ";
      out += kNames[b];
    }
  return out;
}
}  // namespace

void lobby_request_start(MenuCore& core, LobbyState& lobby, double now) {
  lobby_request_start(core, lobby, now, dev::multiplayer_maps());
}

void lobby_request_start(MenuCore& core, LobbyState& lobby_state, double now, std::span<const dev::MapEntry> maps) {
  LobbyState& lobby = lobby_state;
  // A second press while an election is running, or while a start waits to be taken, does nothing.
  if (lobby.election_requested_at || lobby.start_requested) return;
  if (lobby.map < maps.size() && lobby_map_missing(lobby_state, maps[lobby.map])) return;
  clear_map_notice(lobby);
  // Collects the games that any member uses; a host can be elected only if each member has all of
  // them. With uses 1 and 4 in_play is 5, and a member with games 1 fails, since 1 & 5 is 1.
  std::uint8_t in_play = 0;
  for (const LobbyMember& m : lobby.members) in_play |= m.uses;
  const bool all_equipped = std::all_of(lobby.members.begin(), lobby.members.end(),
                                        [&](const LobbyMember& m) { return (m.games & in_play) == in_play; });
  // Offline play and guests start without hosting. Only the lobby's host gets past this line.
  if (!lobby.in_lobby || lobby.own_peer != 0) return decide_start(core, lobby_state, false, maps);
  // A host who is alone has no one to be elected instead.
  if (lobby.members.size() < 2) return decide_start(core, lobby_state, true, maps);
  if (all_equipped) {
    // No start yet: it follows from lobby_host_elected, or from the timeout when no answer comes.
    lobby.request_election = true;
    lobby.election_requested_at = now;
    return;
  }
  eng::log::info("online: not everyone has the games in play ({}); this game stays the host", game_short_names(in_play));
  decide_start(core, lobby_state, true, maps);
}

// Ends the election. `x` is the peer that becomes host and is read only when `changed` is set.
void lobby_host_elected(MenuCore& core, LobbyState& lobby_state, bool changed, std::uint16_t x) {
  LobbyState& lobby = lobby_state;
  lobby.election_requested_at.reset();
  if (changed) {
    // The new host and peer 0 trade numbers, so that the host is again peer 0. With x = 3, peer 3
    // becomes 0, 0 becomes 3 and 2 stays.
    const auto swap = [x](std::uint16_t p) -> std::uint16_t { return p == 0 ? x : p == x ? 0 : p; };
    for (LobbyMember& m : lobby.members) m.peer = swap(m.peer);
    if (lobby.in_lobby) lobby.own_peer = swap(lobby.own_peer);
    lobby.host_changed = true;
    lobby.last_lobby_bytes.clear();
    if (lobby.listing) lobby.public_host = lobby.own_peer == 0;
    eng::log::info("online: {} the match's host (the nearest the relay)",
                 lobby.in_lobby && lobby.own_peer == 0 ? "this game is now" : "a friend is now");
  }
  // Tested after the swap, so it is the new host that starts here. A start already requested is
  // not made twice.
  if (lobby.in_lobby && lobby.own_peer == 0 && !lobby.start_requested) decide_start(core, lobby_state, true);
}

// Returns true once for each election that runs out, since lobby_host_elected clears the time it
// was asked for. No peer changes its number then.
bool lobby_election_timed_out(MenuCore& core, LobbyState& lobby, double now) {
  const auto& at = lobby.election_requested_at;
  if (!at || !(now - *at > kElectionTimeout)) return false;
  eng::log::warn("online: no host election from the relay; starting as host");
  lobby_host_elected(core, lobby, false, 0);
  return true;
}

// Runs one menu command, its word first and its arguments after it. Leaving, joining and inviting
// come before the tests for host and guest, so these tests cannot block them.
void lobby_ui_script(MenuRecords state, std::span<const std::string> tokens) {
  if (tokens.empty()) return;
  LobbyState& lobby = state.lobby.lobby;
  const std::string word = base::to_ascii_lower(tokens[0]);
  const bool online = lobby.in_lobby;
  // A notice about the map chosen goes with the next change to the lobby;
  // choosing a map or starting says again what still holds.
  if (word != "lobbymap" && word != "lobbystart") clear_map_notice(lobby);
  if (word == "lobbyleave") {
    // Only a request: 0 opens a lobby, 1 joins by the pending code and 2 leaves.
    lobby.pending_action = 2;
    return lobby_refresh_menu(state);
  }
  if (word == "lobbyjoincode") {
    if (!online && !lobby.connecting) {
      if (auto code = multiplayer::protocol::lobby_code_from_text(dvar_get(state.core, "ui_pm_code"))) {
        lobby.pending_action = 1;
        lobby.pending_code = code->bytes;
        lobby.status_text = "Joining...";
      } else {
        lobby.status_text = "A lobby code is 8 letters and numbers, like K7QM-2X9D.";
      }
    }
    return lobby_refresh_menu(state);
  }
  if (word == "lobbyinvite") {
    if (!online && !lobby.connecting) {
      lobby.pending_action = 0;
      lobby.status_text = "Opening the lobby...";
    }
    return lobby_refresh_menu(state);
  }
  // The host of a listed lobby may only change teams; the other words, the start among them, end
  // here.
  if (online && lobby.own_peer == 0 && lobby.listing) {
    if (word == "lobbyteam") {
      team_change(lobby);
      lobby_refresh_menu(state);
    }
    return;
  }
  // A guest does not change the shared settings. A team change is noted as a request, and the rest
  // is ignored.
  if (guest(lobby)) {
    if (word == "lobbyteam") lobby.switch_team_requested = true;
    return;
  }
  if (word == "lobbyteam") {
    team_change(lobby);
    lobby_refresh_menu(state);
  } else if (word == "lobbystart") {
    if (!lobby.connecting) lobby_request_start(state.core, state.lobby.lobby, lobby_clock_seconds(state.core));
    lobby_publish_settings(state.core, state.stats, state.lobby.lobby);
  } else if (word == "lobbydevice") {
    lobby_cycle_device(lobby, state.local.connected_devices, token_as_uint(tokens, 1));
    lobby_refresh_menu(state);
  } else if (word == "lobbyswitch") {
    lobby_switch_local_team(lobby, token_as_uint(tokens, 1));
    lobby_refresh_menu(state);
  } else if (word == "lobbyremove") {
    const std::size_t team = token_as_uint(tokens, 1) != 0 ? 1 : 0;
    const std::uint64_t index = token_as_uint(tokens, 2);
    if (index < lobby.bots[team].size()) lobby.bots[team].erase(lobby.bots[team].begin() + static_cast<std::ptrdiff_t>(index));
    lobby_refresh_menu(state);
  } else if (word == "lobbyprofile") {
    lobby_cycle_profile(lobby, token_as_uint(tokens, 1));
    lobby_refresh_menu(state);
  } else if (word == "lobbymap") {
    lobby_choose_map(state.lobby.lobby, dev::multiplayer_maps(), token_as_uint(tokens, 1));
    lobby_publish_settings(state.core, state.stats, state.lobby.lobby);
  } else if (word == "lobbyadd") {
    lobby_add_bot(lobby, state.core.bot_lobby, token_as_uint(tokens, 1) != 0 ? 1 : 0);
    lobby_refresh_menu(state);
  } else if (word == "lobbymode") {
    const std::uint64_t position = token_as_uint(tokens, 1);
    // Positions below kThirdPerson are taken as they are. Anything from there on means third
    // person, and only while it is offered.
    if (position < kThirdPerson) mode_change(lobby, static_cast<std::uint8_t>(position));
    else if (lobby.third_person_offered) mode_change(lobby, kThirdPerson);
    lobby_publish_settings(state.core, state.stats, state.lobby.lobby);
  } else if (word == "lobbynext" || word == "lobbyprev") {
    // "lobbyPrev" steps a setting back, as the left arrow of its row shows.
    const bool back = word == "lobbyprev";
    const std::string what = tokens.size() > 1 ? tokens[1] : std::string();
    // Steps round a list of `count` entries. With six, forward from 5 gives 0, and back from 0
    // gives (0 + 5) % 6 = 5. Adding count - 1 instead of taking 1 away avoids a negative number,
    // and a position past the end is first brought to the last one.
    const auto step = [back](std::uint8_t at, std::uint8_t count) {
      if (!back) return static_cast<std::uint8_t>((at + 1) % count);
      return static_cast<std::uint8_t>((std::min<std::uint8_t>(at, count - 1) + count - 1) % count);
    };
    if (what == "mode") {
      // Third person is last, so leaving it out of the count is enough to make the steps skip it.
      const std::uint8_t modes = lobby.third_person_offered ? kThirdPerson + 1 : kThirdPerson;
      mode_change(lobby, step(lobby.mode, modes));
    } else if (what == "time") {
      lobby.time_limit = step(lobby.time_limit, 6);
    } else if (what == "score") {
      // A position of 6 or more shows the mode's default: back goes from there.
      const std::uint8_t at = back && lobby.score_limit >= 6 ? selected_row(lobby).default_score : lobby.score_limit;
      lobby.score_limit = step(at, 6);
    } else if (what == "difficulty") {
      lobby.bot_skill = step(lobby.bot_skill, 4);
    } else if (what == "hardcore") {
      lobby.hardcore = !lobby.hardcore;
    } else if (what == "splitscreen") {
      // Back from two or more players drops the last one; one player stays one.
      if (!online && !lobby.connecting) {
        if (!back) lobby_add_local_player(lobby, state.local.connected_devices);
        else if (lobby.local_count > 1) --lobby.local_count;
      }
      // The number of players needs the whole menu opened again; the other settings only need
      // their texts published.
      return lobby_refresh_menu(state);
    }
    lobby_publish_settings(state.core, state.stats, state.lobby.lobby);
  } else {
    lobby_publish_settings(state.core, state.stats, state.lobby.lobby);
  }
}

// Finds which setting a menu row steps by reading its action script, or gives nothing for a row
// without one. The script is put in lower case first, so the searches are too.
std::optional<std::string> lobby_row_setting(const drelk::zone::generic::Item& item) {
  const std::string action = base::to_ascii_lower(item.action);
  // The mode row opens a list of modes instead of stepping, so it is known by that command.
  if (action.find("\"open\" \"next_modes\"") != std::string::npos) return "mode";
  const std::size_t at = action.find("lobbynext");
  if (at == std::string::npos) return std::nullopt;
  // 9 is the length of "lobbynext". Quotes and spaces after it are skipped and the run of letters
  // is taken, so "lobbynext" "time" gives time.
  std::size_t i = at + 9;
  while (i < action.size() && (action[i] == '"' || action[i] == ' ')) ++i;
  std::size_t end = i;
  while (end < action.size() && action[end] >= 'a' && action[end] <= 'z') ++end;
  const std::string word = action.substr(i, end - i);
  // Only words that lobby_ui_script can step are let through.
  for (const char* known : {"mode", "time", "score", "difficulty", "hardcore", "splitscreen"})
    if (word == known) return word;
  return std::nullopt;
}

// Sends the step through lobby_ui_script, so the arrows follow the same host and guest rules as
// the menu. Only the sign of the direction counts, not its size.
void lobby_row_step(MenuRecords state, std::string_view setting, int direction) {
  if (direction == 0) return;
  const std::string tokens[] = {direction > 0 ? "lobbyNext" : "lobbyPrev", std::string(setting)};
  lobby_ui_script(state, tokens);
}

// Gives the settings of a requested start and clears the request, so one start yields one config.
// Without a request it gives nothing and changes nothing.
std::optional<state::MatchConfig> take_private_match_settings(LobbyState& lobby_state) {
  LobbyState& lobby = lobby_state;
  if (!lobby.start_requested) return std::nullopt;
  lobby.start_requested = false;
  state::MatchConfig config;
  // A guest's config carries no bots; both lists stay empty.
  if (!guest(lobby)) {
    config.friendly_bots = lobby.bots[0];
    config.enemy_bots = lobby.bots[1];
  }
  // The menu counts in minutes and the match in seconds, so 10 minutes become 600.
  config.time_limit = static_cast<float>(kTimeLimitMinutes[std::min<std::size_t>(lobby.time_limit, 5)] * 60);
  config.score_limit = static_cast<std::uint32_t>(score_value(lobby));
  config.bot_skill = kBotSkills[std::min<std::size_t>(lobby.bot_skill, 3)].skill;
  config.local_team = lobby.teams[0] == 0 ? match::Team::Allies : match::Team::Axis;
  config.hardcore = lobby.hardcore;
  config.mode = lobby_selected_mode(lobby);
  spdlog::info("ui: private match: {}, {} minutes, score limit {}, {} bots: {} and {}", selected_row(lobby).name,
               kTimeLimitMinutes[std::min<std::size_t>(lobby.time_limit, 5)], config.score_limit,
               kBotSkills[std::min<std::size_t>(lobby.bot_skill, 3)].name, config.friendly_bots.size(),
               config.enemy_bots.size());
  return config;
}

}  // namespace ui::lobby
