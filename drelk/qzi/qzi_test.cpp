/*
 * Tests of the qzi parser, the RGBA conversion and the block decoder. Parser cases build a file
 * from a header spec and patterned bytes with the testing writer, parse it, and compare the levels
 * or the exact error text. The conversion and block tests skip the file format and feed hand-made
 * pixels or blocks whose results can be worked out on paper. Many sizes sit right at a limit, so
 * changing a header length or a level size means reworking them.
 */
#include <gtest/gtest.h>

// The specs below name only the fields each case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "drelk/qzi/bc.hpp"
#include "drelk/qzi/qzi.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/wavelet/encoder.hpp"

namespace {

using drelk::QziFormat;
using testing::QziHeader;

// An unexpected success comes back as "parsed", so a comparison with an error text fails with a
// readable message.
std::string parse_error(const std::vector<std::uint8_t>& file) {
  auto r = drelk::parse_qzi(file);
  return r ? "parsed" : r.error().to_string();
}

TEST(QziParse, FullChainOfAWideImage) {
  QziHeader h{.version = 6, .format = 1, .width = 256, .height = 64};
  std::vector<std::vector<std::uint8_t>> levels;
  // The height reaches 1 two levels before the width, so the list covers the part of the chain
  // where just one side still halves.
  const std::pair<int, int> dims[] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4},
                                      {8, 2},    {4, 1},    {2, 1},   {1, 1}};
  for (std::size_t i = 0; i < std::size(dims); ++i)
    levels.push_back(testing::pattern_bytes(std::size_t(dims[i].first) * dims[i].second * 4, std::uint32_t(i)));
  // Each level is filled from a different seed, so levels returned in the wrong order do not
  // compare equal.
  auto img = drelk::parse_qzi(testing::write_qzi_levels(h, levels));
  ASSERT_TRUE(img) << img.error().to_string();
  EXPECT_EQ(img->format, QziFormat::Bgra8);
  EXPECT_EQ(img->width, 256u);
  EXPECT_EQ(img->height, 64u);
  EXPECT_EQ(img->depth, 1u);
  EXPECT_EQ(img->levels, levels);
}

TEST(QziParse, LevelSizesOfBlockFormatsAndLayers) {
  // The sizes are listed from the largest level down and count every face and slice: a 2x2
  // luminance cube has 4 * 6 = 24 bytes, then 1 * 6 = 6.
  struct Case {
    std::uint8_t format, flags;
    std::uint16_t w, h, depth;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {11, 0, 2, 2, 1, {8, 8}},                // DXT1 2x2 then 1x1
      {13, 1, 1, 1, 1, {16}},                  // DXT5 1x1
      {12, 2, 8, 8, 1, {64}},                  // one-level flag (bit 1)
      {5, 4, 2, 2, 1, {24, 6}},                // cube: six faces per level
      {3, 0, 4, 2, 3, {48, 12, 6}},            // volume: depth not halved
      {2, 0, 3, 5, 1, {45, 6, 3}},             // odd sides: 3x5, 1x2, 1x1
  };
  for (const Case& c : cases) {
    QziHeader h{.version = 6, .format = c.format, .flags = c.flags, .width = c.w, .height = c.h, .depth = c.depth};
    std::vector<std::vector<std::uint8_t>> levels;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) levels.push_back(testing::pattern_bytes(c.sizes[i], i + 1));
    auto img = drelk::parse_qzi(testing::write_qzi_levels(h, levels));
    ASSERT_TRUE(img) << img.error().to_string();
    EXPECT_EQ(img->levels, levels) << int(c.format) << " " << c.w << "x" << c.h;
  }
}

TEST(QziParse, ShortBodies) {
  QziHeader h{.version = 6, .format = 1, .width = 4, .height = 4};
  // Chain 64 + 16 + 4 = 84 bytes.
  auto body = testing::pattern_bytes(83, 9);
  auto img = drelk::parse_qzi(testing::write_qzi(h, body));
  ASSERT_TRUE(img);
  ASSERT_EQ(img->levels.size(), 1u);
  // One byte short of the chain leaves just the full-size level, taken from the last 64 bytes; the
  // 19 bytes in front of it are skipped.
  EXPECT_EQ(img->levels[0], std::vector<std::uint8_t>(body.end() - 64, body.end()));
  // At 63 bytes not even the full-size level fits, yet the message still gives the size of the
  // whole chain.
  EXPECT_EQ(parse_error(testing::write_qzi(h, testing::pattern_bytes(63, 9))), "qzi body is 63 bytes, expected 84");
  // A declared size far beyond the body is an error, not an allocation.
  QziHeader huge{.version = 6, .format = 1, .width = 65535, .height = 65535, .depth = 65535};
  // rfind from position 0 tests for a prefix, which leaves the very large expected size out of the
  // comparison.
  EXPECT_EQ(parse_error(testing::write_qzi(huge, {})).rfind("qzi body is 0 bytes, expected", 0), 0u);
}

TEST(QziParse, HeaderVersions) {
  // Version 8: flag byte B of 1 marks a cube; the format sits at 8, the width at 10.
  QziHeader v8{.version = 8, .format = 11, .flags = 4 | 32, .width = 4, .height = 4};
  // The chain 4x4, 2x2, 1x1 takes one 8-byte block per level and face, so each level has 6 * 8 =
  // 48 bytes.
  auto file = testing::write_qzi(v8, testing::pattern_bytes(3 * 48, 1));
  // These checks pin the bytes the writer produced, so the writer and the parser cannot agree on a
  // wrong layout unnoticed.
  ASSERT_EQ(file[6], 1 | 4);
  ASSERT_EQ(file[8], 11);
  ASSERT_EQ(file[10], 4);
  auto img = drelk::parse_qzi(file);
  ASSERT_TRUE(img) << img.error().to_string();
  EXPECT_TRUE(img->is_cube());
  EXPECT_EQ(img->flags, 4 | 32);
  EXPECT_EQ(img->format, QziFormat::Dxt1);
  EXPECT_EQ(img->levels.size(), 3u);

  QziHeader v13{.version = 13, .format = 4, .flags = 1, .width = 3, .height = 2};
  // The one-level flag stops the chain at 3 * 2 = 6 bytes of alpha.
  img = drelk::parse_qzi(testing::write_qzi(v13, testing::pattern_bytes(6, 2)));
  ASSERT_TRUE(img) << img.error().to_string();
  EXPECT_EQ(img->format, QziFormat::Alpha8);
  EXPECT_EQ(img->levels.size(), 1u);

  auto v8_short = testing::write_qzi(v8, {});
  // One byte less than the 32-byte header. The version is known, but the short file falls through
  // to the same error as an unknown one.
  v8_short.resize(31);
  EXPECT_EQ(parse_error(v8_short), "unsupported qzi version 8 (Harnak uses 6, Sorrel 8, Grenmark 13)");
  auto v13_short = testing::write_qzi(v13, {});
  v13_short.resize(47);
  EXPECT_EQ(parse_error(v13_short), "unsupported qzi version 13 (Harnak uses 6, Sorrel 8, Grenmark 13)");
  QziHeader v7{.version = 7};
  EXPECT_EQ(parse_error(testing::write_qzi(v7, testing::pattern_bytes(64, 1))),
            "unsupported qzi version 7 (Harnak uses 6, Sorrel 8, Grenmark 13)");
}

TEST(QziParse, BadMagicAndFormats) {
  QziHeader h{.version = 6, .format = 1};
  auto file = testing::write_qzi(h, {});
  // Dropping one byte of the bare 28-byte header is enough to be refused, although the magic is
  // intact.
  EXPECT_EQ(parse_error(std::vector<std::uint8_t>(file.begin(), file.end() - 1)), "not an qzi file");
  file[2] = 'I';
  EXPECT_EQ(parse_error(file), "not an qzi file");
  // 0 and 14 lie just outside the accepted range of 1 to 13; 200 checks that the code is printed
  // in hexadecimal.
  for (auto [code, text] : {std::pair{0, "0x0"}, {14, "0xe"}, {200, "0xc8"}}) {
    h.format = static_cast<std::uint8_t>(code);
    EXPECT_EQ(parse_error(testing::write_qzi(h, testing::pattern_bytes(16, 1))),
              std::string("unsupported qzi format ") + text);
  }
}

TEST(QziParse, WaveletImages) {
  for (int variant = 0; variant < 5; ++variant) {
    const auto levels = testing::wavelet_test_levels(variant, 16, 8, variant + 1);
    const auto body = testing::encode_qzi_wavelet(variant, 16, 8, levels);
    // One-level flags do not apply to wavelet images.
    QziHeader h{.version = 6, .format = std::uint8_t(6 + variant), .flags = 3, .width = 16, .height = 8};
    auto img = drelk::parse_qzi(testing::write_qzi(h, body));
    ASSERT_TRUE(img) << img.error().to_string();
    EXPECT_EQ(img->format, QziFormat::Rgba8);
    EXPECT_EQ(img->levels, levels);
    // Wavelet levels are already RGBA, so the conversion has to return them unchanged.
    EXPECT_EQ(drelk::qzi_level_to_rgba(*img, 0), levels[0]);
  }
  QziHeader cube{.version = 6, .format = 6, .flags = 4, .width = 4, .height = 4};
  // Cube and volume images are refused before the body is looked at, so an empty one is enough
  // here.
  EXPECT_EQ(parse_error(testing::write_qzi(cube, {})), "wavelet cube and volume textures are unsupported");
  QziHeader volume{.version = 6, .format = 8, .width = 4, .height = 4, .depth = 2};
  EXPECT_EQ(parse_error(testing::write_qzi(volume, {})), "wavelet cube and volume textures are unsupported");
  QziHeader odd{.version = 6, .format = 9, .width = 96, .height = 64};
  // Patterned bytes are not a valid wavelet stream; the parser reports the decoder's failure with
  // one fixed text.
  EXPECT_EQ(parse_error(testing::write_qzi(odd, testing::pattern_bytes(50000, 1))), "bad wavelet data");
}

TEST(QziLevelToRgba, EachStoredLayout) {
  struct Case {
    std::uint8_t format;
    std::vector<std::uint8_t> stored, rgba;
  };
  // The format column uses file codes, not enum values, and the rows follow the code that is
  // translated below.
  const Case cases[] = {
      {1, {1, 2, 3, 4, 9}, {3, 2, 1, 4}},  // trailing partial group dropped
      {2, {1, 2, 3}, {3, 2, 1, 255}},
      {3, {7, 8}, {7, 7, 7, 8}},
      {5, {7}, {7, 7, 7, 255}},
      {4, {7}, {255, 255, 255, 7}},
  };
  for (const Case& c : cases) {
    drelk::QziImage img;
    // The image is built by hand, so the file code must be mapped to the enum here. Codes 4 and 5
    // cross over: 5 is Luminance8 (3) and 4 is Alpha8 (4).
    img.format = static_cast<QziFormat>(c.format == 1 ? 0 : c.format == 2 ? 1 : c.format == 3 ? 2 : c.format == 5 ? 3 : 4);
    img.levels.push_back(c.stored);
    EXPECT_EQ(drelk::qzi_level_to_rgba(img, 0), c.rgba) << int(c.format);
    // Level 1 is one past the end of a single-level image.
    EXPECT_FALSE(drelk::qzi_level_to_rgba(img, 1).has_value());
  }
  drelk::QziImage dxt;
  dxt.format = QziFormat::Dxt1;
  dxt.levels.push_back(std::vector<std::uint8_t>(8));
  EXPECT_FALSE(drelk::qzi_level_to_rgba(dxt, 0).has_value());
}

TEST(BcDecode, ColourModesAndAlpha) {
  // Red and blue end points; indices 0,1,2,3 across the first row.
  const std::uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0b11100100, 0, 0, 0};
  std::uint8_t px[64];
  drelk::bc_decode_block(drelk::BcFormat::Bc1, four, px);
  EXPECT_EQ(std::vector<std::uint8_t>(px, px + 16),
            (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255}));
  // First end point not above the second: three colours and transparent black.
  const std::uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0b11100100, 0, 0, 0};
  drelk::bc_decode_block(drelk::BcFormat::Bc1, three, px);
  EXPECT_EQ(std::vector<std::uint8_t>(px + 8, px + 16), (std::vector<std::uint8_t>{127, 0, 127, 255, 0, 0, 0, 0}));

  // Low nibbles come first: 0x10 gives pixel 0 alpha 0 and pixel 1 alpha 1 * 17, while 0xF0 gives
  // pixel 3 alpha 15 * 17 = 255.
  std::uint8_t bc2[16] = {0x10, 0xF0};
  std::copy(four, four + 8, bc2 + 8);
  drelk::bc_decode_block(drelk::BcFormat::Bc2, bc2, px);
  EXPECT_EQ(px[3], 0);
  EXPECT_EQ(px[7], 17);
  EXPECT_EQ(px[15], 255);
  EXPECT_EQ(px[8], 170);  // BC2 colour never uses the three-colour mode

  // Bits 0 to 2 hold the index of pixel 0 and bits 3 to 5 that of pixel 1, so the two end points
  // come back as 200 and 100.
  std::uint8_t bc3[16] = {200, 100, 0b00001000, 0, 0, 0, 0, 0};  // pixel 1 uses index 1
  std::copy(four, four + 8, bc3 + 8);
  drelk::bc_decode_block(drelk::BcFormat::Bc3, bc3, px);
  EXPECT_EQ(px[3], 200);
  EXPECT_EQ(px[7], 100);
  std::uint8_t bc3b[16] = {100, 200, 0b10111110, 0b00000001};  // indices 6 and 7 -> 0 and 255 in the 6-step mode
  // 100 is not above 200, so entries 6 and 7 are the fixed values 0 and 255. The colour half stays
  // zero because just alpha is checked.
  drelk::bc_decode_block(drelk::BcFormat::Bc3, bc3b, px);
  EXPECT_EQ(px[3], 0);
  EXPECT_EQ(px[7], 255);
}

TEST(BcDecode, SurfaceCropsToItsSize) {
  // A 6x5 surface needs 2x2 blocks of 8 bytes, 32 in all, although the right and bottom blocks lie
  // partly outside it.
  std::vector<std::uint8_t> data(4 * 8, 0);
  // The high byte of the first end point makes it 0xF800, and the zero indices select it for each
  // pixel.
  for (int b = 0; b < 4; ++b) data[b * 8 + 1] = 0xF8;  // red everywhere
  auto rgba = drelk::bc_decode_to_rgba(drelk::BcFormat::Bc1, 6, 5, data);
  ASSERT_TRUE(rgba);
  ASSERT_EQ(rgba->size(), 6u * 5 * 4);
  for (std::size_t i = 0; i < rgba->size(); i += 4) EXPECT_EQ((*rgba)[i], 255);
  // 31 bytes is one short of the four blocks, so the call must fail instead of decoding the three
  // complete ones.
  EXPECT_FALSE(drelk::bc_decode_to_rgba(drelk::BcFormat::Bc1, 6, 5, std::span(data).first(31)));
}

}  // namespace
