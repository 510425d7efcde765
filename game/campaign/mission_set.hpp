#pragma once
// The mission's steps as sets, for the features ordered around them.
#include <cstdint>

namespace campaign {

// Steps of a mission that the hub follows: it holds the bots' recording and
// sets the players' input context as the mission does, so it takes them
// after the mission's. Mark: the level is marked running as the match's
// content starts (OnEnter InGame); Start: the mission itself starts after the
// map is loaded (OnEnter InGame); Exit: the mission is left (OnExit InGame);
// InputContext: the mission's input context (Update, the Input phase);
// AutoFire: a driver's held trigger pressed on the first slot (Update, the
// Input phase). Screens: the loading bar and the script's HUD (Update, the
// Input phase), which build and show their nodes ahead of the frame: the
// hub's ambient life, the pads' hints and the map editor follow them.
enum class MissionSet : std::uint8_t { Mark, Start, Exit, InputContext, AutoFire, Screens };

}  // namespace campaign
