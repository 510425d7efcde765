#pragma once
// The killer's first-person view model in a killcam replay: the hands of its
// side holding its recorded weapon (attachments and camo) under the main
// camera, animated from the recorded weapon state and turned by the recorded
// view kick. The killcam keeps the replay (killcam::Replay: the view model's
// entity and what it last played); this system builds and moves the model,
// after the killcam's replay step of the frame.
#include "engine/core/world.hpp"

namespace viewmodel {

// Update system, after killcam::killcam_replay.
void killcam_view_model(eng::World& world);

}  // namespace viewmodel
