/*
 * Checks the shared sampling helpers and the sky cube against values that can be worked out by
 * hand. The first tests put fixed seeds and axes through the hashes, the tangent basis, the
 * direction mappings and the texel lookup. The sky tests build small cube images in memory and
 * compare the resulting bins with byte values raised to 2.2.
 */
#include "game/bake/sampling.hpp"

#include <gtest/gtest.h>

#include "game/bake/sky.hpp"

namespace bake {
namespace {

TEST(BakeSampling, HashesAndSequences) {
  EXPECT_EQ(lowbias32(0), 0u);
  // The index's 32 bits are mirrored and read as a fraction: 1 becomes 0x80000000, which is 0.5,
  // and 3 becomes 0xC0000000, which is 0.75.
  EXPECT_FLOAT_EQ(radical_inverse(1), 0.5f);
  EXPECT_FLOAT_EQ(radical_inverse(2), 0.25f);
  EXPECT_FLOAT_EQ(radical_inverse(3), 0.75f);
  // The live texel ray table and the final gather share the seed of a salt.
  EXPECT_EQ(sample_seed(0, 0x6c1e57a1u), sample_seed(0, 0x6c1e57a1u));
  EXPECT_NE(sample_seed(0, 0x6c1e57a1u), sample_seed(1, 0x6c1e57a1u));
}

TEST(BakeSampling, TangentBasisIsOrthonormalForEveryNormal) {
  // Straight down is the case the basis's sign is for: s is -1, so s + n.z is -2, where a fixed +1
  // would divide by zero.
  for (Vec3 n : {Vec3(0, 0, 1), Vec3(0, 0, -1), Vec3(1, 0, 0), glm::normalize(Vec3(1, 2, -3)), Vec3(0, 0, -0.0f) + Vec3(0, 1, 0)}) {
    const auto [t1, t2] = tangent_basis(n);
    EXPECT_NEAR(glm::dot(t1, n), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(t2, n), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(t1, t2), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(t1), 1.0f, 1e-5f);
  }
}

TEST(BakeSampling, CosineDirectionsStayAboveTheSurfaceAndCoverTheStrata) {
  const Vec3 n = glm::normalize(Vec3(0.3f, -0.2f, 0.9f));
  const auto [r1, r2] = sample_seed(7, 0x632be5abu);
  float mean_cos = 0.0f;
  for (std::uint32_t k = 0; k < 64; ++k) {
    const Vec3 d = cosine_direction(n, k, 64, r1, r2);
    EXPECT_GE(glm::dot(d, n), -1e-5f);
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);
    mean_cos += glm::dot(d, n) / 64.0f;
  }
  // The cosine is sqrt(1 - u) with u spread evenly over 0..1, hence the mean of 2/3; the shift by
  // r1 wraps, so it moves the strata without leaving a gap.
  EXPECT_NEAR(mean_cos, 2.0f / 3.0f, 0.02f);  // E[cos] under cosine weighting
  for (std::uint32_t k = 0; k < 48; ++k) EXPECT_NEAR(glm::length(sphere_direction(k, 48, r1, r2)), 1.0f, 1e-5f);
}

TEST(BakeSampling, SkyCubeTexelsOfTheAxes) {
  struct Case {
    Vec3 d;
    int face, texel;
  };
  // An axis lands on (0 + 1) * 16 = 16 both ways, so texel 16 * 32 + 16 = 528; (0, 0, -2) gives
  // the same because the major axis is divided out.
  const Case cases[] = {{{0, 0, 1}, 4, 528}, {{-1, 0, 0}, 1, 528}, {{1, 0, 0}, 0, 528},
                        {{1, 1, 1}, 0, 0}, {{0, -1, 0}, 3, 528}, {{0, 0, -2}, 5, 528}};
  for (const auto& c : cases) {
    const auto [face, texel] = sky_cube_texel(c.d);
    EXPECT_EQ(face, c.face);
    EXPECT_EQ(texel, c.texel);
  }
}

TEST(BakeSky, LookupPicksFacesWithXWinningTies) {
  std::array<SkyFace, 6> faces{};
  for (int f = 0; f < 6; ++f) faces[f].fill(Vec3(float(f)));
  EXPECT_EQ(sky_lookup(faces, Vec3(1, 1, 1)).x, 0.0f);
  EXPECT_EQ(sky_lookup(faces, Vec3(-1, 1, 1)).x, 1.0f);
  EXPECT_EQ(sky_lookup(faces, Vec3(0, 1, 1)).x, 2.0f);
  EXPECT_EQ(sky_lookup(faces, Vec3(0, 0, -1)).x, 5.0f);
  // The face's corner bins: +Z at x = y = 0.99 reads column 31 and row 0.
  faces[4][0 * 32 + 31] = Vec3(9.0f);
  EXPECT_EQ(sky_lookup(faces, Vec3(0.99f, 0.99f, 1)).x, 9.0f);
}

// A cube image of one BGRA colour per face, 64 x 64.
drelk::QziImage cube_image(std::uint32_t size, std::array<std::uint8_t, 6> grey) {
  // The faces lie back to back at four bytes a pixel, so face f starts at byte f * size * size *
  // 4.
  drelk::QziImage im;
  im.width = im.height = size;
  im.format = drelk::QziFormat::Bgra8;
  im.flags = drelk::kQziFlagCube;
  std::vector<std::uint8_t> level;
  for (int f = 0; f < 6; ++f)
    for (std::uint32_t i = 0; i < size * size; ++i) level.insert(level.end(), {grey[f], grey[f], grey[f], 255});
  im.levels = {level};
  return im;
}

TEST(BakeSky, CubeOfEvenLightIsNotDimmedAndItsGroundIsThatLight) {
  auto sky = sky_cube_from_image(cube_image(64, {128, 128, 128, 128, 128, 128}));
  ASSERT_TRUE(sky);
  const float v = std::pow(128.0f / 255.0f, 2.2f);
  EXPECT_NEAR(sky->faces[3][100].x, v, 1e-5f);
  EXPECT_NEAR(sky->ground.y, v, 1e-5f);
  // The data still holds six faces; the missing cube flag alone must make the conversion fail.
  drelk::QziImage flat = cube_image(64, {1, 1, 1, 1, 1, 1});
  flat.flags = 0;
  EXPECT_FALSE(sky_cube_from_image(flat));
}

TEST(BakeSky, BrightFaceIsClampedToTheNinetiethPercentile) {
  // One white pixel among grey ones: its bin lies above the 90th percentile.
  drelk::QziImage im = cube_image(32, {50, 50, 50, 50, 50, 50});
  auto& level = im.levels[0];
  const std::size_t face4 = 4 * 32 * 32 * 4;
  level[face4 + 0] = level[face4 + 1] = level[face4 + 2] = 255;  // one bin of +Z
  auto sky = sky_cube_from_image(im);
  ASSERT_TRUE(sky);
  const float v = std::pow(50.0f / 255.0f, 2.2f);
  for (const auto& f : sky->faces)
    for (const auto& b : f) EXPECT_LE(luminance(b), v * 1.0001f);
}

TEST(BakeSky, SmallFacesLeaveUnreachedBinsBlack) {
  // Eight pixels across 32 bins leave gaps: pixel 0 goes to bin 0 and pixel 1 to bin 4.
  drelk::QziImage im = cube_image(8, {255, 255, 255, 255, 255, 255});
  auto bins = sky_face_bins(im, 0);
  ASSERT_TRUE(bins);
  EXPECT_FLOAT_EQ((*bins)[0].x, 1.0f);       // pixel (0,0) -> bin 0, divided by 1
  EXPECT_FLOAT_EQ((*bins)[1].x, 0.0f);       // no pixel reaches bin 1
  EXPECT_FLOAT_EQ((*bins)[4 + 4 * 32].x, 1.0f);
}

}  // namespace
}  // namespace bake
