#pragma once
// DualShock 4 and DualSense reports: decoding input reports (USB and
// Bluetooth layouts) into one pad state, the engine changes between two
// states, and the output report that sets the rumble motors.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/input/input.hpp"

namespace pads::playstation {

enum class PadModel : std::uint8_t { DualSense = 0, DualShock4 = 1 };
std::string_view model_name(PadModel model);
// The model of a Sony product id, if it is one read here.
std::optional<PadModel> model_of_product(std::uint16_t product);

// Button bits of PadState::buttons.
namespace bits {
inline constexpr std::uint32_t kSquare = 1u << 0, kCross = 1u << 1, kCircle = 1u << 2, kTriangle = 1u << 3,
                               kL1 = 1u << 4, kR1 = 1u << 5, kL2 = 1u << 6, kR2 = 1u << 7, kShare = 1u << 8,
                               kOptions = 1u << 9, kL3 = 1u << 10, kR3 = 1u << 11, kPs = 1u << 12,
                               kTouchpad = 1u << 13, kMute = 1u << 14, kUp = 1u << 15, kDown = 1u << 16,
                               kLeft = 1u << 17, kRight = 1u << 18;
}

struct PadState {
  float lx = 0, ly = 0, rx = 0, ry = 0;  // -1..1, +y up
  float l2 = 0, r2 = 0;                  // 0..1
  std::uint32_t buttons = 0;
  friend bool operator==(const PadState&, const PadState&) = default;
};

// One input report (its first byte the report id); none for another id or
// a report too short for its layout.
std::optional<PadState> parse_pad_report(PadModel model, std::span<const std::uint8_t> report);

// A change to pass to the engine's gamepad: an axis value or a button value (0 or 1, the triggers 0..1).
struct PadChange {
  bool axis = false;
  eng::GamepadAxis which_axis = eng::GamepadAxis::LeftStickX;
  eng::GamepadButton which_button = eng::GamepadButton::South;
  float value = 0.0f;
  friend bool operator==(const PadChange&, const PadChange&) = default;
};
// The changes from `previous` (none: everything) to `next`, sticks first,
// then the buttons, then the analogue triggers.
std::vector<PadChange> pad_changes(const std::optional<PadState>& previous, const PadState& next);

// The output report that runs the motors at `strong` and `weak` (0..255).
std::vector<std::uint8_t> build_rumble_report(PadModel model, bool bluetooth, std::uint8_t strong, std::uint8_t weak,
                                              std::uint8_t sequence);

// The motor bytes of the strengths summed: min(1, sum) * 255, truncated.
std::uint8_t motor_byte(float sum);

}  // namespace pads::playstation
