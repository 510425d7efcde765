#pragma once
// What the movement checks walk in the sample map, beside the box (a 40 in
// ledge with its mantle brush) and the ladder already there: a 16 in step, a
// walkable ramp, a ramp too steep to walk and a low wall to take cover
// behind, in the yard's south.
#include "testing/drelk/zone/kinds_writer.hpp"

namespace sample_install {

// Adds the course's brushes to the world's leaf (node 0), with the first
// clip material.
void add_movement_course(testing::drelk::ClipMapSpec& clip);

}  // namespace sample_install
