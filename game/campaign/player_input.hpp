#pragma once
// The campaign player's input as the level scripts read it each frame: the
// commands held down (the scripts' button tests), the stance and how far he
// aims down the sights; and what an unattended run forces on top of it (its
// drivers are game/harness/campaign).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "lsc/level/level.hpp"

namespace splitscreen {
struct PlayerInput;
}

namespace campaign::input {

// What the player holds this frame: the keys and mouse buttons, and the
// pad's buttons (most of them as the keys and mouse buttons its bindings
// hold down, its use and special-grenade buttons read from the pad).
struct HeldButtons {
  bool fire = false;   // left mouse button (the pad's right trigger), the forced or driven trigger
  bool aim = false;    // right mouse button (the pad's left trigger)
  bool use = false;    // F, the pad's West button
  bool melee = false;  // V (the pad's right stick click)
  bool frag = false;   // G (the pad's right bumper)
  bool smoke = false;  // Q, the pad's left bumper
};
// The held buttons of one frame's input; `pad` is the player's pad, when
// his input comes from one; `forced_fire` holds the fire button.
HeldButtons held_buttons(const splitscreen::PlayerInput* input, const eng::ButtonInput<eng::GamepadButton>* pad,
                         bool forced_fire);

// The held command names in the scripts' order: "+attack", "+speed_throw"
// (also while `ads` is above 0.5), "+activate", "+melee", "+frag", "+smoke".
std::vector<std::string> held_commands(const HeldButtons& held, float ads);

// The level's name of a mover's stance index (0 stand, 1 crouch, 2 prone).
std::string_view stance_name(std::uint8_t stance);

// One frame of the player's input for the scripts.
struct ScriptInput {
  std::vector<std::string> held;
  std::string stance = "stand";
  float ads = 0;
  bool force_ads = false;
  std::uint8_t force_throw = 0;
};
struct ForcedInput;
// The frame's input with what is forced on it: a forced aim raises it to at
// least 0.6, a forced stance replaces the mover's.
ScriptInput script_input_frame(const HeldButtons& held, float ads, std::uint8_t stance, const ForcedInput& forced);
// The frame's input into the level state (its held commands, stance and aim).
void write_script_input(lsc::level::LevelState& level, const ScriptInput& in);

// Resource: what an unattended run forces on the player this frame. The
// campaign's drivers (game/harness/campaign) fill it ahead of the level's
// frame; in a played mission it stays as it starts, forcing nothing. The
// campaign reads it: the aim and the throw onto the player's input
// (campaign_scripted_input), the stance and the trigger into the scripts'
// input, the presses, commands, menu answers and placements into the
// level's frame.
struct ForcedInput {
  bool ads = false;
  std::uint8_t throw_kind = 0;                     // 1 a frag, 2 the special grenade
  std::optional<std::string> stance{};             // the stance the scripts see instead of the mover's
  bool fire = false;                               // the trigger held all along; the scripted weapons' hits are logged
  bool use = false;                                // the use key pressed
  std::vector<std::string> commands{};             // script commands given this frame, after the player's own
  bool commands_cycle_guns = false;                // a "weapnext" command turns the player's guns round
  std::vector<std::string> menu_responses{};       // answered to the level's menu, in order
  std::vector<std::array<float, 4>> placements{};  // x, y, z (level inches) and yaw: the player put there
};
void set_campaign_force_input(eng::World& world, bool ads, std::uint8_t throw_kind);
// The resource, or one forcing nothing when there is none.
const ForcedInput& forced_input(const eng::World& world);

// Component on the local player: whether a driver holds his trigger. It goes
// with the player's entity, so a later player (the next mission's, another
// app's) starts with the trigger let go.
struct HeldTrigger {
  bool held = false;
};
// Whether `player`'s trigger is held; false without the component.
bool trigger_held(const eng::World& world, eng::Entity player);
// Holds or lets go of `player`'s trigger (adding the component when needed).
void set_trigger_held(eng::World& world, eng::Entity player, bool held);

// The systems (registered by the campaign plugin): the input into the level
// before the scripts run; the forced aim and throw onto the player's input.
void campaign_player_input(eng::World& world);
void campaign_scripted_input(eng::World& world);

}  // namespace campaign::input
