#pragma once
// Effect elements for synthetic effect zones.
#include <cstdint>

#include "testing/drelk/zone/generic_writer.hpp"

namespace testing::drelk {

// An element of `elem_type` with two velocity samples, one visual state, a
// death effect, and for types 8 and 10 a sound or child effect named after `k`.
GenStruct fx_elem_def(std::uint8_t elem_type, int k);

}  // namespace testing::drelk
