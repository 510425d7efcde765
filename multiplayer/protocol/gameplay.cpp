/*
 * Encodes, decodes and validates gameplay datagrams. Encoding and decoding share the value checks,
 * so the encoder refuses field values the decoder would refuse. A second reader, check_gameplay,
 * walks the same layout by byte offset without building the message, and write_input_delivery then
 * wraps the commands it found in a new packet for delivery. The wire layout is thus spelled out in
 * the encoder, the decoder and the checker; a change to a field, a limit or the order of checks
 * must be made in all of them, or the two readers will disagree.
 */
#include "multiplayer/protocol/gameplay.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_set>

namespace multiplayer::protocol {

namespace {

// Finiteness from the bits, so fast-math settings cannot change the answer.
bool finite(float v) { return (std::bit_cast<std::uint32_t>(v) & 0x7F800000u) != 0x7F800000u; }
// The limit is inclusive on both sides, so a yaw of exactly kPi or -kPi passes.
bool within(float v, float limit) { return finite(v) && std::fabs(v) <= limit; }

// The order of these writes is the wire layout: sequence at offset 0, axes at 4 and 5, yaw at 6,
// pitch at 10, buttons at 14, mode at 16, duration at 17 and aux at 18. That adds up to the 22
// bytes of kInputSize.
void write_input(base::ByteWriter& w, const InputCmd& c) {
  w.u32(c.sequence).i8(c.move_x).i8(c.move_y).f32(c.yaw).f32(c.pitch).u16(c.buttons).u8(c.mode).u8(c.duration_ms).u32(
      c.aux);
}

}  // namespace

// The first failing test decides the message, so reordering the tests changes what callers see for
// a command with several defects. Sequence and aux accept any value.
base::Result<void> check_input(const InputCmd& c) {
  // Leaving out -128 makes the axis range symmetric, -127 to 127, so negating an axis always fits
  // in its type.
  if (c.move_x == -128 || c.move_y == -128) return base::fail("invalid move axis");
  if (!within(c.yaw, kPi)) return base::fail("invalid yaw");
  if (!within(c.pitch, kMaxPitch)) return base::fail("invalid pitch");
  // 2047 is the largest value that fits in 11 bits.
  if (c.buttons > 2047 || c.mode > 2) return base::fail("invalid input flags");
  if (c.duration_ms > 250) return base::fail("invalid command duration");
  return {};
}

// Runs on the caller's values before encoding and on the restored values after decoding. The
// velocity limit of 1000 is wider than the wire can carry: 700 passes here, but is sent as the
// largest step count and comes back as 655.34.
base::Result<void> check_pawn_state(const PawnState& p) {
  for (float v : p.position)
    if (!within(v, 100000.0f)) return base::fail("invalid position");
  for (float v : p.velocity)
    if (!within(v, 1000.0f)) return base::fail("invalid velocity");
  if (!within(p.yaw, kPi)) return base::fail("invalid yaw");
  if (!within(p.pitch, kMaxPitch)) return base::fail("invalid pitch");
  // state_d is absent because any byte is valid there.
  if (p.state_a > 100 || p.state_b > 2 || p.state_c > 1) return base::fail("invalid pawn state");
  if (p.flags & 0x80) return base::fail("invalid pawn flags");
  return {};
}

// Divides by the step, rounds halves away from zero and saturates at 32767 either way. With a step
// of 0.02, 0.01 gives 0.5 and becomes 1, while 700 gives 35000 and becomes 32767. It never returns
// -32768.
std::int16_t quantise(float value, float step) {
  const float q = std::round(value / step);
  if (!(q > -32767.0f)) return -32767;  // also catches NaN
  // Both bounds must be handled before the cast, since converting a float that doesn't fit in the
  // integer type is undefined behaviour.
  if (q > 32767.0f) return 32767;
  return static_cast<std::int16_t>(q);
}

base::Result<void> encode_inputs(base::ByteWriter& w, std::span<const InputCmd> commands) {
  // Checking first guarantees a count from 1 to 5, so it fits the single byte written next.
  if (commands.empty() || commands.size() > kMaxInputs) return base::fail("invalid input count");
  w.u8(static_cast<std::uint8_t>(commands.size()));
  for (const InputCmd& c : commands) {
    // A bad command stops the loop after the count and any earlier commands have been written. The
    // writer then holds a partial body, which encode_gameplay drops by returning the error without
    // taking the buffer.
    TW_TRY_VOID(check_input(c));
    write_input(w, c);
  }
  return {};
}

// Stops right after the last command and leaves any further bytes in the reader. decode_gameplay
// checks for leftovers afterwards with expect_end.
base::Result<std::vector<InputCmd>> decode_inputs(base::ByteReader& r) {
  const std::uint8_t count = TW_TRY(r.u8());
  if (count == 0 || count > kMaxInputs) return base::fail("invalid input count");
  std::vector<InputCmd> out;
  out.reserve(count);
  for (std::uint8_t i = 0; i < count; ++i) {
    // Testing the whole record first means a short command is reported as truncated even when the
    // part that did arrive holds a bad value. check_commands does the same.
    if (r.remaining() < kInputSize) return base::fail("truncated packet");
    InputCmd c;
    c.sequence = TW_TRY(r.u32());
    c.move_x = TW_TRY(r.i8());
    c.move_y = TW_TRY(r.i8());
    c.yaw = TW_TRY(r.f32());
    c.pitch = TW_TRY(r.f32());
    c.buttons = TW_TRY(r.u16());
    c.mode = TW_TRY(r.u8());
    c.duration_ms = TW_TRY(r.u8());
    c.aux = TW_TRY(r.u32());
    TW_TRY_VOID(check_input(c));
    out.push_back(c);
  }
  return out;
}

base::Result<Bytes> encode_gameplay(const Gameplay& message) {
  base::ByteWriter w;
  TW_TRY_VOID(std::visit(
      Overload{
          [&](const gameplay::Inputs& m) -> base::Result<void> {
            // The assignment replaces the whole buffer, so it has to come before any field is
            // written; later writes append behind the header.
            w.buffer() = write_packet_header(Kind::Inputs);
            return encode_inputs(w, m.commands);
          },
          [&](const gameplay::InputDelivery& m) -> base::Result<void> {
            w.buffer() = write_packet_header(Kind::InputDelivery);
            w.u16(m.sender);
            return encode_inputs(w, m.commands);
          },
          [&](const Snapshot& s) -> base::Result<void> {
            // This bound keeps n_seen inside the fixed array below and lets the pawn count fit in
            // one byte.
            if (s.pawns.size() > kMaxPawns) return base::fail("too many pawns");
            w.buffer() = write_packet_header(Kind::Snapshot);
            // The 16 covers the 14 bytes of fixed fields and the 2-byte length in front of the
            // extra bytes.
            w.buffer().reserve(kHeaderSize + 16 + s.pawns.size() * kPawnSize + s.extra.size());
            w.u16(s.target).u32(s.tick).u16(s.sequence).u32(s.ack).u8(s.delay).u8(
                static_cast<std::uint8_t>(s.pawns.size()));
            std::array<std::uint16_t, kMaxPawns> seen{};
            std::size_t n_seen = 0;
            for (const PawnState& p : s.pawns) {
              // The value checks come before the duplicate test, as in both readers, so a repeated
              // pawn with bad flags is reported for its flags.
              TW_TRY_VOID(check_pawn_state(p));
              // Only the filled part is searched. The unused slots hold 0, so searching the whole
              // array would report a pawn with ID 0 as a duplicate.
              if (std::find(seen.begin(), seen.begin() + n_seen, p.id) != seen.begin() + n_seen)
                return base::fail("duplicate pawn ID");
              seen[n_seen++] = p.id;
              w.u16(p.id);
              for (float v : p.position) w.f32(v);
              for (float v : p.velocity) w.i16(quantise(v, kVelocityStep));
              w.i16(quantise(p.yaw, kAngleStep)).i16(quantise(p.pitch, kAngleStep));
              w.u8(p.state_a).u8(p.state_b).u8(p.state_c).u8(p.state_d).u8(p.flags);
            }
            // Must precede the cast to 16 bits, which would otherwise shorten a large size without
            // notice.
            if (s.extra.size() > kGameplayLimit) return base::fail("snapshot extra too large");
            w.u16(static_cast<std::uint16_t>(s.extra.size())).bytes(s.extra);
            return {};
          },
      },
      message));
  // The parts can each be within bounds and still be too much together. Eighteen pawns take 7 + 14
  // + 18 * 29 + 2 = 545 bytes before any extra ones.
  if (w.size() > kGameplayLimit) return base::fail("packet too large");
  return w.take();
}

// Reads the fields in wire order and returns the first error met. A message is handed back only if
// the body was used up exactly.
base::Result<Gameplay> decode_gameplay(std::span<const std::uint8_t> bytes) {
  const PacketHeader header = TW_TRY(read_packet_header(bytes, kGameplayLimit));
  auto r = packet_cursor(header.body);
  Gameplay out;
  switch (static_cast<Kind>(header.kind)) {
    case Kind::Inputs:
      out = gameplay::Inputs{TW_TRY(decode_inputs(r))};
      break;
    case Kind::InputDelivery: {
      gameplay::InputDelivery m;
      m.sender = TW_TRY(r.u16());
      m.commands = TW_TRY(decode_inputs(r));
      out = std::move(m);
      break;
    }
    case Kind::Snapshot: {
      if (r.remaining() < 14) return base::fail("truncated packet");
      Snapshot s;
      s.target = TW_TRY(r.u16());
      s.tick = TW_TRY(r.u32());
      s.sequence = TW_TRY(r.u16());
      s.ack = TW_TRY(r.u32());
      s.delay = TW_TRY(r.u8());
      const std::uint8_t count = TW_TRY(r.u8());
      // Refusing the count here bounds the reservation and the loop before any pawn is read.
      if (count > kMaxPawns) return base::fail("too many pawns");
      s.pawns.reserve(count);
      for (std::uint8_t i = 0; i < count; ++i) {
        if (r.remaining() < kPawnSize) return base::fail("truncated packet");
        PawnState p;
        p.id = TW_TRY(r.u16());
        for (float& v : p.position) v = TW_TRY(r.f32());
        for (float& v : p.velocity) v = static_cast<float>(TW_TRY(r.i16())) * kVelocityStep;
        // The clamp absorbs rounding and the one step count quantise never sends. -32768 steps
        // would be slightly beyond -kPi, and a pitch of 1.55 travels as 16167 steps, which is
        // about 1.55004 and would fail the check below without it.
        p.yaw = std::clamp(static_cast<float>(TW_TRY(r.i16())) * kAngleStep, -kPi, kPi);
        p.pitch = std::clamp(static_cast<float>(TW_TRY(r.i16())) * kAngleStep, -kMaxPitch, kMaxPitch);
        p.state_a = TW_TRY(r.u8());
        p.state_b = TW_TRY(r.u8());
        p.state_c = TW_TRY(r.u8());
        p.state_d = TW_TRY(r.u8());
        p.flags = TW_TRY(r.u8());
        // Clamped angles and velocities of at most 655.36 can't fail here, so for received pawns
        // this tests the positions, the state bytes and the flags.
        TW_TRY_VOID(check_pawn_state(p));
        for (const PawnState& earlier : s.pawns)
          if (earlier.id == p.id) return base::fail("duplicate pawn ID");
        s.pawns.push_back(p);
      }
      const std::uint16_t extra = TW_TRY(r.u16());
      const auto raw = TW_TRY(r.bytes(extra));
      s.extra.assign(raw.begin(), raw.end());
      out = std::move(s);
      break;
    }
    default:
      return base::fail("invalid gameplay packet");
  }
  TW_TRY_VOID(expect_end(r));
  return out;
}

namespace {

// Builds the value from single bytes, low byte first, so neither the alignment of the pointer nor
// the byte order of the machine matters. These readers don't check bounds; callers must have done
// so.
std::uint16_t get_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get_u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
float get_f32(const std::uint8_t* p) { return std::bit_cast<float>(get_u32(p)); }
// The cast reinterprets the upper half of the range as negative: 65535 becomes -1.
std::int16_t get_i16(const std::uint8_t* p) { return static_cast<std::int16_t>(get_u16(p)); }

// The commands at `at`: a count and that many commands, as decode_inputs
// reads them. Returns the offset after them.
base::Result<std::size_t> check_commands(std::span<const std::uint8_t> body, std::size_t at) {
  // Catches a body with no count byte, before the read that follows.
  if (at >= body.size()) return base::fail("truncated packet");
  const std::uint8_t count = body[at++];
  if (count == 0 || count > kMaxInputs) return base::fail("invalid input count");
  for (std::uint8_t i = 0; i < count; ++i) {
    // The subtraction can't wrap, because `at` only moves past bytes already known to exist and so
    // never exceeds the size.
    if (body.size() - at < kInputSize) return base::fail("truncated packet");
    const std::uint8_t* p = body.data() + at;
    InputCmd c;
    c.sequence = get_u32(p);
    c.move_x = static_cast<std::int8_t>(p[4]);
    c.move_y = static_cast<std::int8_t>(p[5]);
    c.yaw = get_f32(p + 6);
    c.pitch = get_f32(p + 10);
    c.buttons = get_u16(p + 14);
    c.mode = p[16];
    c.duration_ms = p[17];
    c.aux = get_u32(p + 18);
    TW_TRY_VOID(check_input(c));
    at += kInputSize;
  }
  return at;
}

}  // namespace

// Tests in the same order as decode_gameplay, so a packet with several defects gets the same
// message from both. Every raw read through a pointer follows a size check that covers it.
base::Result<GameplayView> check_gameplay(std::span<const std::uint8_t> bytes) {
  const PacketHeader header = TW_TRY(read_packet_header(bytes, kGameplayLimit));
  const std::span<const std::uint8_t> body = header.body;
  GameplayView view;
  std::size_t end = 0;
  switch (static_cast<Kind>(header.kind)) {
    case Kind::Inputs: {
      view.kind = Kind::Inputs;
      end = TW_TRY(check_commands(body, 0));
      // The view covers the count byte and the commands. It points into the caller's packet, so it
      // is valid only as long as those bytes are.
      view.commands = body.subspan(0, end);
      break;
    }
    case Kind::InputDelivery: {
      view.kind = Kind::InputDelivery;
      if (body.size() < 2) return base::fail("truncated packet");
      // The commands start behind the 2-byte sender, which is stepped over and not reported in the
      // view.
      end = TW_TRY(check_commands(body, 2));
      view.commands = body.subspan(2, end - 2);
      break;
    }
    case Kind::Snapshot: {
      view.kind = Kind::Snapshot;
      if (body.size() < 14) return base::fail("truncated packet");
      const std::uint8_t* p = body.data();
      // The fixed fields are target at 0, tick at 2, sequence at 6, ack at 8, delay at 12 and the
      // count at 13. Only the target and tick go into the view.
      view.target = get_u16(p);
      view.tick = get_u32(p + 2);
      const std::uint8_t count = p[13];
      if (count > kMaxPawns) return base::fail("too many pawns");
      std::array<std::uint16_t, kMaxPawns> ids{};
      std::size_t at = 14;
      for (std::uint8_t i = 0; i < count; ++i) {
        if (body.size() - at < kPawnSize) return base::fail("truncated packet");
        const std::uint8_t* q = body.data() + at;
        PawnState s;
        s.id = get_u16(q);
        // Within a pawn record the ID takes 2 bytes, positions start at 14 bytes before the
        // velocities, at offset 2, and the angles follow at 20 and 22. The states and flags fill
        // 24 to 28, giving 29 bytes.
        for (int k = 0; k < 3; ++k) s.position[k] = get_f32(q + 2 + 4 * k);
        for (int k = 0; k < 3; ++k) s.velocity[k] = static_cast<float>(get_i16(q + 14 + 2 * k)) * kVelocityStep;
        // Without the same clamps as the decoder, this would refuse angles the decoder accepts.
        s.yaw = std::clamp(static_cast<float>(get_i16(q + 20)) * kAngleStep, -kPi, kPi);
        s.pitch = std::clamp(static_cast<float>(get_i16(q + 22)) * kAngleStep, -kMaxPitch, kMaxPitch);
        s.state_a = q[24];
        s.state_b = q[25];
        s.state_c = q[26];
        s.state_d = q[27];
        s.flags = q[28];
        TW_TRY_VOID(check_pawn_state(s));
        // The first i slots hold the earlier pawns' IDs; the rest are still 0 and must stay out of
        // the search.
        if (std::find(ids.begin(), ids.begin() + i, s.id) != ids.begin() + i) return base::fail("duplicate pawn ID");
        ids[i] = s.id;
        at += kPawnSize;
      }
      if (body.size() - at < 2) return base::fail("truncated packet");
      const std::uint16_t extra = get_u16(body.data() + at);
      at += 2;
      if (body.size() - at < extra) return base::fail("truncated packet");
      end = at + extra;
      break;
    }
    default:
      return base::fail("invalid gameplay packet");
  }
  // Has to match the outcome of expect_end in the decoder. It also means that a returned view of
  // commands reaches the exact end of the body.
  if (end != body.size()) return base::fail("trailing packet bytes");
  return view;
}

// Copies the count and commands byte for byte behind a new header and the sender, without
// validating them, so they should come from check_gameplay. One command gives 7 + 2 + 1 + 22 = 32
// bytes.
std::size_t write_input_delivery(PeerId sender, std::span<const std::uint8_t> commands,
                                 std::span<std::uint8_t, kMaxInputDeliverySize> out) {
  // A checked command block is at most 1 + 5 * 22 = 111 bytes, exactly the room left after the
  // header and sender, so the minimum shortens only longer input and keeps the copy inside `out`.
  const std::size_t n = std::min(commands.size(), out.size() - kHeaderSize - 2);
  std::copy(kMagic.begin(), kMagic.end(), out.begin());
  out[4] = static_cast<std::uint8_t>(kVersion & 0xFF);
  out[5] = static_cast<std::uint8_t>(kVersion >> 8);
  out[6] = static_cast<std::uint8_t>(Kind::InputDelivery);
  out[7] = static_cast<std::uint8_t>(sender & 0xFF);
  out[8] = static_cast<std::uint8_t>(sender >> 8);
  std::copy_n(commands.begin(), n, out.begin() + kHeaderSize + 2);
  return kHeaderSize + 2 + n;
}

}  // namespace multiplayer::protocol
