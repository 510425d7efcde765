/*
 * Drives the relay control, listing and lobby query codecs from both ends. Messages are encoded
 * and decoded back to check that nothing is lost, and hand-built byte strings are fed to the
 * decoders to pin the exact error for each kind of damage. The small helpers at the top turn a
 * result into "ok" or its error text, so that accepted and refused inputs can share one table.
 * Many expectations also fix the order of the codec's checks, because the input could fail in more
 * than one way and only one message is accepted.
 */
#include <gtest/gtest.h>

#include "multiplayer/protocol/control.hpp"

namespace multiplayer::protocol {
namespace {

// Puts the seven-byte header in front of a body: four magic bytes, the version as a little-endian
// 16-bit 8, then the kind. With an empty body it is the complete packet of a message that has no
// fields.
Bytes packet(std::uint8_t kind, Bytes body = {}) {
  Bytes out = {'T', 'W', 'M', 'P', 8, 0, kind};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Folds the result into a std::string, so comparing it with the const char* in a case table
// compares characters and not pointers.
std::string decode_error(const Bytes& b) {
  auto r = decode_relay_control(b);
  return r ? "ok" : r.error().message();
}

std::string encode_error(const RelayControl& m) {
  auto r = encode_relay_control(m);
  return r ? "ok" : r.error().message();
}

// A listing that encodes without error. The listing tests start from it and change one field at a
// time, so the field just changed is what the expected error refers to.
Listing sample_listing() { return Listing{"tdm", "map_01", 3, 12, 1, 250, 1, "eu_casual"}; }

// Room 1, peer 0, map "m".
const Bytes kWelcomeStart = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'm'};

TEST(RelayControl, RoundTrips) {
  Secret secret{};
  secret[31] = 9;
  // Covers the optional parts both present and absent, and sizes at their upper limit: a message
  // of 1200 bytes and a frame of ten lobbies. The decode and encode error tests take one step
  // beyond each of these.
  const std::vector<RelayControl> messages = {
      control::Welcome{77, 0, "map_01", secret, LobbyCode::from("K7QM2X9D")},
      control::Welcome{77, 5, "map_01", std::nullopt, std::nullopt},
      control::PeerJoined{4},
      control::PeerLeft{65534},
      control::Message{0xFFFF, Bytes(1200, 3)},
      control::Listing{sample_listing()},
      control::Listing{std::nullopt},
      control::ListLobbies{LobbyQuery{}},
      control::FindLobbies{LobbyQuery{"tdm", "map_01", true, 80}},
      control::Lobbies{LobbiesFrame{250, false, std::vector<LobbyEntry>(10, LobbyEntry{9, sample_listing(), 4, 33})}},
      control::CallElection{},
      control::HostSwap{std::nullopt},
      control::HostSwap{7},
  };
  for (const auto& m : messages) {
    // ASSERT stops the test here, because the next statement dereferences the result and needs a
    // value in it.
    auto bytes = encode_relay_control(m);
    ASSERT_TRUE(bytes) << bytes.error().message();
    auto back = decode_relay_control(*bytes);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, m);
  }
  // 1209 is 7 header bytes, 2 for the peer and 1200 of payload. The payload carries no length of
  // its own, so its size follows from the end of the packet.
  EXPECT_EQ(encode_relay_control(control::Message{1, Bytes(1200, 3)})->size(), 1209u);
  EXPECT_EQ(*encode_relay_control(control::CallElection{}), packet(17));
  // An empty query still takes five bytes: a zero length for the mode, another for the map, one
  // flag byte and a 16-bit number.
  EXPECT_EQ(*encode_relay_control(control::ListLobbies{}), packet(14, {0, 0, 0, 0, 0}));
}

TEST(RelayControl, DecodeErrors) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  const Bytes code = text("K7QM2X9D");
  // Differs from the accepted code only in its last character, so the letter O alone causes the
  // refusal.
  const Bytes code_o = text("K7QM2X9O");
  // Each welcome case is cut or altered at a later point than the fixed start, following the wire
  // order: invite flag, 32 invite bytes, code flag, eight code characters. A flag other than 0 or
  // 1 is refused by name, while a missing one counts as truncation. The last rows use kinds that
  // the relay control decoder doesn't take, and expect that to be reported even though the body is
  // empty.
  const std::vector<Case> cases = {
      {"welcome host", packet(3, cat({kWelcomeStart, {1}, Bytes(32, 5), {1}, code})), "ok"},
      {"welcome short", packet(3, Bytes(9, 0)), "truncated packet"},
      {"welcome no invite flag", packet(3, kWelcomeStart), "truncated packet"},
      {"welcome invite flag 2", packet(3, cat({kWelcomeStart, {2}, {7}})), "invalid invite flag"},
      {"welcome invite short", packet(3, cat({kWelcomeStart, {1}, Bytes(31, 5)})), "truncated packet"},
      {"welcome no code flag", packet(3, cat({kWelcomeStart, {0}})), "truncated packet"},
      {"welcome code flag 2", packet(3, cat({kWelcomeStart, {0}, {2}})), "invalid code flag"},
      {"welcome code short", packet(3, cat({kWelcomeStart, {0}, {1}, {'A'}})), "truncated packet"},
      {"welcome code O", packet(3, cat({kWelcomeStart, {0}, {1}, code_o})), "invalid lobby code"},
      {"welcome trailing", packet(3, cat({kWelcomeStart, {0}, {0}, {0}})), "trailing packet bytes"},
      {"peer joined short", packet(4, {1}), "truncated packet"},
      {"peer left trailing", packet(5, {1, 0, 0}), "trailing packet bytes"},
      {"host swap short", packet(18, {}), "truncated packet"},
      {"message short", packet(7, {1}), "truncated packet"},
      {"message empty", packet(7, {1, 0}), "invalid message length"},
      {"message 1200", packet(7, cat({{1, 0}, Bytes(1200, 1)})), "ok"},
      {"message 1201", packet(7, cat({{1, 0}, Bytes(1201, 1)})), "invalid message length"},
      {"listing none", packet(13, {0}), "ok"},
      {"listing missing flag", packet(13), "truncated packet"},
      {"listing flag 2", packet(13, {2}), "invalid listing flag"},
      {"listing none then bytes", packet(13, {0, 3, 't', 'd', 'm'}), "trailing packet bytes"},
      {"election trailing", packet(17, {0}), "trailing packet bytes"},
      {"hello kind", packet(8), "invalid relay control"},
      {"gameplay kind", packet(12), "invalid relay control"},
      {"kind 19", packet(19), "invalid relay control"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_error(c.bytes), c.error) << c.name;
}

TEST(RelayControl, EncodeErrors) {
  // HostSwap with no peer and with peer 7 both pass the round trip, so peer 0 is the refused value
  // and not the absence of one.
  EXPECT_EQ(encode_error(control::HostSwap{0}), "the host can't swap with itself");
  // Both ends of the payload range are refused on encoding with the same words as on decoding: 0
  // is too short and 1201 is one above the maximum.
  EXPECT_EQ(encode_error(control::Message{0, {}}), "invalid message length");
  EXPECT_EQ(encode_error(control::Message{0, Bytes(1201, 0)}), "invalid message length");
  EXPECT_EQ(encode_error(control::Welcome{1, 0, "bad map", std::nullopt, std::nullopt}), "invalid map identifier");
  EXPECT_EQ(encode_error(control::Welcome{1, 0, "m", std::nullopt, LobbyCode::from("AAAAAAAI")}),
            "invalid lobby code");
  // Eleven entries, one more than the ten that pass the round trip. The entries themselves are
  // well formed, so the count is what gets refused.
  EXPECT_EQ(encode_error(control::Lobbies{LobbiesFrame{11, true, std::vector<LobbyEntry>(11, {1, sample_listing(), 1, 1})}}),
            "too many lobbies in a frame");
}

TEST(Listings, Errors) {
  auto listing_error = [](const Listing& l) {
    base::ByteWriter w;
    auto r = encode_listing(w, l);
    return r ? std::string("ok") : r.error().message();
  };
  // Reads a bare listing without a packet header, and doesn't ask whether bytes are left over, so
  // it tests the listing decoder alone.
  auto decode_error_of = [](const Bytes& body) {
    auto c = packet_cursor(body);
    auto r = decode_listing(c);
    return r ? std::string("ok") : r.error().message();
  };
  Listing l = sample_listing();
  EXPECT_EQ(listing_error(l), "ok");
  // Sixteen characters is the longest mode accepted. Seventeen fails as an identifier, while an
  // empty mode fails as a listing, so the two mistakes have different messages.
  l.mode = std::string(16, 'a');
  EXPECT_EQ(listing_error(l), "ok");
  l.mode = std::string(17, 'a');
  EXPECT_EQ(listing_error(l), "invalid identifier");
  l = sample_listing();
  l.mode = "";
  EXPECT_EQ(listing_error(l), "invalid listing");
  // Starting again from the sample removes the previous defect. Without this the empty mode would
  // still be there and could hide the result of the player checks.
  l = sample_listing();
  l.players = 18;
  l.max_players = 18;
  EXPECT_EQ(listing_error(l), "ok");
  // Players stay at 18, which is not above 19, so this refusal comes from the cap on the maximum
  // itself. The 5 of 4 case below then tests players against the maximum with both numbers under
  // the cap.
  l.max_players = 19;
  EXPECT_EQ(listing_error(l), "invalid listing");
  l.players = 5;
  l.max_players = 4;
  EXPECT_EQ(listing_error(l), "invalid listing");
  l = sample_listing();
  // Unlike the mode, the tag may be empty, but when it has characters they must pass the
  // identifier rule, which refuses the hyphen.
  l.tag = "";
  EXPECT_EQ(listing_error(l), "ok");
  l.tag = "a-b";
  EXPECT_EQ(listing_error(l), "invalid identifier");
  // A state or flag the decoder refuses never reaches the wire.
  l = sample_listing();
  l.state = 3;
  EXPECT_EQ(listing_error(l), "invalid lobby state");
  l = sample_listing();
  l.open = 2;
  EXPECT_EQ(listing_error(l), "invalid flag");

  // Wire form: mode, map, players, max, state, value, open, tag.
  auto body = [](Bytes mode, std::uint8_t players, std::uint8_t max, std::uint8_t state, std::uint16_t value,
                 std::uint8_t open) {
    // The mode is passed with its own length byte so that cases can corrupt it, while the map is
    // fixed to one letter. The value is split low byte first, so 5 becomes 5, 0, and the final 0
    // is the length of an empty tag.
    return cat({mode, {1, 'm', players, max, state, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), open, 0}});
  };
  const Bytes tdm = {3, 't', 'd', 'm'};
  EXPECT_EQ(decode_error_of(body(tdm, 1, 2, 0, 5, 1)), "ok");
  // The decoder reports the excess length as such, where the encoder calls the same seventeen
  // characters an invalid identifier.
  EXPECT_EQ(decode_error_of(body(cat({{17}, Bytes(17, 'a')}), 1, 2, 0, 5, 1)), "identifier too long");
  EXPECT_EQ(decode_error_of(body({0}, 1, 2, 0, 5, 1)), "invalid listing");
  EXPECT_EQ(decode_error_of(body(tdm, 1, 2, 3, 5, 1)), "invalid lobby state");
  EXPECT_EQ(decode_error_of(body(tdm, 1, 2, 0, 5, 2)), "invalid flag");
  EXPECT_EQ(decode_error_of(body(tdm, 5, 4, 0, 5, 1)), "invalid listing");
  // The body stops after the first of the two value bytes.
  EXPECT_EQ(decode_error_of(cat({tdm, {1, 'm', 1, 2, 0, 5}})), "truncated packet");
  // Nothing follows the mode, yet the error is about its characters and not truncation. The mode
  // must therefore be checked before the map is read.
  EXPECT_EQ(decode_error_of(cat({{3, 't', '-', 'm'}})), "invalid identifier");
  {
    // State 2 doesn't keep a value: the 7 sent here is accepted but comes out as 0.
    const Bytes wire = body(tdm, 1, 2, 2, 7, 1);
    auto c = packet_cursor(wire);
    auto r = decode_listing(c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, 2);
    EXPECT_EQ(r->state_value, 0);
  }
  {
    l = sample_listing();
    l.state = 2;
    // The same rule through the encoder. A listing in state 2 with a value of 9 is accepted and
    // not refused, and the 9 is gone after the round trip.
    l.state_value = 9;
    base::ByteWriter w;
    ASSERT_TRUE(encode_listing(w, l));
    auto c = packet_cursor(w.buffer());
    EXPECT_EQ(decode_listing(c)->state_value, 0);
  }
}

TEST(Listings, Queries) {
  // Returns either the encoded bytes or the error text as bytes, so one comparison serves both
  // outcomes.
  auto enc = [](const LobbyQuery& q) {
    base::ByteWriter w;
    auto r = encode_lobby_query(w, q);
    return r ? w.take() : text(r.error().message());
  };
  EXPECT_EQ(enc(LobbyQuery{}), (Bytes{0, 0, 0, 0, 0}));
  // A filter that is present but empty is refused, because a zero length on the wire already
  // stands for no filter and the two could not be told apart.
  EXPECT_EQ(enc(LobbyQuery{"", std::nullopt, false, 0}), text("empty mode filter"));
  EXPECT_EQ(enc(LobbyQuery{std::string(17, 'a'), std::nullopt, false, 0}), text("invalid identifier"));
  EXPECT_EQ(enc(LobbyQuery{std::nullopt, "a b", false, 0}), text("invalid map identifier"));
  auto dec = [](const Bytes& b) {
    auto c = packet_cursor(b);
    auto r = decode_lobby_query(c);
    return r ? std::string("ok") : r.error().message();
  };
  EXPECT_EQ(dec({0, 0, 0, 0, 0}), "ok");
  EXPECT_EQ(dec({0}), "truncated packet");
  EXPECT_EQ(dec({0, 0, 2, 0, 0}), "invalid flag");
  EXPECT_EQ(dec({0, 0, 1, 0}), "truncated packet");
  // No mode, the map "m", the flag set, and 80 as a little-endian 16-bit number.
  EXPECT_EQ(dec({0, 1, 'm', 1, 80, 0}), "ok");
}

TEST(Listings, LobbiesFrames) {
  auto dec = [](const Bytes& b) {
    auto c = packet_cursor(b);
    auto r = decode_lobbies(c);
    return r ? std::string("ok") : r.error().message();
  };
  EXPECT_EQ(dec({0, 0, 1, 0}), "ok");
  EXPECT_EQ(dec({0, 0, 2, 0}), "invalid flag");
  // Eleven entries are announced and none follow. The count has to be checked before the entries
  // are read, or this would be reported as truncation.
  EXPECT_EQ(dec({0, 0, 1, 11}), "too many lobbies in a frame");
  EXPECT_EQ(dec({0, 0, 1}), "truncated packet");
  EXPECT_EQ(dec({0}), "truncated packet");
  base::ByteWriter w;
  LobbyEntry e{1, sample_listing(), 19, 0};
  EXPECT_EQ(encode_lobbies(w, 1, true, std::span(&e, 1)).error().message(), "invalid player count");
  e.members = 18;
  // A fresh writer, so that anything the refused call wrote to the first one can't end up in the
  // bytes edited below.
  base::ByteWriter ok;
  ASSERT_TRUE(encode_lobbies(ok, 1, true, std::span(&e, 1)));
  Bytes wire = ok.take();
  // The member count is followed by one 16-bit field at the end of the entry, which puts it three
  // bytes from the end.
  const std::size_t members_at = wire.size() - 3;
  wire[members_at] = 19;
  EXPECT_EQ(dec(wire), "invalid player count");
  wire.pop_back();
  // Putting back a valid count leaves the missing last byte as the only defect.
  wire[members_at] = 18;
  EXPECT_EQ(dec(wire), "truncated packet");
}

}  // namespace
}  // namespace multiplayer::protocol
