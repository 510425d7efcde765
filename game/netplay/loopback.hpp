#pragma once
// A direct loopback connection between one host game and its guests in one
// process: everything a game queued on its OnlineSession is encoded with
// the wire protocol, decoded again and put into the receivers' inboxes.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/world.hpp"

namespace netplay {

struct LoopbackGuest {
  std::int16_t player = 1;
  eng::World* world = nullptr;
};

struct LoopbackLink {
  eng::World* host = nullptr;
  std::vector<LoopbackGuest> guests;
  // Bytes of encoded snapshots delivered to each player number.
  std::map<std::int16_t, std::uint64_t> snapshot_bytes;
  std::uint64_t dropped = 0;  // packets that failed to encode or decode

  // Delivers every queued message, input packet and snapshot.
  void pump();
  // The host is gone: every guest's session loses its connection.
  void drop_host();
  // One guest's connection is gone: the host learns that it left.
  void drop_guest(std::int16_t player);
};

}  // namespace netplay
