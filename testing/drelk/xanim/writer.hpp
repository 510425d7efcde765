#pragma once
// Builds animation-parts data (the streams, names, notifies and delta part
// the decoder reads) from plain per-bone tracks.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "drelk/xanim/decode.hpp"

namespace testing {

enum class XAnimRotation { None, Half, Full, HalfConstant, FullConstant };
enum class XAnimTranslation { Absent, Small, Wide, Constant, NoTrans };

struct XAnimBoneSpec {
  std::string name;
  XAnimRotation rotation = XAnimRotation::None;
  std::vector<std::uint16_t> rotation_frames;            // one per key (ignored for constants)
  std::vector<std::array<std::int16_t, 4>> rotation_keys;  // half rotations use the first two shorts
  XAnimTranslation translation = XAnimTranslation::Absent;
  std::vector<std::uint16_t> translation_frames;
  ::drelk::AnimVec3 mins{}, scale{};
  std::vector<std::array<std::uint16_t, 3>> translation_keys;  // quantised; 8-bit for Small
  ::drelk::AnimVec3 constant{};                                  // for Constant
};

struct XAnimDeltaTransSpec {
  bool small = false;
  ::drelk::AnimVec3 mins{}, scale{};
  std::vector<std::array<std::uint16_t, 3>> keys;  // one key: a constant (frame0 = mins)
  std::vector<std::uint16_t> frames;
};

struct XAnimDeltaQuatSpec {
  std::vector<std::array<std::int16_t, 2>> keys;  // (z, w) shorts
  std::vector<std::uint16_t> frames;
};

struct XAnimSpec {
  std::uint16_t numframes = 10;
  float framerate = 30;
  bool loop = false, delta = false;
  // Bones in any order; the writer groups them by rotation kind (stable) as
  // the asset stores them, and `bone_order` tells the final order.
  std::vector<XAnimBoneSpec> bones;
  std::vector<std::pair<std::string, float>> notifies;
  std::optional<XAnimDeltaTransSpec> delta_trans;
  std::optional<XAnimDeltaQuatSpec> delta_quat;
};

struct WrittenXAnim {
  ::drelk::XAnimPartsData data;
  std::vector<std::string> script_strings;  // index 0 is the empty string
  std::vector<std::string> bone_order;
};

WrittenXAnim write_xanim_parts(const XAnimSpec& spec);

// A flat byte form of the data (used by the fuzz entry point and tests):
// counts and lengths as little-endian fields followed by each stream.
std::vector<std::uint8_t> serialize_xanim_parts(const ::drelk::XAnimPartsData& data);

}  // namespace testing

namespace testing {
// The inverse of serialize_xanim_parts; lenient: what is missing stays empty.
::drelk::XAnimPartsData deserialize_xanim_parts(std::span<const std::uint8_t> bytes);
}  // namespace testing

#include "drelk/generic/value.hpp"

namespace testing {
// The generic value the zone reader makes of such an asset: the struct's raw
// bytes under the embedded schema and a member per pointer.
::drelk::GenericStruct xanim_generic_value(const WrittenXAnim& written);
}  // namespace testing

namespace testing::drelk {
class ZoneWriter;
}

namespace testing {
// Writes the asset's data into a zone image at the current position, as the
// zone reader walks it (the asset entry's pointer word must be inline).
void write_xanim_zone_asset(::testing::drelk::ZoneWriter& w, std::string_view name, const WrittenXAnim& written);
}  // namespace testing
