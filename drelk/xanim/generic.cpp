/*
 * Copies the members that decoding needs out of a generic value, looking them up by name, and
 * hands them to the decoder. Absent members turn into zeros, empty streams or unset delta parts,
 * so nothing fails here; the decoder judges whether the result is consistent.
 */
#include "drelk/xanim/generic.hpp"

#include <fmt/format.h>

#include "drelk/generic/access.hpp"

namespace drelk {
namespace {

// None covers both a missing member and one that does not hold bytes, which keeps these apart from
// a member that is present but empty.
std::optional<std::vector<std::uint8_t>> bytes_member(const GenericStruct& s, std::string_view name) {
  const GenericValue* v = generic_struct_member(s, name);
  if (v == nullptr) return std::nullopt;
  if (const auto* b = std::get_if<gv::Bytes>(v)) return b->data;
  return std::nullopt;
}

std::vector<std::uint8_t> stream(const GenericStruct& s, std::string_view name) {
  return bytes_member(s, name).value_or(std::vector<std::uint8_t>{});
}

}  // namespace

// The counts are separate members whose names include the index, from "boneCount[0]" to
// "boneCount[9]".
std::array<std::int64_t, 10> xanim_bone_counts(const GenericStruct& v) {
  std::array<std::int64_t, 10> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = generic_get_int(v, fmt::format("boneCount[{}]", i));
  return out;
}

XAnimPartsData xanim_parts_data(const GenericStruct& v) {
  XAnimPartsData d;
  d.numframes = generic_get_int(v, "numframes");
  d.bone_count = xanim_bone_counts(v);
  d.names = stream(v, "names");
  d.data_byte = stream(v, "dataByte");
  d.data_short = stream(v, "dataShort");
  d.data_int = stream(v, "dataInt");
  d.random_data_byte = stream(v, "randomDataByte");
  d.random_data_short = stream(v, "randomDataShort");
  if (const GenericStruct* idx = generic_get_struct(v, "indices")) {
    // An empty `_2` counts as absent, so the bytes of `_1` are used instead.
    d.indices = stream(*idx, "_2");
    if (d.indices.empty()) d.indices = stream(*idx, "_1");
  }
  for (const GenericStruct& n : generic_get_structs(v, "notify"))
    d.notifies.push_back({generic_get_int(n, "name"), generic_get_float(n, "time")});

  if (const GenericStruct* part = generic_get_struct(v, "deltaPart")) {
    if (const GenericStruct* trans = generic_get_struct(*part, "trans")) {
      XAnimDeltaTransData t;
      // The image is kept even when the nested frames are missing, because a constant delta is
      // decoded from the image alone.
      t.image = trans->raw;
      if (const GenericStruct* u = generic_get_struct(*trans, "u"))
        if (const GenericStruct* frames = generic_get_struct(*u, "frames"))
          if (const GenericStruct* dynamic = generic_get_struct(*frames, "frames")) {
            // Both forms are passed on as found; the flag in the image decides during decoding
            // which one is read.
            t.frames_1 = bytes_member(*dynamic, "_1");
            t.frames_2 = bytes_member(*dynamic, "_2");
          }
      d.delta_trans = std::move(t);
    }
    if (const GenericStruct* quat = generic_get_struct(*part, "quat")) {
      XAnimDeltaQuatData q;
      q.image = quat->raw;
      if (const GenericStruct* u = generic_get_struct(*quat, "u")) {
        // Needed for a delta with size 0, whose only rotation is read from here.
        q.union_image = u->raw;
        if (const GenericStruct* frames = generic_get_struct(*u, "frames")) {
          // The values are either a list of structs or one array of (i16, i16) pairs.
          if (const GenericValue* fv = generic_struct_member(*frames, "frames")) {
            if (const auto* list = std::get_if<gv::Structs>(fv)) {
              for (const GenericStruct& item : list->items) q.frames.push_back(item.raw);
            } else if (const auto* b = std::get_if<gv::Bytes>(fv)) {
              // Cuts the array into 4-byte pairs and ignores an incomplete tail: 10 bytes give two
              // pairs and the last 2 are dropped.
              for (std::size_t at = 0; at + 4 <= b->data.size(); at += 4)
                q.frames.emplace_back(b->data.begin() + at, b->data.begin() + at + 4);
            }
          }
        }
      }
      d.delta_quat = std::move(q);
    }
  }
  d.framerate = generic_get_float(v, "framerate");
  d.loop = generic_get_int(v, "bLoop");
  d.delta = generic_get_int(v, "bDelta");
  return d;
}

base::Result<DecodedAnim> decode_xanim_parts(std::string_view name, const GenericStruct& value,
                                             std::span<const std::string> script_strings) {
  return decode_xanim_parts(name, xanim_parts_data(value), script_strings);
}

}  // namespace drelk
