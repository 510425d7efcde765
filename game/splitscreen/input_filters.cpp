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

void apply_hub_filter(PlayerInput& input, const HubFilterFacts& facts, bool editor_open) {
  if (!facts.hub) return;
  if (editor_open) {
    input.keys.reset_all();
    input.mouse.reset_all();
    return;
  }
  // F (use) and G (hold) stay: the hub reads them from the record itself.
  if (facts.training_area) {
    drop_keys(input, {KeyCode::F5, KeyCode::F13});
  } else {
    drop_keys(input, {KeyCode::KeyR, KeyCode::KeyV, KeyCode::KeyB, KeyCode::KeyN, KeyCode::KeyI, KeyCode::F5,
                      KeyCode::Digit1, KeyCode::Digit2, KeyCode::Digit3, KeyCode::Digit4, KeyCode::Digit5,
                      KeyCode::Digit6, KeyCode::Digit7, KeyCode::F13});
    drop_mouse_buttons(input);
  }
  input.scroll = 0.0f;
}

void apply_campaign_filter(PlayerInput& input, bool weapons_taken) {
  if (!weapons_taken) return;
  drop_keys(input, {KeyCode::KeyG, KeyCode::KeyR, KeyCode::KeyV, KeyCode::KeyB, KeyCode::KeyN, KeyCode::Digit1,
                    KeyCode::Digit2, KeyCode::Digit3, KeyCode::Digit4, KeyCode::Digit5});
  drop_mouse_buttons(input);
  input.scroll = 0.0f;
}

}  // namespace splitscreen
