/*
 * Spreads per-bone keyframe tracks over parallel byte streams, then renders the result as a flat
 * byte string, a generic value tree or a zone image. write_xanim_parts comes first: the tree and
 * the image are made from its WrittenXAnim, the flat form from the data inside. The streams hold
 * no per-bone offsets, so values are located by order alone: bones sorted by rotation kind, then
 * translations by kind. The two flat-form functions must change together, and the tree and the
 * image share one member order.
 */
#include "testing/drelk/xanim/writer.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/bytes.hpp"

namespace testing {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putf(std::vector<std::uint8_t>& out, float f) {
  base::ByteWriter w;
  w.f32(f);
  out.insert(out.end(), w.buffer().begin(), w.buffer().end());
}

struct Streams {
  std::vector<std::uint8_t> data_byte, data_short, data_int, random_byte, random_short, indices;
};

// Picks the stream for a track's frame numbers. Clips under 256 frames fit them in bytes; longer
// clips use shorts, in data_short while size (keys minus one) is below 64 and in indices from
// there on. With 65 keys in a 300-frame clip, size is 64, so 130 bytes go to indices. The list
// must hold at least one frame, since size would wrap around otherwise.
void put_frames(Streams& s, const std::vector<std::uint16_t>& frames, std::uint16_t numframes) {
  const std::size_t size = frames.size() - 1;
  if (numframes < 256) {
    for (auto f : frames) s.data_byte.push_back(static_cast<std::uint8_t>(f));
  } else if (size < 64) {
    for (auto f : frames) put16(s.data_short, f);
  } else {
    for (auto f : frames) put16(s.indices, f);
    // Long tracks also reserve zeroed room in data_short: 4 bytes, plus 2 for each full 256 in
    // size - 1. Size 64 gives 4 bytes and size 300 gives 6, as 299 >> 8 is 1.
    s.data_short.resize(s.data_short.size() + ((size - 1) >> 8) * 2 + 4, 0);
  }
}

// The enum's order is the group order, None at 0 to FullConstant at 4, and also the index into
// bone_count, so reordering the enum changes the data.
int group_of(XAnimRotation r) { return static_cast<int>(r); }

}  // namespace

// Sorts the bones, fills the streams in a fixed order, then builds the optional delta images.
// Throws std::invalid_argument when a rotating bone has no keys or a keyed one has a different
// number of frames.
WrittenXAnim write_xanim_parts(const XAnimSpec& spec) {
  WrittenXAnim out;
  out.script_strings.push_back("");
  // Reuses the index of an equal string, so a bone and a notify with the same name share one
  // entry. The empty string already holds index 0, so the first real name gets 1.
  auto intern = [&](const std::string& s) {
    auto it = std::find(out.script_strings.begin(), out.script_strings.end(), s);
    if (it != out.script_strings.end()) return static_cast<std::uint16_t>(it - out.script_strings.begin());
    out.script_strings.push_back(s);
    return static_cast<std::uint16_t>(out.script_strings.size() - 1);
  };

  // Pointers into spec.bones are sorted instead of the bones; index_of later finds a bone by
  // address, which keeps two bones with equal names apart.
  std::vector<const XAnimBoneSpec*> bones;
  for (const auto& b : spec.bones) bones.push_back(&b);
  std::stable_sort(bones.begin(), bones.end(),
                   [](auto* a, auto* b) { return group_of(a->rotation) < group_of(b->rotation); });

  auto& d = out.data;
  d.numframes = spec.numframes;
  d.framerate = spec.framerate;
  d.loop = spec.loop;
  d.delta = spec.delta;
  d.bone_count[::drelk::kPartAll] = static_cast<std::int64_t>(bones.size());
  Streams s;
  for (auto* b : bones) {
    out.bone_order.push_back(b->name);
    put16(d.names, intern(b->name));
  }
  // Rotation pass in group order. A keyed bone puts its size in data_short and its values in
  // random_short; a constant bone puts its values straight into data_short, with no size before
  // them.
  for (auto* b : bones) {
    const int g = group_of(b->rotation);
    d.bone_count[g] += 1;
    // Such a bone is still counted in group 0 but adds no rotation data.
    if (b->rotation == XAnimRotation::None) continue;
    const bool half = b->rotation == XAnimRotation::Half || b->rotation == XAnimRotation::HalfConstant;
    const bool constant = b->rotation == XAnimRotation::HalfConstant || b->rotation == XAnimRotation::FullConstant;
    if (b->rotation_keys.empty()) throw std::invalid_argument("rotation without keys");
    auto& values = constant ? s.data_short : s.random_short;
    if (!constant) {
      if (b->rotation_frames.size() != b->rotation_keys.size()) throw std::invalid_argument("frames per key");
      // Stored as keys minus one, so a single key gives 0. It must precede the frames, which may
      // land in the same stream.
      put16(s.data_short, static_cast<std::uint16_t>(b->rotation_keys.size() - 1));
      put_frames(s, b->rotation_frames, spec.numframes);
    }
    // A constant uses its first key and ignores the rest. Half kinds write two shorts a key and
    // full kinds four, so a Half track with 3 keys adds 12 bytes to random_short.
    for (const auto& k : constant ? std::vector{b->rotation_keys[0]} : b->rotation_keys)
      for (int c = 0; c < (half ? 2 : 4); ++c) put16(values, static_cast<std::uint16_t>(k[c]));
  }
  // Position in the sorted list, not in spec.bones. It is stored in one byte, which covers 256
  // bones.
  auto index_of = [&](const XAnimBoneSpec* b) {
    return static_cast<std::uint8_t>(std::find(bones.begin(), bones.end(), b) - bones.begin());
  };
  // Small tracks all go out before the first Wide one: both kinds share data_byte, data_short and
  // data_int with no marker, so only the two counts tell them apart.
  for (auto kind : {XAnimTranslation::Small, XAnimTranslation::Wide}) {
    for (auto* b : bones) {
      if (b->translation != kind) continue;
      d.bone_count[kind == XAnimTranslation::Small ? ::drelk::kPartSmallTrans : ::drelk::kPartTrans] += 1;
      s.data_byte.push_back(index_of(b));
      put16(s.data_short, static_cast<std::uint16_t>(b->translation_keys.size() - 1));
      for (float f : b->mins) putf(s.data_int, f);
      for (float f : b->scale) putf(s.data_int, f);
      put_frames(s, b->translation_frames, spec.numframes);
      for (const auto& k : b->translation_keys)
        for (auto q : k) {
          if (kind == XAnimTranslation::Small) s.random_byte.push_back(static_cast<std::uint8_t>(q));
          else put16(s.random_short, q);
        }
    }
  }
  for (auto* b : bones) {
    if (b->translation != XAnimTranslation::Constant) continue;
    d.bone_count[::drelk::kPartTransNoSize] += 1;
    s.data_byte.push_back(index_of(b));
    for (float f : b->constant) putf(s.data_int, f);
  }
  // These bones are listed by index alone. A bone whose translation is Absent is in no list and no
  // translation count.
  for (auto* b : bones) {
    if (b->translation != XAnimTranslation::NoTrans) continue;
    d.bone_count[::drelk::kPartNoTrans] += 1;
    s.data_byte.push_back(index_of(b));
  }
  d.data_byte = std::move(s.data_byte);
  d.data_short = std::move(s.data_short);
  d.data_int = std::move(s.data_int);
  d.random_data_byte = std::move(s.random_byte);
  d.random_data_short = std::move(s.random_short);
  d.indices = std::move(s.indices);
  for (const auto& [name, time] : spec.notifies) d.notifies.push_back({intern(name), time});

  // The image starts with the size in 2 bytes, the small flag, a zero byte and mins at offset 4.
  // With one key it ends there at 16 bytes; otherwise scale follows at 16, the pointer word at 28
  // and the frame numbers from 32.
  if (spec.delta_trans) {
    const auto& t = *spec.delta_trans;
    ::drelk::XAnimDeltaTransData dt;
    const std::uint16_t size = static_cast<std::uint16_t>(t.keys.size() - 1);
    put16(dt.image, size);
    dt.image.push_back(t.small ? 1 : 0);
    dt.image.push_back(0);
    for (float f : t.mins) putf(dt.image, f);
    if (size > 0) {
      for (float f : t.scale) putf(dt.image, f);
      dt.image.insert(dt.image.end(), {0xFF, 0xFF, 0xFF, 0xFF});  // frames pointer
      for (auto f : t.frames) {
        if (spec.numframes > 255) put16(dt.image, f);
        else dt.image.push_back(static_cast<std::uint8_t>(f));
      }
      std::vector<std::uint8_t> frames;
      for (const auto& k : t.keys)
        for (auto q : k) {
          if (t.small) frames.push_back(static_cast<std::uint8_t>(q));
          else put16(frames, q);
        }
      (t.small ? dt.frames_1 : dt.frames_2) = std::move(frames);
    }
    d.delta_trans = std::move(dt);
  }
  if (spec.delta_quat) {
    const auto& q = *spec.delta_quat;
    ::drelk::XAnimDeltaQuatData dq;
    const std::uint16_t size = static_cast<std::uint16_t>(q.keys.size() - 1);
    put16(dq.image, size);
    put16(dq.image, 0);
    // One key is stored in place: its two shorts take the 4 bytes at offset 4, where a keyed track
    // has its pointer word, and frames stays empty. write_xanim_zone_asset tells the two cases
    // apart by that emptiness.
    if (size == 0) {
      put16(dq.union_image, static_cast<std::uint16_t>(q.keys[0][0]));
      put16(dq.union_image, static_cast<std::uint16_t>(q.keys[0][1]));
      dq.image.insert(dq.image.end(), dq.union_image.begin(), dq.union_image.end());
    } else {
      dq.image.insert(dq.image.end(), {0xFF, 0xFF, 0xFF, 0xFF});
      for (auto f : q.frames) {
        if (spec.numframes > 255) put16(dq.image, f);
        else dq.image.push_back(static_cast<std::uint8_t>(f));
      }
      // union_image repeats the image from offset 4 on, so it has to be taken after the frame
      // numbers are in.
      dq.union_image.assign(dq.image.begin() + 4, dq.image.end());
      for (const auto& k : q.keys) {
        std::vector<std::uint8_t> v;
        put16(v, static_cast<std::uint16_t>(k[0]));
        put16(v, static_cast<std::uint16_t>(k[1]));
        dq.frames.push_back(std::move(v));
      }
    }
    d.delta_quat = std::move(dq);
  }
  return out;
}

namespace {

void put_blob(base::ByteWriter& w, const std::vector<std::uint8_t>& b) {
  w.u32(static_cast<std::uint32_t>(b.size())).bytes(b);
}

// Reader for the flat form that accepts cut-off input: missing bytes read as zero and pos stays
// within b. It only views the bytes, so they must outlive it.
struct Lenient {
  std::span<const std::uint8_t> b;
  std::size_t pos = 0;
  std::uint64_t uint(int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t(pos < b.size() ? b[pos++] : 0) << (8 * i);
    return v;
  }
  float f32() {
    const auto v = static_cast<std::uint32_t>(uint(4));
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  std::vector<std::uint8_t> blob() {
    const std::uint64_t declared = uint(4);
    // The declared length is cut to what is left: 10 declared with 3 bytes remaining yields 3.
    // This keeps a huge length from allocating or reading beyond the input.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(declared, b.size() - pos));
    std::vector<std::uint8_t> out(b.begin() + pos, b.begin() + pos + n);
    pos += n;
    return out;
  }
};

}  // namespace

// The fields have no tags, so deserialize_xanim_parts must read them in exactly this order and
// width. Counts are narrowed: numframes to 16 bits, bone counts and the numbers of notifies and
// rotation keys to 8.
std::vector<std::uint8_t> serialize_xanim_parts(const ::drelk::XAnimPartsData& d) {
  base::ByteWriter w;
  w.u16(static_cast<std::uint16_t>(d.numframes));
  for (auto c : d.bone_count) w.u8(static_cast<std::uint8_t>(c));
  w.f32(d.framerate).u8(static_cast<std::uint8_t>((d.loop ? 1 : 0) | (d.delta ? 2 : 0) | (d.delta_trans ? 4 : 0) |
                                                   (d.delta_quat ? 8 : 0)));
  for (const auto* b : {&d.names, &d.data_byte, &d.data_short, &d.data_int, &d.random_data_byte,
                        &d.random_data_short, &d.indices})
    put_blob(w, *b);
  w.u8(static_cast<std::uint8_t>(d.notifies.size()));
  for (const auto& n : d.notifies) w.u16(static_cast<std::uint16_t>(n.name)).f32(n.time);
  if (d.delta_trans) {
    put_blob(w, d.delta_trans->image);
    // Records which of the two is present, since an absent one and an empty one both write a zero
    // length below.
    w.u8((d.delta_trans->frames_1 ? 1 : 0) | (d.delta_trans->frames_2 ? 2 : 0));
    put_blob(w, d.delta_trans->frames_1.value_or(std::vector<std::uint8_t>{}));
    put_blob(w, d.delta_trans->frames_2.value_or(std::vector<std::uint8_t>{}));
  }
  if (d.delta_quat) {
    put_blob(w, d.delta_quat->image);
    put_blob(w, d.delta_quat->union_image);
    w.u8(static_cast<std::uint8_t>(d.delta_quat->frames.size()));
    for (const auto& f : d.delta_quat->frames) put_blob(w, f);
  }
  return w.take();
}

::drelk::XAnimPartsData deserialize_xanim_parts(std::span<const std::uint8_t> bytes) {
  // Short input is not reported, so a caller cannot tell a cut-off stream from one that was empty.
  Lenient r{bytes};
  ::drelk::XAnimPartsData d;
  d.numframes = static_cast<std::int64_t>(r.uint(2));
  for (auto& c : d.bone_count) c = static_cast<std::int64_t>(r.uint(1));
  d.framerate = r.f32();
  const auto flags = r.uint(1);
  d.loop = flags & 1;
  d.delta = (flags >> 1) & 1;
  for (auto* b : {&d.names, &d.data_byte, &d.data_short, &d.data_int, &d.random_data_byte, &d.random_data_short,
                  &d.indices})
    *b = r.blob();
  const auto notifies = r.uint(1);
  for (std::uint64_t i = 0; i < notifies; ++i) {
    const auto name = static_cast<std::int64_t>(r.uint(2));
    d.notifies.push_back({name, r.f32()});
  }
  if (flags & 4) {
    ::drelk::XAnimDeltaTransData t;
    t.image = r.blob();
    const auto which = r.uint(1);
    // Both are read even when a bit is clear, because both were written; skipping one would shift
    // what follows.
    auto f1 = r.blob(), f2 = r.blob();
    if (which & 1) t.frames_1 = std::move(f1);
    if (which & 2) t.frames_2 = std::move(f2);
    d.delta_trans = std::move(t);
  }
  if (flags & 8) {
    ::drelk::XAnimDeltaQuatData q;
    q.image = r.blob();
    q.union_image = r.blob();
    const auto n = r.uint(1);
    for (std::uint64_t i = 0; i < n; ++i) q.frames.push_back(r.blob());
    d.delta_quat = std::move(q);
  }
  return d;
}

}  // namespace testing

#include "testing/drelk/zone/zone_writer.hpp"

namespace testing {
namespace {

::drelk::GenericMember bytes_member(std::string name, std::vector<std::uint8_t> b) {
  return {std::move(name), ::drelk::gv::Bytes{std::move(b)}};
}
::drelk::GenericMember structs_member(std::string name, std::vector<::drelk::GenericStruct> items) {
  return {std::move(name), ::drelk::gv::Structs{std::move(items)}};
}
::drelk::GenericStruct plain(std::string type, std::vector<std::uint8_t> raw,
                             std::vector<::drelk::GenericMember> members = {}) {
  return {std::move(type), std::move(raw), std::move(members), {}};
}

}  // namespace

::drelk::GenericStruct xanim_generic_value(const WrittenXAnim& w) {
  // Members are added in the order write_xanim_zone_asset writes their data: names, notifies,
  // delta part, then the streams.
  const auto& d = w.data;
  ::testing::drelk::StructBytes s("XAnimParts");
  s.u16("numframes", static_cast<std::uint16_t>(d.numframes));
  for (std::size_t i = 0; i < d.bone_count.size(); ++i)
    s.u8("boneCount[" + std::to_string(i) + "]", static_cast<std::uint8_t>(d.bone_count[i]));
  s.u8("notifyCount", static_cast<std::uint8_t>(d.notifies.size()));
  s.f32("framerate", d.framerate);
  s.u8("bLoop", d.loop ? 1 : 0).u8("bDelta", d.delta ? 1 : 0);
  s.u16("dataByteCount", static_cast<std::uint16_t>(d.data_byte.size()));
  ::drelk::GenericStruct g = plain("XAnimParts", {s.bytes().begin(), s.bytes().end()});
  g.members.push_back(bytes_member("names", d.names));
  std::vector<::drelk::GenericStruct> notifies;
  for (const auto& n : d.notifies) {
    ::testing::drelk::StructBytes ni("XAnimNotifyInfo");
    ni.u16("name", static_cast<std::uint16_t>(n.name)).f32("time", n.time);
    notifies.push_back(plain("XAnimNotifyInfo", {ni.bytes().begin(), ni.bytes().end()}));
  }
  g.members.push_back(structs_member("notify", std::move(notifies)));
  if (d.delta_trans || d.delta_quat) {
    ::drelk::GenericStruct part = plain("XAnimDeltaPart", std::vector<std::uint8_t>(8, 0xFF));
    if (d.delta_trans) {
      const auto& t = *d.delta_trans;
      // The union is bytes 4 to 36 of the image, clamped to its length. A constant's 16-byte image
      // leaves the 12 bytes of mins; a keyed image with 5 byte-sized frames is 37 bytes long and
      // leaves 32, ending with the first 4 frame numbers.
      std::vector<std::uint8_t> u(t.image.begin() + std::min<std::size_t>(4, t.image.size()),
                                  t.image.begin() + std::min<std::size_t>(36, t.image.size()));
      ::drelk::GenericStruct trans = plain("XAnimPartTrans", t.image);
      if (t.frames_1 || t.frames_2) {
        ::drelk::GenericStruct dynamic = plain("XAnimDynamicFrames", std::vector<std::uint8_t>(4, 0xFF));
        if (t.frames_1) dynamic.members.push_back(bytes_member("_1", *t.frames_1));
        if (t.frames_2) dynamic.members.push_back(bytes_member("_2", *t.frames_2));
        ::drelk::GenericStruct frames = plain("XAnimPartTransFrames", u, {structs_member("frames", {dynamic})});
        trans.members.push_back(structs_member("u", {plain("XAnimPartTransData", u, {structs_member("frames", {frames})})}));
      }
      part.members.push_back(structs_member("trans", {trans}));
    }
    if (d.delta_quat) {
      const auto& q = *d.delta_quat;
      ::drelk::GenericStruct quat = plain("XAnimDeltaPartQuat", q.image);
      ::drelk::GenericStruct u = plain("XAnimDeltaPartQuatData", q.union_image);
      // A constant rotation keeps its value in the raw union bytes alone; for a keyed one the
      // 4-byte entries are joined in key order.
      if (!q.frames.empty()) {
        std::vector<std::uint8_t> pairs;
        for (const auto& f : q.frames) pairs.insert(pairs.end(), f.begin(), f.end());
        u.members.push_back(structs_member(
            "frames", {plain("XAnimDeltaPartQuatDataFrames", q.union_image, {bytes_member("frames", pairs)})}));
      }
      quat.members.push_back(structs_member("u", {u}));
      part.members.push_back(structs_member("quat", {quat}));
    }
    g.members.push_back(structs_member("deltaPart", {part}));
  }
  g.members.push_back(bytes_member("dataByte", d.data_byte));
  g.members.push_back(bytes_member("dataShort", d.data_short));
  g.members.push_back(bytes_member("dataInt", d.data_int));
  g.members.push_back(bytes_member("randomDataShort", d.random_data_short));
  g.members.push_back(bytes_member("randomDataByte", d.random_data_byte));
  g.members.push_back(bytes_member("randomDataInt", {}));
  ::drelk::GenericStruct indices = plain("XAnimIndices", std::vector<std::uint8_t>(4, 0xFF));
  // put_frames fills indices only from 256 frames up, so for data built by write_xanim_parts the
  // _1 member is empty.
  indices.members.push_back(bytes_member(d.numframes < 256 ? "_1" : "_2", d.indices));
  g.members.push_back(structs_member("indices", {indices}));
  return g;
}

}  // namespace testing

namespace testing {

// Writes a header of counts and pointer words, then the pointed data. An inline word needs its
// data written below under the same condition, or header and data fall out of step.
void write_xanim_zone_asset(::testing::drelk::ZoneWriter& w, std::string_view name, const WrittenXAnim& written) {
  using ::testing::drelk::kInline;
  using ::testing::drelk::kNull;
  const auto& d = written.data;
  ::testing::drelk::StructBytes h("XAnimParts");
  h.ptr("name", kInline);
  h.u16("dataByteCount", static_cast<std::uint16_t>(d.data_byte.size()));
  h.u16("dataShortCount", static_cast<std::uint16_t>(d.data_short.size() / 2));
  h.u16("dataIntCount", static_cast<std::uint16_t>(d.data_int.size() / 4));
  h.u16("randomDataByteCount", static_cast<std::uint16_t>(d.random_data_byte.size()));
  h.u16("randomDataIntCount", 0);
  h.u16("numframes", static_cast<std::uint16_t>(d.numframes));
  h.u8("bLoop", d.loop ? 1 : 0).u8("bDelta", d.delta ? 1 : 0);
  for (std::size_t i = 0; i < d.bone_count.size(); ++i)
    h.u8("boneCount[" + std::to_string(i) + "]", static_cast<std::uint8_t>(d.bone_count[i]));
  h.u8("notifyCount", static_cast<std::uint8_t>(d.notifies.size()));
  h.u32("randomDataShortCount", static_cast<std::uint32_t>(d.random_data_short.size() / 2));
  const bool byte_indices = d.numframes < 256;
  h.u32("indexCount", static_cast<std::uint32_t>(byte_indices ? d.indices.size() : d.indices.size() / 2));
  h.f32("framerate", d.framerate);
  h.ptr("names", d.names.empty() ? kNull : kInline);
  h.ptr("dataByte", d.data_byte.empty() ? kNull : kInline);
  h.ptr("dataShort", d.data_short.empty() ? kNull : kInline);
  h.ptr("dataInt", d.data_int.empty() ? kNull : kInline);
  h.ptr("randomDataShort", d.random_data_short.empty() ? kNull : kInline);
  h.ptr("randomDataByte", d.random_data_byte.empty() ? kNull : kInline);
  h.ptr("randomDataInt", kNull);
  h.ptr("indices", d.indices.empty() ? kNull : kInline);
  h.ptr("notify", d.notifies.empty() ? kNull : kInline);
  const bool has_delta = d.delta_trans || d.delta_quat;
  h.ptr("deltaPart", has_delta ? kInline : kNull);

  // The header goes to block 0 and what it points to into block 4; the two pops at the end undo
  // both pushes.
  w.push_block(0);
  w.data(h.bytes(), 4);
  w.push_block(4);
  w.string(name);
  if (!d.names.empty()) w.data(d.names, 2);
  if (!d.notifies.empty()) {
    std::vector<std::uint8_t> notify;
    for (const auto& n : d.notifies) {
      ::testing::drelk::StructBytes ni("XAnimNotifyInfo");
      ni.u16("name", static_cast<std::uint16_t>(n.name)).f32("time", n.time);
      notify.insert(notify.end(), ni.bytes().begin(), ni.bytes().end());
    }
    w.data(notify, 4);
  }
  if (has_delta) {
    ::testing::drelk::StructBytes part("XAnimDeltaPart");
    part.ptr("trans", d.delta_trans ? kInline : kNull).ptr("quat", d.delta_quat ? kInline : kNull);
    w.data(part.bytes(), 4);
    if (d.delta_trans) {
      auto image = d.delta_trans->image;
      // The first two bytes are the size, nonzero from two keys up. A keyed image must be at least
      // 32 bytes long, as the pointer word at 28 (4 of header, 12 of mins, 12 of scale) is
      // overwritten in this copy.
      const bool keyed = image.size() >= 2 && (image[0] | image[1]) != 0;
      if (keyed) {
        const std::uint32_t word = kInline;  // u.frames.frames
        for (int i = 0; i < 4; ++i) image[28 + i] = static_cast<std::uint8_t>(word >> (8 * i));
      }
      w.data(image, 4);
      if (keyed) {
        // Byte 2 is the small flag; it chooses both the key data and its alignment.
        const auto& f = image[2] ? d.delta_trans->frames_1 : d.delta_trans->frames_2;
        w.data(f.value_or(std::vector<std::uint8_t>{}), image[2] ? 1 : 2);
      }
    }
    if (d.delta_quat) {
      auto image = d.delta_quat->image;
      // Here the frames list decides, not the size in the image. The pointer word sits at offset
      // 4, after the size and two zero bytes.
      const bool keyed = !d.delta_quat->frames.empty();
      if (keyed)
        for (int i = 0; i < 4; ++i) image[4 + i] = 0xFF;
      w.data(image, 4);
      if (keyed) {
        std::vector<std::uint8_t> pairs;
        for (const auto& f : d.delta_quat->frames) pairs.insert(pairs.end(), f.begin(), f.end());
        w.data(pairs, 2);
      }
    }
  }
  if (!d.data_byte.empty()) w.data(d.data_byte, 1);
  if (!d.data_short.empty()) w.data(d.data_short, 2);
  if (!d.data_int.empty()) w.data(d.data_int, 4);
  if (!d.random_data_short.empty()) w.data(d.random_data_short, 2);
  if (!d.random_data_byte.empty()) w.data(d.random_data_byte, 1);
  if (!d.indices.empty()) w.data(d.indices, byte_indices ? 1 : 2);
  w.pop_block();
  w.pop_block();
}

}  // namespace testing
