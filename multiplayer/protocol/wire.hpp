#pragma once
// The packet header shared by every packet, the field forms all packets use
// (map identifiers, short identifiers, lobby codes) and the size limits.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/error.hpp"

namespace multiplayer::protocol {

using Bytes = std::vector<std::uint8_t>;
using RoomId = std::uint64_t;
using PeerId = std::uint16_t;
using Secret = std::array<std::uint8_t, 32>;

inline constexpr std::array<std::uint8_t, 4> kMagic = {'T', 'W', 'M', 'P'};
inline constexpr std::uint16_t kVersion = 8;
inline constexpr std::size_t kHeaderSize = 7;
// Largest hello or relay control packet, header included.
inline constexpr std::size_t kControlLimit = 1400;
// Largest gameplay packet, header included.
inline constexpr std::size_t kGameplayLimit = 1100;
// Peer id that addresses every player of a room.
inline constexpr PeerId kEveryPlayer = 0xFFFF;
inline constexpr std::size_t kMaxMapLength = 48;
inline constexpr std::size_t kMaxIdentifierLength = 16;

enum class Kind : std::uint8_t {
  Host = 1,
  JoinInvite = 2,
  Welcome = 3,
  PeerJoined = 4,
  PeerLeft = 5,
  JoinCode = 6,
  Message = 7,
  Browse = 8,
  JoinListed = 9,
  Inputs = 10,
  InputDelivery = 11,
  Snapshot = 12,
  Listing = 13,
  ListLobbies = 14,
  FindLobbies = 15,
  Lobbies = 16,
  CallElection = 17,
  HostSwap = 18,
};

// The 31 characters a lobby code is made of.
inline constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

// Eight bytes of the code alphabet, first character first. Any bytes can be
// held; check_lobby_code says whether they form a valid code.
struct LobbyCode {
  std::array<std::uint8_t, 8> bytes{};

  static LobbyCode from(std::string_view eight);
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
  friend bool operator==(const LobbyCode&, const LobbyCode&) = default;
  friend auto operator<=>(const LobbyCode&, const LobbyCode&) = default;
};

// Visitor made of lambdas, for std::visit over the message variants.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

// A reader over a packet body whose overruns read "truncated packet".
base::ByteReader packet_cursor(std::span<const std::uint8_t> body);

struct PacketHeader {
  std::uint8_t kind = 0;
  std::span<const std::uint8_t> body;
};

Bytes write_packet_header(Kind kind);
base::Result<PacketHeader> read_packet_header(std::span<const std::uint8_t> bytes, std::size_t limit);

// Fails with "trailing packet bytes" when the cursor has bytes left.
base::Result<void> expect_end(const base::ByteReader& cursor);

base::Result<std::string> read_map_id(base::ByteReader& cursor);
base::Result<void> write_map_id(base::ByteWriter& buffer, std::string_view text);

// Identifier of 0 to 16 letters, digits or '_'.
base::Result<std::string> read_identifier(base::ByteReader& cursor);
base::Result<void> write_identifier(base::ByteWriter& buffer, std::string_view text);

base::Result<void> check_lobby_code(const LobbyCode& code);

// True for A-Z, a-z, 0-9 and '_'.
bool is_word_byte(std::uint8_t b);
// Fails with a text naming the first invalid UTF-8 sequence.
base::Result<void> check_utf8(std::span<const std::uint8_t> bytes);

}  // namespace multiplayer::protocol

template <>
struct std::hash<multiplayer::protocol::LobbyCode> {
  std::size_t operator()(const multiplayer::protocol::LobbyCode& c) const noexcept {
    std::uint64_t v = 0;
    for (auto b : c.bytes) v = (v << 8) | b;
    return std::hash<std::uint64_t>{}(v);
  }
};
