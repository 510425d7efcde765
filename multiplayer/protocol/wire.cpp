/*
 * Builds and checks the common packet header, and reads and writes the length-prefixed text fields
 * used in packet bodies. Readers take a cursor and return at the first failed check, while writers
 * validate the text before appending it. A packet is handled in order: header first, then the
 * fields through a cursor, then expect_end to refuse leftovers.
 */
#include "multiplayer/protocol/wire.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace multiplayer::protocol {

LobbyCode LobbyCode::from(std::string_view eight) {
  LobbyCode code;
  // Stops at the shorter of the two lengths: extra characters are ignored and missing ones stay
  // zero. "K7QM" gives four letters and four zero bytes, which check_lobby_code refuses.
  for (std::size_t i = 0; i < code.bytes.size() && i < eight.size(); ++i)
    code.bytes[i] = static_cast<std::uint8_t>(eight[i]);
  return code;
}

base::ByteReader packet_cursor(std::span<const std::uint8_t> body) { return base::ByteReader(body, "truncated packet"); }

Bytes write_packet_header(Kind kind) {
  Bytes out;
  out.reserve(64);
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  // Low byte first, matching read_packet_header; version 8 becomes 08 00.
  out.push_back(static_cast<std::uint8_t>(kVersion & 0xFF));
  out.push_back(static_cast<std::uint8_t>(kVersion >> 8));
  out.push_back(static_cast<std::uint8_t>(kind));
  return out;
}

base::Result<PacketHeader> read_packet_header(std::span<const std::uint8_t> bytes, std::size_t limit) {
  if (bytes.size() > limit) return base::fail("packet too large");
  // Four bytes are enough to compare the magic, so a five-byte packet with the wrong magic reports
  // that and not truncation. The comparison below reads four bytes and needs this check before it.
  if (bytes.size() < 4) return base::fail("truncated packet");
  if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) return base::fail("bad packet magic");
  if (bytes.size() < 6) return base::fail("truncated packet");
  const std::uint16_t version = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
  if (version != kVersion) return base::fail("incompatible protocol version");
  // At least six bytes are present here, so a size of exactly six means the kind byte is missing.
  if (bytes.size() == 6) return base::fail("truncated packet");
  // The kind is passed on as a raw byte, not checked against Kind. The body is a view into the
  // caller's bytes, empty for a seven-byte packet, and must not outlive them.
  return PacketHeader{bytes[6], bytes.subspan(kHeaderSize)};
}

base::Result<void> expect_end(const base::ByteReader& cursor) {
  if (!cursor.at_end()) return base::fail("trailing packet bytes");
  return {};
}

bool is_word_byte(std::uint8_t b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_';
}

base::Result<void> check_utf8(std::span<const std::uint8_t> bytes) {
  const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    const char32_t cp = base::decode_utf8_at(s, pos);
    // The decoder signals bad input with the replacement character, which may also occur
    // legitimately in text. The genuine one takes three bytes starting with 0xEF and is let
    // through. For C3 28 the position moves by one byte, so the error names 1 byte at index 0.
    if (cp == base::kReplacementChar &&
        !(pos - start == 3 && static_cast<unsigned char>(s[start]) == 0xEF)) {
      return base::fail(fmt::format("invalid utf-8 sequence of {} bytes from index {}", pos - start, start));
    }
  }
  return {};
}

base::Result<std::string> read_map_id(base::ByteReader& cursor) {
  const std::uint8_t len = TW_TRY(cursor.u8());
  if (len == 0 || len > kMaxMapLength) return base::fail("invalid map length");
  const auto raw = TW_TRY(cursor.bytes(len));
  // Runs before the character check so that malformed bytes get the UTF-8 error; "map-01" is valid
  // UTF-8 and fails below instead.
  TW_TRY_VOID(check_utf8(raw));
  for (auto b : raw)
    if (!is_word_byte(b)) return base::fail("invalid map identifier");
  return std::string(raw.begin(), raw.end());
}

base::Result<void> write_map_id(base::ByteWriter& buffer, std::string_view text) {
  // Checked before anything is written, so a refused name leaves the buffer as it was. The limit
  // of 48 also lets the length fit its one-byte prefix.
  if (text.empty() || text.size() > kMaxMapLength) return base::fail("invalid map identifier");
  for (char c : text)
    if (!is_word_byte(static_cast<std::uint8_t>(c))) return base::fail("invalid map identifier");
  buffer.u8(static_cast<std::uint8_t>(text.size())).text(text);
  return {};
}

base::Result<std::string> read_identifier(base::ByteReader& cursor) {
  const std::uint8_t len = TW_TRY(cursor.u8());
  // Unlike a map identifier, a length of zero is allowed here and yields an empty string.
  if (len > kMaxIdentifierLength) return base::fail("identifier too long");
  const auto raw = TW_TRY(cursor.bytes(len));
  TW_TRY_VOID(check_utf8(raw));
  for (auto b : raw)
    if (!is_word_byte(b)) return base::fail("invalid identifier");
  return std::string(raw.begin(), raw.end());
}

base::Result<void> write_identifier(base::ByteWriter& buffer, std::string_view text) {
  if (text.size() > kMaxIdentifierLength) return base::fail("invalid identifier");
  for (char c : text)
    if (!is_word_byte(static_cast<std::uint8_t>(c))) return base::fail("invalid identifier");
  buffer.u8(static_cast<std::uint8_t>(text.size())).text(text);
  return {};
}

base::Result<void> check_lobby_code(const LobbyCode& code) {
  for (auto b : code.bytes)
    if (kCodeAlphabet.find(static_cast<char>(b)) == std::string_view::npos) return base::fail("invalid lobby code");
  return {};
}

}  // namespace multiplayer::protocol
