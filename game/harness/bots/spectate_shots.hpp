#pragma once
// The spectator's screenshot run (TARNWICK_SPECTATE_SHOTS, a folder, while
// spectating a bot): with TARNWICK_SPECTATE_EVERY, 32 pictures of the
// followed bot that many seconds apart from 5 s on; without it, three
// bursts of 16 pictures from the moment the bot opens fire. Then the
// program ends.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::bots {

void spectate_shots(eng::World& world);

// Adds the run's system when the app spectates and the folder is set.
struct SpectateShotsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::bots
