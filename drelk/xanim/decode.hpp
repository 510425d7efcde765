#pragma once
// Decoding of animation-parts assets: per-bone rotation and translation keys
// packed into shared byte streams, notifies, and the root-motion delta part.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/xanim/anim.hpp"

namespace drelk {

// Bone groups of the boneCount table.
enum XAnimPartType : int {
  kPartNoQuat = 0,
  kPartHalfQuat = 1,
  kPartFullQuat = 2,
  kPartHalfQuatNoSize = 3,
  kPartFullQuatNoSize = 4,
  kPartSmallTrans = 5,
  kPartTrans = 6,
  kPartTransNoSize = 7,
  kPartNoTrans = 8,
  kPartAll = 9,
};

// The delta translation as the zone reader captured it: the struct's image
// bytes (size, smallTrans, the union and the inline index array that follows
// it) and the frames array of the union (`_1` bytes or `_2` bytes).
struct XAnimDeltaTransData {
  std::vector<std::uint8_t> image;
  std::optional<std::vector<std::uint8_t>> frames_1;
  std::optional<std::vector<std::uint8_t>> frames_2;
};

// The delta rotation: the struct's image (size and the inline index array at
// offset 8), the image of its union (`frame0` when size is 0) and the images
// of the union's frames values.
struct XAnimDeltaQuatData {
  std::vector<std::uint8_t> image;
  std::vector<std::uint8_t> union_image;
  std::vector<std::vector<std::uint8_t>> frames;
};

struct XAnimNotifyData {
  std::int64_t name = 0;  // script-string number
  float time = 0;
};

// The members of one animation-parts asset that decoding reads, already taken
// out of the generic value (integers truncated toward zero, missing as 0).
struct XAnimPartsData {
  std::int64_t numframes = 0;
  std::array<std::int64_t, 10> bone_count{};
  std::vector<std::uint8_t> names;  // u16 script-string numbers, little-endian
  std::vector<std::uint8_t> data_byte, data_short, data_int, random_data_byte, random_data_short;
  std::vector<std::uint8_t> indices;  // `_2` bytes when present and not empty, else `_1`
  std::vector<XAnimNotifyData> notifies;
  std::optional<XAnimDeltaTransData> delta_trans;
  std::optional<XAnimDeltaQuatData> delta_quat;
  float framerate = 0;
  std::int64_t loop = 0;
  std::int64_t delta = 0;
};

// A read cursor over one named stream.
struct XAnimStream {
  const char* name;
  std::span<const std::uint8_t> data;
  std::size_t pos = 0;
  std::size_t left() const { return data.size() - pos; }
  base::Result<std::span<const std::uint8_t>> take(std::size_t n);
};

struct XAnimStreams {
  XAnimStream data_byte{"dataByte", {}}, data_short{"dataShort", {}}, data_int{"dataInt", {}};
  XAnimStream random_data_byte{"randomDataByte", {}}, random_data_short{"randomDataShort", {}};
  XAnimStream indices{"indices", {}};
};

// Key frame indices of one track of size + 1 keys.
base::Result<std::vector<std::uint16_t>> xanim_read_frame_indices(XAnimStreams& streams, std::uint32_t size,
                                                                  bool byte_frames);

std::optional<KeyTrack<AnimVec3>> xanim_decode_delta_trans(const std::optional<XAnimDeltaTransData>& trans,
                                                          std::uint16_t numframes);
std::vector<DeltaYawKey> xanim_decode_delta_yaw(const std::optional<XAnimDeltaQuatData>& quat,
                                                std::uint16_t numframes);

// Decodes one asset; `script_strings` is the zone's script-string table.
base::Result<DecodedAnim> decode_xanim_parts(std::string_view name, const XAnimPartsData& data,
                                             std::span<const std::string> script_strings);

}  // namespace drelk
