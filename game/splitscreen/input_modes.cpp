/*
 * Rebuilds a slot's canonical key and mouse state each frame from the real devices. The
 * translation first gathers everything that should be held into plain lists, then settles the
 * slot's state against them, so that presses and releases come out as differences from the frame
 * before. The slot's state and its toggle latches must therefore be the same object from frame to
 * frame.
 */
#include "game/splitscreen/input_modes.hpp"

#include <algorithm>

namespace splitscreen {
namespace {

// These must match the action numbers of the rows passed in, or the modes would act on other
// actions.
constexpr std::size_t kForward = 0, kCrouch = 5, kProne = 6, kSprint = 7, kAds = 11;


template <class T>
bool has(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

bool pressed(const RealInput& r, const KeyBinding& b) {
  if (const auto* k = std::get_if<eng::KeyCode>(&b)) return r.keys.pressed(*k);
  return r.mouse.pressed(std::get<eng::MouseButton>(b));
}
bool just_pressed(const RealInput& r, const KeyBinding& b) {
  if (const auto* k = std::get_if<eng::KeyCode>(&b)) return r.keys.just_pressed(*k);
  return r.mouse.just_pressed(std::get<eng::MouseButton>(b));
}
bool just_released(const RealInput& r, const KeyBinding& b) {
  if (const auto* k = std::get_if<eng::KeyCode>(&b)) return r.keys.just_released(*k);
  return r.mouse.just_released(std::get<eng::MouseButton>(b));
}
bool injected(const RealInput& r, const KeyBinding& b) {
  if (const auto* k = std::get_if<eng::KeyCode>(&b)) return has(r.injected_keys, *k);
  return has(r.injected_mouse, std::get<eng::MouseButton>(b));
}

// Clearing first ends the last frame's presses and releases. An input held in both frames is
// pressed again without counting as newly pressed.
template <class T>
void settle(eng::ButtonInput<T>& state, const std::vector<T>& held) {
  state.clear();
  // A copy, since the releases below change the state being walked.
  const std::vector<T> was = state.get_pressed();
  for (const T& b : was)
    if (!has(held, b)) state.release(b);
  for (const T& b : held) state.press(b);
}

}  // namespace

InputModes read_input_modes(std::span<const BindingRow> rows, const settings::Settings& record) {
  InputModes m;
  for (const BindingRow& row : rows) {
    const bindings::KeyBindings* bound = settings::bound_inputs(record, row.setting);
    // A binding that is present but empty stays empty: the action then has no input, and its
    // canonical key is still claimed.
    m.bindings.push_back({row.action, row.canonical, bound ? *bound : std::vector<KeyBinding>{row.canonical}});
  }
  m.ads_toggle = record.ads_toggle;
  m.crouch_toggle = record.crouch_toggle;
  m.sprint_toggle = record.sprint_toggle;
  return m;
}

void translate_keys(const InputModes& modes, SlotKeys& slot, const RealInput& real) {
  std::vector<eng::KeyCode> keys;
  std::vector<eng::MouseButton> mouse;
  std::vector<KeyBinding> fresh;
  auto hold = [&](const KeyBinding& b) {
    if (const auto* k = std::get_if<eng::KeyCode>(&b)) {
      if (!has(keys, *k)) keys.push_back(*k);
    } else if (!has(mouse, std::get<eng::MouseButton>(b))) {
      mouse.push_back(std::get<eng::MouseButton>(b));
    }
  };
  // Inputs bound to an action, or canonical keys of one, never pass as themselves.
  auto claimed = [&](const KeyBinding& b) {
    // With jump rebound from Space to X, both are claimed: X arrives only as Space, and a real
    // Space does nothing.
    for (const auto& [a, canonical, inputs] : modes.bindings)
      if (canonical == b || has(inputs, b)) return true;
    return false;
  };
  // A key pressed and let go within one frame (a quick tap or click) counts
  // as held for that frame, so the record shows its press; it is let go in the next.
  for (eng::KeyCode k : real.keys.get_pressed())
    if (!claimed(KeyBinding(k))) hold(k);
  for (eng::KeyCode k : real.keys.get_just_pressed())
    if (!claimed(KeyBinding(k))) hold(k);
  for (eng::MouseButton b : real.mouse.get_pressed())
    if (!claimed(KeyBinding(b))) hold(b);
  for (eng::MouseButton b : real.mouse.get_just_pressed())
    if (!claimed(KeyBinding(b))) hold(b);

  // Worked out before the main loop so that sprint does not depend on the order of the rows. A
  // forward key pressed by the pad counts too.
  bool forward = false;
  for (const auto& [a, canonical, inputs] : modes.bindings)
    if (a == kForward)
      for (const KeyBinding& b : inputs) forward = forward || pressed(real, b);

  for (const auto& [a, canonical, inputs] : modes.bindings) {
    bool held = false, tapped = false, released = false;
    for (const KeyBinding& b : inputs) {
      released = released || just_released(real, b);
      // The pad's presses must not flip a toggle; they are added as themselves after this loop.
      if (injected(real, b)) continue;
      held = held || pressed(real, b) || just_pressed(real, b);
      tapped = tapped || just_pressed(real, b);
    }
    if (a == kAds && modes.ads_toggle) {
      if (tapped) slot.ads_latch = !slot.ads_latch;
      // The latch replaces the button's own state: one tap holds the aim until the next tap,
      // however long the button is down.
      held = slot.ads_latch;
    }
    if (a == kSprint && modes.sprint_toggle) {
      if (tapped) slot.sprint_latch = !slot.sprint_latch;
      // Without forward the latch drops, even if tapped on this frame, but a sprint key physically
      // down is still reported.
      if (forward)
        held = held || slot.sprint_latch;
      else
        slot.sprint_latch = false;
    }
    // Crouch held: letting go presses the key again, so the stance flips back.
    if (!modes.crouch_toggle && (a == kCrouch || a == kProne) && released) fresh.push_back(canonical);
    if (held) hold(canonical);
  }
  // These skip the claimed check, so the pad's Space stays Space even when jump is rebound.
  for (eng::KeyCode k : real.injected_keys)
    if (real.keys.pressed(k) || real.keys.just_pressed(k)) hold(k);
  for (eng::MouseButton b : real.injected_mouse)
    if (real.mouse.pressed(b) || real.mouse.just_pressed(b)) hold(b);
  settle(slot.keys, keys);
  settle(slot.mouse, mouse);
  // Must follow the settling, which would release these again. The release before the press makes
  // it a new press even if another input still holds the key; the next frame lets it go unless
  // something holds it.
  for (const KeyBinding& b : fresh) {
    if (const auto* k = std::get_if<eng::KeyCode>(&b)) {
      slot.keys.release(*k);
      slot.keys.press(*k);
    } else {
      slot.mouse.release(std::get<eng::MouseButton>(b));
      slot.mouse.press(std::get<eng::MouseButton>(b));
    }
  }
}

}  // namespace splitscreen
