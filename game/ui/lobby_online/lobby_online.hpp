#pragma once
// The online lobby: the private-match lobby's online half. One update a
// frame carries out what the lobby commands asked (host, join by code,
// leave), handles the online session's lobby events (the LobbyEvent
// messages of the frame) (joined, members leaving,
// the host's and guests' lobby messages, the host election's answer, the
// session closing), keeps the guests in step with the host's lobby, starts
// the match for everybody and hands joiners of a running match to match
// networking. The host admits or refuses joiners and owns the member list.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/layout/layout_text.hpp"
#include "game/matchmaking/matchmaking.hpp"
#include "game/netplay/netplay.hpp"
#include "game/online/online.hpp"
#include "game/ui/record_set.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace ui::lobby_online {

namespace mp = multiplayer::protocol;

// The build every Join carries; a host refuses joiners of another build.
inline constexpr std::string_view kBuild = "0.1.0";
// The most members a relay lobby holds.
inline constexpr std::size_t kMaxMembers = 18;
// Humans a team takes in a private and in a public lobby.
inline constexpr std::uint32_t kPrivateTeamCap = 9, kPublicTeamCap = 6;
// How long a guest waits for the host to take it in or refuse it, seconds
// of the lobby clock (a host loading its match answers once loaded), and
// what it is told when the wait ends.
inline constexpr double kJoinAnswerSeconds = 30.0;
// A Join that comes while the host's match starts waits until the running
// match takes joiners; one still waiting this long after it came is refused
// as too late.
inline constexpr double kJoinStartHoldSeconds = 20.0;
inline constexpr std::string_view kNoAnswerText = "The host didn't answer. Try joining again.";

// What the guest is shown for a refusal.
std::string_view refusal_text(mp::Refusal reason);
// The title of a game by its bit: 0 Harnak, 1 Grenmark, 2 Sorrel.
std::string_view game_title(std::uint8_t bit);

LobbyMember member_from(const mp::Member& m);
mp::Member member_to(const LobbyMember& m);
// A joiner's profile as kept here: the name through the player-name filter,
// rank and prestige in range, `uses` within `games`.
mp::Profile clean_profile(mp::Profile p);

// The team with fewer humans, then fewer players, then team 0.
std::uint8_t lobby_least_manned_team(const LobbyState& lobby);

struct Admission {
  bool full = false;
  std::uint8_t team = 0;
  std::optional<std::string> replaces;  // in a match: the bot whose place the joiner takes
};
// The joiner's team, or full; a team filled with bots gives up its last bot.
Admission lobby_admit_team(LobbyState& lobby, bool in_match);

// The key of the lobby's map row ("" when the row is past the list).
std::string lobby_map_key(const LobbyState& lobby);
mp::Settings lobby_settings_message(const LobbyState& lobby);
// Takes the host's settings; false (nothing changed) when the map is not in the list here.
bool lobby_apply_settings(LobbyState& lobby, const mp::Settings& settings);

// The online fields back to offline; the status line is kept.
void reset_online_fields(LobbyState& lobby);

// Keeps public matchmaking's idea of who hosts in line with the lobby's.
void matchmaker_host_changed(matchmaking::Matchmaker& mm, bool hosts, const online::OnlineState& session);

// What a frame of the match tells the lobby.
struct MatchProgress {
  float seconds_left = 0;
  bool over = false;
};
struct FrameInput {
  double now = 0;                          // the lobby clock, seconds
  bool match_under_way = false;            // a match is loading or running
  bool accepts_join_in_progress = false;   // the running match takes joiners
  std::optional<MatchProgress> match;      // the running match's clock and outcome
  // A guest that left its match for a reason the player is told (its host
  // stopped answering): it leaves the lobby too, with that message.
  std::optional<std::string> left_match_message;
  // The relay to host or join on; empty: the default relay.
  std::function<online::RelayEndpoint()> relay;
  // The last pass back into a match a host gave this game (netplay::RejoinPass):
  // shown to a host before each Join, for the place it may hold there.
  std::optional<std::uint64_t> rejoin_pass;
};
struct FrameOutput {
  std::vector<netplay::JoinInProgress> joins;
  std::optional<match::NetStart> net_start;
};

// One frame of the online lobby, with the session's events for the lobby
// that came this frame (online::LobbyEvent).
// `synced` is the app's host layout, which a guest gathers and a host sends.
FrameOutput online_lobby_update(MenuRecords state, online::OnlineState& session, matchmaking::Matchmaker& mm,
                                layout::SyncedLayout& synced, const FrameInput& in,
                                std::vector<online::OnlineEvent> events);

void online_lobby_system(eng::World& world);

struct OnlineLobbyPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace ui::lobby_online
