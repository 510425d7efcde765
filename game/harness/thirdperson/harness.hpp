#pragma once
// The systems of the third-person animation test, registered when
// TARNWICK_TPANIM is present.
#include "engine/core/app.hpp"

namespace harness::thirdperson {

// Spawns the actor on the first match frame with one local player and the
// map's information, then drives it through the programme and quits.
void drive_tpanim_actor(eng::World& world);
// Hides the user interface and frames the actor from 4 m behind.
void tpanim_camera(eng::World& world);
// Feet, bone turns, clips and screenshots of the actor's body.
void measure_tpanim(eng::World& world);

// Registers the test: a fixed 1/60 s clock and the three systems.
void add_anim_test(eng::App& app);

// Registers it when TARNWICK_TPANIM is present at build time.
struct AnimTestPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::thirdperson
