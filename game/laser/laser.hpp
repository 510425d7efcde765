#pragma once
// The laser feature in the engine: which pawns shine a lit laser and in
// which mode, the laser units on their guns, each pawn's laser ray, the
// beams and dots night vision shows, and the scripted laser test.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace laser {

// Inserts and removes LaserSight and LaserMode from what each pawn carries and sees.
void update_laser_sights(eng::World& world);
// Keeps LaserRay on every live pawn with a lit laser whose emitter pose is known.
void update_laser_rays(eng::World& world);

struct LaserPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace laser
