#pragma once
// Animation-parts assets as the zone reader gives them (generic values under
// the embedded schema) taken apart for the decoder.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "drelk/generic/value.hpp"
#include "drelk/xanim/decode.hpp"

namespace drelk {

// boneCount[0] to boneCount[9]; missing members read as 0.
std::array<std::int64_t, 10> xanim_bone_counts(const GenericStruct& value);

// The members decoding reads; missing members read as 0 or empty.
XAnimPartsData xanim_parts_data(const GenericStruct& value);

base::Result<DecodedAnim> decode_xanim_parts(std::string_view name, const GenericStruct& value,
                                             std::span<const std::string> script_strings);

}  // namespace drelk
