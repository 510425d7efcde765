// The motion-capture clip reader and its JSON number readers.
#include "game/killstreaks/mocap.hpp"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace killstreaks::hands {
namespace {

// Builds the clip text with frames, fps and bones pasted in as raw JSON, so a case can pass a
// negative number or a quoted one. The name argument is a whole member with its trailing comma;
// passing an empty text leaves the member out and the JSON stays valid. Doubled braces are literal
// ones to fmt.
std::string clip_text(const std::string& format, const std::string& frames, const std::string& fps,
                      const std::string& bones, const std::string& name = "\"name\": \"phone_raise\", ") {
  return fmt::format(R"({{"format": "{}", {}"fps": {}, "frames": {}, "bones": [{}]}})", format, name, fps, frames, bones);
}

// Two rotation keys but a single translation key, so one bone covers both the moving and the
// constant track.
const std::string kBone = R"({"name": "tag_clip2", "rot": [[0, 0, 0, 1], [0, 0, 0.1, 0.99]], "trans": [[1, 2, 3]]})";

TEST(MocapClip, ReadsOrRejectsWhole) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
  };
  // Each rejected text that is valid JSON breaks a single rule and is otherwise like the accepted
  // clip, so a failure points at one check in the reader.
  const Case cases[] = {
      {"a clip", clip_text("tarnwick-mocap-clip", "73", "60", kBone), true},
      {"a blank after the format", clip_text("tarnwick-mocap-clip ", "73", "60", kBone), false},
      {"one frame", clip_text("tarnwick-mocap-clip", "1", "60", kBone), false},
      {"frames not unsigned", clip_text("tarnwick-mocap-clip", "-3", "60", kBone), false},
      {"fps not a number", clip_text("tarnwick-mocap-clip", "73", "\"60\"", kBone), false},
      {"a rotation of three numbers",
       clip_text("tarnwick-mocap-clip", "73", "60", R"({"name": "j_gun", "rot": [[0, 0, 1]], "trans": [[0, 0, 0]]})"), false},
      {"a bone without a name", clip_text("tarnwick-mocap-clip", "73", "60", R"({"rot": [[0, 0, 0, 1]], "trans": [[0, 0, 0]]})"),
       false},
      {"a text number in a row",
       clip_text("tarnwick-mocap-clip", "73", "60", R"({"name": "j_gun", "rot": [[0, 0, "0", 1]], "trans": [[0, 0, 0]]})"),
       false},
      {"not JSON", "{\"format\": ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(read_mocap_clip(c.text) != nullptr, c.ok) << c.what;
}

TEST(MocapClip, FramesNamesAndLength) {
  auto clip = read_mocap_clip(clip_text("tarnwick-mocap-clip", "73", "60", kBone));
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->name, "mocap_phone_raise");
  // The reader puts mocap_ before the name in the text. The 73 frames become the last index 72,
  // and 72 / 60 gives the 1.2 s below.
  EXPECT_EQ(clip->numframes, 72);
  EXPECT_FLOAT_EQ(clip->framerate, 60.0f);
  EXPECT_NEAR(mocap_clip_seconds(*clip), 1.2f, 1e-6f);
  ASSERT_EQ(clip->bones.size(), 1u);
  const auto& b = clip->bones[0];
  EXPECT_EQ(b.name, "tag_clip2");
  // Frame numbers come from the number of keys in the track, not from the clip's frame count: two
  // keys give 0 and 1 even in a clip of 73 frames.
  EXPECT_EQ(b.rotation->frames, (std::vector<std::uint16_t>{0, 1}));
  EXPECT_EQ(b.translation->frames, (std::vector<std::uint16_t>{0}));  // one key: constant
  EXPECT_EQ(b.translation->values[0], (drelk::AnimVec3{1, 2, 3}));
  // 73 keys get the frames 0 to 72.
  std::string keys;
  // The separator goes before each key but the first, as JSON allows no trailing comma.
  for (int i = 0; i < 73; ++i) keys += (i ? ", " : "") + std::string("[0, 0, 0, 1]");
  // The rate may be written as a fraction such as 60.0, unlike the frame count, which must be an
  // unsigned whole number.
  auto long_clip = read_mocap_clip(clip_text("tarnwick-mocap-clip", "73", "60.0",
                                             R"({"name": "j_gun", "rot": [)" + keys + R"(], "trans": [[0, 0, 0]]})"));
  ASSERT_TRUE(long_clip);
  EXPECT_EQ(long_clip->bones[0].rotation->frames, frame_numbers(0, 73));
  EXPECT_EQ(long_clip->bones[0].rotation->frames.back(), 72);
  // Two frames: the last index is 1; no name: "mocap_clip"; a rate of 0: no length.
  auto two = read_mocap_clip(clip_text("tarnwick-mocap-clip", "2", "0", kBone, ""));
  // Two is the smallest frame count the reader accepts. A rate of 0 is accepted too, and the
  // length function answers 0 for it instead of dividing.
  ASSERT_TRUE(two);
  EXPECT_EQ(two->numframes, 1);
  EXPECT_EQ(two->name, "mocap_clip");
  EXPECT_EQ(mocap_clip_seconds(*two), 0.0f);
}

TEST(MocapClip, NumberReaders) {
  using nlohmann::json;
  EXPECT_EQ(*json_f32_list(json::parse("[1, -2, 0.5]")), (std::vector<float>{1, -2, 0.5f}));
  EXPECT_TRUE(json_f32_list(json::parse("[]"))->empty());
  EXPECT_FALSE(json_f32_list(json::parse("[1, \"2\"]")));
  // A null element comes back as an error value, because its type is checked before it is
  // converted.
  EXPECT_FALSE(json_f32_list(json::parse("[1, null]")));
  // Rows may differ in width here and may be empty; the empty one still counts, which gives three.
  EXPECT_EQ(json_f32_rows(json::parse("[[1], [], [2, 3]]"))->size(), 3u);
  EXPECT_FALSE(json_f32_rows(json::parse("[[1], 2]")));
  EXPECT_EQ(json_f32_quads(json::parse("[[1, 2, 3, 4]]"))->at(0), (std::array<float, 4>{1, 2, 3, 4}));
  // The fixed-width readers refuse a row that is too short as well as one that is too long;
  // nothing is padded or cut.
  EXPECT_FALSE(json_f32_quads(json::parse("[[1, 2, 3]]")));
  EXPECT_FALSE(json_f32_triples(json::parse("[[1, 2, 3, 4]]")));
  EXPECT_TRUE(frame_numbers(5, 5).empty());
  // The end is exclusive, so 5 itself is left out.
  EXPECT_EQ(frame_numbers(2, 5), (std::vector<std::uint16_t>{2, 3, 4}));
}

}  // namespace
}  // namespace killstreaks::hands
