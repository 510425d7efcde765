#pragma once
// A closed box as a model surface: four vertices and two triangles a face,
// its faces outward, on one bone, for models written by tests and the
// sample install.
#include <cstdint>

#include "testing/drelk/zone/kinds_writer.hpp"

namespace testing::drelk {

// From lo to hi (outside-game inches); the zone's triangles are turned
// around when read, so they are written clockwise about each face's normal.
SurfaceSpec box_surface(::drelk::Vec3f lo, ::drelk::Vec3f hi, std::uint16_t bone);

}  // namespace testing::drelk
