#include "reel/video/rgba.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

// Planes of a `w` x `h` picture, every sample drawn at random (the padding
// too, which the conversion must not let into the picture).
reel::PlaneSet random_planes(std::mt19937& rng, std::uint32_t w, std::uint32_t h) {
  reel::PlaneSet planes = reel::frame_planes(w, h, false);
  for (auto& p : planes)
    for (auto& v : p.data) v = static_cast<std::uint8_t>(rng());
  return planes;
}

TEST(ReelRgba, VectorPathsEqualThePlainLoop) {
  struct Size {
    std::uint32_t w, h;
  };
  // Widths around the vector group sizes, so each path and the tails run.
  const Size sizes[] = {{1, 1}, {2, 2}, {7, 3}, {8, 1}, {9, 2}, {15, 3}, {16, 2}, {17, 5},
                        {23, 2}, {24, 3}, {31, 1}, {33, 4}, {40, 2}, {63, 3}, {1280, 4}, {721, 3}};
  std::mt19937 rng(11);
  for (const Size& s : sizes) {
    const auto planes = random_planes(rng, s.w, s.h);
    std::vector<std::uint8_t> fast(3, 1), plain;
    reel::planes_to_rgba(planes, s.w, s.h, fast, reel::ConvertPath::Fastest);
    reel::planes_to_rgba(planes, s.w, s.h, plain, reel::ConvertPath::Plain);
    ASSERT_EQ(plain.size(), std::size_t{s.w} * s.h * 4);
    EXPECT_EQ(fast, plain) << s.w << "x" << s.h;
  }
}

TEST(ReelRgba, EveryChromaPairAndLumaExtremeAgree) {
  // 512 x 512 pixels share 256 x 256 chroma samples: every (Cb, Cr) pair
  // once, under luma that runs through 0 to 255 and back.
  const std::uint32_t w = 512, h = 512;
  reel::PlaneSet planes = reel::frame_planes(w, h, false);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      planes[0].data[std::size_t{y} * planes[0].stride + x] = static_cast<std::uint8_t>((x + 3 * y) & 0xFF);
  for (std::uint32_t y = 0; y < h / 2; ++y)
    for (std::uint32_t x = 0; x < w / 2; ++x) {
      planes[1].data[std::size_t{y} * planes[1].stride + x] = static_cast<std::uint8_t>(x);
      planes[2].data[std::size_t{y} * planes[2].stride + x] = static_cast<std::uint8_t>(y);
    }
  std::vector<std::uint8_t> fast, plain;
  reel::planes_to_rgba(planes, w, h, fast, reel::ConvertPath::Fastest);
  reel::planes_to_rgba(planes, w, h, plain, reel::ConvertPath::Plain);
  EXPECT_EQ(fast, plain);
}

TEST(ReelRgba, EveryLumaAndChromaTripleAgrees) {
  // Two rows 131072 pixels wide share one chroma row holding every (Cb, Cr)
  // pair once; each pair covers four pixels, so 64 rounds of luma offsets
  // run all 256 luma values under every pair: every input the conversion can
  // see, including the sums that fall below 0 or above 255.
  const std::uint32_t w = 131072, h = 2;
  reel::PlaneSet planes = reel::frame_planes(w, h, false);
  for (std::uint32_t x = 0; x < w / 2; ++x) {
    planes[1].data[x] = static_cast<std::uint8_t>(x & 0xFF);
    planes[2].data[x] = static_cast<std::uint8_t>(x >> 8);
  }
  std::vector<std::uint8_t> fast, plain;
  for (std::uint32_t round = 0; round < 64; ++round) {
    for (std::uint32_t row = 0; row < h; ++row)
      for (std::uint32_t x = 0; x < w; ++x)
        planes[0].data[std::size_t{row} * planes[0].stride + x] =
            static_cast<std::uint8_t>(4 * round + 2 * row + (x & 1) + 37 * (x >> 1));
    reel::planes_to_rgba(planes, w, h, fast, reel::ConvertPath::Fastest);
    reel::planes_to_rgba(planes, w, h, plain, reel::ConvertPath::Plain);
    ASSERT_EQ(fast, plain) << "round " << round;
  }
}

}  // namespace
