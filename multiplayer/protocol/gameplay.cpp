#include "multiplayer/protocol/gameplay.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_set>

namespace multiplayer::protocol {

namespace {

// Finiteness from the bits, so fast-math settings cannot change the answer.
bool finite(float v) { return (std::bit_cast<std::uint32_t>(v) & 0x7F800000u) != 0x7F800000u; }
bool within(float v, float limit) { return finite(v) && std::fabs(v) <= limit; }

void write_input(base::ByteWriter& w, const InputCmd& c) {
  w.u32(c.sequence).i8(c.move_x).i8(c.move_y).f32(c.yaw).f32(c.pitch).u16(c.buttons).u8(c.mode).u8(c.duration_ms).u32(
      c.aux);
}

}  // namespace

base::Result<void> check_input(const InputCmd& c) {
  if (c.move_x == -128 || c.move_y == -128) return base::fail("invalid move axis");
  if (!within(c.yaw, kPi)) return base::fail("invalid yaw");
  if (!within(c.pitch, kMaxPitch)) return base::fail("invalid pitch");
  if (c.buttons > 2047 || c.mode > 2) return base::fail("invalid input flags");
  if (c.duration_ms > 250) return base::fail("invalid command duration");
  return {};
}

base::Result<void> check_pawn_state(const PawnState& p) {
  for (float v : p.position)
    if (!within(v, 100000.0f)) return base::fail("invalid position");
  for (float v : p.velocity)
    if (!within(v, 1000.0f)) return base::fail("invalid velocity");
  if (!within(p.yaw, kPi)) return base::fail("invalid yaw");
  if (!within(p.pitch, kMaxPitch)) return base::fail("invalid pitch");
  if (p.state_a > 100 || p.state_b > 2 || p.state_c > 1) return base::fail("invalid pawn state");
  if (p.flags & 0x80) return base::fail("invalid pawn flags");
  return {};
}

std::int16_t quantise(float value, float step) {
  const float q = std::round(value / step);
  if (!(q > -32767.0f)) return -32767;  // also catches NaN
  if (q > 32767.0f) return 32767;
  return static_cast<std::int16_t>(q);
}

base::Result<void> encode_inputs(base::ByteWriter& w, std::span<const InputCmd> commands) {
  if (commands.empty() || commands.size() > kMaxInputs) return base::fail("invalid input count");
  w.u8(static_cast<std::uint8_t>(commands.size()));
  for (const InputCmd& c : commands) {
    TW_TRY_VOID(check_input(c));
    write_input(w, c);
  }
  return {};
}

base::Result<std::vector<InputCmd>> decode_inputs(base::ByteReader& r) {
  const std::uint8_t count = TW_TRY(r.u8());
  if (count == 0 || count > kMaxInputs) return base::fail("invalid input count");
  std::vector<InputCmd> out;
  out.reserve(count);
  for (std::uint8_t i = 0; i < count; ++i) {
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
            w.buffer() = write_packet_header(Kind::Inputs);
            return encode_inputs(w, m.commands);
          },
          [&](const gameplay::InputDelivery& m) -> base::Result<void> {
            w.buffer() = write_packet_header(Kind::InputDelivery);
            w.u16(m.sender);
            return encode_inputs(w, m.commands);
          },
          [&](const Snapshot& s) -> base::Result<void> {
            if (s.pawns.size() > kMaxPawns) return base::fail("too many pawns");
            w.buffer() = write_packet_header(Kind::Snapshot);
            w.buffer().reserve(kHeaderSize + 16 + s.pawns.size() * kPawnSize + s.extra.size());
            w.u16(s.target).u32(s.tick).u16(s.sequence).u32(s.ack).u8(s.delay).u8(
                static_cast<std::uint8_t>(s.pawns.size()));
            std::array<std::uint16_t, kMaxPawns> seen{};
            std::size_t n_seen = 0;
            for (const PawnState& p : s.pawns) {
              TW_TRY_VOID(check_pawn_state(p));
              if (std::find(seen.begin(), seen.begin() + n_seen, p.id) != seen.begin() + n_seen)
                return base::fail("duplicate pawn ID");
              seen[n_seen++] = p.id;
              w.u16(p.id);
              for (float v : p.position) w.f32(v);
              for (float v : p.velocity) w.i16(quantise(v, kVelocityStep));
              w.i16(quantise(p.yaw, kAngleStep)).i16(quantise(p.pitch, kAngleStep));
              w.u8(p.state_a).u8(p.state_b).u8(p.state_c).u8(p.state_d).u8(p.flags);
            }
            if (s.extra.size() > kGameplayLimit) return base::fail("snapshot extra too large");
            w.u16(static_cast<std::uint16_t>(s.extra.size())).bytes(s.extra);
            return {};
          },
      },
      message));
  if (w.size() > kGameplayLimit) return base::fail("packet too large");
  return w.take();
}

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
      if (count > kMaxPawns) return base::fail("too many pawns");
      s.pawns.reserve(count);
      for (std::uint8_t i = 0; i < count; ++i) {
        if (r.remaining() < kPawnSize) return base::fail("truncated packet");
        PawnState p;
        p.id = TW_TRY(r.u16());
        for (float& v : p.position) v = TW_TRY(r.f32());
        for (float& v : p.velocity) v = static_cast<float>(TW_TRY(r.i16())) * kVelocityStep;
        p.yaw = std::clamp(static_cast<float>(TW_TRY(r.i16())) * kAngleStep, -kPi, kPi);
        p.pitch = std::clamp(static_cast<float>(TW_TRY(r.i16())) * kAngleStep, -kMaxPitch, kMaxPitch);
        p.state_a = TW_TRY(r.u8());
        p.state_b = TW_TRY(r.u8());
        p.state_c = TW_TRY(r.u8());
        p.state_d = TW_TRY(r.u8());
        p.flags = TW_TRY(r.u8());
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

}  // namespace multiplayer::protocol
