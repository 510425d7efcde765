#pragma once
// The sets gamepad publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace gamepad {

enum class GamepadOrder : std::uint8_t {
  // pad_rumble: reads eng::Messages<combat::Damage>.
  PadRumble,
};

}  // namespace gamepad

namespace gamepad::assist {


}  // namespace gamepad::assist

namespace gamepad::prompts {

enum class PromptsOrder : std::uint8_t {
  // pad_hint_visibility: shares no declared state with the systems ordered against it.
  PadHintVisibility,
};

}  // namespace gamepad::prompts
