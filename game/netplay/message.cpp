/*
 * Turns game messages into bytes and back: one tag byte, then the fields in a fixed order. The
 * writers repair what they are given, clamping numbers and cutting strings and lists, while the
 * readers refuse anything out of bounds, so a bad value fails the whole message.
 * encode_game_message and decode_game_message must agree on tags, field order and limits. Decoding
 * also demands that the body ends exactly where the last field does.
 */
#include "game/netplay/message.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "multiplayer/protocol/wire.hpp"

namespace netplay {

namespace {

constexpr const char* kTruncated = "truncated game message";

// An exponent of all ones marks infinity or NaN. Testing the bits also works where fast-math
// options let the compiler assume that neither occurs.
bool finite_bits(float v) { return (std::bit_cast<std::uint32_t>(v) & 0x7F800000u) != 0x7F800000u; }

// Reads one little-endian number and turns running out of bytes into the common truncation error.
template <class T>
base::Result<T> read_num(base::ByteReader& r) {
  auto v = r.read_le<T>();
  if (!v) return base::fail(kTruncated);
  return *v;
}

// A list over the limit is cut to its first entries, since read_kinds refuses a larger count
// outright.
void write_kinds(base::ByteWriter& w, const std::vector<std::uint8_t>& kinds) {
  const std::size_t n = std::min(kinds.size(), kMaxStreakKinds);
  w.u8(static_cast<std::uint8_t>(n));
  w.bytes(std::span(kinds).first(n));
}

base::Result<std::vector<std::uint8_t>> read_kinds(base::ByteReader& r) {
  const std::uint8_t n = TW_TRY(read_num<std::uint8_t>(r));
  // The count is checked before the bytes are taken, so an oversized list is reported as such even
  // when the packet is short.
  if (n > kMaxStreakKinds) return base::fail("too many streaks");
  return read_game_bytes(r, n);
}

// Bytes the fixed fields at the front of a variant need, checked together.
std::size_t front_bytes(std::uint8_t tag) {
  // Only the fixed fields before the first string, vector or optional part count. Tag 4, for
  // example, needs 4: two for the count, one for held and one for the list length. Tags 1, 6 and 7
  // have no such front and give 0.
  switch (tag) {
    case 2: case 9: case 22: case 23: return 1;
    case 3: case 5: case 10: case 20: case 21: return 2;
    case 4: case 8: return 4;
    case 24: case 25: return 8;
    case 26: return 1;
    default: return 0;
  }
}

}  // namespace

float wire_float(float v) {
  // This comes before the clamp because a NaN compares false with both bounds and would pass
  // through it. Infinity becomes 0 as well, not the largest value.
  if (!finite_bits(v)) return 0.0f;
  return std::clamp(v, -kMaxWireFloat, kMaxWireFloat);
}

void write_game_f32(base::ByteWriter& out, float v) { out.f32(wire_float(v)); }

void write_game_vec3(base::ByteWriter& out, glm::vec3 v) {
  write_game_f32(out, v.x);
  write_game_f32(out, v.y);
  write_game_f32(out, v.z);
}

void write_game_string(base::ByteWriter& out, std::string_view text, std::size_t max) {
  // The length travels in one byte, so no limit above 255 can be honoured.
  max = std::min<std::size_t>(max, 255);
  std::string kept;
  for (char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    // Characters outside printable ASCII are skipped and do not use up the limit: "a", a newline
    // and "b" with a limit of 2 are sent as "ab".
    if (b >= 32 && b <= 126 && kept.size() < max) kept.push_back(c);
  }
  out.u8(static_cast<std::uint8_t>(kept.size())).text(kept);
}

base::Result<float> read_game_f32(base::ByteReader& r) {
  const float v = TW_TRY(read_num<float>(r));
  // A value beyond the limit is an error here, not clamped. wire_float keeps what write_game_f32
  // sends within the same bound.
  if (!finite_bits(v) || std::fabs(v) > kMaxWireFloat) return base::fail("invalid number");
  return v;
}

base::Result<glm::vec3> read_game_vec3(base::ByteReader& r) {
  glm::vec3 v;
  v.x = TW_TRY(read_game_f32(r));
  v.y = TW_TRY(read_game_f32(r));
  v.z = TW_TRY(read_game_f32(r));
  return v;
}

base::Result<bool> read_game_flag(base::ByteReader& r) {
  const std::uint8_t b = TW_TRY(read_num<std::uint8_t>(r));
  // Only 0 and 1 are accepted, so a flag has a single valid encoding for each value.
  if (b > 1) return base::fail("invalid flag");
  return b == 1;
}

base::Result<std::string> read_game_string(base::ByteReader& r, std::size_t max) {
  const std::uint8_t n = TW_TRY(read_num<std::uint8_t>(r));
  if (n > max) return base::fail("string too long");
  auto raw = r.bytes(n);
  if (!raw) return base::fail(kTruncated);
  // Malformed UTF-8 fails here with that check's own error. Well-formed text can still hold
  // control or multi-byte characters, which the loop below refuses.
  TW_TRY_VOID(multiplayer::protocol::check_utf8(*raw));
  for (std::uint8_t b : *raw)
    if (b < 32 || b > 126) return base::fail("invalid string");
  return std::string(raw->begin(), raw->end());
}

base::Result<std::vector<std::uint8_t>> read_game_bytes(base::ByteReader& r, std::size_t count) {
  auto raw = r.bytes(count);
  if (!raw) return base::fail(kTruncated);
  // The bytes are copied out, so the result does not depend on how long the packet buffer lives.
  return std::vector<std::uint8_t>(raw->begin(), raw->end());
}

std::vector<std::uint8_t> encode_game_message(const GameMessage& message) {
  base::ByteWriter w;
  // This is just a starting size. A chat with a full name and text takes 182 bytes, and the buffer
  // grows for it.
  w.buffer().reserve(64);
  // The tag is looked up by the variant's index, so kGameTags must list the tags in the order of
  // GameMessage's alternatives. Moving one without the other would label a body with the wrong
  // tag.
  w.u8(kGameTags[message.index()]);
  // The visit needs a handler for each alternative, so a new message type does not compile until
  // it is written here. The switch in decode_game_message gives no such warning and needs its case
  // added by hand.
  std::visit(multiplayer::protocol::Overload{
                 [&](const msg::RoundOver&) {},
                 [&](const msg::AwardEarned& m) { w.u8(m.kind); },
                 [&](const msg::StreakNotice& m) {
                   w.u8(m.zero).u8(m.kind);
                   // The string limits used here are repeated in the decoder. Raising one only on
                   // this side would make receivers refuse the longer strings.
                   write_game_string(w, m.name, 24);
                   w.u8(m.flag);
                 },
                 [&](const msg::StreakState& m) {
                   w.u16(m.count).u8(m.held);
                   write_kinds(w, m.kinds);
                 },
                 [&](const msg::Airstrike& m) {
                   w.i16(m.owner);
                   write_game_vec3(w, m.target);
                   write_game_vec3(w, m.second);
                   write_game_f32(w, m.time1);
                   write_game_f32(w, m.time2);
                   write_game_f32(w, m.time3);
                 },
                 [&](const msg::ExplosiveGone& m) {
                   write_game_string(w, m.weapon, 48);
                   write_game_vec3(w, m.position);
                 },
                 [&](const msg::MatchWinner& m) { write_game_string(w, m.name, 24); },
                 [&](const msg::Damaged& m) { w.i16(m.attacker).u8(m.amount).u8(m.location); },
                 [&](const msg::StreakSignal& m) { w.u8(m.kind); },
                 [&](const msg::CallIn& m) {
                   // The flag goes ahead of the target to tell the reader whether 12 more bytes
                   // follow: the body is 2 bytes without a target and 14 with one.
                   w.u8(m.kind).u8(m.has_target ? 1 : 0);
                   if (m.has_target) write_game_vec3(w, m.target);
                 },
                 [&](const msg::Ping& m) { w.u16(m.ms); },
                 [&](const msg::StreakChoice& m) { write_kinds(w, m.kinds); },
                 [&](const msg::AirstrikeSelecting& m) { w.u8(m.selecting ? 1 : 0); },
                 [&](const msg::SeatPass& m) { w.u64(m.pass); },
                 [&](const msg::Rejoin& m) { w.u64(m.pass); },
                 [&](const msg::Removed& m) { w.u8(m.why); },
                 [&](const msg::Chat& m) {
                   w.i16(m.sender);
                   write_game_string(w, m.name, 24);
                   w.u8(m.team);
                   write_game_string(w, m.text, 150);
                   w.u8(m.team_only ? 1 : 0).u8(m.zero ? 1 : 0);
                 },
             },
             message);
  return w.take();
}

base::Result<GameMessage> decode_game_message(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return base::fail(kTruncated);
  const std::uint8_t tag = bytes[0];
  const auto* found = std::find(std::begin(kGameTags), std::end(kGameTags), tag);
  // Tag 0 is refused even if the table holds it.
  if (found == std::end(kGameTags) || tag == 0) return base::fail("unknown game message");
  base::ByteReader r(bytes.subspan(1), kTruncated);
  // A body too short for its front fails before any field is read. The reads below still check for
  // themselves, because strings, lists and vectors are not included in this size.
  if (r.remaining() < front_bytes(tag)) return base::fail(kTruncated);
  GameMessage out;
  switch (tag) {
    case 1: out = msg::RoundOver{}; break;
    case 2: out = msg::AwardEarned{TW_TRY(read_num<std::uint8_t>(r))}; break;
    case 3: {
      msg::StreakNotice m;
      m.zero = TW_TRY(read_num<std::uint8_t>(r));
      m.kind = TW_TRY(read_num<std::uint8_t>(r));
      m.name = TW_TRY(read_game_string(r, 24));
      m.flag = TW_TRY(read_num<std::uint8_t>(r));
      out = std::move(m);
      break;
    }
    case 4: {
      msg::StreakState m;
      m.count = TW_TRY(read_num<std::uint16_t>(r));
      m.held = TW_TRY(read_num<std::uint8_t>(r));
      m.kinds = TW_TRY(read_kinds(r));
      out = std::move(m);
      break;
    }
    case 5: {
      // The full body is 38 bytes: 2 for the owner, 12 for each position and 4 for each time. The
      // front check covers just the owner.
      msg::Airstrike m;
      m.owner = TW_TRY(read_num<std::int16_t>(r));
      m.target = TW_TRY(read_game_vec3(r));
      m.second = TW_TRY(read_game_vec3(r));
      m.time1 = TW_TRY(read_game_f32(r));
      m.time2 = TW_TRY(read_game_f32(r));
      m.time3 = TW_TRY(read_game_f32(r));
      out = m;
      break;
    }
    case 6: {
      msg::ExplosiveGone m;
      m.weapon = TW_TRY(read_game_string(r, 48));
      m.position = TW_TRY(read_game_vec3(r));
      out = std::move(m);
      break;
    }
    case 7: out = msg::MatchWinner{TW_TRY(read_game_string(r, 24))}; break;
    case 8: {
      msg::Damaged m;
      m.attacker = TW_TRY(read_num<std::int16_t>(r));
      m.amount = TW_TRY(read_num<std::uint8_t>(r));
      m.location = TW_TRY(read_num<std::uint8_t>(r));
      // Locations 0 to 4 pass. A 5 fails the whole message instead of being replaced by a default.
      if (m.location > 4) return base::fail("invalid hit location");
      out = m;
      break;
    }
    case 9: out = msg::StreakSignal{TW_TRY(read_num<std::uint8_t>(r))}; break;
    case 20: {
      msg::CallIn m;
      m.kind = TW_TRY(read_num<std::uint8_t>(r));
      m.has_target = TW_TRY(read_game_flag(r));
      // Without the flag the target keeps its default. Target bytes sent anyway would be caught as
      // trailing.
      if (m.has_target) m.target = TW_TRY(read_game_vec3(r));
      out = m;
      break;
    }
    case 21: out = msg::Ping{TW_TRY(read_num<std::uint16_t>(r))}; break;
    case 22: out = msg::StreakChoice{TW_TRY(read_kinds(r))}; break;
    case 23: out = msg::AirstrikeSelecting{TW_TRY(read_game_flag(r))}; break;
    case 24: out = msg::SeatPass{TW_TRY(read_num<std::uint64_t>(r))}; break;
    case 25: out = msg::Rejoin{TW_TRY(read_num<std::uint64_t>(r))}; break;
    case 26: {
      const std::uint8_t why = TW_TRY(read_num<std::uint8_t>(r));
      // One reason is known, and any other value is an error, so a new reason has to be accepted
      // here before it is sent.
      if (why != msg::kRemovedReplaced) return base::fail("unknown removal");
      out = msg::Removed{why};
      break;
    }
    case 10: {
      msg::Chat m;
      m.sender = TW_TRY(read_num<std::int16_t>(r));
      m.name = TW_TRY(read_game_string(r, 24));
      m.team = TW_TRY(read_num<std::uint8_t>(r));
      m.text = TW_TRY(read_game_string(r, 150));
      m.team_only = TW_TRY(read_game_flag(r));
      m.zero = TW_TRY(read_game_flag(r));
      // Teams 0 to 2 are allowed. The check follows the reads, so a chat that is both cut short
      // and has a bad team reports the truncation.
      if (m.team > 2) return base::fail("invalid team");
      out = std::move(m);
      break;
    }
    // Reached by a tag that kGameTags lists but that has no case above.
    default: return base::fail("unknown game message");
  }
  // Leftover bytes mean that the sender used another layout, so the message is dropped even though
  // its fields were readable. A Ping with three bytes after its tag fails here, as it uses two.
  if (!r.at_end()) return base::fail("trailing game bytes");
  return out;
}

}  // namespace netplay
