// The pictures carried under fixed names: every name of the front-end table
// decodes as a PNG picture, the cursors have the sizes their hot spots are
// given in, lookups go through the image cache (each picture decoded once,
// also where the image store takes none), and bytes that do not decode give
// nothing.
#include "game/ui/assets/builtin.hpp"

#include <gtest/gtest.h>

#include <string>

#include "game/ui/assets/images.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/record_set.hpp"

namespace ui::assets {
namespace {

// The pixels the menus take straight from the drawing are those the PNG file
// of the same picture decodes to, for every name; other names give none.
TEST(BuiltinPictures, DrawnPixelsAreThoseTheFileDecodesTo) {
  std::vector<std::string> keys{"modern:emblem", "modern:background"};
  for (std::string_view name : frontend_picture_names()) keys.push_back("next:" + std::string(name));
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    auto drawn = builtin_picture_image(key);
    auto decoded = decode_builtin_picture(*builtin_picture_png(key));
    ASSERT_TRUE(drawn && decoded);
    EXPECT_EQ(drawn->width, decoded->width);
    EXPECT_EQ(drawn->height, decoded->height);
    EXPECT_EQ(drawn->format, decoded->format);
    EXPECT_EQ(drawn->sampler.engine_default, decoded->sampler.engine_default);
    EXPECT_TRUE(drawn->data == decoded->data);
  }
  for (const char* key : {"next:no_such_picture", "modern:", "emblem"}) EXPECT_FALSE(builtin_picture_image(key)) << key;
}

TEST(BuiltinPictures, EveryTableNameDecodes) {
  for (std::string_view name : frontend_picture_names()) {
    const std::string key = "next:" + std::string(name);
    SCOPED_TRACE(key);
    auto png = builtin_picture_png(key);
    ASSERT_TRUE(png);
    auto image = decode_builtin_picture(*png);
    ASSERT_TRUE(image);
    EXPECT_GT(image->width, 0u);
    EXPECT_EQ(image->format, textures::TextureFormat::Rgba8UnormSrgb);
    EXPECT_EQ(image->data.size(), std::size_t(image->width) * image->height * 4);
  }
  for (const char* key : {"modern:emblem", "modern:background"}) {
    auto png = builtin_picture_png(key);
    ASSERT_TRUE(png) << key;
    EXPECT_TRUE(decode_builtin_picture(*png)) << key;
  }
}

TEST(BuiltinPictures, SizesAndNamesOutsideTheTable) {
  struct Case {
    const char* key;
    std::uint32_t w, h;
  };
  for (const Case& c : {Case{"next:cursors/arrow", 177, 230}, Case{"next:cursors/hand", 165, 210},
                        Case{"next:logo", 1384, 383}, Case{"next:bg_lobby", 1672, 941}}) {
    auto image = decode_builtin_picture(*builtin_picture_png(c.key));
    ASSERT_TRUE(image) << c.key;
    EXPECT_EQ(image->width, c.w) << c.key;
    EXPECT_EQ(image->height, c.h) << c.key;
  }
  // The arrow's tip is drawn at its hot spot; the corner is clear.
  auto arrow = decode_builtin_picture(*builtin_picture_png("next:cursors/arrow"));
  EXPECT_GT(arrow->data[(40 * 177 + 40) * 4 + 3], 200);
  EXPECT_EQ(arrow->data[3], 0);
  for (const char* key : {"next:nothing", "next:", "cursors/arrow", "next:cursors/arrow.png", "modern:other"})
    EXPECT_FALSE(builtin_picture_png(key)) << key;
  const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(decode_builtin_picture(junk));
}

// The logo spells the name: each of its eight letter cells is inked in
// strokes with the ground showing between them, not filled solid.
TEST(BuiltinPictures, LogoLettersAreStrokes) {
  auto logo = decode_builtin_picture(*builtin_picture_png("next:logo"));
  ASSERT_TRUE(logo);
  const auto bright = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &logo->data[(std::size_t(y) * logo->width + x) * 4];
    return p[0] + p[1] + p[2] > 3 * 80;
  };
  for (std::uint32_t k = 0; k < 8; ++k) {
    std::size_t inked = 0, all = 0;
    for (std::uint32_t y = 150; y < 233; ++y)
      for (std::uint32_t x = 60 + k * 160; x < 180 + k * 160; ++x, ++all) inked += bright(x, y) ? 1 : 0;
    EXPECT_GT(inked, all / 10) << "letter " << k;
    EXPECT_LT(inked, all * 6 / 10) << "letter " << k;
  }
}

// The home screen's previews show what their tiles lead to: each has a
// drawing over its gradient (inside the frame, bright pixels of a light
// silhouette), and no two are alike.
TEST(BuiltinPictures, HomePreviewsShowTheirTilesMotifs) {
  std::vector<std::vector<std::uint8_t>> seen;
  for (std::string_view name : frontend_picture_names()) {
    if (!name.starts_with("preview_")) continue;
    const std::string key = "next:" + std::string(name);
    auto image = decode_builtin_picture(*builtin_picture_png(key));
    ASSERT_TRUE(image) << key;
    std::size_t bright = 0;
    for (std::uint32_t y = 20; y + 20 < image->height; ++y)
      for (std::uint32_t x = 20; x + 20 < image->width; ++x) {
        const std::uint8_t* p = &image->data[(std::size_t(y) * image->width + x) * 4];
        bright += p[0] + p[1] + p[2] > 3 * 110 ? 1 : 0;
      }
    EXPECT_GT(bright, 2000u) << key << ": an empty gradient";
    for (const auto& other : seen) EXPECT_NE(other, image->data) << key;
    seen.push_back(image->data);
  }
  EXPECT_EQ(seen.size(), 10u);
}

TEST(BuiltinPictures, LookupAddsOnceAndCaches) {
  UiContent content;
  ImageCache cache;
  int added = 0;
  std::pair<std::uint32_t, std::uint32_t> size;
  ImageAdder add = [&](textures::CpuImage image) -> std::optional<eng::render::ImageId> {
    ++added;
    size = {image.width, image.height};
    return eng::render::ImageId{static_cast<std::uint32_t>(added)};
  };
  auto first = ui_assets_load(content, cache, ",NEXT:Cursors/Hand", add);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 165);
  EXPECT_EQ(first->height, 210);
  EXPECT_EQ(size, (std::pair<std::uint32_t, std::uint32_t>{165, 210}));
  EXPECT_EQ(ui_assets_load(content, cache, "next:cursors/hand", add), first);
  EXPECT_EQ(added, 1);
}

// The sprite-sheet HUD's sheets and icons are found by the names the HUD
// and the streak screens draw them under, each added once, and the PNG path
// (a cache with its own decoder) gives the same pixels as the painted one.
TEST(BuiltinPictures, TheHudSheetsAndIconsByName) {
  UiContent content;
  std::vector<std::vector<std::uint8_t>> pixels;
  ImageAdder add = [&](textures::CpuImage image) -> std::optional<eng::render::ImageId> {
    pixels.push_back(image.data);
    return eng::render::ImageId{static_cast<std::uint32_t>(pixels.size())};
  };
  ImageCache drawn;
  struct Case {
    const char* name;
    float side;
  };
  for (const Case& c : {Case{"hudm:elements", 1254}, Case{"HUDM:Glyphs", 1254}, Case{"ks:uav", 256}, Case{",oh:Claymore", 256}}) {
    const auto found = ui_assets_load(content, drawn, c.name, add);
    ASSERT_TRUE(found) << c.name;
    EXPECT_EQ(found->width, c.side) << c.name;
    EXPECT_EQ(found->height, c.side) << c.name;
    EXPECT_EQ(ui_assets_load(content, drawn, c.name, add), found) << c.name;
  }
  EXPECT_EQ(pixels.size(), 4u);
  ImageCache decoding;
  decoding.decode_picture = decode_builtin_picture;
  ASSERT_TRUE(ui_assets_load(content, decoding, "ks:uav", add));
  EXPECT_TRUE(pixels.back() == pixels[2]);
  EXPECT_FALSE(ui_assets_load(content, drawn, "ks:nothing", add));
}

// Without a renderer the image store takes no picture; the menus still ask
// for their pictures every frame, and each is decoded only the first time.
TEST(BuiltinPictures, DecodedOnceWhenTheStoreTakesNone) {
  UiContent content;
  ImageCache cache;
  int decoded = 0, offered = 0;
  cache.decode_picture = [&](std::span<const std::uint8_t> png) {
    ++decoded;
    return decode_builtin_picture(png);
  };
  ImageAdder headless = [&](textures::CpuImage) -> std::optional<eng::render::ImageId> {
    ++offered;
    return std::nullopt;
  };
  for (int frame = 0; frame < 4; ++frame) {
    EXPECT_FALSE(ui_assets_load(content, cache, "next:cursors/arrow", headless));
    EXPECT_FALSE(ui_assets_load(content, cache, ",NEXT:Cursors/Arrow", headless));
    EXPECT_FALSE(ui_assets_load(content, cache, "modern:emblem", headless));
  }
  EXPECT_EQ(decoded, 2);
  EXPECT_EQ(offered, 2);
  // Bytes that do not decode are tried once too.
  cache.decode_picture = [&](std::span<const std::uint8_t>) {
    ++decoded;
    return std::optional<textures::CpuImage>{};
  };
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(ui_assets_load(content, cache, "next:cursors/hand", headless));
  EXPECT_EQ(decoded, 3);
  EXPECT_EQ(offered, 2);
}

// Custom camo swatches are drawn from the app's designs: again when the
// design under a name is replaced, never for an unchanged one.
TEST(CustomCamoSwatches, SampleDesignAndSavedSlots) {
  UiContent content;
  ImageCache cache;
  int added = 0;
  ImageAdder add = [&](textures::CpuImage image) -> std::optional<eng::render::ImageId> {
    EXPECT_EQ(image.data.size(), std::size_t(image.width) * image.height * 4);
    return eng::render::ImageId{static_cast<std::uint32_t>(++added)};
  };
  UiRecords state;
  camos::CamoTable table{};
  // The load as a painting system makes it: with the designs the app holds now.
  const auto load = [&](std::string_view name) {
    table = state.core.custom_camos.snapshot();
    return ui_assets_load(content, cache, name, add, nullptr, &table);
  };
  auto icon = load("tarnwick_ccamo_icon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->height, 256);
  for (const char* bad : {"tarnwick_ccamo_", "tarnwick_ccamo_+", "tarnwick_ccamo_-305", "tarnwick_ccamo_299",
                          "tarnwick_ccamo_99999999999", "tarnwick_ccamo_305"})
    EXPECT_FALSE(load(bad)) << bad;
  camos::CustomCamo camo;
  camo.name = "Saved";
  camo.pattern = 5;
  camo.count = 2;
  camos::custom_camo_table_store(state.core, 305, camo);
  EXPECT_TRUE(load("tarnwick_ccamo_+305"));
  auto saved = load("tarnwick_ccamo_305");
  EXPECT_TRUE(saved);
  EXPECT_EQ(added, 3);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(load("tarnwick_ccamo_icon"), icon);
    EXPECT_EQ(load("tarnwick_ccamo_305"), saved);
  }
  EXPECT_EQ(added, 3) << "unchanged designs are not drawn again";
  camos::custom_camo_table_store(state.core, 305, camo);  // the same design stored again
  EXPECT_EQ(load("tarnwick_ccamo_305"), saved);
  EXPECT_EQ(added, 3);
  camo.count = 3;
  camos::custom_camo_table_store(state.core, 305, camo);
  auto changed = load("tarnwick_ccamo_305");
  ASSERT_TRUE(changed);
  EXPECT_NE(changed, saved);
  EXPECT_EQ(load("tarnwick_ccamo_305"), changed);
  EXPECT_EQ(added, 4);
  camos::custom_camo_table_store(state.core, 305, std::nullopt);
  EXPECT_FALSE(load("tarnwick_ccamo_305")) << "a removed design has no swatch";
}

}  // namespace
}  // namespace ui::assets
