#pragma once
// The video screenshot run (TARNWICK_CINEMATIC_SHOTS, a folder): while a
// video plays, its shown frame is photographed every TARNWICK_CINEMATIC_EVERY
// seconds (2 by default), named by count and frame number; half a second
// after the video is done (or a second after it went) the program ends.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace harness::cinematic {

void cinematic_screenshots(eng::World& world);

// Adds the run's system, which acts only with its folder set.
struct CinematicShotsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::cinematic
