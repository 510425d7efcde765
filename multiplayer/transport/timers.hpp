#pragma once
// The connection timers of the transport, in a header of their own so that
// code which only needs to know them (a guest deciding how long to wait for
// a silent host) includes no network library.
#include <chrono>

namespace multiplayer::transport {

// How long a connection may go without packets before the endpoint ends it
// when no shorter timeout is given: the relay's and the players' endpoints
// both use it, so a vanished peer is noticed this long after its last packet.
inline constexpr std::chrono::milliseconds kDefaultIdleTimeout{15000};

// How long a connection may go without packets before the endpoint ends it,
// and how long it stays quiet before sending a keep-alive. The defaults are
// the relay's; tests pass shorter ones to see a vanished peer quickly. The
// keep-alive must come before the idle timeout.
//
// Received packets that carried only datagrams are acknowledged on the next
// packet going back, or after `ack_hold` when none goes: at 40 and 60
// datagrams a second each way, nearly every acknowledgement then rides on a
// datagram instead of a packet of its own. The connection tells its peer it
// may wait 10 ms longer than that. Zero acknowledges as soon as the QUIC
// library asks (on loopback almost at once); at most 200 ms.
struct ConnectionTimers {
  std::chrono::milliseconds idle_timeout = kDefaultIdleTimeout;
  std::chrono::milliseconds keep_alive{3000};
  std::chrono::milliseconds ack_hold{30};
};

}  // namespace multiplayer::transport
