#pragma once
// The processed state of one pad for a frame: dead-zoned sticks with the
// look curve, fire and aim with hysteresis, the sprint latch, a repeating
// menu step, a scroll stick for menus and whether the pad was used at all.
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/input/input.hpp"

namespace pads::device {

// Where the pad's input goes: play, an in-game menu, the front end, nowhere.
inline constexpr std::uint8_t kContextPlay = 0, kContextMenu = 1, kContextFrontend = 2, kContextNone = 3;

struct PadNav {
  std::uint32_t present = 0;  // a step happens this frame
  std::int32_t x = 0, y = 0;  // -1, 0, +1; x +1 right, y +1 down
  friend bool operator==(const PadNav&, const PadNav&) = default;
};

struct PadFrame {
  PadNav nav;
  glm::vec2 move_stick{0.0f};  // +y forward
  glm::vec2 look_stick{0.0f};
  float look_hold = 0.0f;      // seconds the look stick has been pushed past 0.95
  glm::vec2 scroll{0.0f};      // menus only
  std::uint8_t sprint = 0, ads = 0, ads_pressed = 0, fire = 0, face_pressed = 0, use_held = 0, l3_held = 0, active = 0;
  friend bool operator==(const PadFrame&, const PadFrame&) = default;
};

// The menu step's repeat timer.
struct NavRepeat {
  std::uint32_t present = 0;
  std::int32_t x = 0, y = 0;
  float next = 0.0f;  // elapsed seconds of the next repeat
  friend bool operator==(const NavRepeat&, const NavRepeat&) = default;
};

struct DeadZones {
  float left = 0.16f, right = 0.16f;
};

// A stick with a radial dead zone `dz` (limited to 0..0.9), rescaled to 0..1.
glm::vec2 dead_zone_stick(glm::vec2 raw, float dz);

// The sticks take the dead zones of the app's pad settings.
PadFrame read_pad_frame(const eng::Gamepad& pad, std::uint8_t context, const PadFrame& previous, NavRepeat& repeat,
                        float elapsed, float dt, DeadZones zones);

// A frame with no pad: no step, everything from the move stick on zero; the
// held direction is kept.
PadFrame cleared_frame(const PadFrame& previous);

}  // namespace pads::device
