/*
 * Edits one player's gathered input record in place, taking out the keys, buttons and wheel that
 * the hub or the campaign keeps from the match. The hub filter copies what the hub reads into the
 * record's hub_ fields before it drops the raw input, so that order must stay. Between frames it
 * relies on hub_fire_toggle, which the caller has to carry into the next record.
 */
#include "game/splitscreen/input_filters.hpp"

#include <initializer_list>

namespace splitscreen {

namespace {

using eng::KeyCode;
using eng::MouseButton;

void drop_keys(PlayerInput& input, std::initializer_list<KeyCode> keys) {
  for (KeyCode k : keys) input.keys.reset(k);
}
void drop_mouse_buttons(PlayerInput& input) {
  for (MouseButton b : {MouseButton::left(), MouseButton::right(), MouseButton::middle()}) input.mouse.reset(b);
}

}  // namespace

std::int8_t hub_selection_step(float scroll, const pads::device::PadNav& nav) {
  if (scroll > 0.0f) return -1;
  if (scroll < 0.0f) return 1;
  if (nav.present == 0) return 0;
  // A vertical step wins over a horizontal one: y 1 with x -1 gives +1.
  const int d = nav.y != 0 ? nav.y : nav.x;
  return static_cast<std::int8_t>(d < 0 ? -1 : d > 0 ? 1 : 0);
}

std::uint32_t hub_select(std::uint32_t selected, int step, std::int64_t skip, std::uint32_t count) {
  if (count == 0 || step == 0) return selected;
  const std::int64_t n = count, d = step < 0 ? -1 : 1;
  std::int64_t at = static_cast<std::int64_t>(selected % count);
  // At most `count` tries, the last landing on the start again, so the loop ends even when the
  // sole choice is the skipped one.
  for (std::int64_t tries = 0; tries < n; ++tries) {
    // The second modulo lifts a negative remainder: from 0 back among 6, -1 becomes 5.
    at = ((at + d) % n + n) % n;
    if (at != skip) return static_cast<std::uint32_t>(at);
  }
  return selected;
}

void apply_hub_filter(PlayerInput& input, const HubFilterFacts& facts, bool editor_open, bool focus) {
  input.hub_step = 0;
  input.hub_use_pressed = input.hub_use_held = input.hub_hold_held = false;
  if (!facts.hub) return;
  // Returns before the scroll is spent and the fire toggle turned, so both keep their values.
  if (editor_open) {
    input.keys.reset_all();
    input.mouse.reset_all();
    return;
  }
  if (focus) input.hub_step = hub_selection_step(input.scroll, input.pad.nav);
  // F (use) and G (hold) are the hub's: it reads them from these fields,
  // and neither reaches the match, in a training area or out of one.
  input.hub_use_pressed = input.key_pressed(KeyCode::KeyF);
  input.hub_use_held = input.key_held(KeyCode::KeyF);
  input.hub_hold_held = input.key_held(KeyCode::KeyG);
  input.hub_fire_toggle = !input.hub_fire_toggle;
  if (facts.training_area) {
    drop_keys(input, {KeyCode::KeyG, KeyCode::KeyF, KeyCode::F5, KeyCode::F13});
    if (facts.training_fire) {
      // The driver fires from the hip, one shot a press: the trigger is let
      // go between presses, so every gun fires again.
      input.mouse.reset(MouseButton::right());
      if (input.hub_fire_toggle) {
        input.mouse.press(MouseButton::left());
      } else {
        input.mouse.release(MouseButton::left());
        // A press made on this very frame would otherwise still read as a new pull.
        input.mouse.clear_just_pressed(MouseButton::left());
      }
    }
  } else {
    drop_keys(input, {KeyCode::KeyG, KeyCode::KeyR, KeyCode::KeyV, KeyCode::KeyF, KeyCode::KeyB, KeyCode::KeyN,
                      KeyCode::KeyI, KeyCode::F5, KeyCode::Digit1, KeyCode::Digit2, KeyCode::Digit3, KeyCode::Digit4,
                      KeyCode::Digit5, KeyCode::Digit6, KeyCode::Digit7, KeyCode::F13});
    drop_mouse_buttons(input);
  }
  input.scroll = 0.0f;
}

// F, I, F5, Digit6, Digit7 and F13 still pass here, unlike in the hub outside its training areas.
void apply_campaign_filter(PlayerInput& input, bool weapons_taken) {
  if (!weapons_taken) return;
  drop_keys(input, {KeyCode::KeyG, KeyCode::KeyR, KeyCode::KeyV, KeyCode::KeyB, KeyCode::KeyN, KeyCode::Digit1,
                    KeyCode::Digit2, KeyCode::Digit3, KeyCode::Digit4, KeyCode::Digit5});
  drop_mouse_buttons(input);
  input.scroll = 0.0f;
}

}  // namespace splitscreen
