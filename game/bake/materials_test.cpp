#include "game/bake/materials.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drelk/qzi/qzi.hpp"

namespace bake {
namespace {

// A DXT1 block of 4x4 pixels, all of its first colour: c0 = pure red (565),
// c1 = black, every index 0.
std::vector<std::uint8_t> red_block() { return {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0}; }

drelk::QziImage dxt1(std::uint32_t w, std::uint32_t h, std::vector<std::vector<std::uint8_t>> levels,
                     std::uint8_t flags = 0) {
  drelk::QziImage image;
  image.width = w;
  image.height = h;
  image.format = drelk::QziFormat::Dxt1;
  image.flags = flags;
  image.levels = std::move(levels);
  return image;
}

// The bake reads a face of a level through the texture reader's block
// decoder: whole blocks decode, a missing level or face or a level too short
// for its blocks fails rather than reading past the data.
TEST(BakeDxtDecode, AFaceOfALevelDecodesAndWhatIsMissingFails) {
  const auto flat = dxt1(4, 4, {red_block()});
  auto rgba = dxt_decode_rgba8(flat, 0, 0);
  ASSERT_TRUE(rgba) << rgba.error().to_string();
  EXPECT_EQ(rgba->width, 4u);
  EXPECT_EQ(rgba->height, 4u);
  ASSERT_EQ(rgba->pixels.size(), 4u * 4 * 4);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(rgba->pixels[i * 4 + 0], 255) << i;
    EXPECT_EQ(rgba->pixels[i * 4 + 1], 0) << i;
    EXPECT_EQ(rgba->pixels[i * 4 + 2], 0) << i;
    EXPECT_EQ(rgba->pixels[i * 4 + 3], 255) << i;
  }
  struct Case {
    const char* what;
    drelk::QziImage image;
    std::size_t level, face;
  };
  const Case failures[] = {
      {"a level past the last", flat, 1, 0},
      {"a second face of a flat image", flat, 0, 1},
      {"a level shorter than its blocks", dxt1(8, 4, {red_block()}), 0, 0},
  };
  for (const Case& c : failures) EXPECT_FALSE(dxt_decode_rgba8(c.image, c.level, c.face)) << c.what;
}

// A cube image's level holds six faces one after the other; each face is
// read from its own part.
TEST(BakeDxtDecode, ACubesFacesComeFromTheirOwnPartOfTheLevel) {
  std::vector<std::uint8_t> level;
  for (int f = 0; f < 6; ++f) {
    auto block = red_block();
    if (f == 4) block = {0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0};  // pure green
    level.insert(level.end(), block.begin(), block.end());
  }
  const auto cube = dxt1(4, 4, {level}, drelk::kQziFlagCube);
  auto red = dxt_decode_rgba8(cube, 0, 3), green = dxt_decode_rgba8(cube, 0, 4);
  ASSERT_TRUE(red && green);
  EXPECT_EQ(red->pixels[0], 255);
  EXPECT_EQ(green->pixels[0], 0);
  EXPECT_EQ(green->pixels[1], 255);
  EXPECT_FALSE(dxt_decode_rgba8(cube, 0, 6));
}

}  // namespace
}  // namespace bake
