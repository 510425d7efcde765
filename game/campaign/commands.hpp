#pragma once
// The player's presses of a frame as the level scripts' command names: the
// use key, the mouse buttons and wheel and the key table (from the keyboard
// and mouse, and from a pad), then whatever the developer driver adds. The melee command strikes in the level and the
// next-weapon command may cycle the scripts' gun list; every command is then
// notified to the scripts that registered under its name.
#include <span>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/input/input.hpp"
#include "lsc/level/level.hpp"

namespace splitscreen {
struct PlayerInput;
}
namespace campaign::script {
struct LevelRunner;
}

namespace campaign::commands {

using PadButtons = eng::ButtonInput<eng::GamepadButton>;

// The buttons of the pad the player's input comes from; none while it comes
// from the keyboard and mouse.
const PadButtons* player_pad_buttons(const eng::World& world, const splitscreen::PlayerInput& input);

// The pad's use button (West, which also reloads): pressed in this frame, and held.
bool pad_use_pressed(const PadButtons* pad);
bool pad_use_held(const PadButtons* pad);
// The pad's special-grenade button (the left bumper), held; the scripts
// hear it as their smoke grenade.
bool pad_smoke_held(const PadButtons* pad);

// The frame's command names: "+activate" and "+usereload" when `use` (the F
// key, the pad's use button or the driver's use schedule), then the mouse,
// the wheel and the keys of `input` (none: no input state this frame). A
// pad reaches most of them through the keys and mouse buttons its bindings
// press into `input` (the triggers, the next-weapon button as a wheel step,
// reload, melee, frag, jump, crouch and prone, the first action slot); the
// key table's rows that no binding presses are read from `pad`: the left
// bumper gives "+smoke", the left stick's click "+breath_sprint".
std::vector<std::string> input_commands(bool use, const splitscreen::PlayerInput* input,
                                        const PadButtons* pad = nullptr);

// The unit vector of a view (yaw, pitch in radians, the game's angles) in the level's axes.
lsc::level::Vec3 level_facing(float yaw, float pitch);

// Carries the commands out in order: "+melee" strikes from `eye` along
// `facing` (level units), "weapnext" moves the first of two or more script
// guns to the end when `cycle_guns`, and each is notified by name.
void apply_commands(script::LevelRunner& r, std::span<const std::string> commands, const lsc::level::Vec3& eye,
                    const lsc::level::Vec3& facing, bool cycle_guns);

}  // namespace campaign::commands
