#pragma once
// The relay's accept loop and its member and browser sessions over QUIC.
#include <memory>

#include <asio/awaitable.hpp>

#include "multiplayer/relay/rooms.hpp"
#include "multiplayer/transport/quic.hpp"

namespace multiplayer::relay {

// Accepts connections until the endpoint is closed, then closes every
// connection, members, browsers and handshakes alike ("relay shutdown"), and
// returns once every connection task ended.
asio::awaitable<void> serve(std::shared_ptr<transport::Endpoint> endpoint, RelayHandle handle);

// A member's connection as the tables see it.
std::shared_ptr<Link> link_for(std::shared_ptr<transport::Connection> connection);
AddressKey address_key(const transport::Udp::endpoint& remote);

}  // namespace multiplayer::relay
