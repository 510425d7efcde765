#pragma once
// Hello messages: the first control frame a client sends on a relay connection.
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
base::Result<Hello> decode_hello(std::span<const std::uint8_t> bytes);

}  // namespace multiplayer::protocol
