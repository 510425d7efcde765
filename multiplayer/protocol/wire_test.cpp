/*
 * Tests the packet header checks, the hello packets and the lobby code text functions. Raw packets
 * are assembled by hand through packet(), so malformed ones can be made that the encoder would
 * refuse. Tables pair each input with the exact expected text, which also fixes the order in which
 * checks run. Encoded hellos are decoded again and compared with the originals.
 */
#include <gtest/gtest.h>

#include "multiplayer/protocol/hello.hpp"
#include "multiplayer/protocol/listing.hpp"

namespace multiplayer::protocol {
namespace {

// Takes the kind as a plain byte and the version as a parameter, so unknown kinds and foreign
// versions can be built.
Bytes packet(std::uint8_t kind, Bytes body = {}, std::uint16_t version = kVersion) {
  Bytes out = {'T', 'W', 'M', 'P', static_cast<std::uint8_t>(version), static_cast<std::uint8_t>(version >> 8), kind};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Prefixes the text with its length but does not validate it, which lets a bad name such as
// "map-01" reach the decoder.
Bytes with_map(std::string_view map) {
  Bytes b = {static_cast<std::uint8_t>(map.size())};
  b.insert(b.end(), map.begin(), map.end());
  return b;
}

std::string hello_error(const Bytes& bytes) {
  auto r = decode_hello(bytes);
  return r ? "ok" : r.error().message();
}

TEST(PacketHeader, ChecksInOrder) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t limit;
    const char* error;
  };
  // 1401 bytes in total, one over the limit. The magic is spoiled too, so the expected error
  // proves that size is checked first.
  Bytes big = packet(8, Bytes(1401 - 7, 0));
  big[0] = 'X';
  const std::vector<Case> cases = {
      {"too large before magic", big, 1400, "packet too large"},
      {"three bytes", {'T', 'W', 'M'}, 1400, "truncated packet"},
      {"five bytes wrong magic", {'T', 'W', 'M', 'Q', 8}, 1400, "bad packet magic"},
      {"five bytes right magic", {'T', 'W', 'M', 'P', 8}, 1400, "truncated packet"},
      {"version 7", packet(8, {}, 7), 1400, "incompatible protocol version"},
      {"version 9", packet(8, {}, 9), 1400, "incompatible protocol version"},
      {"six bytes", {'T', 'W', 'M', 'P', 8, 0}, 1400, "truncated packet"},
      {"gameplay limit", packet(10, Bytes(1101 - 7, 0)), 1100, "packet too large"},
  };
  for (const auto& c : cases) {
    auto r = read_packet_header(c.bytes, c.limit);
    // Has to stop the test on an unexpected success, since the next line reads the error.
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), c.error) << c.name;
  }
  // The body views the packet passed in, which is a temporary here, so only its size is checked
  // afterwards.
  auto ok = read_packet_header(packet(16, {1, 2}), 1400);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->kind, 16);
  EXPECT_EQ(ok->body.size(), 2u);
  // Browse is kind 8 and carries no body, so the written header alone equals the complete packet.
  EXPECT_EQ(write_packet_header(Kind::Browse), packet(8));
}

TEST(Hello, DecodeErrors) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  Bytes code_ok = {'K', '7', 'Q', 'M', '2', 'X', '9', 'D'};
  // Replaces the fourth character, 'M'. The lowercase case therefore differs from a valid code
  // only in letter case.
  auto code_with = [&](char c) {
    Bytes b = code_ok;
    b[3] = static_cast<std::uint8_t>(c);
    return packet(6, b);
  };
  // Carries the full 49 letters it announces, so the failure comes from the length limit of 48 and
  // not from missing bytes.
  Bytes map49 = {49};
  map49.insert(map49.end(), 49, 'a');
  // Kinds 3, 10 and 17 exist in Kind but are no hellos, so they fail just like kind 0. An invite
  // body is an 8-byte room id and a 32-byte secret; 39, 40 and 41 bytes test too short, exact and
  // trailing. A map length of 5 followed by two letters is within the limit and fails as
  // truncated.
  const std::vector<Case> cases = {
      {"browse", packet(8), "ok"},
      {"host without map", packet(1), "truncated packet"},
      {"six bytes", {'T', 'W', 'M', 'P', 8, 0}, "truncated packet"},
      {"welcome kind", packet(3), "invalid hello"},
      {"inputs kind", packet(10), "invalid hello"},
      {"election kind", packet(17), "invalid hello"},
      {"kind 0", packet(0), "invalid hello"},
      {"invite 39", packet(2, Bytes(39, 1)), "truncated packet"},
      {"invite 40", packet(2, Bytes(40, 1)), "ok"},
      {"invite 41", packet(2, Bytes(41, 1)), "trailing packet bytes"},
      {"map_01", packet(1, with_map("map_01")), "ok"},
      {"map-01", packet(1, with_map("map-01")), "invalid map identifier"},
      {"map length 0", packet(1, {0}), "invalid map length"},
      {"map length 49", packet(1, map49), "invalid map length"},
      {"map short", packet(1, {5, 'a', 'b'}), "truncated packet"},
      {"map not utf8", packet(1, {2, 0xC3, 0x28}), "invalid utf-8 sequence of 1 bytes from index 0"},
      {"host trailing", packet(1, {1, 'a', 0}), "trailing packet bytes"},
      {"code ok", packet(6, code_ok), "ok"},
      {"code short", packet(6, Bytes(code_ok.begin(), code_ok.begin() + 7)), "truncated packet"},
      {"code lower", code_with('m'), "invalid lobby code"},
      {"code 0", code_with('0'), "invalid lobby code"},
      {"code 1", code_with('1'), "invalid lobby code"},
      {"code I", code_with('I'), "invalid lobby code"},
      {"code L", code_with('L'), "invalid lobby code"},
      {"code O", code_with('O'), "invalid lobby code"},
      {"listed 7", packet(9, Bytes(7, 0)), "truncated packet"},
      {"listed 8", packet(9, Bytes(8, 0)), "ok"},
      {"browse trailing", packet(8, {0}), "trailing packet bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(hello_error(c.bytes), c.error) << c.name;
}

TEST(Hello, RoundTrips) {
  Secret secret;
  // Gives each position a different value, the largest being 31 * 7 = 217, so swapped or shifted
  // bytes would show up.
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<Hello> hellos = {
      hello::Host{"map_01"},
      hello::JoinInvite{0x1122334455667788ull, secret},
      hello::JoinCode{LobbyCode::from("K7QM2X9D")},
      hello::Browse{},
      hello::JoinListed{42},
  };
  for (const auto& h : hellos) {
    auto bytes = encode_hello(h);
    ASSERT_TRUE(bytes);
    auto back = decode_hello(*bytes);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, h);
  }
  auto invite = encode_hello(hellos[1]);
  // Seven header bytes, eight for the room id and 32 for the secret.
  ASSERT_EQ(invite->size(), 47u);
  EXPECT_EQ((*invite)[7], 0x88);  // little-endian room id
  // The writer uses one text for bad characters, excess length and emptiness, while the reader has
  // a separate error for the length.
  EXPECT_EQ(encode_hello(hello::Host{"map-01"}).error().message(), "invalid map identifier");
  EXPECT_EQ(encode_hello(hello::Host{std::string(49, 'a')}).error().message(), "invalid map identifier");
  EXPECT_EQ(encode_hello(hello::Host{""}).error().message(), "invalid map identifier");
  // LobbyCode::from accepts the letter O, which is not in the alphabet; the encoder is what
  // refuses it.
  EXPECT_EQ(encode_hello(hello::JoinCode{LobbyCode::from("K7QM2X9O")}).error().message(), "invalid lobby code");
}

TEST(LobbyCodes, FromText) {
  struct Case {
    const char* text;
    const char* result;
  };
  // Dashes and white space are dropped and lowercase letters raised before the count. The row with
  // "K7Q" and an accented letter is both too short and has a bad character, and the character is
  // reported.
  const std::vector<Case> cases = {
      {"k7qm-2x9d", "K7QM2X9D"},
      {"  K7QM  2X9D \t", "K7QM2X9D"},
      {"K7-QM-2X-9D", "K7QM2X9D"},
      {"K7QM\u30002X9D", "K7QM2X9D"},  // ideographic space is white space
      {"K7QM2X9", "a lobby code is 8 characters"},
      {"K7QM2X9DD", "a lobby code is 8 characters"},
      {"K7QM2X90", "invalid code character"},
      {"K7Q\u00c9", "invalid code character"},
      {"", "a lobby code is 8 characters"},
  };
  for (const auto& c : cases) {
    auto r = lobby_code_from_text(c.text);
    EXPECT_EQ(r ? std::string(r->text()) : r.error().message(), c.result) << c.text;
  }
}

TEST(LobbyCodes, DisplayAndDraw) {
  EXPECT_EQ(lobby_code_display(LobbyCode::from("K7QM2X9D")), "K7QM-2X9D");
  LobbyCode bad;
  // A single byte outside the alphabet turns the whole display into question marks, not just its
  // own position.
  bad.bytes = {0xFF, 'A', 'A', 'A', 'A', 'A', 'A', 'A'};
  EXPECT_EQ(lobby_code_display(bad), "????" "-" "????");

  std::array<std::array<int, 31>, 8> counts{};
  for (int i = 0; i < 1000; ++i) {
    const LobbyCode code = new_lobby_code();
    // Must come before the counting: a character outside the alphabet would make find return npos
    // and index past the array.
    ASSERT_TRUE(check_lobby_code(code));
    for (std::size_t p = 0; p < 8; ++p) ++counts[p][kCodeAlphabet.find(static_cast<char>(code.bytes[p]))];
  }
  // 1000 / 31 is about 32 per character; a fair draw stays well inside this.
  for (const auto& position : counts)
    for (int n : position) {
      // Eight positions with 31 characters give 248 counters to pass, so the range is wide. The
      // standard deviation of one counter is about 5.6, which puts 70 more than six deviations
      // above the mean.
      EXPECT_GT(n, 8);
      EXPECT_LT(n, 70);
    }
}

}  // namespace
}  // namespace multiplayer::protocol
