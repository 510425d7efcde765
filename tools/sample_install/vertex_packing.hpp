#pragma once
// The sample install packs its vertices as the test writers do.
#include "testing/drelk/zone/packed_vertex.hpp"

namespace sample_install {

using testing::drelk::pack_axis;
using testing::drelk::pack_unit;
using testing::drelk::packed_vertex;

}  // namespace sample_install
