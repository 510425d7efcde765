#pragma once
#include "engine/core/world.hpp"
#include "game/models/viewer.hpp"

namespace player {
// Marks the pawn this machine's player controls.
struct LocalPlayer {
  using required_components = eng::Requires<models::LocalViewer>;
};
}  // namespace player
