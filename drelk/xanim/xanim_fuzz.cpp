// The animation decoder on any flat-encoded parts data, then a few samples.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "drelk/xanim/decode.hpp"
#include "drelk/xanim/sample.hpp"
#include "testing/drelk/xanim/writer.hpp"

// Each run decodes one input. A decode failure is an ordinary outcome and ends the run; only a
// decoded animation is sampled, at fractional frames so that blending between keys is reached.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = testing::deserialize_xanim_parts(std::span(data, size));
  // Static, so the table is built once and shared by later runs.
  static const std::vector<std::string> strings = {"", "tag_origin", "j_spine", "j_head"};
  auto anim = drelk::decode_xanim_parts("fuzz", parts, strings);
  if (anim) {
    for (const auto& b : anim->bones) {
      (void)drelk::xanim_sample_quat(b.rotation, 1.5f);
      (void)drelk::xanim_sample_trans(b.translation, 2.5f);
    }
    (void)drelk::xanim_delta_trans_at(*anim, 0.5f);
    (void)drelk::xanim_delta_yaw_at(*anim, 0.5f);
    (void)drelk::xanim_time_to_frame(*anim, 1.0f);
  }
  return 0;
}
