#pragma once
// What a networked guest tells its player: on the link to its host (the HUD
// shows it), the bounds on a host that goes silent, and why it left the
// match (the menus show it).
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "multiplayer/transport/timers.hpp"

namespace netplay {

// Set on a guest that left the match, with the reason logged. `message`,
// when not empty, is for the player, and the guest leaves its lobby too (the
// menus take it: the host it would wait for there is not answering).
struct LeftMatch {
  std::string reason;
  std::string message;
};

// A guest's word to its player on its link to the host, for the HUD: empty
// while the host's snapshots come as they should.
struct LinkNotice {
  std::string text;
};
// While the match runs: after this long without a snapshot from the host the
// player is told so, and after kHostSilenceLimit the guest leaves, counting
// only the time its own link to the relay was up (while the link is down the
// match goes on, and the transport ends the connection if it stays down).
// The limit is the transport's idle timeout: a host whose program is gone
// has been noticed by the relay by then.
inline constexpr float kHostSilenceNotice = 2.0f;
// The silence is counted from what arrives: a frame that took in nothing
// from the host counts as at most kMaxSilentFrame, what a frame of the
// guest's could have received, never a stall of the guest's own program
// (what came meanwhile is taken in the frame after it); and only once the
// guest's own world has settled.
inline constexpr float kMaxSilentFrame = 0.25f;
inline constexpr float kHostSilenceLimit =
    std::chrono::duration<float>(multiplayer::transport::kDefaultIdleTimeout).count();
// A share of snapshots lost above kPoorLinkLoss is a poor connection, and
// stays one until the share falls under kFairLinkLoss (so that a share near
// the bound does not turn the notice on and off).
inline constexpr float kPoorLinkLoss = 0.3f;
inline constexpr float kFairLinkLoss = 0.2f;
inline constexpr std::string_view kHostSilentText = "The host stopped answering.";
// Snapshots that keep coming for this long without one the guest can use
// are a broken host's (a faulty or hostile game): the guest leaves and says
// so, rather than waiting to call the host silent.
inline constexpr float kBrokenHostLimit = 5.0f;
inline constexpr std::string_view kBrokenHostText =
    "The host's game is sending match data this game can't read. Left the match.";
// A guest the host took out of the match because its own new connection
// took its place (rejoin.hpp).
inline constexpr std::string_view kReplacedText =
    "The host gave your place in the match to your new connection. Left the match.";
inline constexpr std::string_view kPoorLinkText = "Poor connection to the host";
inline constexpr std::string_view kSilentLinkText = "Connection problem: nothing from the host for ";  // then "N s"
// What the guest tells its player: nothing, that the connection is poor, or
// how many whole seconds nothing came from the host. `silent_for` is none
// before the first snapshot and while the match is not running; `shown` is
// the text shown until now.
std::string link_notice_text(std::optional<float> silent_for, float loss, std::string_view shown = {});

}  // namespace netplay
