/*
 * Tests the gameplay codec in layers: first the value checks on single commands and pawns, then
 * whole packets, and finally the agreement between the two readers. Packets are mostly made by the
 * encoder and then damaged at computed offsets, so these tests depend on the byte layout as well
 * as on the limits. The last test changes packets systematically and requires check_gameplay and
 * decode_gameplay to give the same verdict and the same message for each result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "multiplayer/protocol/gameplay.hpp"

namespace multiplayer::protocol {
namespace {

// A command that passes every check, with a negative axis and a negative angle so that signs are
// exercised too.
InputCmd input() { return InputCmd{7, 10, -10, 1.0f, -0.5f, 5, 1, 16, 99}; }

// The first three state bytes sit at their highest accepted values, and state_d at 255 shows that
// it has no limit. The angles aren't exact multiples of the wire step, so a decoded pawn need not
// equal this one bit for bit.
PawnState pawn(std::uint16_t id) {
  PawnState p;
  p.id = id;
  p.position = {1.5f, -2.0f, 300.0f};
  p.velocity = {1.0f, 0.0f, -2.0f};
  p.yaw = 0.5f;
  p.pitch = -0.25f;
  p.state_a = 100;
  p.state_b = 2;
  p.state_c = 1;
  p.state_d = 255;
  p.flags = 4;
  return p;
}

std::string err(const base::Result<void>& r) { return r ? "ok" : r.error().message(); }

TEST(Gameplay, InputChecks) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*edit)(InputCmd&);
    const char* error;
  };
  // Where a limit is inclusive the table tries the limit and its neighbour: 2047 and 2048 for
  // buttons, 250 and 251 for the duration. For yaw the neighbour is the very next float above kPi.
  const std::vector<Case> cases = {
      {"plain", [](InputCmd&) {}, "ok"},
      {"axis -128", [](InputCmd& c) { c.move_x = -128; }, "invalid move axis"},
      {"second axis -128", [](InputCmd& c) { c.move_y = -128; }, "invalid move axis"},
      {"axes at limits", [](InputCmd& c) { c.move_x = -127; c.move_y = 127; }, "ok"},
      {"yaw pi", [](InputCmd& c) { c.yaw = kPi; }, "ok"},
      {"yaw beyond pi", [](InputCmd& c) { c.yaw = std::nextafter(kPi, 10.0f); }, "invalid yaw"},
      {"yaw nan", [](InputCmd& c) { c.yaw = std::nanf(""); }, "invalid yaw"},
      {"pitch 1.55", [](InputCmd& c) { c.pitch = -1.55f; }, "ok"},
      {"pitch inf", [](InputCmd& c) { c.pitch = std::numeric_limits<float>::infinity(); }, "invalid pitch"},
      {"buttons 2047", [](InputCmd& c) { c.buttons = 2047; }, "ok"},
      {"buttons 2048", [](InputCmd& c) { c.buttons = 2048; }, "invalid input flags"},
      {"mode 3", [](InputCmd& c) { c.mode = 3; }, "invalid input flags"},
      {"duration 250", [](InputCmd& c) { c.duration_ms = 250; }, "ok"},
      {"duration 251", [](InputCmd& c) { c.duration_ms = 251; }, "invalid command duration"},
  };
  for (const auto& c : cases) {
    // Each case edits a new copy, so no defect carries over to the next.
    InputCmd cmd = input();
    c.edit(cmd);
    EXPECT_EQ(err(check_input(cmd)), c.error) << c.name;
  }
}

TEST(Gameplay, PawnChecks) {
  struct Case {
    const char* name;
    void (*edit)(PawnState&);
    const char* error;
  };
  // The last case breaks the position and the flags together and expects the position error, which
  // pins the order of the checks.
  const std::vector<Case> cases = {
      {"plain", [](PawnState&) {}, "ok"},
      {"position", [](PawnState& p) { p.position[2] = 100001.0f; }, "invalid position"},
      {"position nan", [](PawnState& p) { p.position[0] = std::nanf(""); }, "invalid position"},
      {"velocity", [](PawnState& p) { p.velocity[1] = -1000.5f; }, "invalid velocity"},
      {"yaw", [](PawnState& p) { p.yaw = 4.0f; }, "invalid yaw"},
      {"pitch", [](PawnState& p) { p.pitch = 1.6f; }, "invalid pitch"},
      {"state a", [](PawnState& p) { p.state_a = 101; }, "invalid pawn state"},
      {"state b", [](PawnState& p) { p.state_b = 3; }, "invalid pawn state"},
      {"state c", [](PawnState& p) { p.state_c = 2; }, "invalid pawn state"},
      {"flags", [](PawnState& p) { p.flags = 0x80; }, "invalid pawn flags"},
      {"position before state", [](PawnState& p) { p.position[0] = 1e6f; p.flags = 0xFF; }, "invalid position"},
  };
  for (const auto& c : cases) {
    PawnState p = pawn(1);
    c.edit(p);
    EXPECT_EQ(err(check_pawn_state(p)), c.error) << c.name;
  }
}

TEST(Gameplay, InputsEncodeAndDecode) {
  auto five = encode_gameplay(gameplay::Inputs{std::vector<InputCmd>(5, input())});
  ASSERT_TRUE(five);
  // 7 header bytes, 1 for the count and 5 * 22 for the commands.
  EXPECT_EQ(five->size(), 118u);
  auto back = decode_gameplay(*five);
  ASSERT_TRUE(back);
  // Commands can be compared exactly, since their angles travel as full floats and not as
  // quantised steps.
  EXPECT_EQ(std::get<gameplay::Inputs>(*back).commands, std::vector<InputCmd>(5, input()));
  EXPECT_EQ(encode_gameplay(gameplay::Inputs{std::vector<InputCmd>(6, input())}).error().message(),
            "invalid input count");
  // An empty list is refused like one that is too long; a packet must hold from one to five
  // commands.
  EXPECT_EQ(encode_gameplay(gameplay::Inputs{}).error().message(), "invalid input count");
  InputCmd bad = input();
  bad.duration_ms = 251;
  EXPECT_EQ(encode_gameplay(gameplay::Inputs{{bad}}).error().message(), "invalid command duration");

  auto delivery = encode_gameplay(gameplay::InputDelivery{3, {input()}});
  ASSERT_TRUE(delivery);
  auto d = decode_gameplay(*delivery);
  ASSERT_TRUE(d);
  EXPECT_EQ(std::get<gameplay::InputDelivery>(*d).sender, 3);

  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  Bytes header = {'T', 'W', 'M', 'P', 8, 0, 10};
  // Kind 10 is Inputs and 11 is InputDelivery. The kind is the seventh header byte, hence index 6.
  auto with = [&](Bytes body, std::uint8_t kind = 10) {
    Bytes b = header;
    b[6] = kind;
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  // The first command starts after the 7 header bytes and the count, and ends 22 bytes later.
  Bytes one = Bytes(five->begin() + 8, five->begin() + 30);  // one command's 22 bytes
  Bytes count_then = {1};
  count_then.insert(count_then.end(), one.begin(), one.end());
  Bytes axis = count_then;
  // move_x is at offset 4 within a command, and the count byte in front shifts it to 5. The byte
  // 0x80 reads as -128.
  axis[5] = 0x80;
  Bytes trailing = count_then;
  trailing.push_back(0);
  // The lone count of 6 must be refused as a count although its commands are missing too. The
  // short delivery holds just one of the two sender bytes.
  const std::vector<Case> cases = {
      {"no count", with({}), "truncated packet"},
      {"count 0", with({0}), "invalid input count"},
      {"count 6", with({6}), "invalid input count"},
      {"short command", with(Bytes(count_then.begin(), count_then.end() - 1)), "truncated packet"},
      {"axis -128", with(axis), "invalid move axis"},
      {"trailing", with(trailing), "trailing packet bytes"},
      {"delivery short", with({1}, 11), "truncated packet"},
      {"kind 7", with({}, 7), "invalid gameplay packet"},
  };
  for (const auto& c : cases) {
    auto r = decode_gameplay(c.bytes);
    EXPECT_EQ(r ? "ok" : r.error().message(), c.error) << c.name;
  }
}

TEST(Gameplay, Quantisation) {
  PawnState p = pawn(1);
  // At 0.02 per step, 700 is 35000 steps, beyond what 16 bits can hold, yet within the limit of
  // check_pawn_state. The encoder must saturate such a value and not refuse it.
  p.velocity = {700.0f, -700.0f, 0.01f};
  p.yaw = kPi;
  p.pitch = -1.55f;
  Snapshot s;
  s.pawns = {p};
  auto bytes = encode_gameplay(s);
  ASSERT_TRUE(bytes);
  // Velocity x at offset 7 + 14 + 14.
  const std::size_t v = 7 + 14 + 14;
  // The two bytes are joined as an int, and the cast then brings back the sign.
  EXPECT_EQ(static_cast<std::int16_t>((*bytes)[v] | ((*bytes)[v + 1] << 8)), 32767);
  EXPECT_EQ(static_cast<std::int16_t>((*bytes)[v + 2] | ((*bytes)[v + 3] << 8)), -32767);
  EXPECT_EQ(static_cast<std::int16_t>((*bytes)[v + 4] | ((*bytes)[v + 5] << 8)), 1);  // 0.5 rounds away from zero
  EXPECT_EQ(static_cast<std::int16_t>((*bytes)[v + 6] | ((*bytes)[v + 7] << 8)), 32767);
  // 1.55 divided by the angle step is about 16166.6, which rounds to 16167.
  EXPECT_EQ(static_cast<std::int16_t>((*bytes)[v + 8] | ((*bytes)[v + 9] << 8)), -16167);
  auto back = decode_gameplay(*bytes);
  ASSERT_TRUE(back);
  const PawnState& q = std::get<Snapshot>(*back).pawns[0];
  // 32767 * 0.02 is 655.34. The comparison allows for float rounding in that product.
  EXPECT_FLOAT_EQ(q.velocity[0], 655.34f);
  EXPECT_FLOAT_EQ(q.velocity[1], -655.34f);
  EXPECT_EQ(q.yaw, kPi);
  // Exact equality holds because 16167 steps come to slightly more than 1.55, and the decoder
  // clamps the result to the limit itself.
  EXPECT_EQ(q.pitch, -1.55f);
  EXPECT_EQ(quantise(-0.01f, kVelocityStep), -1);
  EXPECT_EQ(quantise(1e9f, kVelocityStep), 32767);
}

TEST(Gameplay, Snapshots) {
  Snapshot empty;
  empty.target = 2;
  auto e = encode_gameplay(empty);
  ASSERT_TRUE(e);
  // A snapshot without pawns or extra bytes still has the 7 header bytes, 14 of fixed fields and 2
  // for the extra length.
  EXPECT_EQ(e->size(), 23u);
  ASSERT_TRUE(decode_gameplay(*e));

  Snapshot full;
  full.target = 1;
  full.tick = 1000;
  full.sequence = 65535;
  full.ack = 12;
  full.delay = 40;
  for (std::uint16_t i = 0; i < 18; ++i) full.pawns.push_back(pawn(i));
  // 555 is what remains of 1100 after the header, the fixed fields, eighteen pawns and the extra
  // length: 1100 - 7 - 14 - 522 - 2.
  full.extra = Bytes(555, 9);
  auto f = encode_gameplay(full);
  ASSERT_TRUE(f) << f.error().message();
  EXPECT_EQ(f->size(), 1100u);
  auto back = decode_gameplay(*f);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::get<Snapshot>(*back).extra, full.extra);
  EXPECT_EQ(std::get<Snapshot>(*back).pawns.size(), 18u);
  EXPECT_EQ(std::get<Snapshot>(*back).tick, 1000u);

  // One more byte makes 1101, over the packet limit although the extra bytes are well within their
  // own.
  full.extra.push_back(0);
  EXPECT_EQ(encode_gameplay(full).error().message(), "packet too large");
  // The extra bytes now exceed the limit by themselves, and that is checked before the total, so
  // the message differs.
  full.extra = Bytes(1101, 0);
  EXPECT_EQ(encode_gameplay(full).error().message(), "snapshot extra too large");
  // Without extra bytes, nineteen pawns would need only 574 bytes, so the refusal comes from the
  // pawn count and not the size.
  full.extra.clear();
  full.pawns.push_back(pawn(30));
  EXPECT_EQ(encode_gameplay(full).error().message(), "too many pawns");

  Snapshot dup;
  dup.pawns = {pawn(4), pawn(4)};
  EXPECT_EQ(encode_gameplay(dup).error().message(), "duplicate pawn ID");
  // The pawns still share an ID, but the flags error must win. The decoder is held to the same
  // order further down.
  dup.pawns[1].flags = 0x80;
  EXPECT_EQ(encode_gameplay(dup).error().message(), "invalid pawn flags");

  // Decoder: duplicate ids, pawn count, truncation.
  Snapshot two;
  two.pawns = {pawn(4), pawn(5)};
  Bytes wire = *encode_gameplay(two);
  Bytes same_id = wire;
  // Overwrites the low ID byte of the second pawn, changing 5 to 4. The high byte is already 0.
  same_id[7 + 14 + 29] = 4;
  EXPECT_EQ(decode_gameplay(same_id).error().message(), "duplicate pawn ID");
  Bytes bad_flags = same_id;
  // The flags are the last byte of a 29-byte pawn, at offset 28.
  bad_flags[7 + 14 + 29 + 28] = 0x80;
  EXPECT_EQ(decode_gameplay(bad_flags).error().message(), "invalid pawn flags");
  Bytes count19 = wire;
  // The count is the last of the 14 fixed bytes. Only two pawns follow, so the count must be
  // refused before the missing ones are noticed.
  count19[7 + 13] = 19;
  EXPECT_EQ(decode_gameplay(count19).error().message(), "too many pawns");
  // With no extra bytes the packet ends in their 2-byte length, and this removes half of it.
  Bytes no_extra(wire.begin(), wire.end() - 1);
  EXPECT_EQ(decode_gameplay(no_extra).error().message(), "truncated packet");
  Bytes short_header(wire.begin(), wire.begin() + 7 + 13);
  EXPECT_EQ(decode_gameplay(short_header).error().message(), "truncated packet");
  Bytes extra_short = wire;
  // Raises the low byte of the length to 1, announcing an extra byte that isn't there.
  extra_short[extra_short.size() - 2] = 1;
  EXPECT_EQ(decode_gameplay(extra_short).error().message(), "truncated packet");
  Bytes trailing = wire;
  trailing.push_back(0);
  EXPECT_EQ(decode_gameplay(trailing).error().message(), "trailing packet bytes");
  // The largest accepted packet plus one byte. The size limit has to be reported, not the trailing
  // byte.
  Bytes too_big = *f;
  too_big.push_back(0);
  EXPECT_EQ(decode_gameplay(too_big).error().message(), "packet too large");
}

// The forwarder's check must accept and refuse exactly what the decoder
// does: every cut, every byte changed to a few telling values, and a byte
// too many, of each kind of packet.
TEST(Gameplay, CheckAgreesWithDecode) {
  Snapshot three;
  three.target = 3;
  three.tick = 0xDEADBEEF;
  three.pawns = {pawn(1), pawn(2), pawn(9)};
  three.extra = Bytes(5, 7);
  Snapshot full;
  full.target = 17;
  for (std::uint16_t i = 0; i < kMaxPawns; ++i) full.pawns.push_back(pawn(i));
  full.extra = Bytes(16, 1);
  const std::vector<Gameplay> packets = {
      gameplay::Inputs{{input(), input()}},
      gameplay::Inputs{{input(), input(), input(), input(), input()}},
      gameplay::InputDelivery{4, {input()}},
      Snapshot{},
      three,
      full,
  };
  // Takes any bytes, well formed or not. It returns nothing because ASSERT leaves the enclosing
  // function with a plain return; a failure therefore ends this one comparison and the test goes
  // on with the next.
  auto agree = [&](const Bytes& bytes, const std::string& what) {
    const auto decoded = decode_gameplay(bytes);
    const auto checked = check_gameplay(bytes);
    // When the verdicts differ, exactly one side has an error, and the message prints that one.
    ASSERT_EQ(bool(decoded), bool(checked)) << what << ": " << (decoded ? checked.error().message() : decoded.error().message());
    if (!decoded) {
      EXPECT_EQ(checked.error().message(), decoded.error().message()) << what;
      return;
    }
    if (const auto* s = std::get_if<Snapshot>(&*decoded)) {
      EXPECT_EQ(checked->kind, Kind::Snapshot) << what;
      EXPECT_EQ(checked->target, s->target) << what;
      EXPECT_EQ(checked->tick, s->tick) << what;
    } else if (const auto* in = std::get_if<gameplay::Inputs>(&*decoded)) {
      EXPECT_EQ(checked->kind, Kind::Inputs) << what;
      std::array<std::uint8_t, kMaxInputDeliverySize> out{};
      // Carries the check through to forwarding: the commands found by check_gameplay are wrapped
      // again, and decoding must give the same commands. The two bytes of 0x1234 differ, so
      // swapping them would show.
      const std::size_t n = write_input_delivery(0x1234, checked->commands, out);
      const auto delivery = decode_gameplay(std::span<const std::uint8_t>(out.data(), n));
      ASSERT_TRUE(delivery) << what;
      EXPECT_EQ(std::get<gameplay::InputDelivery>(*delivery), (gameplay::InputDelivery{0x1234, in->commands})) << what;
    } else {
      EXPECT_EQ(checked->kind, Kind::InputDelivery) << what;
    }
  };
  for (const Gameplay& g : packets) {
    const Bytes wire = *encode_gameplay(g);
    agree(wire, "whole");
    // Runs through every proper prefix, starting with no bytes at all.
    for (std::size_t cut = 0; cut < wire.size(); ++cut) agree(Bytes(wire.begin(), wire.begin() + cut), "cut");
    Bytes longer = wire;
    longer.push_back(0);
    agree(longer, "trailing byte");
    for (std::size_t at = 0; at < wire.size(); ++at) {
      // Several of these fall on a limit of some field: 0x12 is 18, the largest pawn count, 0x65
      // is 101, one above the limit of state_a, and 0x80 is both -128 as an axis and the forbidden
      // flag bit.
      for (std::uint8_t v : {std::uint8_t{0x00}, std::uint8_t{0x01}, std::uint8_t{0x12}, std::uint8_t{0x65},
                             std::uint8_t{0x7F}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
        Bytes changed = wire;
        changed[at] = v;
        agree(changed, "byte " + std::to_string(at) + " = " + std::to_string(v));
      }
    }
  }
  // One byte over the limit, with a header of zeros as well, so both readers must pick the same
  // one of two possible errors.
  Bytes too_big(kGameplayLimit + 1, 0);
  agree(too_big, "too large");
}

}  // namespace
}  // namespace multiplayer::protocol
