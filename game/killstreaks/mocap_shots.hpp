#pragma once
// TARNWICK_MOCAPSHOT: photographs the phone's raise, press and put-away 15
// times a second, for comparison with the filmed take. Each raise starts a
// new take; a file is named for its take, its phase and the milliseconds
// since the phase began (c1_raise_0067.png).
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/world.hpp"
#include "game/killstreaks/killstreaks.hpp"

namespace killstreaks::hands {

// The system's own state.
struct MocapShots {
  float next = 0;                   // match time of the next shot
  std::uint32_t take = 0;           // raises seen
  std::optional<float> raise_start;  // phase start of the last raise seen
};

// "c<take>_<raise|press|putaway>_<ms>.png": the take at least 1, the
// milliseconds since the phase began rounded, at least 0, four digits at least.
std::string mocap_shot_name(std::uint32_t take, HandsPhase phase, float since_phase_start);

// One frame with the phone in `phase` (RaiseItem, Press or PutAway): counts a
// new raise, and gives the file name when a shot is due (the next one 1/15 s later).
std::optional<std::string> mocap_shot_step(MocapShots& shots, HandsPhase phase, float phase_start, float now);

// The system (Update, only while the variable is set): the first pawn holding
// the phone in one of its phases is photographed into the variable's folder.
void mocap_screenshots(eng::World& world);

}  // namespace killstreaks::hands
