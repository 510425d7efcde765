#pragma once
// A hit box collider of a pawn; `owner` is the pawn entity it belongs to.
#include "engine/core/entity.hpp"

namespace combat {

struct Hitbox {
  eng::Entity owner;
};

}  // namespace combat
