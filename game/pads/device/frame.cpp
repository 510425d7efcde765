/*
 * Builds a PadFrame from the engine pad, the context and the previous frame. The previous frame
 * supplies the trigger hysteresis, the sprint latch and the look-hold time, and NavRepeat carries
 * the menu timer, so both must be handed on from call to call for the same pad.
 */
#include "game/pads/device/frame.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace pads::device {
namespace {

using B = eng::GamepadButton;

constexpr float kLookCurve = 1.8f;
// A trigger switches on above 0.3 and stays on until it falls to 0.2 or less, so 0.25 keeps firing
// but doesn't start it.
constexpr float kTriggerOn = 0.3f, kTriggerStay = 0.2f;
constexpr float kSprintForward = 0.3f;
constexpr float kNavThreshold = 0.5f;
constexpr float kFirstRepeat = 0.4f, kRepeat = 0.12f;
constexpr float kScrollDeadZone = 0.16f;
constexpr float kLookHold = 0.95f;

int sign(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

// The trigger's analogue value, full when the pad reports it pressed.
float trigger(const eng::Gamepad& pad, eng::GamepadAxis axis, B button) {
  float v = pad.axis(axis);
  if (!std::isfinite(v)) v = 0.0f;
  return pad.buttons.pressed(button) ? 1.0f : v;
}

bool held(float value, bool was_on) { return value > (was_on ? kTriggerStay : kTriggerOn); }

}  // namespace

glm::vec2 dead_zone_stick(glm::vec2 raw, float dz) {
  dz = std::isfinite(dz) ? std::clamp(dz, 0.0f, 0.9f) : 0.0f;
  const float l = std::sqrt(raw.x * raw.x + raw.y * raw.y);
  // Written as a negation so that a NaN length also gives zero; a centred stick ends here too,
  // before the division by l.
  if (!(l > dz)) return {0.0f, 0.0f};
  // With a dead zone of 0.16, a push of 0.58 gives 0.42 / 0.84 = 0.5. The limit of 0.9 on dz keeps
  // the divisor above zero.
  return raw / l * std::min((l - dz) / (1.0f - dz), 1.0f);
}

PadFrame cleared_frame(const PadFrame& previous) {
  PadFrame f;
  f.nav.x = previous.nav.x;
  f.nav.y = previous.nav.y;
  return f;
}

PadFrame read_pad_frame(const eng::Gamepad& pad, std::uint8_t context, const PadFrame& previous, NavRepeat& repeat,
                        float elapsed, float dt, DeadZones zones) {
  const auto& b = pad.buttons;
  PadFrame f;
  const glm::vec2 raw_left = pad.left_stick();
  const glm::vec2 move = dead_zone_stick(raw_left, zones.left);
  glm::vec2 look = dead_zone_stick(pad.right_stick(), zones.right);
  // The curve acts on the length alone and keeps the direction: a push of 0.5 becomes about 0.29.
  if (look != glm::vec2(0.0f)) {
    const float l = glm::length(look);
    look = look / l * std::pow(l, kLookCurve);
  }
  const bool play = context == kContextPlay;

  // Outside play fire and ads stay 0, which makes apply_pad_bindings let go of the mouse buttons
  // it holds for the triggers.
  if (play) {
    f.fire = held(trigger(pad, eng::GamepadAxis::RightZ, B::RightTrigger2), previous.fire != 0);
    f.ads = held(trigger(pad, eng::GamepadAxis::LeftZ, B::LeftTrigger2), previous.ads != 0);
    f.ads_pressed = f.ads && !previous.ads;
  }
  // A stick click starts the sprint only with the stick forward, and a second click ends it. As
  // the latch follows the previous frame's final sprint value, firing, aiming or slowing down also
  // ends it until the next click.
  bool latch = false;
  if (play) {
    if (previous.sprint)
      latch = !b.just_pressed(B::LeftThumb);
    else
      latch = b.just_pressed(B::LeftThumb) && move.y > kSprintForward;
  }

  // The direction: the d-pad first, else the raw left stick's dominant axis.
  // A d-pad button pressed during the frame counts even if it was let go
  // before the frame ended (a quick tap in a slow frame).
  const auto dpad = [&](B button) { return b.pressed(button) || b.just_pressed(button); };
  int nx = 0, ny = 0;
  const float dh = float(dpad(B::DPadRight)) - float(dpad(B::DPadLeft));
  const float dv = float(dpad(B::DPadUp)) - float(dpad(B::DPadDown));
  if (dh != 0.0f || dv != 0.0f) {
    nx = std::abs(dh) > kNavThreshold ? sign(dh) : 0;
    ny = std::abs(dv) > kNavThreshold ? -sign(dv) : 0;
    // On a d-pad diagonal the vertical step wins.
    if (nx != 0 && ny != 0) nx = 0;
  } else if (std::sqrt(raw_left.x * raw_left.x + raw_left.y * raw_left.y) > kNavThreshold) {
    if (std::abs(raw_left.x) > std::abs(raw_left.y))
      nx = sign(raw_left.x);
    else
      ny = -sign(raw_left.y);
  }
  f.nav.x = nx;
  f.nav.y = ny;
  // The direction's button let go and pressed again within the frame (or
  // pressed and let go) is a new press, not the held step's repeat.
  const B toward = nx > 0 ? B::DPadRight : nx < 0 ? B::DPadLeft : ny > 0 ? B::DPadDown : B::DPadUp;
  const bool pressed_again = (nx != 0 || ny != 0) && b.just_pressed(toward) && b.just_released(toward);
  const bool menus = context == kContextMenu || context == kContextFrontend;
  // A new direction steps at once, again after 0.4 s and then every 0.12 s: held from 2.0 s, it
  // steps at about 2.0, 2.4 and 2.52. The next time is counted from the current frame, so a slow
  // frame gives one step and no burst.
  if (menus && (nx != 0 || ny != 0)) {
    if (repeat.present && repeat.x == nx && repeat.y == ny && !pressed_again) {
      if (elapsed >= repeat.next) {
        f.nav.present = 1;
        repeat.next = elapsed + kRepeat;
      }
    } else {
      f.nav.present = 1;
      repeat = NavRepeat{1, nx, ny, elapsed + kFirstRepeat};
    }
  } else {
    repeat = NavRepeat{};
  }

  if (play) {
    f.move_stick = move;
    f.look_stick = look;
    f.use_held = b.pressed(B::West);
    f.l3_held = b.pressed(B::LeftThumb);
    // The look stick is already curved here, so passing 0.95 takes about 0.97 of the rescaled
    // push.
    f.look_hold = glm::length(look) > kLookHold ? previous.look_hold + dt : 0.0f;
  } else if (menus) {
    f.scroll = dead_zone_stick(pad.right_stick(), kScrollDeadZone);
    f.face_pressed = b.just_pressed(B::South) || b.just_pressed(B::East);
  }
  f.sprint = latch && !f.ads && !f.fire && !(f.move_stick.y < kSprintForward);
  bool pressed_other = false;
  // Start alone doesn't mark the pad as used.
  for (B button : b.get_just_pressed())
    if (button != B::Start) pressed_other = true;
  f.active = pressed_other || move != glm::vec2(0.0f) || look != glm::vec2(0.0f);
  return f;
}

}  // namespace pads::device
