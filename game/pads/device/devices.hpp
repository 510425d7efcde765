#pragma once
// The pads as devices, below the gamepad core: the device kinds, the device
// in use and the list of usable devices, what the active pad presses into
// the keyboard and mouse, the private records of split-screen pad players,
// the PlayStation pads read over HID, the pad sets, and feeding an engine
// pad by hand (virtual pads of the harnesses). The gamepad core fills these;
// the local players' input reads them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/pads/device/bindings.hpp"
#include "game/pads/device/frame.hpp"
#include "game/pads/playstation/report.hpp"

namespace pads::device {

// Device kinds: the two pad families, and the keyboard and mouse.
inline constexpr std::uint8_t kXbox = 0, kPlayStation = 1, kKeyboardMouse = 2;

struct ActiveDevice {
  std::optional<eng::Entity> pad;  // may name the last pad while the kind is keyboard and mouse
  std::uint8_t kind = kKeyboardMouse;
  friend bool operator==(const ActiveDevice&, const ActiveDevice&) = default;
};

struct DeviceEntry {
  std::optional<eng::Entity> pad;  // none: the keyboard and mouse
  std::string name;
  friend bool operator==(const DeviceEntry&, const DeviceEntry&) = default;
};
struct Devices {
  std::vector<DeviceEntry> list;
};

// What the active pad holds or taps this frame.
struct PadInjected {
  std::vector<eng::KeyCode> keys;
  std::vector<eng::MouseButton> mouse;
};

// A split-screen pad player's own record.
struct SlotPad {
  BindingState bindings;
  PadFrame frame;
  NavRepeat repeat;
  eng::ButtonInput<eng::KeyCode> keys;
  eng::ButtonInput<eng::MouseButton> mouse;
  float scroll = 0.0f;
  std::uint8_t family = kXbox;
};
struct SlotPads {
  std::map<eng::Entity, SlotPad> pads;
};

namespace sony {
// On the engine pads of PlayStation pads read over HID.
struct HidPad {};
struct SonyPad {
  eng::Entity entity;
  std::optional<pads::playstation::PadState> sent;
  pads::playstation::PadState current;
};
struct SonyPads {
  std::map<std::uint32_t, SonyPad> pads;
};
}  // namespace sony

namespace test {
// On the pad test's virtual pad.
struct VirtualPad {};
}  // namespace test

// The set of the pad systems in the pre-update schedule.
enum class PadSet : std::uint8_t { Update };
// The first-schedule sets in which invented pads are fed.
enum class PadFeed : std::uint8_t { Produce };

// The engine's pads that may drive the game, in the engine's order: the
// walk through the vendor filter, whose marker is the harnesses' virtual pad
// and the HID-read PlayStation pad (both always pass). Keyboard-and-mouse
// vendors' devices stay out, and so does a PlayStation pad seen a second time
// through the platform while HID reads pads. Every walk of the pads that
// drives input goes through here.
struct UsablePad {
  eng::Entity entity;
  const eng::Gamepad* pad;
};
std::vector<UsablePad> usable_pads(const eng::World& world);
// Whether this pad is one of them.
bool usable_pad(const eng::World& world, eng::Entity pad);

// Feeding an engine pad a raw change, as its hardware would.
void apply_pad_change(eng::Gamepad& pad, const pads::playstation::PadChange& change);
// A new engine pad with this name and ids, announced as connected; it
// carries test::VirtualPad.
eng::Entity spawn_virtual_gamepad(eng::World& world, std::string name, std::uint16_t vendor, std::uint16_t product);

}  // namespace pads::device
