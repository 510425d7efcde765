#pragma once
// The gun model's shape points, which the laser unit's mounting searches for
// the gun's outline beside the unit: the gun-model builder's component
// (gunmodel/shape.hpp) on the entity that stands for a gun.
#include "game/gunmodel/shape.hpp"

namespace laser {

using gunmodel::GunShape;

}  // namespace laser
