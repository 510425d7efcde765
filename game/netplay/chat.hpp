#pragma once
// Chat in a networked match: the host is the hub. A guest sends its own
// lines to the host; the host shows them under its own name for the
// sender's pawn and forwards them to the other guests; lines typed on the
// host or said by its bots go to the guests directly. Each side remembers
// the lines that came over the network so they are never sent back.
// The sender field of a Chat message is never trusted: the host takes the
// sender from the session's inbox entry, and every sender writes -1.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "game/bots/chat.hpp"

namespace netplay {

// A chat line shown in the chat panel, raised or sent locally.
struct ChatLine {
  std::string name;
  std::string text;
  std::uint8_t team = 0;  // 0 allies, 1 axis
  bool team_only = false;
  bool remote = false;  // came over the network from another player
};

struct ChatEcho {
  struct HostEntry {
    std::string name, text;
    std::int16_t sender = -1;
  };
  struct GuestEntry {
    std::string name, text;
  };
  std::vector<HostEntry> host;
  std::deque<GuestEntry> guest;  // at most 16
};
inline constexpr std::size_t kMaxGuestEcho = 16;

// Host: game messages from guests (chat lines, ping reports and streak
// requests).
void host_world_inbox(eng::World& world);
void host_chat_relay(eng::World& world);
// Guest: game messages from the host (chat lines) and the guest's own lines.
void guest_world_inbox(eng::World& world);
void guest_chat_out(eng::World& world);
// The host's bots' lines go to the guests as lines of the host (raised as
// ChatLine when the session is online and connected and this machine is
// no guest); forward_bot_chat does it for the lines the bots said since it
// last ran.
void bot_chat_to_guests(eng::World& world, std::span<const bots::chat::ChatMessage> lines);
void forward_bot_chat(eng::World& world);

}  // namespace netplay
