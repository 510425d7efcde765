#pragma once
// The player's presses of a frame as the level scripts' command names: the
// use key, the mouse buttons and wheel and the key table, then whatever the
// developer driver adds. The melee command strikes in the level and the
// next-weapon command may cycle the scripts' gun list; every command is then
// notified to the scripts that registered under its name.
#include <span>
#include <string>
#include <vector>

#include "lsc/level/level.hpp"

namespace splitscreen {
struct PlayerInput;
}
namespace campaign::script {
struct LevelRunner;
}

namespace campaign::commands {

// The frame's command names: "+activate" and "+usereload" when `use` (the F
// key or the driver's use schedule), then the mouse, the wheel and the keys
// of `input` (none: no input state this frame).
std::vector<std::string> input_commands(bool use, const splitscreen::PlayerInput* input);

// The unit vector of a view (yaw, pitch in radians, the game's angles) in the level's axes.
lsc::level::Vec3 level_facing(float yaw, float pitch);

// Carries the commands out in order: "+melee" strikes from `eye` along
// `facing` (level units), "weapnext" moves the first of two or more script
// guns to the end when `cycle_guns`, and each is notified by name.
void apply_commands(script::LevelRunner& r, std::span<const std::string> commands, const lsc::level::Vec3& eye,
                    const lsc::level::Vec3& facing, bool cycle_guns);

}  // namespace campaign::commands
