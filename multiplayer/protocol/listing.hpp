#pragma once
// Lobby listings, lobby queries, lobby list entries and lobby codes.
#include <optional>
#include <vector>

#include "multiplayer/protocol/wire.hpp"

namespace multiplayer::protocol {

inline constexpr std::size_t kMaxLobbiesPerFrame = 10;
inline constexpr std::uint8_t kMaxRoomMembers = 18;

struct Listing {
  std::string mode;
  std::string map;
  std::uint8_t players = 0;
  std::uint8_t max_players = 0;
  std::uint8_t state = 0;         // 0, 1 or 2
  std::uint16_t state_value = 0;  // carried by states 0 and 1
  std::uint8_t open = 0;          // 1: accepts players from the list
  std::string tag;
  friend bool operator==(const Listing&, const Listing&) = default;
};

struct LobbyQuery {
  std::optional<std::string> mode;
  std::optional<std::string> map;
  bool joinable_only = false;
  std::uint16_t ping_limit_ms = 0;  // 0: no limit
  friend bool operator==(const LobbyQuery&, const LobbyQuery&) = default;
};

struct LobbyEntry {
  RoomId room = 0;
  Listing listing;
  std::uint8_t members = 0;
  std::uint16_t ping_ms = 0;
  friend bool operator==(const LobbyEntry&, const LobbyEntry&) = default;
};

struct LobbiesFrame {
  std::uint16_t total = 0;
  bool last = false;
  std::vector<LobbyEntry> entries;
  friend bool operator==(const LobbiesFrame&, const LobbiesFrame&) = default;
};

base::Result<void> encode_listing(base::ByteWriter& buffer, const Listing& listing);
base::Result<Listing> decode_listing(base::ByteReader& cursor);
base::Result<void> encode_lobby_query(base::ByteWriter& buffer, const LobbyQuery& query);
base::Result<LobbyQuery> decode_lobby_query(base::ByteReader& cursor);
base::Result<void> encode_lobbies(base::ByteWriter& buffer, std::uint16_t total, bool last,
                                  std::span<const LobbyEntry> entries);
base::Result<LobbiesFrame> decode_lobbies(base::ByteReader& cursor);

// A fresh code drawn from the thread's random generator.
LobbyCode new_lobby_code();
// The code in a text a user typed: blanks and '-' skipped, lower case allowed.
base::Result<LobbyCode> lobby_code_from_text(std::string_view text);
// "ABCD-EFGH".
void lobby_code_display(const LobbyCode& code, std::string& sink);
std::string lobby_code_display(const LobbyCode& code);

}  // namespace multiplayer::protocol
