#pragma once
// Each local player's input of the frame, on its pawn: the slot number
// (LocalSlot) and the slot's devices read into one record (PlayerInput).
// Gathering runs in the set InputGathered; the input systems of the player
// read the record after it, so a harness may press keys into it in between.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/input.hpp"
#include "engine/input/key_code.hpp"
#include "game/pads/device/frame.hpp"
#include "game/splitscreen/local_player_count.hpp"
#include "game/splitscreen/local_slot.hpp"

namespace splitscreen {

// Device kinds: 2 is the keyboard and mouse, every other value a pad.
inline constexpr std::uint8_t kKeyboardMouse = 2;

struct PlayerInput {
  bool active = true;                    // the slot's input counts this frame
  std::uint8_t device = kKeyboardMouse;  // the slot's device kind
  std::uint8_t gathered = 0;             // 1 once this frame's input was gathered
  glm::vec2 move{0.0f};                  // pad move stick: x right, y forward, each -1..1
  glm::vec2 look{0.0f};                  // pad look stick: x right, y up
  float look_deflection = 0.0f;          // 0..1
  bool sprint_latch = false;
  bool pad_aim_held = false, pad_aim_pressed = false;
  bool pad_west_held = false;
  bool pad_left_stick_pressed = false;
  eng::ButtonInput<eng::KeyCode> keys;
  eng::ButtonInput<eng::MouseButton> mouse;
  glm::vec2 mouse_motion{0.0f};  // this frame's (dx, dy)
  pads::device::PadFrame pad;         // the slot's pad frame; zero without a pad
  std::optional<eng::Entity> pad_entity;  // the pad in use, when the device is a pad
  float scroll = 0.0f;           // vertical wheel steps of this frame
  // In the hub: the wheel's (or the pad's selection) step of this frame
  // among the hub's choices, -1 the previous, +1 the next, 0 none.
  std::int8_t hub_step = 0;
  // In the hub: the use key (F) pressed this frame and held, and the hold
  // key (G) held. The hub's filter takes both keys out of `keys`, so they
  // reach no weapon, grenade or pickup; the hub reads them here.
  bool hub_use_pressed = false, hub_use_held = false, hub_hold_held = false;
  // In the hub: turned every frame by the hub's filter; under the hub's
  // training fire the fire button is pressed on the frames it is set and
  // released on the others.
  bool hub_fire_toggle = false;

  bool key_held(eng::KeyCode k) const { return keys.pressed(k); }
  bool key_pressed(eng::KeyCode k) const { return keys.just_pressed(k); }
  bool mouse_held(eng::MouseButton b) const { return mouse.pressed(b); }
  bool mouse_pressed(eng::MouseButton b) const { return mouse.just_pressed(b); }
};

// The set in which each frame's PlayerInput is gathered.
enum class InputGathered : std::uint8_t { Gather };

// The team chosen for each split-screen slot (0 Allies, 1 Axis), in slot
// order, from the world's local players; the list may be shorter than the
// number of local players, and is empty without them.
std::vector<std::uint8_t> slot_teams(const eng::World& world);

// Fills every local player's record from its device: the single player
// from the keyboard, the mouse and the active pad; in split screen each
// slot from its own device (the keyboard and mouse, its pad's record, or
// nothing while it waits for a pad). Marks every record gathered.
void gather_player_input(eng::World& world);
// Copies a pad frame into the record's pad fields.
void fill_pad_fields(PlayerInput& input, const pads::device::PadFrame& pad);

// The use button's label in a prompt for a slot's device: the pad's button
// (X on the one family, Square on the other), else the bound key, "F" when
// none is known.
std::string use_button_label(std::uint8_t device, std::string_view bound_key);

struct SplitscreenInputPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace splitscreen
