#pragma once
// A pawn touched the ground after a fall (sent by the movement step).
#include "engine/core/entity.hpp"

namespace movement {
struct Landed {
  eng::Entity entity;
  float height = 0.0f;  // inches fallen
};
}  // namespace movement
