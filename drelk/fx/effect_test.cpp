/*
 * Checks the record helpers on small inputs and at their edges: a zero stride, a partial last
 * step, element counts beyond the list and a kind value above the known range.
 */
#include <gtest/gtest.h>

#include "drelk/fx/effect.hpp"

namespace {

using namespace drelk::fx;

TEST(FxRecords, StridedShorts) {
  const std::uint8_t b[] = {1, 0, 2, 1, 9};
  EXPECT_EQ(collect_strided_shorts(b, 2), (std::vector<std::uint16_t>{1, 0x102}));  // odd trailing byte ignored
  // Five bytes hold one whole step of 4, so the lone byte at offset 4 gives no value.
  EXPECT_EQ(collect_strided_shorts(b, 4), (std::vector<std::uint16_t>{1}));
  EXPECT_TRUE(collect_strided_shorts(b, 0).empty());
}

TEST(FxRecords, OneShotElementsFollowTheLoopingOnes) {
  struct Case {
    std::size_t n;
    std::uint64_t looping, one_shot;
    std::vector<bool> one_shot_at;
  };
  const Case cases[] = {
      {3, 2, 1, {false, false, true}},
      {2, 1, 5, {false, true}},  // counts past the list touch only existing elements
      {2, 5, 1, {false, false}},
      {3, 0, UINT64_MAX, {true, true, true}},
  };
  for (const Case& c : cases) {
    std::vector<ElemDef> elems(c.n);
    // Each element gets its own pair, 10 + i and i, so a value taken from the wrong element would
    // show.
    for (std::size_t i = 0; i < c.n; ++i) elems[i].spawn = SpawnLooping{int(10 + i), int(i)};
    mark_one_shot_elements(elems, c.looping, c.one_shot);
    for (std::size_t i = 0; i < c.n; ++i) {
      EXPECT_EQ(std::holds_alternative<SpawnOneShot>(elems[i].spawn), c.one_shot_at[i]) << i;
      if (const auto* o = std::get_if<SpawnOneShot>(&elems[i].spawn)) {
        EXPECT_EQ(o->count, (IntRange{int(10 + i), int(i)}));
      }
    }
  }
}

TEST(FxRecords, ElementKinds) {
  EXPECT_EQ(elem_kind_of(0), ElemKind::BillboardSprite);
  EXPECT_EQ(elem_kind_of(10), ElemKind::Runner);
  EXPECT_EQ(elem_kind_of(12), ElemKind::Other);
}

}  // namespace
