// PlayStation pad reports as bytes: each layout decoded, short and unknown
// reports refused, the d-pad hat, the engine changes, the rumble output
// reports with their Bluetooth CRC, the motor mix and the HID scan filter.
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/pads/playstation/hid.hpp"
#include "game/pads/playstation/report.hpp"

namespace pads::playstation {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A report of `length` bytes with the id, the sticks at `sticks`, the
// button bytes at `buttons` and the triggers at `triggers`.
Bytes report(std::uint8_t id, std::size_t length, std::size_t sticks, std::size_t buttons, std::size_t triggers,
             std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
  // Bytes not set below stay 0, so a decoder reading at a wrong offset gets values that differ
  // from the expected ones.
  Bytes r(length, 0);
  r[0] = id;
  // Left stick at its raw minimum on both axes, right stick at full right and just past the
  // middle: each axis has its own expected value, apart from the sign flip on y.
  r[sticks] = 0, r[sticks + 1] = 0, r[sticks + 2] = 255, r[sticks + 3] = 128;
  r[buttons] = b0, r[buttons + 1] = b1, r[buttons + 2] = b2;
  // 51 / 255 is 0.2, which tells the right trigger from the full left one.
  r[triggers] = 255, r[triggers + 1] = 51;
  return r;
}

// Feeds the same inputs through each layout, so the decoded state must be the same whatever the
// offsets, except for mute.
TEST(PadReports, EveryLayoutDecodes) {
  struct Case {
    PadModel model;
    std::uint8_t id;
    std::size_t length, sticks, buttons, triggers;
  };
  // The DualSense rows with id 0x01 differ by length: 64 bytes use one layout, 63 and 10 the
  // other. A 64-byte DualShock 4 report keeps the layout of its 10-byte one.
  const std::vector<Case> cases{
      {PadModel::DualShock4, 0x11, 78, 3, 7, 10}, {PadModel::DualShock4, 0x01, 10, 1, 5, 8},
      {PadModel::DualShock4, 0x01, 64, 1, 5, 8},  {PadModel::DualSense, 0x31, 78, 2, 9, 6},
      {PadModel::DualSense, 0x01, 64, 1, 8, 5},   {PadModel::DualSense, 0x01, 10, 1, 5, 8},
      {PadModel::DualSense, 0x01, 63, 1, 5, 8},
  };
  for (const Case& c : cases) {
    // Cross (b0 bit 5), hat 1 (up and right), L1 and Options, PS and touchpad and mute.
    const Bytes r = report(c.id, c.length, c.sticks, c.buttons, c.triggers, 0x21, 0x21, 0x07);
    const auto s = parse_pad_report(c.model, r);
    ASSERT_TRUE(s) << int(c.id) << "/" << c.length;
    EXPECT_FLOAT_EQ(s->lx, -1.0f);
    EXPECT_FLOAT_EQ(s->ly, 1.0f) << "a raw 0 is pushed up";
    EXPECT_FLOAT_EQ(s->rx, 1.0f);
    EXPECT_NEAR(s->ry, -0.0039f, 1e-4f);
    EXPECT_FLOAT_EQ(s->l2, 1.0f);
    EXPECT_FLOAT_EQ(s->r2, 0.2f);
    std::uint32_t want = bits::kCross | bits::kUp | bits::kRight | bits::kL1 | bits::kOptions | bits::kPs |
                         bits::kTouchpad;
    // The third button byte is 0x07, so its mute bit is set for both models, but only the
    // DualSense may report it.
    if (c.model == PadModel::DualSense) want |= bits::kMute;
    EXPECT_EQ(s->buttons, want) << int(c.id) << "/" << c.length;
  }
}

TEST(PadReports, ShortOrForeignReportsAreRefused) {
  // Covers the empty report, whose id must not be read, lengths one byte under the minimum (9 for
  // 10, 77 for 78), an id that belongs to the other model, and an unknown id at an accepted
  // length. Bytes(9, 0x01) fills all nine bytes with 0x01, which makes the first one a known id.
  const std::vector<std::pair<PadModel, Bytes>> cases{
      {PadModel::DualShock4, {}},
      {PadModel::DualShock4, Bytes{0x01}},
      {PadModel::DualShock4, Bytes(9, 0x01)},
      {PadModel::DualShock4, [] { Bytes b(77, 0); b[0] = 0x11; return b; }()},
      {PadModel::DualShock4, [] { Bytes b(78, 0); b[0] = 0x31; return b; }()},
      {PadModel::DualSense, [] { Bytes b(77, 0); b[0] = 0x31; return b; }()},
      {PadModel::DualSense, [] { Bytes b(64, 0); b[0] = 0x05; return b; }()},
      {PadModel::DualSense, Bytes(9, 0x01)},
  };
  for (const auto& [model, bytes] : cases) EXPECT_FALSE(parse_pad_report(model, bytes)) << bytes.size();
}

TEST(PadReports, HatValues) {
  // Goes round clockwise from up, with the diagonals setting two bits. 8 and 15 are the ends of
  // the released range.
  const std::vector<std::pair<std::uint8_t, std::uint32_t>> hats{
      {0, bits::kUp},   {1, bits::kUp | bits::kRight},   {2, bits::kRight}, {3, bits::kDown | bits::kRight},
      {4, bits::kDown}, {5, bits::kDown | bits::kLeft},  {6, bits::kLeft},  {7, bits::kUp | bits::kLeft},
      {8, 0},           {15, 0}};
  for (const auto& [hat, want] : hats) {
    Bytes r(10, 0);
    r[0] = 0x01;
    // In the 10-byte layout the first button byte is at 5. Its high half stays 0, so the hat bits
    // are the only ones expected.
    r[5] = hat;
    EXPECT_EQ(parse_pad_report(PadModel::DualShock4, r)->buttons, want) << int(hat);
  }
}

TEST(PadReports, ChangesForTheEngine) {
  PadState a;
  const auto all = pad_changes(std::nullopt, a);
  // Four stick axes, the fifteen rows of the button table and two analogue triggers are sent even
  // though the state is all zeros, so the engine starts from known values.
  EXPECT_EQ(all.size(), 4u + 15u + 2u) << "everything the first time";
  PadState b = a;
  // Three bits change but only the touchpad has a row in the button table. kL2 is set while l2
  // stays 0, which shows that the digital bit alone sends no trigger change.
  b.buttons = bits::kTouchpad | bits::kMute | bits::kL2;
  b.r2 = 0.5f;
  const auto changes = pad_changes(a, b);
  const std::vector<PadChange> want{{false, {}, eng::GamepadButton::Select, 1.0f},
                                    {false, {}, eng::GamepadButton::RightTrigger2, 0.5f}};
  EXPECT_EQ(changes, want) << "the touchpad is Select; mute and the digital triggers pass nothing";
  // Equal states give no changes, even with buttons held.
  EXPECT_TRUE(pad_changes(b, b).empty());
}

// Compares whole reports, so a stray byte fails as surely as a wrong one.
TEST(PadReports, RumbleReports) {
  struct Case {
    PadModel model;
    bool bluetooth;
    std::size_t length;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // every other byte is 0
  };
  const std::vector<Case> cases{
      {PadModel::DualShock4, false, 32, {{0, 0x05}, {1, 0x01}, {4, 0x40}, {5, 0x80}}},
      {PadModel::DualSense, false, 48, {{0, 0x02}, {1, 0x03}, {3, 0x40}, {4, 0x80}}},
      {PadModel::DualSense, true, 78,
       {{0, 0x31}, {1, 0x50}, {2, 0x10}, {3, 0x03}, {5, 0x40}, {6, 0x80}, {74, 132}, {75, 83}, {76, 199}, {77, 115}}},
  };
  for (const Case& c : cases) {
    // Strong and weak differ, which would show them swapped. The sequence 0x25 is wider than four
    // bits, so the DualSense Bluetooth case expects 0x50 in byte 1.
    const Bytes r = build_rumble_report(c.model, c.bluetooth, 0x80, 0x40, 0x25);
    Bytes want(c.length, 0);
    for (const auto& [i, v] : c.bytes) want[i] = v;
    EXPECT_EQ(r, want) << int(c.model) << c.bluetooth;
  }
  // The DualShock 4 over Bluetooth carries no counter.
  const Bytes ds4 = build_rumble_report(PadModel::DualShock4, true, 0x20, 0x10, 9);
  Bytes want(78, 0);
  want[0] = 0x11, want[1] = 0xC4, want[3] = 0x01, want[6] = 0x10, want[7] = 0x20;
  // The checksum covers everything before it, so these four values change with any edit to the
  // bytes above.
  want[74] = 137, want[75] = 195, want[76] = 165, want[77] = 197;
  EXPECT_EQ(ds4, want);
}

TEST(PadReports, MotorMix) {
  RumbleMix mix;
  // The fields are duration, strong, weak. Both requests start at 0, ending at 0.07 and 0.18.
  mix.add({0.07f, 0.15f, 0.45f}, 0.0);
  mix.add({0.18f, 0.8f, 0.4f}, 0.0);
  // Strong is 0.15 + 0.8 = 0.95, times 255 is 242.25, cut to 242; weak is 0.45 + 0.4 = 0.85,
  // giving 216.75, cut to 216 and not rounded up.
  EXPECT_EQ(mix.mix(0.01), (std::pair<std::uint8_t, std::uint8_t>{242, 216}));
  // Times must go forward between calls, since mix drops for good what has ended. Here 0.8 and 0.4
  // are left.
  EXPECT_EQ(mix.mix(0.1), (std::pair<std::uint8_t, std::uint8_t>{204, 102})) << "the short one ended";
  EXPECT_EQ(mix.mix(0.2), (std::pair<std::uint8_t, std::uint8_t>{0, 0}));
  mix.add({1.0f, 5.0f, -1.0f}, 1.0);
  EXPECT_EQ(mix.mix(1.5), (std::pair<std::uint8_t, std::uint8_t>{255, 0})) << "strengths held to 0..1";
}

TEST(PadReports, ScanFilterAndBackOff) {
  // Of six devices three are dropped: the second has a path already taken, the third an unknown
  // product, and the fourth a known product under another vendor.
  const std::vector<HidDevice> found{{"/dev/hidraw0", 0x054C, 0x0CE6, false, "DualSense Wireless Controller"},
                                     {"/dev/hidraw0", 0x054C, 0x09CC, false, ""},
                                     {"/dev/hidraw1", 0x054C, 0x1234, false, ""},
                                     {"/dev/hidraw2", 0x045E, 0x0CE6, false, ""},
                                     {"/dev/hidraw3", 0x054C, 0x09CC, true, ""},
                                     {"/dev/hidraw4", 0x054C, 0x0DF2, false, ""}};
  const std::vector<Candidate> want{{"/dev/hidraw0", 0x0CE6, PadModel::DualSense, false, "DualSense Wireless Controller"},
                                    {"/dev/hidraw3", 0x09CC, PadModel::DualShock4, true, ""},
                                    {"/dev/hidraw4", 0x0DF2, PadModel::DualSense, false, ""}};
  EXPECT_EQ(playstation_candidates(found), want);
  // The wait starts at 5 seconds and doubles with each failure; the fifth would be 80 but is held
  // at 60. The index is shifted by one because the first wait belongs to one failure.
  const std::vector<float> waits{5, 10, 20, 40, 60, 60, 60};
  for (std::size_t i = 0; i < waits.size(); ++i) EXPECT_FLOAT_EQ(hid_backoff(std::uint32_t(i + 1)), waits[i]);
}

TEST(HidScan, TheConnectLogsListOfSonyPads) {
  // An empty list still prints its brackets.
  EXPECT_EQ(sony_pads_text({}), "[]");
  const std::vector<Candidate> pads{{"/dev/hidraw0", 0x0CE6, PadModel::DualSense, false, "DualSense Wireless Controller"},
                                    {"/dev/hidraw3", 0x09CC, PadModel::DualShock4, true, ""}};
  EXPECT_EQ(sony_pads_text(pads), "[DualSense (USB), DualShock4 (Bluetooth)]");
}

}  // namespace
}  // namespace pads::playstation
