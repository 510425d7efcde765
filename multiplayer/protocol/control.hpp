#pragma once
// Relay control packets: everything a relay connection's control stream
// carries after the hello.
#include <optional>
#include <variant>

#include "multiplayer/protocol/listing.hpp"
#include "multiplayer/protocol/wire.hpp"

namespace multiplayer::protocol {

inline constexpr std::size_t kMaxMessageBytes = 1200;

namespace control {
struct Welcome {
  RoomId room = 0;
  PeerId peer = 0;
  std::string map;
  std::optional<Secret> invite;
  std::optional<LobbyCode> code;
  friend bool operator==(const Welcome&, const Welcome&) = default;
};
struct PeerJoined {
  PeerId peer = 0;
  friend bool operator==(const PeerJoined&, const PeerJoined&) = default;
};
struct PeerLeft {
  PeerId peer = 0;
  friend bool operator==(const PeerLeft&, const PeerLeft&) = default;
};
// From a member: `peer` names the receiver. From the relay: the sender.
struct Message {
  PeerId peer = 0;
  Bytes message;
  friend bool operator==(const Message&, const Message&) = default;
};
// A host's listing; none withdraws it.
struct Listing {
  std::optional<protocol::Listing> listing;
  friend bool operator==(const Listing&, const Listing&) = default;
};
struct ListLobbies {
  LobbyQuery query;
  friend bool operator==(const ListLobbies&, const ListLobbies&) = default;
};
struct FindLobbies {
  LobbyQuery query;
  friend bool operator==(const FindLobbies&, const FindLobbies&) = default;
};
using Lobbies = LobbiesFrame;
struct CallElection {
  friend bool operator==(const CallElection&, const CallElection&) = default;
};
// The player who swaps places with the host; none when the host stays.
struct HostSwap {
  std::optional<PeerId> swap;
  friend bool operator==(const HostSwap&, const HostSwap&) = default;
};
}  // namespace control

using RelayControl = std::variant<control::Welcome, control::PeerJoined, control::PeerLeft, control::Message,
                                  control::Listing, control::ListLobbies, control::FindLobbies, control::Lobbies,
                                  control::CallElection, control::HostSwap>;

base::Result<Bytes> encode_relay_control(const RelayControl& message);
base::Result<RelayControl> decode_relay_control(std::span<const std::uint8_t> bytes);

}  // namespace multiplayer::protocol
