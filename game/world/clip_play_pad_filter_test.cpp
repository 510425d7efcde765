/*
 * Runs one table of cases over the play record made from a clip table and another over the vendor
 * filter for pads. Each row holds its inputs and the expected result, and the checks are EXPECTs,
 * so a failing row does not stop the rows after it.
 */
#include <gtest/gtest.h>

#include "game/world/clip_play.hpp"
#include "game/world/pad_filter.hpp"

namespace world {
namespace {

TEST(ClipPlay, SlotThreeStartsItsClipForItsLength) {
  struct Case {
    ClipTable table;
    float length;
    ClipPlay expected;
  };
  const Case cases[] = {
      {{{3, {7}}, {1, {2}}}, 1.5f, {kClipPlay, 7, 10.0f, 11.5f, {0, 1, 3}}},
      {{{3, {7}}}, 0.0f, {kClipPlay, 7, 10.0f, 10.05f, {0, 1, 3}}},   // no length: 0.05 s
      {{{3, {7}}}, 0.01f, {kClipPlay, 7, 10.0f, 10.05f, {0, 1, 3}}},
      {{{3, {7}}}, -2.0f, {kClipPlay, 7, 10.0f, 10.05f, {0, 1, 3}}},
      {{{1, {7}}, {4, {8}}}, 1.0f, {}},                               // other slots only
      {{}, 1.0f, {}},
  };
  for (const Case& c : cases) {
    // Each row starts at 10 s, so a length below the minimum shows in the end time: -2 gives
    // 10.05, not 8.
    const ClipPlay got = clip_play_from_slot(c.table, {c.length}, 10.0f);
    EXPECT_EQ(got.tag, c.expected.tag);
    EXPECT_EQ(got.clip, c.expected.clip);
    EXPECT_FLOAT_EQ(got.start, c.expected.start);
    // The end is a float sum, so it is compared within a few units in the last place, not bit for
    // bit.
    EXPECT_FLOAT_EQ(got.end, c.expected.end);
    EXPECT_EQ(got.flags, c.expected.flags);
  }
}

TEST(PadVendorFilter, KeepsOutKeyboardsAndUnlistedPlayStationPads) {
  const eng::Entity a{1, 0}, b{2, 0};
  const std::unordered_set<eng::Entity> holds_a = {a}, empty;
  struct Case {
    PadCandidate pad;
    // Points at the sets above. A set with entries limits unmarked 0x054C pads to its members, but
    // being in it does not let 0x258A through.
    const std::unordered_set<eng::Entity>* given;
    bool passes;
  };
  const Case cases[] = {
      {{a, 0x1B1C, true}, nullptr, true},    // the marker lets any vendor through
      {{a, 0x1B1C, false}, nullptr, false},
      {{a, 0x04D9, false}, nullptr, false},
      {{a, 0x258A, false}, &holds_a, false},
      {{a, std::nullopt, false}, nullptr, true},
      {{a, 0x045E, false}, nullptr, true},
      {{a, 0x054C, false}, nullptr, true},   // no set: like any vendor
      {{a, 0x054C, false}, &empty, true},    // an empty set too
      {{a, 0x054C, false}, &holds_a, true},
      {{b, 0x054C, false}, &holds_a, false},
      {{b, 0x054C, true}, &holds_a, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pad_passes_vendor_filter(c.pad, c.given), c.passes)
        << c.pad.entity.index << " " << (c.pad.vendor ? *c.pad.vendor : -1) << " " << c.pad.marked;
  const PadCandidate walk[] = {{a, 0x054C, false}, {b, 0x1B1C, false}, {b, 0x054C, false}};
  // Only a is left: its 0x054C pad is in the set, while b's first pad has a refused vendor and its
  // second is not in the set.
  EXPECT_EQ(filter_pads(walk, &holds_a), (std::vector<eng::Entity>{a}));
}

}  // namespace
}  // namespace world
