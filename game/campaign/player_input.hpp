#pragma once
// The campaign player's input as the level scripts read it each frame: the
// commands held down (the scripts' button tests), the stance and how far he
// aims down the sights; and the test switches that aim, throw and change
// stance on a timetable of script time for unattended runs.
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
  bool fire = false;   // left mouse button (the pad's right trigger), the driver's trigger, TARNWICK_CAMPAIGN_FIRE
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

// Whether script time `now` lies in one of the comma-separated "start-end"
// windows (both ends included; an unreadable start is 0, an unreadable or
// missing end has no limit).
bool ads_window_holds(std::string_view windows, double now);
// The throw asked for at `now` by "name@time" items: 1 (the name "frag") or
// 2 (any other name) while time <= now < time + 0.3, the last such item
// winning; 0 when none.
std::uint8_t throw_request(std::string_view items, double now);
// The stance from "name@time" items: the last item whose time has come sets
// it ("prone", "crouch", any other name "stand"); `own` without one.
std::string scripted_stance(std::string_view items, double now, std::string_view own);
// The level's name of a mover's stance index (0 stand, 1 crouch, 2 prone).
std::string_view stance_name(std::uint8_t stance);

// The test switches as read this frame.
struct TestSwitches {
  std::optional<std::string> ads, throws, stance;  // TARNWICK_CAMPAIGN_ADS, _THROW, _STANCE
  static TestSwitches from_environment();
};
// One frame of the player's input for the scripts.
struct ScriptInput {
  std::vector<std::string> held;
  std::string stance = "stand";
  float ads = 0;
  bool force_ads = false;
  std::uint8_t force_throw = 0;
};
ScriptInput script_input_frame(const HeldButtons& held, float ads, std::uint8_t stance, const TestSwitches& tests,
                               double now);
// The frame's input into the level state (its held commands, stance and aim).
void write_script_input(lsc::level::LevelState& level, const ScriptInput& in);

// Resource: the test values the campaign's test input holds the player's
// aim and presses his grenade with, written by campaign_player_input and
// acted on by campaign_scripted_input.
struct ForcedInput {
  bool ads = false;
  std::uint8_t throw_kind = 0;
};
void set_campaign_force_input(eng::World& world, bool ads, std::uint8_t throw_kind);

// The systems (registered by the campaign plugin): the input into the level
// before the scripts run; the test values onto the player's aim and grenade input.
void campaign_player_input(eng::World& world);
void campaign_scripted_input(eng::World& world);

}  // namespace campaign::input
