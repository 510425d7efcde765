/*
 * Checks the sizes, offsets and validity rules of meshes and images, the limits on sampler
 * anisotropy, and a PNG round trip. The validation tests mostly start from a resource that passes
 * and break one property, so that a wrong result points at a single rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"

namespace eng {
namespace {

TEST(MeshValidate, CatchesMismatchedAttributesAndIndices) {
  Mesh ok = Mesh::quad(1, 1);
  EXPECT_TRUE(ok.validate());
  Mesh cube = Mesh::cuboid(1, 2, 3);
  EXPECT_TRUE(cube.validate());
  EXPECT_EQ(cube.index_count(), 36u);

  Mesh short_normals = ok;
  short_normals.normals.pop_back();
  EXPECT_FALSE(short_normals.validate());
  Mesh bad_index = ok;
  // Three indices make a whole triangle, so the failure has to come from 4 pointing past the
  // quad's vertices.
  bad_index.indices = std::vector<std::uint32_t>{0, 1, 4};
  EXPECT_FALSE(bad_index.validate());
  Mesh partial = ok;
  partial.indices = std::vector<std::uint16_t>{0, 1};
  EXPECT_FALSE(partial.validate());
  EXPECT_FALSE(Mesh{}.validate());
}

TEST(ImageLayout, SizesAndOffsets) {
  EXPECT_EQ(mip_level_bytes(ImageFormat::Bc1Srgb, 8, 8, 0), 32u);
  EXPECT_EQ(mip_level_bytes(ImageFormat::Bc1Srgb, 8, 8, 1), 8u);
  EXPECT_EQ(mip_level_bytes(ImageFormat::Bc1Srgb, 8, 8, 3), 8u);  // 1x1 still one block
  // Block counts round up: 5x5 texels need 2x2 blocks of 16 bytes, which is 64.
  EXPECT_EQ(mip_level_bytes(ImageFormat::Bc3Unorm, 5, 5, 0), 64u);
  EXPECT_EQ(mip_level_bytes(ImageFormat::Rgba16Float, 4, 2, 1), 16u);
  Image img;
  img.format = ImageFormat::Rgba8Unorm;
  img.width = 4;
  img.height = 4;
  img.mip_levels = 3;
  img.layers = 2;
  EXPECT_EQ(img.layer_bytes(), 64u + 16u + 4u);
  // Layer 1 starts after one 84-byte layer, and mip 2 lies 64 + 16 bytes into it, so the offset is
  // 164.
  EXPECT_EQ(img.offset_of(1, 2), 84u + 80u);
  img.data.resize(img.expected_bytes());
  EXPECT_TRUE(img.validate());
  img.mip_levels = 4;  // 4x4 has three levels
  // Resizing keeps the byte count consistent, leaving the level count as the reason to fail.
  img.data.resize(img.expected_bytes());
  EXPECT_FALSE(img.validate());
  img.mip_levels = 3;
  img.data.pop_back();
  EXPECT_FALSE(img.validate());
  Image cube = img;
  // Puts back the byte dropped above, so the cube flag on two layers is what fails.
  cube.data.resize(cube.expected_bytes());
  cube.cube = true;
  EXPECT_FALSE(cube.validate());  // a cube needs six layers
}

TEST(ImageSampler, AnisotropyStaysWithinTheDevicesLimit) {
  struct Case {
    float requested, device_max, want;
  };
  const Case cases[] = {
      {65535, 16, 16},  // the settings' text allows any 16-bit number
      {8, 16, 8},
      {16, 16, 16},
      {0, 16, 1},
      {-4, 16, 1},
      {std::nanf(""), 16, 1},
      {1e30f, 1, 1},
      {8, 0, 1},  // a device without it
      {8, std::nanf(""), 1},
      {std::numeric_limits<float>::infinity(), 16, 16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sampler_anisotropy(c.requested, c.device_max), c.want) << c.requested << " on " << c.device_max;
}

TEST(Png, RoundTrip) {
  Image img = Image::solid(3, 2, {10, 20, 30, 255});
  // One pixel differs from the rest, so swapped or repeated pixels would show up in the
  // comparison.
  img.data[4] = 200;
  auto bytes = encode_png(3, 2, img.data);
  ASSERT_FALSE(bytes.empty());
  auto back = decode_png(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3u);
  EXPECT_EQ(back->data, img.data);
  const std::uint8_t junk[] = {1, 2, 3};
  EXPECT_FALSE(decode_png(junk));
}

}  // namespace
}  // namespace eng
