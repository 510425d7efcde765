#pragma once
// Hello messages: the first control frame a client sends on a relay connection.
#include <cstdint>
#include <optional>
#include <variant>

#include "multiplayer/protocol/wire.hpp"

namespace multiplayer::protocol {

namespace hello {
struct Host {  // open a room for this map and become its host
  std::string map;
  friend bool operator==(const Host&, const Host&) = default;
};
struct JoinInvite {
  RoomId room = 0;
  Secret secret{};
  friend bool operator==(const JoinInvite&, const JoinInvite&) = default;
};
struct JoinCode {
  LobbyCode code;
  friend bool operator==(const JoinCode&, const JoinCode&) = default;
};
struct Browse {
  friend bool operator==(const Browse&, const Browse&) = default;
};
struct JoinListed {
  RoomId room = 0;
  friend bool operator==(const JoinListed&, const JoinListed&) = default;
};
}  // namespace hello

using Hello = std::variant<hello::Host, hello::JoinInvite, hello::JoinCode, hello::Browse, hello::JoinListed>;

base::Result<Bytes> encode_hello(const Hello& hello);

// The steering tag a client puts at the front of its first connection id: a
// relay on N threads accepts the connection on thread tag % N, and gives each
// room an id and a code whose tags lead to the room's thread. A fixed hash,
// the same for every client and relay; none for a hello that names no room
// (Host, Browse), whose id stays random.
std::uint32_t steering_tag(RoomId room);
std::uint32_t steering_tag(const LobbyCode& code);
std::optional<std::uint32_t> steering_tag(const Hello& hello);
base::Result<Hello> decode_hello(std::span<const std::uint8_t> bytes);

}  // namespace multiplayer::protocol
