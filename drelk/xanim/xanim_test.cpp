/*
 * Checks the animation decoder and its samplers against data built by the test writer. Decoder
 * cases describe an animation as a spec, encode it with write_xanim_parts, in some cases damage a
 * stream, then compare the decode with values worked out by hand. Sampling cases skip the encoder
 * and fill the tracks directly. The closing cases send the same spec through a generic value and
 * through a whole zone image, and require the result of the direct decode. Error texts and stream
 * sizes depend on the exact bones and keys of full_spec, so a change there reaches several cases.
 */
#include <gtest/gtest.h>

// The specs below name only the fields each case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <cmath>

#include "drelk/xanim/decode.hpp"
#include "drelk/xanim/sample.hpp"
#include "testing/drelk/xanim/writer.hpp"

namespace {

using drelk::AnimQuat;
using drelk::AnimVec3;
using drelk::KeyTrack;
using testing::XAnimBoneSpec;
using testing::XAnimRotation;
using testing::XAnimSpec;
using testing::XAnimTranslation;

// Success gives the text "decoded", so a case that expected an error shows in its mismatch that
// nothing failed.
std::string decode_error(const testing::WrittenXAnim& w) {
  auto r = drelk::decode_xanim_parts("walk", w.data, w.script_strings);
  return r ? "decoded" : r.error().to_string();
}

// The pointer aims into the bones of a, so it holds only while that animation lives unchanged. A
// name that isn't there gives nullptr.
const drelk::AnimBoneTracks* bone(const drelk::DecodedAnim& a, std::string_view name) {
  for (const auto& b : a.bones)
    if (b.name == name) return &b;
  return nullptr;
}

// Compares component by component, so the sign counts: q and -q are the same rotation but would
// not match here.
void expect_quat(const AnimQuat& q, std::array<double, 4> e) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(q[c], e[c], 1e-6) << c;
}

// The last key sits on frame 9, so numframes has to be at least 10 to keep it in range. Tests also
// pass 300, which gives 16-bit frame indices for the same keys.
XAnimSpec full_spec(std::uint16_t numframes) {
  XAnimSpec s;
  s.numframes = numframes;
  s.framerate = 20;
  s.loop = true;
  s.bones.push_back({.name = "root", .translation = XAnimTranslation::Constant, .constant = {1, 2, 3}});
  // Small keys decode as mins + scale * key: the second one gives x = -1 + 0.5 * 255 = 126.5, y =
  // 0 + 1 * 4 = 4 and z = 1 + 2 * 8 = 17.
  s.bones.push_back({.name = "spine",
                     .rotation = XAnimRotation::Half,
                     .rotation_frames = {0, 4, 9},
                     .rotation_keys = {{{0, 100}}, {{100, 0}}, {{3, 4}}},
                     .translation = XAnimTranslation::Small,
                     .translation_frames = {0, 9},
                     .mins = {-1, 0, 1},
                     .scale = {0.5f, 1, 2},
                     .translation_keys = {{{0, 1, 2}}, {{255, 4, 8}}}});
  // Wide keys need 16 bits per axis: 65535 at a scale of 0.01 decodes to 655.35. The rotation of
  // four zeros has no length to divide by, which makes it a case of its own.
  s.bones.push_back({.name = "arm",
                     .rotation = XAnimRotation::Full,
                     .rotation_frames = {2},
                     .rotation_keys = {{{0, 0, 0, 0}}},
                     .translation = XAnimTranslation::Wide,
                     .translation_frames = {0, 3, 5},
                     .mins = {0, 0, 0},
                     .scale = {0.01f, 0.01f, 0.01f},
                     .translation_keys = {{{100, 200, 300}}, {{1000, 2000, 3000}}, {{65535, 0, 1}}}});
  // Constant kinds carry one key and no frame list, so the decoded track has empty frames and a
  // single value.
  s.bones.push_back({.name = "hand", .rotation = XAnimRotation::HalfConstant, .rotation_keys = {{{1, 1}}},
                     .translation = XAnimTranslation::NoTrans});
  s.bones.push_back({.name = "finger", .rotation = XAnimRotation::FullConstant, .rotation_keys = {{{1, 2, 2, 4}}}});
  s.notifies = {{"footstep", 0.25f}, {"end", 1.0f}};
  s.delta_trans = testing::XAnimDeltaTransSpec{.small = true, .mins = {0, 0, 0}, .scale = {2, 2, 2},
                                               .keys = {{{0, 0, 0}}, {{10, 20, 30}}}, .frames = {0, 9}};
  // Each key is a z and w pair. Equal parts mean a half angle of 45 degrees, so the second key is
  // a yaw of pi / 2.
  s.delta_quat = testing::XAnimDeltaQuatSpec{.keys = {{{0, 32767}}, {{23170, 23170}}}, .frames = {0, 9}};
  return s;
}

TEST(XAnimDecode, EveryTrackKindRoundTrips) {
  const auto w = testing::write_xanim_parts(full_spec(10));
  auto r = drelk::decode_xanim_parts("walk", w.data, w.script_strings);
  ASSERT_TRUE(r) << r.error().to_string();
  const auto& a = *r;
  EXPECT_EQ(a.name, "walk");
  ASSERT_EQ(a.bones.size(), 5u);
  // Bones are stored grouped by rotation kind.
  EXPECT_EQ(w.bone_order, (std::vector<std::string>{"root", "spine", "arm", "hand", "finger"}));
  EXPECT_FALSE(bone(a, "root")->rotation.has_value());
  EXPECT_EQ(bone(a, "root")->translation, (KeyTrack<AnimVec3>{{}, {{1, 2, 3}}}));

  const auto& spine = *bone(a, "spine");
  ASSERT_TRUE(spine.rotation);
  EXPECT_EQ(spine.rotation->frames, (std::vector<std::uint16_t>{0, 4, 9}));
  // Two-component keys fill z and w and are scaled to unit length: {3, 4} has length 5 and becomes
  // 0.6 and 0.8.
  expect_quat(spine.rotation->values[0], {0, 0, 0, 1});
  expect_quat(spine.rotation->values[1], {0, 0, 1, 0});
  expect_quat(spine.rotation->values[2], {0, 0, 0.6, 0.8});
  EXPECT_EQ(spine.translation, (KeyTrack<AnimVec3>{{0, 9}, {{-1, 1, 5}, {126.5f, 4, 17}}}));

  const auto& arm = *bone(a, "arm");
  expect_quat(arm.rotation->values.at(0), {0, 0, 0, 1});  // a zero rotation is the identity
  ASSERT_TRUE(arm.translation);
  EXPECT_EQ(arm.translation->frames, (std::vector<std::uint16_t>{0, 3, 5}));
  EXPECT_FLOAT_EQ(arm.translation->values[2][0], 655.35f);

  EXPECT_FALSE(bone(a, "hand")->translation.has_value());
  EXPECT_TRUE(bone(a, "hand")->rotation->frames.empty());
  expect_quat(bone(a, "hand")->rotation->values.at(0), {0, 0, std::sqrt(0.5), std::sqrt(0.5)});
  expect_quat(bone(a, "finger")->rotation->values.at(0), {0.2, 0.4, 0.4, 0.8});

  EXPECT_EQ(a.notifies, (std::vector<drelk::AnimNotify>{{"footstep", 0.25f}, {"end", 1.0f}}));
  EXPECT_EQ(a.delta_trans, (KeyTrack<AnimVec3>{{0, 9}, {{0, 0, 0}, {20, 40, 60}}}));
  ASSERT_EQ(a.delta_yaw.size(), 2u);
  EXPECT_NEAR(a.delta_yaw[0].yaw, 0, 1e-6);
  EXPECT_NEAR(a.delta_yaw[1].yaw, M_PI / 2, 1e-4);
  EXPECT_EQ(a.delta_yaw[1].frame, 9);
  EXPECT_FLOAT_EQ(a.framerate, 20);
  EXPECT_EQ(a.numframes, 10);
  EXPECT_TRUE(a.looping);
  // The delta flag is separate from the delta tracks: it is false here although both tracks were
  // decoded.
  EXPECT_FALSE(a.delta);
}

TEST(XAnimDecode, FrameIndexWidthFollowsTheFrameCount) {
  for (std::uint16_t numframes : {255, 256, 300}) {
    for (std::size_t keys : {1, 64, 65, 300}) {
      XAnimBoneSpec b{.name = "b", .rotation = XAnimRotation::Half};
      for (std::size_t k = 0; k < keys; ++k) {
        // Spreads the keys evenly below numframes: the last of 300 keys at 255 frames lands on 299
        // * 255 / 300 = 254, which still fits a byte. With more keys than frames some indices
        // repeat, and the decode has to keep the repeats.
        b.rotation_frames.push_back(static_cast<std::uint16_t>(k * numframes / keys));
        b.rotation_keys.push_back({{static_cast<std::int16_t>(k), 1000}});
      }
      XAnimSpec s{.numframes = numframes, .bones = {b}};
      const auto w = testing::write_xanim_parts(s);
      // Byte indices below 256 frames; u16 in dataShort up to 64 keys, then in indices.
      EXPECT_EQ(w.data.data_byte.size(), numframes < 256 ? keys : 0u);
      // The stream is a byte vector, hence keys * 2: 65 keys at 256 frames take 130 bytes, while
      // 64 keys leave it empty.
      EXPECT_EQ(w.data.indices.size(), numframes >= 256 && keys > 64 ? keys * 2 : 0u);
      auto r = drelk::decode_xanim_parts("a", w.data, w.script_strings);
      ASSERT_TRUE(r) << numframes << "/" << keys << ": " << r.error().to_string();
      EXPECT_EQ(r->bones[0].rotation->frames, b.rotation_frames);
    }
  }
}

// Each block copies the good data and breaks one thing. The texts are compared whole, so rewording
// a decoder message fails the case.
TEST(XAnimDecode, Failures) {
  const auto good = testing::write_xanim_parts(full_spec(10));
  {
    auto w = good;
    // The three wide keys of "arm" take 3 * 3 * 2 = 18 bytes, so one byte less leaves 17 for them.
    w.data.random_data_short.pop_back();
    EXPECT_EQ(decode_error(w), "xanim randomDataShort stream exhausted (17 < 18)");
  }
  {
    auto w = good;
    w.data.names.push_back(0), w.data.names.push_back(0);
    EXPECT_EQ(decode_error(w), "walk: 6 bone names but boneCount[ALL] = 5");
  }
  {
    auto w = good;
    w.data.bone_count[drelk::kPartFullQuatNoSize] += 1;
    EXPECT_EQ(decode_error(w), "walk: rotation bones 6 past boneCount[ALL] = 5");
  }
  {
    auto w = good;
    w.data.data_byte.back() = 5;  // the no-translation record names bone ALL
    EXPECT_EQ(decode_error(w), "walk: translation bone 5 out of range");
  }
  // The order must match that of the counts in the decoder's message, because the expected text is
  // built from positions in this list.
  std::vector<std::uint8_t> drelk::XAnimPartsData::*const streams[] = {
      &drelk::XAnimPartsData::data_byte,        &drelk::XAnimPartsData::data_short,
      &drelk::XAnimPartsData::data_int,         &drelk::XAnimPartsData::random_data_byte,
      &drelk::XAnimPartsData::random_data_short, &drelk::XAnimPartsData::indices};
  for (std::size_t i = 0; i < std::size(streams); ++i) {
    auto w = good;
    (w.data.*streams[i]).push_back(7);
    std::string counts = "[";
    // Leftovers are counted in bytes, so one extra byte shows as 1 even where the stream holds
    // 16-bit values: for data_short the text is [0, 1, 0, 0, 0, 0].
    for (std::size_t j = 0; j < std::size(streams); ++j) counts += (j ? ", " : "") + std::string(i == j ? "1" : "0");
    EXPECT_EQ(decode_error(w), "walk: undecoded xanim data left over " + counts + "]");
  }
}

TEST(XAnimDecode, NamesPastTheTableAreEmpty) {
  auto w = testing::write_xanim_parts(full_spec(10));
  // Two 0xFF bytes make name index 65535. The decode still succeeds, and the bone is then fetched
  // by position since its name is gone.
  w.data.names[0] = 0xFF, w.data.names[1] = 0xFF;
  w.data.notifies[0].name = 999;
  auto r = drelk::decode_xanim_parts("walk", w.data, w.script_strings);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->bones[0].name, "");
  EXPECT_EQ(r->notifies[0].name, "");
}

// Delta tracks follow a softer rule than the bone streams: a bad one is left out and the animation
// still decodes, whereas missing or leftover stream bytes fail the whole decode.
TEST(XAnimDelta, MalformedDeltaDataDropsOnlyTheDelta) {
  XAnimSpec s = full_spec(300);
  s.delta_trans->frames = {7, 290};
  auto w = testing::write_xanim_parts(s);
  auto trans = drelk::xanim_decode_delta_trans(w.data.delta_trans, 300);
  ASSERT_TRUE(trans);
  EXPECT_EQ(trans->frames, (std::vector<std::uint16_t>{7, 290}));  // u16 indices for 300 frames
  // An image that stops after the values: indices 0..size.
  auto cut = w.data.delta_trans;
  cut->image.resize(32);
  EXPECT_EQ(drelk::xanim_decode_delta_trans(cut, 300)->frames, (std::vector<std::uint16_t>{0, 1}));
  // Fewer values than keys: no delta translation, and the decode still succeeds.
  cut->frames_1->resize(3);
  EXPECT_FALSE(drelk::xanim_decode_delta_trans(cut, 300).has_value());
  cut->image.resize(15);
  EXPECT_FALSE(drelk::xanim_decode_delta_trans(cut, 300).has_value());

  auto q = w.data.delta_quat;
  // The frame data no longer covers both keys, and the yaw track comes back empty rather than
  // shortened.
  q->frames.pop_back();
  EXPECT_TRUE(drelk::xanim_decode_delta_yaw(q, 300).empty());
  drelk::XAnimDeltaQuatData one{.image = {0, 0, 0, 0, 0x10, 0, 0xFF, 0x7F}, .union_image = {0x10, 0, 0xFF, 0x7F}};
  auto yaw = drelk::xanim_decode_delta_yaw(one, 10);
  ASSERT_EQ(yaw.size(), 1u);
  EXPECT_NEAR(yaw[0].yaw, 2 * std::atan2(16 / 32767.0, 1.0), 1e-6);

  w.data.delta_trans = cut;
  w.data.delta_quat = q;
  auto r = drelk::decode_xanim_parts("walk", w.data, w.script_strings);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->delta_trans);
  EXPECT_TRUE(r->delta_yaw.empty());
}

// The string table isn't part of the serialized bytes and is passed alongside. The fuzz entry
// point reads its input through the same deserialize_xanim_parts.
TEST(XAnimDecode, SerializedFormRoundTrips) {
  const auto w = testing::write_xanim_parts(full_spec(10));
  const auto back = testing::deserialize_xanim_parts(testing::serialize_xanim_parts(w.data));
  auto a = drelk::decode_xanim_parts("walk", w.data, w.script_strings);
  auto b = drelk::decode_xanim_parts("walk", back, w.script_strings);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bones, b->bones);
  EXPECT_EQ(a->delta_yaw, b->delta_yaw);
}

// ---- Sampling ----

TEST(XAnimSample, KeySearch) {
  // The repeated 5 settles ties: t = 5 must give i = 2, the later of the two, so that the segment
  // in use runs from 5 to 9.
  const std::uint16_t keys[] = {2, 5, 5, 9};
  struct Case {
    float t;
    std::size_t i, j;
    float c;
  };
  // Before the first key the fraction stays 0; at or past the last key i and j are both 3. In
  // between it is linear: 3.5 gives (3.5 - 2) / (5 - 2) = 0.5.
  const Case cases[] = {{0, 0, 1, 0}, {2, 0, 1, 0}, {3.5f, 0, 1, 0.5f}, {5, 2, 3, 0},
                        {7, 2, 3, 0.5f}, {9, 3, 3, 0}, {100, 3, 3, 0}};
  for (const Case& c : cases) {
    auto k = drelk::xanim_key_search(keys, 4, c.t);
    EXPECT_EQ(k.i, c.i) << c.t;
    EXPECT_EQ(k.j, c.j) << c.t;
    EXPECT_FLOAT_EQ(k.fraction, c.c) << c.t;
  }
  // Equal neighbouring keys blend nothing toward the second.
  const std::uint16_t same[] = {3, 3};
  EXPECT_FLOAT_EQ(drelk::xanim_key_search(same, 2, 3).fraction, 0);
  EXPECT_EQ(drelk::xanim_key_search(same, 2, 3).i, 1u);
}

TEST(XAnimSample, TranslationAndRotation) {
  std::optional<KeyTrack<AnimVec3>> t = KeyTrack<AnimVec3>{{0, 10}, {{0, 0, 0}, {10, 20, 30}}};
  EXPECT_EQ(drelk::xanim_sample_trans(t, 5), (AnimVec3{5, 10, 15}));
  EXPECT_EQ(drelk::xanim_sample_trans(t, -3), (AnimVec3{0, 0, 0}));
  EXPECT_EQ(drelk::xanim_sample_trans(t, 30), (AnimVec3{10, 20, 30}));
  EXPECT_FALSE(drelk::xanim_sample_trans(std::nullopt, 1));
  std::optional<KeyTrack<AnimVec3>> constant = KeyTrack<AnimVec3>{{}, {{4, 5, 6}}};
  EXPECT_EQ(drelk::xanim_sample_trans(constant, 7), (AnimVec3{4, 5, 6}));
  // Two frames but one value: the sampler returns nothing, as for an absent track, rather than
  // read past the values.
  std::optional<KeyTrack<AnimVec3>> short_values = KeyTrack<AnimVec3>{{0, 10}, {{1, 1, 1}}};
  EXPECT_FALSE(drelk::xanim_sample_trans(short_values, 5));

  // Opposite signs at consecutive keys take the shorter arc.
  const float h = std::sqrt(0.5f);
  // The second key is the negated form of a 90 degree turn about z, the same rotation as {0, 0, h,
  // h}. Its sign has to be flipped before blending, or z would come out as -h / 2.
  std::optional<KeyTrack<AnimQuat>> q = KeyTrack<AnimQuat>{{0, 10}, {{0, 0, 0, 1}, {0, 0, -h, -h}}};
  auto mid = drelk::xanim_sample_quat(q, 5);
  ASSERT_TRUE(mid);
  const double s = std::sin(M_PI / 8), c = std::cos(M_PI / 8);
  // n is the length of the averaged pair, so the first two checks expect a component blend scaled
  // back to unit length. The last two compare it with the true halfway turn of 45 degrees, about
  // 0.383 and 0.924.
  const double n = std::sqrt((h / 2) * (h / 2) + (0.5 + h / 2) * (0.5 + h / 2));
  EXPECT_NEAR((*mid)[2], (h / 2) / n, 1e-6);
  EXPECT_NEAR((*mid)[3], (0.5 + h / 2) / n, 1e-6);
  EXPECT_NEAR((*mid)[2], s, 0.01);
  EXPECT_NEAR((*mid)[3], c, 0.01);
}

TEST(XAnimSample, TimeToFrame) {
  drelk::DecodedAnim a;
  a.numframes = 30;
  a.framerate = 30;
  a.looping = true;
  // The animation lasts 30 / 30 = 1 second. Looping wraps both ways: 1.5 s is frame 45 and -0.5 s
  // is frame -15, and both become 15.
  EXPECT_FLOAT_EQ(drelk::xanim_time_to_frame(a, 1.5f), 15);
  EXPECT_FLOAT_EQ(drelk::xanim_time_to_frame(a, -0.5f), 15);
  a.looping = false;
  // Without looping the frame is clamped to the range 0 to numframes: 2 s is frame 60 and stops at
  // 30, not 29.
  EXPECT_FLOAT_EQ(drelk::xanim_time_to_frame(a, 2), 30);
  EXPECT_FLOAT_EQ(drelk::xanim_time_to_frame(a, -2), 0);
  // A length of zero can't be wrapped over. 0.05 s is frame 1.5, and the expected 0.5 is what a
  // wrap over one frame leaves.
  a.numframes = 0;
  a.looping = true;
  EXPECT_NEAR(drelk::xanim_time_to_frame(a, 0.05f), 0.5f, 1e-5);
}

TEST(XAnimSample, RootMotion) {
  drelk::DecodedAnim a;
  a.numframes = 10;
  EXPECT_EQ(drelk::xanim_delta_trans_at(a, 0.5f), (AnimVec3{0, 0, 0}));
  EXPECT_EQ(drelk::xanim_delta_yaw_at(a, 0.5f), 0);
  a.delta_trans = KeyTrack<AnimVec3>{{0, 10}, {{0, 0, 0}, {10, 0, 0}}};
  EXPECT_EQ(drelk::xanim_delta_trans_at(a, 1.5f), (AnimVec3{10, 0, 0}));
  // The time is a fraction of the animation, not seconds: 0.25 of 10 frames is frame 2.5.
  EXPECT_EQ(drelk::xanim_delta_trans_at(a, 0.25f), (AnimVec3{2.5f, 0, 0}));
  // Angles blend the short way across pi: from 3.0 to -3.0 is a step of about 0.283, so halfway is
  // about 3.1416. A plain average would give 0.
  a.delta_yaw = {{0, 3.0f}, {10, -3.0f}};
  EXPECT_NEAR(drelk::xanim_delta_yaw_at(a, 0.5f), 3.14159, 1e-3);
  a.delta_yaw = {{4, 1.25f}};
  EXPECT_FLOAT_EQ(drelk::xanim_delta_yaw_at(a, 0.9f), 1.25f);
}

}  // namespace

#include "drelk/xanim/generic.hpp"

namespace {

// The two frame counts cover byte and 16-bit frame indices. The generic value is first turned back
// into streams and spot-checked, then decoded through the overload that takes it directly.
TEST(XAnimGeneric, GenericValueDecodesLikeTheStreams) {
  for (std::uint16_t numframes : {10, 300}) {
    const auto w = testing::write_xanim_parts(full_spec(numframes));
    const ::drelk::GenericStruct g = testing::xanim_generic_value(w);
    const auto data = drelk::xanim_parts_data(g);
    EXPECT_EQ(data.numframes, numframes);
    EXPECT_EQ(data.bone_count, w.data.bone_count);
    EXPECT_EQ(data.indices, w.data.indices);
    auto a = drelk::decode_xanim_parts("walk", w.data, w.script_strings);
    auto b = drelk::decode_xanim_parts("walk", g, w.script_strings);
    ASSERT_TRUE(a) << a.error().to_string();
    ASSERT_TRUE(b) << b.error().to_string();
    EXPECT_EQ(a->bones, b->bones);
    EXPECT_EQ(a->notifies, b->notifies);
    EXPECT_EQ(a->delta_trans, b->delta_trans);
    EXPECT_EQ(a->delta_yaw, b->delta_yaw);
    EXPECT_TRUE(b->looping);
    EXPECT_FLOAT_EQ(b->framerate, 20);
  }
  // Missing members read as empty: an asset with no bones decodes to nothing.
  auto empty = drelk::decode_xanim_parts("none", ::drelk::GenericStruct{"XAnimParts", {}, {}, {}}, {});
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_TRUE(empty->bones.empty());
  EXPECT_FALSE(empty->delta_trans);
}

}  // namespace

#include "drelk/zone/zone.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace {

TEST(XAnimGeneric, ReadBackFromAZoneImage) {
  for (std::uint16_t numframes : {10, 300}) {
    XAnimSpec spec = full_spec(numframes);
    // A long track so the wide case also uses the indices stream.
    XAnimBoneSpec longer{.name = "tail", .rotation = XAnimRotation::Half};
    // 70 keys is above the limit of 64, so at 300 frames their indices go to the indices stream.
    // At 10 frames they are bytes, and each frame repeats for 7 keys.
    for (int k = 0; k < 70; ++k) {
      longer.rotation_frames.push_back(static_cast<std::uint16_t>(k * numframes / 70));
      longer.rotation_keys.push_back({{static_cast<std::int16_t>(k), 100}});
    }
    spec.bones.push_back(longer);
    const auto written = testing::write_xanim_parts(spec);
    ::testing::drelk::ZoneWriter w;
    w.script_strings(written.script_strings);
    w.asset_list({{2}});
    testing::write_xanim_zone_asset(w, "mp_walk", written);
    auto zone = ::drelk::drelk_read_zone(w.image());
    ASSERT_TRUE(zone) << zone.error().to_string();
    ASSERT_EQ(zone->assets.size(), 1u);
    // The asset must arrive as a GenericAsset, the form the schema-driven reader makes. Giving
    // this type a hand-written walk would change the alternative held here.
    const auto* asset = std::get_if<::drelk::GenericAsset>(&zone->assets[0].value);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->name, "mp_walk");
    auto direct = drelk::decode_xanim_parts("mp_walk", written.data, written.script_strings);
    // Uses the string table read from the zone, not the writer's, so the name indices are checked
    // against what the image really holds.
    auto read = drelk::decode_xanim_parts("mp_walk", asset->value, zone->script_strings);
    ASSERT_TRUE(direct) << direct.error().to_string();
    ASSERT_TRUE(read) << numframes << ": " << read.error().to_string();
    EXPECT_EQ(read->bones, direct->bones);
    EXPECT_EQ(read->notifies, direct->notifies);
    EXPECT_EQ(read->delta_trans, direct->delta_trans);
    EXPECT_EQ(read->delta_yaw, direct->delta_yaw);
    EXPECT_EQ(read->numframes, numframes);
    EXPECT_TRUE(read->looping);
  }
}

}  // namespace
