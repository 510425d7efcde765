/*
 * Turns raw pad bytes into a PadState, the difference between two states into engine changes, and
 * motor strengths into output reports. Input goes from parse_pad_report, which picks byte offsets
 * by model, id and length, to pad_changes, which compares the new state with the one its caller
 * kept. Output goes from motor_byte, which scales a summed strength, to build_rumble_report.
 * Nothing here holds state between calls, so the previous state and the report counter belong to
 * the caller.
 */
#include "game/pads/playstation/report.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/hash.hpp"

namespace pads::playstation {
namespace {

// Byte offsets into a report counted from the id at 0: four stick bytes, three button bytes and
// two trigger bytes start there.
struct Layout {
  std::size_t sticks, buttons, triggers;
};

// Which layout a report of this model, id and length has.
std::optional<Layout> layout_of(PadModel model, std::uint8_t id, std::size_t length) {
  if (model == PadModel::DualShock4) {
    if (id == 0x11 && length >= 78) return Layout{3, 7, 10};
    if (id == 0x01 && length >= 10) return Layout{1, 5, 8};
    return std::nullopt;
  }
  if (id == 0x31 && length >= 78) return Layout{2, 9, 6};
  // Has to come before the looser test below: with id 0x01, exactly 64 bytes puts the triggers
  // before the buttons, while any other length from 10 up, such as 63, has the buttons first.
  if (id == 0x01 && length == 64) return Layout{1, 8, 5};
  if (id == 0x01 && length >= 10) return Layout{1, 5, 8};
  return std::nullopt;
}

// Maps 0 to -1 and 255 to 1. No byte gives exactly 0: 127 and 128 land about 0.004 either side, so
// a centred stick still reads slightly off.
float stick(std::uint8_t v) { return std::clamp((float(v) - 127.5f) / 127.5f, -1.0f, 1.0f); }

// D-pad bits of each hat value; 8 and above mean released.
constexpr std::array<std::uint32_t, 8> kHat{
    bits::kUp, bits::kUp | bits::kRight, bits::kRight, bits::kDown | bits::kRight,
    bits::kDown, bits::kDown | bits::kLeft, bits::kLeft, bits::kUp | bits::kLeft};

struct ButtonMap {
  std::uint32_t mask;
  eng::GamepadButton button;
};
// L2, R2 and mute have no row, so their bits never reach the engine; the triggers go out as
// analogue values instead.
constexpr std::array<ButtonMap, 15> kButtons{{
    {bits::kCross, eng::GamepadButton::South},
    {bits::kCircle, eng::GamepadButton::East},
    {bits::kSquare, eng::GamepadButton::West},
    {bits::kTriangle, eng::GamepadButton::North},
    {bits::kL1, eng::GamepadButton::LeftTrigger},
    {bits::kR1, eng::GamepadButton::RightTrigger},
    {bits::kShare | bits::kTouchpad, eng::GamepadButton::Select},
    {bits::kOptions, eng::GamepadButton::Start},
    {bits::kL3, eng::GamepadButton::LeftThumb},
    {bits::kR3, eng::GamepadButton::RightThumb},
    {bits::kPs, eng::GamepadButton::Mode},
    {bits::kUp, eng::GamepadButton::DPadUp},
    {bits::kDown, eng::GamepadButton::DPadDown},
    {bits::kLeft, eng::GamepadButton::DPadLeft},
    {bits::kRight, eng::GamepadButton::DPadRight},
}};

}  // namespace

std::string_view model_name(PadModel model) { return model == PadModel::DualSense ? "DualSense" : "DualShock4"; }

// Looks at the product id alone, so the vendor has to be checked separately.
std::optional<PadModel> model_of_product(std::uint16_t product) {
  switch (product) {
    case 0x05C4: case 0x09CC: case 0x0BA0: return PadModel::DualShock4;
    case 0x0CE6: case 0x0DF2: return PadModel::DualSense;
    default: return std::nullopt;
  }
}

std::optional<PadState> parse_pad_report(PadModel model, std::span<const std::uint8_t> r) {
  if (r.empty()) return std::nullopt;
  const auto layout = layout_of(model, r[0], r.size());
  if (!layout) return std::nullopt;
  const Layout l = *layout;
  // Keeps every read below inside the report: the offsets plus the bytes taken from each must fit.
  if (r.size() < l.buttons + 3 || r.size() < l.triggers + 2 || r.size() < l.sticks + 4) return std::nullopt;
  PadState s;
  s.lx = stick(r[l.sticks]);
  // Raw 0 means pushed up, so the sign is flipped to keep +y up.
  s.ly = -stick(r[l.sticks + 1]);
  s.rx = stick(r[l.sticks + 2]);
  s.ry = -stick(r[l.sticks + 3]);
  s.l2 = float(r[l.triggers]) / 255.0f;
  s.r2 = float(r[l.triggers + 1]) / 255.0f;
  const std::uint8_t b0 = r[l.buttons], b1 = r[l.buttons + 1], b2 = r[l.buttons + 2];
  // Packs the bytes to match the order in `bits`: the high half of b0 becomes bits 0 to 3, b1 bits
  // 4 to 11, and the low two bits of b2 bits 12 and 13. With b0 = 0x21 the high half is 2, which
  // is kCross.
  s.buttons = std::uint32_t(b0 >> 4) | (std::uint32_t(b1) << 4) | (std::uint32_t(b2 & 3u) << 12);
  if (model == PadModel::DualSense && (b2 & 4u)) s.buttons |= bits::kMute;
  const std::uint8_t hat = b0 & 0x0F;
  if (hat < 8) s.buttons |= kHat[hat];
  return s;
}

std::vector<PadChange> pad_changes(const std::optional<PadState>& previous, const PadState& next) {
  std::vector<PadChange> out;
  // Compares exactly, with no dead zone, so one step of a stick byte is already a change.
  auto axis = [&](float PadState::*field, eng::GamepadAxis a) {
    if (!previous || (*previous).*field != next.*field) out.push_back({true, a, {}, next.*field});
  };
  axis(&PadState::lx, eng::GamepadAxis::LeftStickX);
  axis(&PadState::ly, eng::GamepadAxis::LeftStickY);
  axis(&PadState::rx, eng::GamepadAxis::RightStickX);
  axis(&PadState::ry, eng::GamepadAxis::RightStickY);
  for (const ButtonMap& m : kButtons) {
    const bool now = (next.buttons & m.mask) != 0;
    // A row with two bits counts as one button: pressing the touchpad while Share is held reports
    // nothing, and Select is released only when both are up.
    if (!previous || ((previous->buttons & m.mask) != 0) != now) out.push_back({false, {}, m.button, now ? 1.0f : 0.0f});
  }
  if (!previous || previous->l2 != next.l2) out.push_back({false, {}, eng::GamepadButton::LeftTrigger2, next.l2});
  if (!previous || previous->r2 != next.r2) out.push_back({false, {}, eng::GamepadButton::RightTrigger2, next.r2});
  return out;
}

// The weak motor's byte comes before the strong one in each layout. `sequence` matters only to the
// DualSense over Bluetooth.
std::vector<std::uint8_t> build_rumble_report(PadModel model, bool bluetooth, std::uint8_t strong, std::uint8_t weak,
                                              std::uint8_t sequence) {
  std::vector<std::uint8_t> r;
  if (model == PadModel::DualShock4 && !bluetooth) {
    r.assign(32, 0);
    r[0] = 0x05, r[1] = 0x01, r[4] = weak, r[5] = strong;
    return r;
  }
  if (model == PadModel::DualSense && !bluetooth) {
    r.assign(48, 0);
    r[0] = 0x02, r[1] = 0x03, r[3] = weak, r[4] = strong;
    return r;
  }
  r.assign(78, 0);
  if (model == PadModel::DualShock4) {
    r[0] = 0x11, r[1] = 0xC4, r[3] = 0x01, r[6] = weak, r[7] = strong;
  } else {
    // Only the low four bits of the counter are sent, in the upper half of the byte: 0x25 becomes
    // 0x50.
    r[0] = 0x31, r[1] = static_cast<std::uint8_t>((sequence & 0x0F) << 4), r[2] = 0x10, r[3] = 0x03;
    r[5] = weak, r[6] = strong;
  }
  // Bluetooth output reports end in the CRC-32 of 0xA2 and the first 74 bytes.
  const std::uint8_t seed = 0xA2;
  // The seed byte goes into the checksum but not into the report. The second call carries on from
  // the first, and must run after the other bytes are set.
  std::uint32_t crc = base::crc32(std::span<const std::uint8_t>(&seed, 1));
  crc = base::crc32(std::span<const std::uint8_t>(r.data(), 74), crc);
  // Lowest byte first, filling 74 to 77.
  for (int i = 0; i < 4; ++i) r[74 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return r;
}

std::uint8_t motor_byte(float sum) {
  // Written as a negated test so that NaN gives 0 too, like negative sums.
  if (!(sum > 0.0f)) return 0;
  return static_cast<std::uint8_t>(std::clamp(std::min(sum, 1.0f) * 255.0f, 0.0f, 255.0f));
}

}  // namespace pads::playstation
