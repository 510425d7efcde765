#pragma once
#include "engine/core/world.hpp"
#include "game/models/viewer.hpp"

namespace player {
// Marks the camera the local player looks through; the audio puts its
// listener and ear on it.
struct MainCamera {
  using required_components = eng::Requires<models::ViewCamera>;
};
// Marks the camera that draws the gun and hands over the main camera's picture.
struct ViewModelCamera {};
}  // namespace player
