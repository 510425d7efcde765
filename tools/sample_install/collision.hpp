#pragma once
// The sample map's collision extras: surface types on the clip map's
// materials and faces, a ladder, a mantle ledge, a player-clip ceiling, a
// terrain patch and brush-model triangles in AABB trees, and static models
// with collision surfaces (a solid box, a foliage triangle surface).
#include "testing/drelk/zone/kinds_writer.hpp"

namespace sample_install {

// Names of the clip map's static models.
inline constexpr const char* kSandbagsModel = "sample_sandbags";
inline constexpr const char* kShrubModel = "sample_shrub";

// Adds them to the clip map whose world brushes (floor, four walls, the box)
// and brush model are already in place.
void add_collision_content(testing::drelk::ClipMapSpec& clip);

}  // namespace sample_install
