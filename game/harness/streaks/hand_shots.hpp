#pragma once
// Photograph runs of the call-in hands, for comparing their motion with the
// filmed takes; each is added only while its variable is set, its value the
// folder (made when the first shot is due; empty: the working folder).
//
// TARNWICK_HANDSHOT: ten shots a second while any pawn holds the hardpoint
// hands, numbered h000.png, h001.png, ...
//
// TARNWICK_MOCAPSHOT: the phone's raise, press and put-away 15 times a
// second. Each raise starts a new take; a file is named for its take, its
// phase and the milliseconds since the phase began (c1_raise_0067.png).
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/killstreaks/killstreaks.hpp"

namespace harness::streaks::hands {

// The phone run's own state.
struct MocapShots {
  float next = 0;                   // match time of the next shot
  std::uint32_t take = 0;           // raises seen
  std::optional<float> raise_start;  // phase start of the last raise seen
};

// "c<take>_<raise|press|putaway>_<ms>.png": the take at least 1, the
// milliseconds since the phase began rounded, at least 0, four digits at least.
std::string mocap_shot_name(std::uint32_t take, killstreaks::hands::HandsPhase phase, float since_phase_start);

// One frame with the phone in `phase` (RaiseItem, Press or PutAway): counts a
// new raise, and gives the file name when a shot is due (the next one 1/15 s later).
std::optional<std::string> mocap_shot_step(MocapShots& shots, killstreaks::hands::HandsPhase phase, float phase_start, float now);

// The phone run's system: the first pawn holding the phone in one of its
// phases is photographed into TARNWICK_MOCAPSHOT's folder.
void mocap_screenshots(eng::World& world);

// The hands run's folder.
struct HandShots {
  std::string folder;
};

// The hands run's system: a shot into HandShots' folder every tenth of a
// second while any pawn holds the hands.
void hand_screenshots(eng::World& world);

// Adds each run whose variable is set at build time, after the hands'
// advance (the product adds that in KillstreaksPlugin, before this plugin).
struct HandShotsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::streaks::hands
