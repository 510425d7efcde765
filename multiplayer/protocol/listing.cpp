/*
 * Converts listings, queries and lobby list frames to bytes and back, and makes, parses and
 * displays lobby codes. A list frame holds entries, and each entry embeds a listing through
 * encode_listing or decode_listing, so a change to the listing layout changes the frame too. The
 * encoders append to the caller's writer and the decoders advance the caller's cursor without
 * asking for its end, which lets them be nested.
 */
#include "multiplayer/protocol/listing.hpp"

#include <random>

#include "base/utf8.hpp"

namespace multiplayer::protocol {

// A failure can come after the mode and map are written, so the caller must discard the buffer on
// error.
base::Result<void> encode_listing(base::ByteWriter& buffer, const Listing& l) {
  // Keeps players <= max_players <= kMaxRoomMembers: 5 players of 4 is refused, 0 of 0 passes.
  if (l.mode.empty() || l.max_players > kMaxRoomMembers || l.players > l.max_players)
    return base::fail("invalid listing");
  TW_TRY_VOID(write_identifier(buffer, l.mode));
  TW_TRY_VOID(write_map_id(buffer, l.map));
  // Never write a state or flag the decoder would refuse.
  if (l.state > 2) return base::fail("invalid lobby state");
  if (l.open > 1) return base::fail("invalid flag");
  // State 2 carries no value, but its two bytes are still written as 0 so the layout stays fixed.
  // A listing with state 2 and value 300 therefore decodes with value 0.
  buffer.u8(l.players).u8(l.max_players).u8(l.state).u16(l.state == 2 ? 0 : l.state_value).u8(l.open);
  TW_TRY_VOID(write_identifier(buffer, l.tag));
  return {};
}

base::Result<Listing> decode_listing(base::ByteReader& cursor) {
  Listing l;
  l.mode = TW_TRY(read_identifier(cursor));
  l.map = TW_TRY(read_map_id(cursor));
  l.players = TW_TRY(cursor.u8());
  l.max_players = TW_TRY(cursor.u8());
  // One byte of state and two of value.
  if (cursor.remaining() < 3) return base::fail("truncated packet");
  l.state = TW_TRY(cursor.u8());
  const std::uint16_t value = TW_TRY(cursor.u16());
  if (l.state > 2) return base::fail("invalid lobby state");
  l.state_value = l.state == 2 ? 0 : value;
  l.open = TW_TRY(cursor.u8());
  if (l.open > 1) return base::fail("invalid flag");
  l.tag = TW_TRY(read_identifier(cursor));
  if (l.mode.empty() || l.max_players > kMaxRoomMembers || l.players > l.max_players)
    return base::fail("invalid listing");
  return l;
}

base::Result<void> encode_lobby_query(base::ByteWriter& buffer, const LobbyQuery& q) {
  if (q.mode) {
    // An empty mode is how the decoder recognises "no filter", so a filter that is set but empty
    // would lose its meaning on the way.
    if (q.mode->empty()) return base::fail("empty mode filter");
    TW_TRY_VOID(write_identifier(buffer, *q.mode));
  } else {
    buffer.u8(0);
  }
  if (q.map) {
    TW_TRY_VOID(write_map_id(buffer, *q.map));
  } else {
    buffer.u8(0);
  }
  buffer.u8(q.joinable_only ? 1 : 0).u16(q.ping_limit_ms);
  return {};
}

base::Result<LobbyQuery> decode_lobby_query(base::ByteReader& cursor) {
  LobbyQuery q;
  std::string mode = TW_TRY(read_identifier(cursor));
  if (!mode.empty()) q.mode = std::move(mode);
  // Peeks at the next byte without consuming it, since a nonzero one belongs to the map id that
  // read_map_id must see whole. The test on remaining keeps rest()[0] from indexing an empty span.
  if (cursor.remaining() >= 1 && cursor.rest()[0] == 0) {
    TW_TRY_VOID(cursor.skip(1));
  } else {
    q.map = TW_TRY(read_map_id(cursor));
  }
  const std::uint8_t joinable = TW_TRY(cursor.u8());
  if (joinable > 1) return base::fail("invalid flag");
  q.joinable_only = joinable == 1;
  q.ping_limit_ms = TW_TRY(cursor.u16());
  return q;
}

base::Result<void> encode_lobbies(base::ByteWriter& buffer, std::uint16_t total, bool last,
                                  std::span<const LobbyEntry> entries) {
  // This limit also keeps the entry count within its single byte.
  if (entries.size() > kMaxLobbiesPerFrame) return base::fail("too many lobbies in a frame");
  buffer.u16(total).u8(last ? 1 : 0).u8(static_cast<std::uint8_t>(entries.size()));
  for (const LobbyEntry& e : entries) {
    // Checked apart from the listing's own player count; the two are not compared with each other.
    if (e.members > kMaxRoomMembers) return base::fail("invalid player count");
    buffer.u64(e.room);
    TW_TRY_VOID(encode_listing(buffer, e.listing));
    buffer.u8(e.members).u16(e.ping_ms);
  }
  return {};
}

base::Result<LobbiesFrame> decode_lobbies(base::ByteReader& cursor) {
  LobbiesFrame f;
  f.total = TW_TRY(cursor.u16());
  const std::uint8_t last = TW_TRY(cursor.u8());
  if (last > 1) return base::fail("invalid flag");
  f.last = last == 1;
  const std::uint8_t count = TW_TRY(cursor.u8());
  if (count > kMaxLobbiesPerFrame) return base::fail("too many lobbies in a frame");
  f.entries.reserve(count);
  for (std::uint8_t i = 0; i < count; ++i) {
    LobbyEntry e;
    e.room = TW_TRY(cursor.u64());
    e.listing = TW_TRY(decode_listing(cursor));
    e.members = TW_TRY(cursor.u8());
    if (e.members > kMaxRoomMembers) return base::fail("invalid player count");
    e.ping_ms = TW_TRY(cursor.u16());
    f.entries.push_back(std::move(e));
  }
  return f;
}

LobbyCode new_lobby_code() {
  // Each thread seeds its own generator on first use, so calls need no lock. Codes can repeat, and
  // uniqueness is left to the caller.
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kCodeAlphabet.size() - 1);
  LobbyCode code;
  for (auto& b : code.bytes) b = static_cast<std::uint8_t>(kCodeAlphabet[pick(rng)]);
  return code;
}

base::Result<LobbyCode> lobby_code_from_text(std::string_view text) {
  std::string chars;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Moves pos past the character it decodes, which is why the loop has no increment and can use
    // continue.
    char32_t cp = base::decode_utf8_at(text, pos);
    if (cp == '-' || base::is_unicode_whitespace(cp)) continue;
    if (cp >= 'a' && cp <= 'z') cp = cp - 'a' + 'A';
    // The range test must come before the cast: U+0141 narrowed to one byte would be 0x41 and pass
    // for 'A'.
    if (cp >= 0x80 || kCodeAlphabet.find(static_cast<char>(cp)) == std::string_view::npos)
      return base::fail("invalid code character");
    chars.push_back(static_cast<char>(cp));
  }
  if (chars.size() != 8) return base::fail("a lobby code is 8 characters");
  return LobbyCode::from(chars);
}

void lobby_code_display(const LobbyCode& code, std::string& sink) {
  const std::string_view text = base::is_valid_utf8(code.text()) ? code.text() : std::string_view("????????");
  // Split after the fourth character, counted in code points.
  std::size_t pos = 0;
  for (int i = 0; i < 4 && pos < text.size(); ++i) base::decode_utf8_at(text, pos);
  sink.append(text.substr(0, pos));
  sink.push_back('-');
  sink.append(text.substr(pos));
}

std::string lobby_code_display(const LobbyCode& code) {
  std::string out;
  lobby_code_display(code, out);
  return out;
}

}  // namespace multiplayer::protocol
