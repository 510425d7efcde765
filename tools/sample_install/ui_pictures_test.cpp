// The HUD's objective icons: the flags' and sites' letters stay legible at
// the size the HUD draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/sample_install/ui_pictures.hpp"

namespace sample_install {
namespace {

constexpr int kSize = 32;

// Whether a pixel is the letter's: white and nearly opaque.
bool ink(const std::vector<std::uint8_t>& px, int x, int y) {
  const std::uint8_t* p = &px[static_cast<std::size_t>(y * kSize + x) * 4];
  return p[0] > 200 && p[1] > 200 && p[2] > 200 && p[3] > 200;
}

TEST(ObjectiveIcons, EachLetterSitsInsideTheRingWithRoomAround) {
  for (char letter : {'a', 'b', 'c'}) {
    const auto px = objective_icon_pixels({220, 60, 50}, letter, false);
    int count = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        if (!ink(px, x, y)) continue;
        ++count;
        const float d = std::hypot(static_cast<float>(x) + 0.5f - 16, static_cast<float>(y) + 0.5f - 16);
        EXPECT_LT(d, 11.5f) << letter << " at " << x << ", " << y;  // the ring starts at 12
      }
    // A letter of some 15 pixels with strokes of 3: enough ink to survive the shrinking.
    EXPECT_GT(count, 60) << letter;
  }
}

// The A seen 12 pixels high: with a flat top of the H's width it read as an
// H; its top must come to a point.
TEST(ObjectiveIcons, TheAComesToAPoint) {
  const auto px = objective_icon_pixels({220, 60, 50}, 'a', false);
  int top = kSize, bottom = -1, left = kSize, right = -1;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (ink(px, x, y)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(bottom, top + 10);
  const int width = right - left + 1;
  // The ink's span in the letter's top fifth, against its full width.
  int span_left = kSize, span_right = -1;
  for (int y = top; y <= top + (bottom - top) / 5; ++y)
    for (int x = 0; x < kSize; ++x)
      if (ink(px, x, y)) {
        span_left = std::min(span_left, x);
        span_right = std::max(span_right, x);
      }
  EXPECT_LE(span_right - span_left + 1, width * 45 / 100);
  // And it is centred on the icon.
  EXPECT_NEAR(0.5f * static_cast<float>(left + right + 1), 16.0f, 1.0f);
}

// The icons without a letter (sabotage's targets, the headquarters) carry a
// mark for what is done there, inside the disc: a crosshair to take, a
// shield to hold, a cross to defuse, each unlike the others.
TEST(ObjectiveIcons, UnletteredIconsCarryAMarkOfTheirOwn) {
  std::vector<std::vector<std::uint8_t>> marks;
  for (IconMark mark : {IconMark::Crosshair, IconMark::Shield, IconMark::Cross}) {
    const auto px = objective_icon_pixels({220, 60, 50}, 0, false, mark);
    int count = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (ink(px, x, y)) {
          ++count;
          EXPECT_LT(std::hypot(static_cast<float>(x) + 0.5f - 16, static_cast<float>(y) + 0.5f - 16), 11.5f);
        }
    EXPECT_GT(count, 30) << static_cast<int>(mark);
    for (const auto& other : marks) EXPECT_NE(px, other);
    marks.push_back(px);
  }
  const auto plain = objective_icon_pixels({220, 60, 50}, 0, false);
  for (int y = 5; y < 27; ++y)
    for (int x = 5; x < 27; ++x) EXPECT_FALSE(ink(plain, x, y)) << "the neutral icon shows a mark";
}

}  // namespace
}  // namespace sample_install
