#pragma once
// The sets netplay publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace netplay {

enum class NetplayOrder : std::uint8_t {
  // guest_cover_sync: writes combat::Pawn, eng::Transform, movement::Dead, netplay::GuestState.
  GuestCoverSync,
  // host_chat_relay: writes killstreaks::Killstreak.
  HostChatRelay,
  // host_world_inbox: writes killstreaks::Killstreak.
  HostWorldInbox,
  // send_guest_inputs: shares no declared state with the systems ordered against it.
  SendGuestInputs,
};

}  // namespace netplay
