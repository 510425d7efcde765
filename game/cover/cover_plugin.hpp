#pragma once
// The cover systems in the frame: the local player and remote players take,
// keep and leave cover after the input is read and before the movement step;
// dead pawns leave cover; the leaving mark expires; the bots' cover map grows.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"

namespace cover {

void cover_take_local(eng::World& world);
void cover_take_remote(eng::World& world);
void cover_guest_hold(eng::World& world);
void cover_leaving_expire(eng::World& world);
void cover_prone_room(eng::World& world);
void cover_pitch_clamp(eng::World& world);
void cover_fire_origin(eng::World& world);
void cover_shoulder_side(eng::World& world);
// Starts the cover animation loader once cover is enabled.
void cover_force_third_person(eng::World& world);
// Narrows the slot cameras' field of view with the aim while cover is on.
void cover_aim_fov(eng::World& world);
// Aims the local player's next shots from its gun at what the camera's
// centre points at, or from above or beside its cover.
void cover_third_person_aim(eng::World& world);
// Cover ends with death: a dead pawn loses InCover and CoverDash, so it does
// not come back into play pressed to the wall it died at.
void cover_end_at_death(eng::World& world);

struct CoverPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace cover
