/*
 * Unpacks the shared byte streams of one animation into separate key tracks for each bone. The
 * rotation groups come first, then the translation groups, and all of them advance the same six
 * cursors, so the order of the reads is itself part of the format. A read past the end or bytes
 * left over fail the whole decode. The root-motion delta has its own images instead of the
 * cursors, and a malformed one yields no track rather than an error.
 */
#include "drelk/xanim/decode.hpp"

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "base/bytes.hpp"

namespace drelk {
namespace {

// A float at `at`, or 0 when it lies past the end.
float f32_or_zero(std::span<const std::uint8_t> b, std::size_t at) { return at + 4 <= b.size() ? base::load_le<float>(b, at) : 0.0f; }

// Builds a rotation about the z axis alone, with x and y fixed at 0. Dividing by the length
// removes the integer scale: (3, 4) has length 5 and gives (0, 0, 0.6, 0.8). A pair of zeros has
// no direction and becomes the identity.
AnimQuat half_quat(std::int16_t a, std::int16_t b) {
  const double l = std::sqrt(double(a) * a + double(b) * b);
  if (l < 1e-9) return {0, 0, 0, 1};
  return {0, 0, static_cast<float>(a / l), static_cast<float>(b / l)};
}

// The squares are summed as doubles because four squares of -32768 add up to 2^32, which overflows
// a 32-bit int. All zeros give the identity, as in half_quat.
AnimQuat full_quat(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t w) {
  const double l = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  if (l < 1e-9) return {0, 0, 0, 1};
  return {static_cast<float>(x / l), static_cast<float>(y / l), static_cast<float>(z / l), static_cast<float>(w / l)};
}

base::Result<std::uint16_t> take_u16(XAnimStream& s) {
  auto b = TW_TRY(s.take(2));
  return base::load_le<std::uint16_t>(b, 0);
}

base::Result<AnimVec3> take_vec3(XAnimStream& s) {
  auto b = TW_TRY(s.take(12));
  return AnimVec3{base::load_le<float>(b, 0), base::load_le<float>(b, 4), base::load_le<float>(b, 8)};
}

// An index outside the table gives an empty name, so a bad string number does not fail the decode.
std::string script_string(std::span<const std::string> table, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= table.size()) return {};
  return table[static_cast<std::size_t>(index)];
}

// Inline key frame indices of a delta half at `offset` in its image; 0..size when the image is too short.
std::vector<std::uint16_t> inline_frames(std::span<const std::uint8_t> image, std::size_t offset, std::uint32_t size,
                                         std::uint16_t numframes) {
  // The stored size is the index of the last key, so there is one more key than it says.
  const std::size_t n = std::size_t{size} + 1;
  std::vector<std::uint16_t> out(n);
  // Matches the byte_frames choice in decode_xanim_parts: up to 255 frames an index fits one byte,
  // beyond that it takes two.
  const bool wide = numframes > 255;
  if (image.size() >= offset + (wide ? 2 * n : n)) {
    for (std::size_t i = 0; i < n; ++i) out[i] = wide ? base::load_le<std::uint16_t>(image, offset + 2 * i) : image[offset + i];
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(i);
  }
  return out;
}

}  // namespace

// Returns a view into the stream, not a copy, and moves the cursor only on success. The check
// keeps pos within the data, without which the subtraction in left() would wrap around.
base::Result<std::span<const std::uint8_t>> XAnimStream::take(std::size_t n) {
  if (n > left()) return base::fail(fmt::format("xanim {} stream exhausted ({} < {})", name, left(), n));
  auto out = data.subspan(pos, n);
  pos += n;
  return out;
}

// Picks the source of the indices from the clip length and the key count. Short clips keep them as
// single bytes in dataByte, while longer ones use 16-bit values.
base::Result<std::vector<std::uint16_t>> xanim_read_frame_indices(XAnimStreams& streams, std::uint32_t size,
                                                                  bool byte_frames) {
  const std::size_t n = std::size_t{size} + 1;
  std::vector<std::uint16_t> out;
  if (byte_frames) {
    auto b = TW_TRY(streams.data_byte.take(n));
    out.assign(b.begin(), b.end());
    return out;
  }
  // A size of 63 takes 64 indices, 128 bytes, from dataShort; a size of 64 takes 65 indices, 130
  // bytes, from the separate indices stream.
  XAnimStream& from = size < 64 ? streams.data_short : streams.indices;
  auto b = TW_TRY(from.take(2 * n));
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = base::load_le<std::uint16_t>(b, 2 * i);
  // The table must still be skipped, or the next size would be read from inside it. It takes 4
  // bytes at size 64 and 6 at size 300, where 299 >> 8 is 1.
  if (size >= 64) {
    // A coarse lookup table follows in dataShort; playback does not need it.
    TW_TRY(streams.data_short.take(std::size_t((size - 1) >> 8) * 2 + 4));
  }
  return out;
}

std::optional<KeyTrack<AnimVec3>> xanim_decode_delta_trans(const std::optional<XAnimDeltaTransData>& trans,
                                                          std::uint16_t numframes) {
  // Sixteen bytes hold the size, the flag at offset 2 and one vector at offsets 4 to 15, which is
  // all that the constant case below reads.
  if (!trans || trans->image.size() < 16) return std::nullopt;
  const std::span<const std::uint8_t> img = trans->image;
  const std::uint32_t size = base::load_le<std::uint16_t>(img, 0);
  const bool small = img[2] != 0;
  KeyTrack<AnimVec3> track;
  // With size 0 the vector at offset 4 is the value itself, not a minimum, and the track stays
  // without frames.
  if (size == 0) {
    track.values.push_back({base::load_le<float>(img, 4), base::load_le<float>(img, 8), base::load_le<float>(img, 12)});
    return track;
  }
  const AnimVec3 mins{f32_or_zero(img, 4), f32_or_zero(img, 8), f32_or_zero(img, 12)};
  const AnimVec3 scale{f32_or_zero(img, 16), f32_or_zero(img, 20), f32_or_zero(img, 24)};
  const auto& frames = small ? trans->frames_1 : trans->frames_2;
  if (!frames) return std::nullopt;
  // A key is three bytes in the small form and three 16-bit values otherwise. For size 3 the small
  // form needs 12 bytes, and 12 / 3 = 4 matches size + 1; any other count drops the track.
  const std::size_t group = small ? 3 : 6;
  const std::size_t count = frames->size() / group;
  if (count != std::size_t{size} + 1) return std::nullopt;
  track.values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    AnimVec3 v;
    for (int a = 0; a < 3; ++a) {
      const float q = small ? float((*frames)[i * 3 + a]) : float(base::load_le<std::uint16_t>(*frames, i * 6 + 2 * a));
      // Undoes the quantisation per axis: a minimum of 10, a scale of 0.5 and a stored 4 give 12.
      v[a] = mins[a] + q * scale[a];
    }
    track.values.push_back(v);
  }
  track.frames = inline_frames(img, 32, size, numframes);
  return track;
}

std::vector<DeltaYawKey> xanim_decode_delta_yaw(const std::optional<XAnimDeltaQuatData>& quat,
                                                std::uint16_t numframes) {
  if (!quat || quat->image.size() < 4) return {};
  const std::uint32_t size = base::load_le<std::uint16_t>(quat->image, 0);
  auto yaw_of = [](std::span<const std::uint8_t> b) {
    // Takes the pair as sine and cosine of half the angle, hence the doubling. The common divisor
    // cancels out in atan2, so two equal positive numbers give 2 * pi/4, about 1.5708.
    return 2.0f * std::atan2(float(base::load_le<std::int16_t>(b, 0)) / 32767.0f, float(base::load_le<std::int16_t>(b, 2)) / 32767.0f);
  };
  // A single key lies in the union's image instead of the frames list and is placed at frame 0.
  if (size == 0) {
    if (quat->union_image.size() < 4) return {};
    return {DeltaYawKey{0, yaw_of(quat->union_image)}};
  }
  std::vector<float> yaws;
  // Entries that are too short are skipped here, which makes the count check below reject the
  // whole track instead of pairing yaws with the wrong frames.
  for (const auto& f : quat->frames)
    if (f.size() >= 4) yaws.push_back(yaw_of(f));
  if (yaws.size() != std::size_t{size} + 1) return {};
  const auto frames = inline_frames(quat->image, 8, size, numframes);
  std::vector<DeltaYawKey> out(yaws.size());
  for (std::size_t i = 0; i < yaws.size(); ++i) out[i] = {frames[i], yaws[i]};
  return out;
}

base::Result<DecodedAnim> decode_xanim_parts(std::string_view name, const XAnimPartsData& data,
                                             std::span<const std::string> script_strings) {
  DecodedAnim anim;
  anim.name = std::string(name);
  anim.numframes = static_cast<std::uint16_t>(data.numframes);
  const auto& bc = data.bone_count;
  const std::int64_t all = bc[kPartAll];

  // Each name is a 16-bit string number. Requiring the count to equal boneCount[ALL] lets the
  // later checks against `all` also guard the indexing of anim.bones.
  const std::size_t name_count = data.names.size() / 2;
  if (all < 0 || static_cast<std::uint64_t>(all) != name_count)
    return base::fail(fmt::format("{}: {} bone names but boneCount[ALL] = {}", name, name_count, all));
  anim.bones.resize(name_count);
  for (std::size_t i = 0; i < name_count; ++i)
    anim.bones[i].name = script_string(script_strings, base::load_le<std::uint16_t>(data.names, 2 * i));

  // The rotation groups cover bones boneCount[0] onwards and must stay inside the table.
  std::int64_t rotated = bc[kPartNoQuat];
  // Negative counts are tracked apart from the sum because they could hide in it: 5 and -3 add up
  // to a harmless-looking 2.
  bool negative = bc[kPartNoQuat] < 0;
  for (int g = kPartHalfQuat; g <= kPartFullQuatNoSize; ++g) {
    negative |= bc[g] < 0;
    rotated += bc[g];
  }
  if (negative || rotated > all)
    return base::fail(fmt::format("{}: rotation bones {} past boneCount[ALL] = {}", name, rotated, all));

  XAnimStreams s;
  s.data_byte.data = data.data_byte;
  s.data_short.data = data.data_short;
  s.data_int.data = data.data_int;
  s.random_data_byte.data = data.random_data_byte;
  s.random_data_short.data = data.random_data_short;
  s.indices.data = data.indices;
  const bool byte_frames = anim.numframes < 256;

  // Bones of the first group have no rotation and are stepped over. The index then runs on through
  // the four rotation groups: with counts 2, 3 and 1, bones 2 to 4 get half quaternions and bone 5
  // a full one.
  std::size_t bone = static_cast<std::size_t>(bc[kPartNoQuat]);
  for (std::int64_t i = 0; i < bc[kPartHalfQuat]; ++i) {
    KeyTrack<AnimQuat> t;
    // The size has to be taken before the frame indices, since those may come from dataShort too
    // and lie behind it.
    const std::uint32_t size = TW_TRY(take_u16(s.data_short));
    t.frames = TW_TRY(xanim_read_frame_indices(s, size, byte_frames));
    auto v = TW_TRY(s.random_data_short.take((std::size_t{size} + 1) * 4));
    for (std::size_t k = 0; k <= size; ++k) t.values.push_back(half_quat(base::load_le<std::int16_t>(v, k * 4), base::load_le<std::int16_t>(v, k * 4 + 2)));
    anim.bones[bone++].rotation = std::move(t);
  }
  for (std::int64_t i = 0; i < bc[kPartFullQuat]; ++i) {
    KeyTrack<AnimQuat> t;
    const std::uint32_t size = TW_TRY(take_u16(s.data_short));
    t.frames = TW_TRY(xanim_read_frame_indices(s, size, byte_frames));
    auto v = TW_TRY(s.random_data_short.take((std::size_t{size} + 1) * 8));
    for (std::size_t k = 0; k <= size; ++k)
      t.values.push_back(full_quat(base::load_le<std::int16_t>(v, k * 8), base::load_le<std::int16_t>(v, k * 8 + 2), base::load_le<std::int16_t>(v, k * 8 + 4), base::load_le<std::int16_t>(v, k * 8 + 6)));
    anim.bones[bone++].rotation = std::move(t);
  }
  // These bones store neither a size nor frames. Their one value sits directly in dataShort, not
  // in randomDataShort, and becomes a constant track.
  for (std::int64_t i = 0; i < bc[kPartHalfQuatNoSize]; ++i) {
    auto v = TW_TRY(s.data_short.take(4));
    anim.bones[bone++].rotation = KeyTrack<AnimQuat>{{}, {half_quat(base::load_le<std::int16_t>(v, 0), base::load_le<std::int16_t>(v, 2))}};
  }
  for (std::int64_t i = 0; i < bc[kPartFullQuatNoSize]; ++i) {
    auto v = TW_TRY(s.data_short.take(8));
    anim.bones[bone++].rotation =
        KeyTrack<AnimQuat>{{}, {full_quat(base::load_le<std::int16_t>(v, 0), base::load_le<std::int16_t>(v, 2), base::load_le<std::int16_t>(v, 4), base::load_le<std::int16_t>(v, 6))}};
  }

  // Translations name their bone with a byte from dataByte, so they need not follow the order of
  // the rotations. The range check protects the indexing of anim.bones.
  auto take_bone = [&]() -> base::Result<std::size_t> {
    auto b = TW_TRY(s.data_byte.take(1));
    if (b[0] >= all) return base::fail(fmt::format("{}: translation bone {} out of range", name, b[0]));
    return std::size_t{b[0]};
  };

  // The small group, with one byte per axis, is read completely before the 16-bit group. Swapping
  // the passes would hand each group the other's bone numbers, sizes and bounds.
  for (int pass = 0; pass < 2; ++pass) {
    const bool small = pass == 0;
    for (std::int64_t i = 0; i < bc[small ? kPartSmallTrans : kPartTrans]; ++i) {
      // The bone number must be read before the frame indices, which in short clips come from the
      // same dataByte stream.
      const std::size_t b = TW_TRY(take_bone());
      const std::uint32_t size = TW_TRY(take_u16(s.data_short));
      const AnimVec3 mins = TW_TRY(take_vec3(s.data_int));
      const AnimVec3 scale = TW_TRY(take_vec3(s.data_int));
      KeyTrack<AnimVec3> t;
      t.frames = TW_TRY(xanim_read_frame_indices(s, size, byte_frames));
      const std::size_t n = std::size_t{size} + 1;
      auto v = TW_TRY(small ? s.random_data_byte.take(n * 3) : s.random_data_short.take(n * 6));
      t.values.reserve(n);
      for (std::size_t k = 0; k < n; ++k) {
        AnimVec3 out;
        for (int a = 0; a < 3; ++a) {
          const float q = small ? float(v[k * 3 + a]) : float(base::load_le<std::uint16_t>(v, k * 6 + 2 * a));
          out[a] = mins[a] + q * scale[a];
        }
        t.values.push_back(out);
      }
      anim.bones[b].translation = std::move(t);
    }
  }
  for (std::int64_t i = 0; i < bc[kPartTransNoSize]; ++i) {
    const std::size_t b = TW_TRY(take_bone());
    const AnimVec3 v = TW_TRY(take_vec3(s.data_int));
    anim.bones[b].translation = KeyTrack<AnimVec3>{{}, {v}};
  }
  // Bones without translation still have their numbers in dataByte. They are read only to check
  // and consume them, otherwise the check for leftovers would fail.
  for (std::int64_t i = 0; i < bc[kPartNoTrans]; ++i) TW_TRY(take_bone());

  // Leftover bytes mean that the counts and the streams disagree, in which case the tracks decoded
  // so far may be misaligned, so none are returned.
  const std::size_t left[] = {s.data_byte.left(), s.data_short.left(), s.data_int.left(),
                              s.random_data_byte.left(), s.random_data_short.left(), s.indices.left()};
  bool any_left = false;
  for (std::size_t l : left) any_left |= l != 0;
  if (any_left)
    return base::fail(fmt::format("{}: undecoded xanim data left over [{}, {}, {}, {}, {}, {}]", name, left[0],
                                  left[1], left[2], left[3], left[4], left[5]));

  for (const auto& n : data.notifies) anim.notifies.push_back({script_string(script_strings, n.name), n.time});
  anim.delta_trans = xanim_decode_delta_trans(data.delta_trans, anim.numframes);
  anim.delta_yaw = xanim_decode_delta_yaw(data.delta_quat, anim.numframes);
  anim.framerate = data.framerate;
  anim.looping = data.loop != 0;
  anim.delta = data.delta != 0;
  return anim;
}

}  // namespace drelk
