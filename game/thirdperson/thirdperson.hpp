#pragma once
// Third-person bodies: every pawn gets a skinned body model on its own
// skeleton (spawn_bodies), holds its weapon in the right hand
// (hold_world_guns) and plays the body animations its movement and actions
// ask for (drive_body_anims), chained in BodyAnimSet after the movement
// step; turn_bodies turns legs, spine and head towards the aim after the
// skeleton animator, in BodyPoseSet.
#include "engine/core/app.hpp"
#include "engine/core/world.hpp"
#include "game/thirdperson/records/body.hpp"

namespace thirdperson {

struct ThirdPersonPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace thirdperson
