#pragma once
// The HUD photograph (TARNWICK_HUDSHOT, a screenshot folder): in a running
// match, once the local player stands alive in a settled world, another pawn
// is killed by the player's gun; when its kill-feed line has faded in, the
// view is photographed as "hud.png" and the program ends once the renderer
// says the file is written (with an error when it could not write it). It
// waits on the match and the renderer, not on the clock, so a slow start
// only delays it.
#include <optional>

#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::hud {

struct HudShotState {
  enum class Stage : std::uint8_t { Waiting, Killed, Taken, Done } stage = Stage::Waiting;
  float since = 0;  // when the stage began, seconds
};
// What the run sees in one frame.
struct HudShotSeen {
  float now = 0;
  bool player_ready = false;             // one local player, alive, in a settled match
  bool victim = false;                   // another living pawn to kill
  std::optional<float> newest_line_age;  // the kill feed's newest line, seconds old
  std::optional<bool> saved{};           // the photograph written (true) or failed (false) this frame
};
enum class HudShotAction : std::uint8_t { None, Kill, Photograph, Exit, GiveUp, Failed };
// The next step; moves the state along.
HudShotAction hud_shot_next(HudShotState& state, const HudShotSeen& seen);

void hud_shot_run(eng::World& world);

// Adds the run when its switch holds a folder.
struct HudShotPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::hud
