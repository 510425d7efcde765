/*
 * Turns a pad's buttons and processed frame into presses on a key state, a mouse state and a wheel
 * sum. Each call of apply_pad_bindings first ends the taps of the call before, then lets go of
 * what is no longer held, then presses what is new. BindingState carries this between calls, so
 * one pad and its targets need the same state object each time.
 */
#include "game/pads/device/bindings.hpp"

#include <algorithm>

namespace pads::device {
namespace {

using B = eng::GamepadButton;
using K = eng::KeyCode;

constexpr float kProneHold = 0.3f;

void press(BindingTargets& t, const PadInput& in) {
  if (const auto* k = std::get_if<K>(&in))
    t.keys.press(*k);
  else
    t.mouse.press(std::get<eng::MouseButton>(in));
}
void release(BindingTargets& t, const PadInput& in) {
  if (const auto* k = std::get_if<K>(&in))
    t.keys.release(*k);
  else
    t.mouse.release(std::get<eng::MouseButton>(in));
}

// Whether a held pair's button is still down: the triggers by the frame's
// hysteresis, the rest by the pad.
bool down(const eng::Gamepad& pad, const PadFrame& frame, B button) {
  if (button == B::RightTrigger2) return frame.fire != 0;
  if (button == B::LeftTrigger2) return frame.ads != 0;
  return pad.buttons.pressed(button);
}

}  // namespace

std::optional<K> pad_binding_key(B button, std::uint8_t context, bool select_held, const BindingFlags& f) {
  if (context == kContextMenu || context == kContextFrontend) {
    switch (button) {
      case B::South: return K::Enter;
      case B::East: return K::Escape;
      case B::Start: return context == kContextMenu ? K::Escape : K::Enter;
      default: return std::nullopt;
    }
  }
  if (context != kContextPlay) return std::nullopt;
  switch (button) {
    case B::South: return K::Space;
    case B::East: return f.tactical ? std::optional<K>(K::KeyV) : std::nullopt;
    case B::West: return K::KeyR;
    case B::LeftTrigger: return K::Digit4;   // left bumper
    case B::RightTrigger: return K::KeyG;    // right bumper
    case B::Select: return K::Tab;
    case B::Start: return K::Escape;
    // Select works as a modifier: with it held, this button gives F5 and d-pad down gives B
    // instead of I, unless the kill-streak flag claims the d-pad first.
    case B::RightThumb:
      if (select_held) return K::F5;
      return f.tactical ? std::nullopt : std::optional<K>(K::KeyV);
    case B::DPadUp: return f.killstreak ? K::F14 : K::KeyN;
    case B::DPadDown:
      if (f.killstreak) return K::F15;
      return select_held ? K::KeyB : K::KeyI;
    case B::DPadLeft: return f.killstreak ? K::F16 : K::Digit3;
    case B::DPadRight: return K::F13;
    default: return std::nullopt;
  }
}

void apply_pad_bindings(const eng::Gamepad* pad, std::uint8_t context, const PadFrame& frame, BindingState& state,
                        BindingTargets t, bool text_entry, float elapsed, const BindingFlags& flags) {
  // A tap's key stays down from one call to the next, so code reading the keys in between sees it.
  for (const PadInput& in : state.release) release(t, in);
  state.release.clear();
  if (!pad) {
    for (const auto& [button, in] : state.held) release(t, in);
    state.held.clear();
    state.crouch_press.reset();
    return;
  }
  // Each pair keeps the input that was pressed, so a change of context or flags can't strand a
  // key: d-pad up pressed as F14 still releases F14 after the kill-streak flag clears.
  std::erase_if(state.held, [&](const std::pair<B, PadInput>& pair) {
    if (down(*pad, frame, pair.first)) return false;
    release(t, pair.second);
    return true;
  });
  const bool select_held = pad->buttons.pressed(B::Select);
  for (B button : pad->buttons.get_just_pressed()) {
    if (text_entry && (button == B::South || button == B::East)) continue;
    if (auto key = pad_binding_key(button, context, select_held, flags)) {
      press(t, *key);
      state.held.emplace_back(button, *key);
    }
  }
  // A started crouch press is forgotten outside play, so letting the button go in a menu doesn't
  // crouch.
  if (context != kContextPlay) {
    state.crouch_press.reset();
    return;
  }
  auto holds = [&](B button) {
    return std::any_of(state.held.begin(), state.held.end(), [&](const auto& p) { return p.first == button; });
  };
  // frame.fire stays set while the trigger is held; the held list limits this to one press per
  // pull.
  if (frame.fire && !holds(B::RightTrigger2)) {
    press(t, eng::MouseButton::left());
    state.held.emplace_back(B::RightTrigger2, eng::MouseButton::left());
  }
  if (frame.ads && !holds(B::LeftTrigger2)) {
    press(t, eng::MouseButton::right());
    state.held.emplace_back(B::LeftTrigger2, eng::MouseButton::right());
  }
  if (pad->buttons.just_pressed(B::North)) t.wheel += 1.0f;

  const B crouch = flags.tactical ? B::RightThumb : B::East;
  if (pad->buttons.just_pressed(crouch)) state.crouch_press = elapsed;
  if (!state.crouch_press) return;
  auto tap = [&](K key) {
    press(t, key);
    state.release.emplace_back(key);
    state.crouch_press.reset();
  };
  if (pad->buttons.pressed(crouch)) {
    // Pressed at 10.0 s and still down at 10.35 s, the button taps left Control, and the reset in
    // tap keeps the later release from tapping C too.
    if (elapsed - *state.crouch_press >= kProneHold) tap(K::ControlLeft);
  } else {
    tap(flags.cover_play && flags.cover ? K::KeyX : K::KeyC);
  }
}

}  // namespace pads::device
