#pragma once
// Whether a match runs and this machine's part in it: the networked match's
// start record (inserted by the online layer when a relay lobby starts its
// match; player number 0 hosts) and the run conditions that follow from
// them, for the match flow, the modes, the bots and the networked play.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/world.hpp"
#include "multiplayer/protocol/lobby.hpp"

namespace match {

// Inserted by the online layer when a relay lobby starts its match.
struct NetStart {
  std::vector<multiplayer::protocol::Member> members;
  std::uint16_t player = 0;  // 0 on the host
};

// In a networked match, as its host or as a guest.
bool is_host(const eng::World& world);
bool is_guest(const eng::World& world);
// A guest's team as its start record's member gives it (0 Allies, otherwise
// Axis): the team the host plays it on. None on the host, out of a networked
// match or when the record leaves the guest out.
std::optional<std::uint8_t> guest_start_team(const eng::World& world);

}  // namespace match

namespace match {

// A match runs (the game is in its InGame state).
bool in_match(const eng::World& world);
// Not a guest of a networked match.
bool not_net_guest(const eng::World& world);
// A match runs and this machine decides it (no guest).
bool match_authority(const eng::World& world);

}  // namespace match
