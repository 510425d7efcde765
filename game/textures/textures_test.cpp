/*
 * Checks the texture loader against small archives written to a temporary folder, and its pixel
 * helpers against images built in memory. The fixture writes and mounts one archive per test, and
 * its load helper runs the cached loader with a callback that stores the finished image and
 * returns its position as the handle. Equal handles therefore mean one shared image, and the
 * length of the image list tells a cache hit from a second load. The tests after the fixture's own
 * need no archive: they cover the switches, the cube face flips and the change into engine images.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "drelk/qzd/archive.hpp"
#include "drelk/qzi/qzi.hpp"
#include "game/textures/engine_image.hpp"
#include "game/settings/settings.hpp"
#include "game/textures/texture_cache.hpp"
#include "game/textures/textures.hpp"
#include "game/textures/tunables.hpp"
#include "game/tune/store.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/wavelet/encoder.hpp"

// The specs below name only the fields each case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using textures::CpuImage;
using textures::TextureFormat;

// Builds a whole image file: a version 6 header, then `body` bytes of a pattern made from `seed`.
// The body size is not worked out from the format and sides, so a caller has to pass at least the
// bytes of the levels the file should hold.
std::vector<std::uint8_t> qzi(std::uint8_t format, std::uint16_t w, std::uint16_t h, std::uint8_t flags = 0,
                              std::size_t body = 0, std::uint32_t seed = 1) {
  testing::QziHeader hd{.version = 6, .format = format, .flags = flags, .width = w, .height = h};
  return testing::write_qzi(hd, testing::pattern_bytes(body, seed));
}

// gtest makes a new fixture object for each test, so no cache entry or stored image carries over
// from one test to the next.
class TextureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep the folders apart when several test processes run at
    // once.
    dir_ = fs::temp_directory_path() / ("textures_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    std::vector<testing::QzdEntry> e;
    // A full chain at 4 bytes a pixel: 4x4 takes 64 bytes, 2x2 takes 16 and 1x1 takes 4.
    e.push_back({.name = "images/foo.qzi", .data = qzi(1, 4, 4, 0, 64 + 16 + 4)});
    // The body is longer than the chain needs: 6x8, 3x4, 1x2 and 1x1 take 192 + 48 + 8 + 4 = 252
    // bytes. Uncompressed images may have sides that are not multiples of 4.
    e.push_back({.name = "images/bgra68.qzi", .data = qzi(1, 6, 8, 0, 1000)});
    // The same sides as bgra68 but block-compressed, so the width of 6 is what makes this one
    // fail.
    e.push_back({.name = "images/dxt68.qzi", .data = qzi(11, 6, 8, 0, 1000)});
    // 8x8 is four blocks of 8 bytes; 4x4, 2x2 and 1x1 still take one whole block each, which makes
    // 56 bytes in four levels.
    e.push_back({.name = "images/dxt8.qzi", .data = qzi(11, 8, 8, 0, 32 + 8 + 8 + 8)});
    // Flag 4 marks a cube. Six faces of one 8-byte block, for the levels 4x4, 2x2 and 1x1, give
    // 144 bytes.
    e.push_back({.name = "images/cube.qzi", .data = qzi(11, 4, 4, 4, 6 * 8 * 3)});
    // Six 1x1 faces of 4 bytes: a complete cube, refused only for not being block-compressed.
    e.push_back({.name = "images/bgracube.qzi", .data = qzi(1, 1, 1, 4, 24)});
    // Three bytes cannot hold a header, so the name is found in the archive but its image does not
    // parse.
    e.push_back({.name = "images/broken.qzi", .data = {'Q', 'Z', 'x'}});
    testing::write_qzd_file(dir_ / "main.qzd", e);
    auto set = drelk::qzd_mount_archives(std::vector{dir_ / "main.qzd"});
    // A fatal failure here makes gtest skip the test body, so no test runs with a null archive
    // set.
    ASSERT_TRUE(set);
    set_ = *set;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Loads through the fixture's cache and archive. The callback runs only when a new image has
  // been built, so a cache hit or a failed load leaves images_ as it was. Upscaling is off unless
  // a test passes its own source.
  std::optional<int> load(std::string_view name, bool srgb, const textures::UpscaleSource& up = {}) {
    return textures::load_game_texture(cache_, name, srgb, set_.get(),
                                       [&](CpuImage img) -> std::optional<int> {
                                         images_.push_back(std::move(img));
                                         // The handle is the index of the image just stored, so
                                         // images_[*handle] gets it back.
                                         return static_cast<int>(images_.size() - 1);
                                       },
                                       up);
  }

  fs::path dir_;
  std::shared_ptr<const drelk::QzdArchiveSet> set_;
  textures::TextureCache<int> cache_;
  // Grows with each image added, which can move the elements: a reference into it must not be used
  // after another load.
  std::vector<CpuImage> images_;
};

TEST_F(TextureLoaderTest, CacheKeysTrimCommasAndKeepColourSpacesApart) {
  auto a = load(",,foo", true);
  auto b = load("foo", true);
  ASSERT_TRUE(a && b);
  // Both spellings come down to the key "foo", so the second load returns the first handle and
  // adds no image.
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(images_.size(), 1u);
  auto c = load("foo", false);
  ASSERT_TRUE(c);
  // The colour space is part of the key: the same name loaded as linear becomes a second image
  // with its own format.
  EXPECT_NE(*c, *a);
  EXPECT_EQ(images_[*a].format, TextureFormat::Rgba8UnormSrgb);
  EXPECT_EQ(images_[*c].format, TextureFormat::Rgba8Unorm);
  // A full chain of an uncompressed image keeps level 0 only.
  EXPECT_EQ(images_[*a].mip_levels, 1u);
  EXPECT_EQ(images_[*a].data.size(), 64u);
  // Three loads leave two entries: "foo" as sRGB and "foo" as linear.
  EXPECT_EQ(cache_.size(), 2u);
}

// The texture filter travels with the loads: a cache's textures take its
// filter (the one and the many-at-once loaders alike), a texture already
// loaded keeps the filter it was loaded with, and two caches with two
// filters load side by side without touching each other.
TEST_F(TextureLoaderTest, EachLoadTakesItsCachesFilter) {
  struct Case {
    std::uint16_t filter;
    textures::FilterMode mip;
    std::uint16_t anisotropy;
  };
  // Filter 0 takes the nearest level and 1 blends between levels, both without anisotropy; from
  // there the number itself is the anisotropy level, so 4 gives 4.
  const Case cases[] = {{0, textures::FilterMode::Nearest, 1},
                        {1, textures::FilterMode::Linear, 1},
                        {4, textures::FilterMode::Linear, 4},
                        {16, textures::FilterMode::Linear, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // A fresh cache for each filter, because a cached texture would keep the sampler of an earlier
    // round.
    textures::TextureCache<int> cache;
    cache.set_filter(c.filter);
    std::vector<CpuImage> added;
    auto add = [&](CpuImage img) -> std::optional<int> {
      added.push_back(std::move(img));
      return static_cast<int>(added.size() - 1);
    };
    const auto one = textures::load_game_texture(cache, "dxt8", true, set_.get(), add, textures::UpscaleSource{});
    const std::vector<std::string> names = {"foo", "bgra68"};
    const auto many = textures::load_game_textures(cache, std::span<const std::string>(names), true, set_.get(), add,
                                                   textures::UpscaleSource{});
    // `many` follows the order of `names`: many[0] is foo and many[1] is bgra68. An assert is
    // needed because the loop below dereferences all three.
    ASSERT_TRUE(one && many[0] && many[1]);
    for (int i : {*one, *many[0], *many[1]}) {
      EXPECT_EQ(added[i].sampler.mip, c.mip);
      EXPECT_EQ(added[i].sampler.anisotropy, c.anisotropy);
    }
  }
  // Between these loads only the cache's filter changes. dxt8 is already cached when it goes from
  // 0 to 8, while bgra68 is first loaded after it.
  cache_.set_filter(0);
  const auto before = load("dxt8", true);
  cache_.set_filter(8);
  const auto again = load("dxt8", true);
  const auto after = load("bgra68", true);
  ASSERT_TRUE(before && again && after);
  EXPECT_EQ(*again, *before) << "a cached texture is not loaded again";
  EXPECT_EQ(images_[*before].sampler.anisotropy, 1) << "and keeps the filter it was loaded with";
  EXPECT_EQ(images_[*after].sampler.anisotropy, 8) << "a changed filter applies to the next loads";
}

TEST_F(TextureLoaderTest, BuiltInImages) {
  auto w = load("$white", true);
  ASSERT_TRUE(w);
  // This reference is good only until the next load adds to images_, so the checks on it come
  // before "$identitynormalmap" is loaded.
  const CpuImage& img = images_[*w];
  // Built-in images ignore the colour space asked for: this load passed true for sRGB and still
  // gets the linear format.
  EXPECT_EQ(img.format, TextureFormat::Rgba8Unorm);
  EXPECT_EQ(img.data, (std::vector<std::uint8_t>{255, 255, 255, 255}));
  EXPECT_TRUE(img.sampler.engine_default);
  auto n = load("$identitynormalmap", false);
  ASSERT_TRUE(n);
  EXPECT_EQ(images_[*n].data, (std::vector<std::uint8_t>{127, 127, 255, 255}));
  EXPECT_FALSE(load("$grey", false));
  // A null pointer from find means the name was never asked for; a pointer to an empty optional
  // means it was asked for and failed.
  ASSERT_NE(cache_.find("$grey", false), nullptr);
  EXPECT_FALSE(cache_.find("$grey", false)->has_value());
}

TEST_F(TextureLoaderTest, EngineImageAssets) {
  eng::Assets<eng::Image> images;
  // The same cached loader, but with the engine's image store in place of the callback, so the
  // handles are engine handles.
  textures::GameTextureCache cache;
  auto a = textures::load_game_texture(cache, "dxt8", true, set_.get(), images);
  auto b = textures::load_game_texture(cache, ",dxt8", true, set_.get(), images);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_TRUE(a->is_strong());
  // The two spellings share one handle, so the store must hold a single image.
  EXPECT_EQ(images.size(), 1u);
  const eng::Image* img = images.get(*a);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->format, eng::ImageFormat::Bc1Srgb);
  EXPECT_TRUE(img->validate());
  // A failed load gives no handle, not a handle to an empty image.
  EXPECT_FALSE(textures::load_game_texture(cache, "missing", true, set_.get(), images));
  auto cube = textures::load_cube_texture("cube", false, set_.get(), images);
  ASSERT_TRUE(cube);
  EXPECT_TRUE(images.get(*cube)->cube);
  EXPECT_TRUE(images.get(*cube)->validate());
  // The file parses as a cube, but a cube has to be block-compressed.
  EXPECT_FALSE(textures::load_cube_texture("bgracube", false, set_.get(), images));
}

TEST_F(TextureLoaderTest, SkyCubeOfTheMapZone) {
  drelk::Zone zone;
  // An empty zone has no world asset to ask, which gives no name and is not an error.
  EXPECT_FALSE(textures::sky_cube_image_name(zone));
  // The order matters: sky_image.index counts positions in zone.assets, so the image is 0, the
  // generic asset 1 and the world 2.
  zone.assets.push_back({6, drelk::ImageAsset{.name = ",cube"}});
  zone.assets.push_back({3, drelk::GenericAsset{"not an image", {}}});
  drelk::GfxWorldAsset world;
  zone.assets.push_back({16, world});  // sky reference unset
  EXPECT_FALSE(textures::sky_cube_image_name(zone));
  // The zone holds its own copy of `world`, so the index is set on the stored asset; changing the
  // local variable would have no effect.
  drelk::asset_get<drelk::GfxWorldAsset>(zone.assets[2].value).sky_image.index = 1;
  EXPECT_FALSE(textures::sky_cube_image_name(zone));  // not an image asset
  drelk::asset_get<drelk::GfxWorldAsset>(zone.assets[2].value).sky_image.index = 0;
  // The name comes back as the zone spells it, comma included. The load below still finds
  // images/cube.qzi, so the comma is dropped on the way there.
  EXPECT_EQ(textures::sky_cube_image_name(zone), ",cube");
  eng::Assets<eng::Image> images;
  auto cube = textures::material_cube_texture(zone, true, set_.get(), images);
  ASSERT_TRUE(cube);
  EXPECT_TRUE(images.get(*cube)->cube);
}

TEST_F(TextureLoaderTest, FormatsAndFailures) {
  // dxt68 and bgra68 have the same 6x8 sides: the compressed one is refused and the uncompressed
  // one loads.
  EXPECT_FALSE(load("dxt68", true));  // block-compressed sides must be multiples of 4
  auto bgra = load("bgra68", true);
  ASSERT_TRUE(bgra);
  EXPECT_EQ(images_[*bgra].width, 6u);
  EXPECT_EQ(images_[*bgra].mip_levels, 1u);
  auto dxt = load("dxt8", true);
  ASSERT_TRUE(dxt);
  EXPECT_EQ(images_[*dxt].format, TextureFormat::Bc1RgbaUnormSrgb);
  // A compressed image keeps its whole chain, 8x8 down to 1x1, where bgra68 above kept one level.
  EXPECT_EQ(images_[*dxt].mip_levels, 4u);
  EXPECT_EQ(images_[*dxt].data.size(), 56u);
  EXPECT_FALSE(load("cube", true));  // cube images are not 2D textures
  EXPECT_FALSE(load("broken", true));
  EXPECT_FALSE(load("missing", true));
  const std::size_t before = images_.size();
  EXPECT_FALSE(load("missing", true));  // remembered
  EXPECT_EQ(images_.size(), before);
}

// Many names at once: decoded in parallel, cached and added as loading them
// one by one would (the same images, in the same order, failures remembered).
TEST_F(TextureLoaderTest, ManyNamesAtOnceMatchOneByOne) {
  std::vector<testing::QzdEntry> e;
  std::vector<std::string> names;
  // The twelve images run through five wavelet variants and the sides 16, 32 and 64, with every
  // second one deflated. For example i = 7 gives variant 2, side 32, format 8, stored without
  // deflate.
  for (int i = 0; i < 12; ++i) {
    const int variant = i % 5;
    const std::uint32_t side = 16u << (i % 3);
    const auto levels = testing::wavelet_test_levels(variant, side, side, static_cast<std::uint32_t>(i));
    testing::QziHeader hd{.version = 6, .format = static_cast<std::uint8_t>(6 + variant), .flags = 0,
                          .width = static_cast<std::uint16_t>(side), .height = static_cast<std::uint16_t>(side)};
    e.push_back({.name = "images/w" + std::to_string(i) + ".qzi",
                 .data = testing::write_qzi(hd, testing::encode_qzi_wavelet(variant, side, side, levels)),
                 .deflate = i % 2 == 0});
    names.push_back("w" + std::to_string(i));
  }
  e.push_back({.name = "images/broken.qzi", .data = {'Q', 'Z', 'x'}});
  testing::write_qzd_file(dir_ / "wavelets.qzd", e);
  auto set = drelk::qzd_mount_archives(std::vector{dir_ / "main.qzd", dir_ / "wavelets.qzd"});
  ASSERT_TRUE(set);
  // These cover what a batch has to sort out: a comma spelling of w3, an image from the other
  // archive, two failures, a repeat of w0 and a built-in. The 18 names come down to 16 distinct
  // ones, two of which fail.
  for (const char* extra : {",,w3", "foo", "missing", "broken", "w0", "$white"}) names.push_back(extra);

  // The reference result: each name goes through the single loader in order, with its own cache
  // and image list.
  auto one_by_one = [&](textures::TextureCache<int>& cache, std::vector<CpuImage>& added) {
    std::vector<std::optional<int>> out;
    for (const std::string& n : names)
      out.push_back(textures::load_game_texture(cache, n, true, set->get(), [&](CpuImage img) -> std::optional<int> {
        added.push_back(std::move(img));
        return static_cast<int>(added.size() - 1);
      }, {}));
    return out;
  };
  textures::TextureCache<int> serial_cache, batch_cache;
  std::vector<CpuImage> serial_images, batch_images;
  const auto serial = one_by_one(serial_cache, serial_images);
  // One name cached before the batch: it is not read again.
  ASSERT_TRUE(textures::load_game_texture(batch_cache, "w5", true, set->get(), [&](CpuImage img) -> std::optional<int> {
    batch_images.push_back(std::move(img));
    return static_cast<int>(batch_images.size() - 1);
  }, {}));
  const auto batch = textures::load_game_textures(batch_cache, std::span<const std::string>(names), true, set->get(),
                                                  [&](CpuImage img) -> std::optional<int> {
                                                    batch_images.push_back(std::move(img));
                                                    return static_cast<int>(batch_images.size() - 1);
                                                  },
                                                  {});
  ASSERT_EQ(batch.size(), serial.size());
  EXPECT_EQ(batch_cache.size(), serial_cache.size());
  // Equal counts show that w5 was not added a second time and that the repeated names gave one
  // image each.
  ASSERT_EQ(batch_images.size(), serial_images.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(batch[i].has_value(), serial[i].has_value()) << names[i];
    if (!batch[i]) continue;
    // Because of the early w5 the handles of the two runs differ, so each is resolved in its own
    // list and the images behind them are compared.
    const CpuImage& a = batch_images[static_cast<std::size_t>(*batch[i])];
    const CpuImage& b = serial_images[static_cast<std::size_t>(*serial[i])];
    EXPECT_EQ(a.data, b.data) << names[i];
    EXPECT_EQ(a.width, b.width) << names[i];
    EXPECT_EQ(a.format, b.format) << names[i];
  }
  EXPECT_FALSE(batch[names.size() - 3]);  // missing
  EXPECT_FALSE(batch[names.size() - 4]);  // broken
  // w0 sits at positions 0 and 16, and both results must carry the same handle.
  EXPECT_EQ(batch[names.size() - 2], batch[0]);  // w0 twice, one image
}

TEST_F(TextureLoaderTest, UpscaledReplacementsFallBackToTheArchive) {
  // The replacement is 8x8 and the archive's foo is 4x4, so the width alone tells which one was
  // loaded.
  const fs::path good = dir_ / "up" / "foo.qzi";
  const fs::path bad = dir_ / "up" / "bgra68.qzi";
  fs::create_directories(good.parent_path());
  // The good file holds one 8x8 level of 256 bytes; the bad one is two bytes that cannot be
  // parsed.
  for (auto [p, bytes] : {std::pair{good, qzi(1, 8, 8, 1, 256, 7)}, std::pair{bad, std::vector<std::uint8_t>{1, 2}}}) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  std::vector<std::string> asked;
  // Records each name it is asked for, so the test can check both the lower-casing and the number
  // of lookups.
  textures::UpscaleSource up{.enabled = true, .find = [&](const std::string& lower) -> std::optional<fs::path> {
                               asked.push_back(lower);
                               if (lower == "foo") return good;
                               if (lower == "bgra68") return bad;
                               return std::nullopt;
                             }};
  auto a = load("FOO", true, up);
  ASSERT_TRUE(a);
  EXPECT_EQ(images_[*a].width, 8u);  // the replacement
  auto b = load("bgra68", true, up);
  ASSERT_TRUE(b);
  EXPECT_EQ(images_[*b].width, 6u);  // the archive copy after a bad replacement
  // "FOO" arrives as "foo", and each load asks once: the failed replacement of bgra68 is not
  // looked up again before the archive is read.
  EXPECT_EQ(asked, (std::vector<std::string>{"foo", "bgra68"}));
}

// The variable turns upscaling on only for exactly "1". With "0" the tunable decides, so that
// check compares with its current value and not with a fixed false.
TEST(TextureSwitches, UpscaleSwitchAndFilterSetting) {
  ::setenv("TARNWICK_UPSCALED", "1", 1);
  EXPECT_TRUE(textures::default_upscale_source().enabled);
  ::setenv("TARNWICK_UPSCALED", "0", 1);
  EXPECT_EQ(textures::default_upscale_source().enabled, tune::get(textures::tunable::kUpscaleOn) > 0.5f);
  ::unsetenv("TARNWICK_UPSCALED");

  struct Case {
    std::optional<std::string_view> text;
    std::uint16_t value;
  };
  // A leading plus is accepted, so "+4" gives 4. Text that is no usable number, such as "x" or
  // "-2", falls back to 16, as does a setting that is absent.
  const Case cases[] = {{"bilinear", 0}, {"trilinear", 1}, {"8", 8}, {"+4", 4}, {"", 16},
                        {std::nullopt, 16}, {"x", 16}, {"-2", 16}};
  for (const Case& c : cases) EXPECT_EQ(settings::texture_filter_of(c.text), c.value) << c.text.value_or("none");
  EXPECT_EQ(textures::game_texture_sampler(0).mip, textures::FilterMode::Nearest);
  EXPECT_EQ(textures::game_texture_sampler(0).anisotropy, 1);
  EXPECT_EQ(textures::game_texture_sampler(16).anisotropy, 16);
  EXPECT_EQ(textures::game_texture_sampler(1).mip, textures::FilterMode::Linear);
}

TEST(CubeTexture, SorrelFacesAreFlippedAndExchanged) {
  drelk::QziImage img;
  img.width = img.height = 4;
  img.format = drelk::QziFormat::Dxt1;
  img.flags = drelk::kQziFlagCube;
  std::vector<std::uint8_t> level;
  for (int f = 0; f < 6; ++f) {
    // One DXT1 block per face: the first byte carries the face number and the last four are the
    // colour index rows, so both the exchange and the flip can be read off the result.
    const std::uint8_t block[8] = {std::uint8_t(f), 0, 0, 0, 1, 2, 3, 4};
    level.insert(level.end(), block, block + 8);
  }
  // 4x4, 2x2 and 1x1 each take one block per face, so the same 48 bytes serve as all three levels.
  img.levels = {level, level, level};
  auto harnak = textures::qzi_to_cube_texture(img, false);
  ASSERT_TRUE(harnak);
  // Without the flag the faces pass through unchanged, only joined level after level.
  EXPECT_EQ(harnak->data, textures::concat_mip_data(img.levels));
  EXPECT_EQ(harnak->layers, 6u);
  EXPECT_TRUE(harnak->cube_view);
  EXPECT_EQ(harnak->format, TextureFormat::Bc1RgbaUnormSrgb);
  EXPECT_EQ(harnak->sampler.w, textures::AddressMode::ClampToEdge);
  // The image is taken by value, so `img` is still as it was built and can be converted again.
  auto sorrel = textures::qzi_to_cube_texture(img, true);
  ASSERT_TRUE(sorrel);
  // Which source face each place must hold: place 2 gets face 3 and place 3 gets face 2.
  const std::uint8_t order[6] = {0, 1, 3, 2, 4, 5};
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(sorrel->data[f * 8], order[f]) << f;
    // Bytes 4 to 7 of a block are its index rows, so 1, 2, 3, 4 must come out as 4, 3, 2, 1 in
    // each face.
    EXPECT_EQ(std::vector<std::uint8_t>(sorrel->data.begin() + f * 8 + 4, sorrel->data.begin() + f * 8 + 8),
              (std::vector<std::uint8_t>{4, 3, 2, 1}));
  }
  // Only the format changes, so the refusal comes from the pixels not being block-compressed.
  img.format = drelk::QziFormat::Bgra8;
  EXPECT_FALSE(textures::qzi_to_cube_texture(img, false));
}

TEST(CubeTexture, FlipReversesBlockRowsAndRowsInsideBlocks) {
  // 2x2 blocks of DXT5: block rows swap; the 12-bit alpha rows and the colour
  // index rows reverse.
  std::vector<std::uint8_t> face(4 * 16, 0);
  for (int b = 0; b < 4; ++b) {
    std::uint8_t* blk = &face[b * 16];
    blk[0] = std::uint8_t(b);
    // Each alpha row is 12 bits, so rows share bytes: 0x111 and 0x222 are stored as 0x11, 0x21,
    // 0x22. Reversing bytes would mix the rows; they have to be moved as 12-bit groups.
    const std::uint64_t alpha = 0x111ull | (0x222ull << 12) | (0x333ull << 24) | (0x444ull << 36);
    for (int i = 0; i < 6; ++i) blk[2 + i] = std::uint8_t(alpha >> (8 * i));
    blk[12] = 10, blk[13] = 11, blk[14] = 12, blk[15] = 13;
  }
  auto out = textures::flip_bc_face_vertically(face, 2, 16, drelk::QziFormat::Dxt5);
  // Blocks 0 and 1 are the upper row and 2 and 3 the lower. After the flip block 2 comes first and
  // block 3 second; the order from left to right stays.
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[16], 3);
  EXPECT_EQ(out[32], 0);
  std::uint64_t a = 0;
  for (int i = 0; i < 6; ++i) a |= std::uint64_t(out[2 + i]) << (8 * i);
  EXPECT_EQ(a, 0x444ull | (0x333ull << 12) | (0x222ull << 24) | (0x111ull << 36));
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 12, out.begin() + 16), (std::vector<std::uint8_t>{13, 12, 11, 10}));

  std::vector<std::uint8_t> dxt3(16, 0);
  // DXT3 alpha rows are two whole bytes each, so row r starts at byte 2r. With a single block
  // there is no block row to exchange, only rows inside it.
  for (int r = 0; r < 4; ++r) dxt3[r * 2] = std::uint8_t(r + 1);
  auto f3 = textures::flip_bc_face_vertically(dxt3, 1, 16, drelk::QziFormat::Dxt3);
  EXPECT_EQ(f3[0], 4);
  EXPECT_EQ(f3[6], 1);
}

}  // namespace

#include "game/textures/engine_image.hpp"

namespace {

TEST(EngineImage, TexturesBecomeValidEngineImages) {
  drelk::QziImage dxt;
  dxt.width = 8, dxt.height = 4;
  dxt.format = drelk::QziFormat::Dxt5;
  // 8x4 is two 16-byte blocks; 4x2, 2x1 and 1x1 take one block each.
  dxt.levels = {std::vector<std::uint8_t>(32, 1), std::vector<std::uint8_t>(16, 2), std::vector<std::uint8_t>(16, 3),
                std::vector<std::uint8_t>(16, 4)};
  auto tex = textures::qzi_to_texture(dxt, true, 4);
  ASSERT_TRUE(tex);
  eng::Image img = textures::to_engine_image(*tex);
  // The message is built only when the check fails, so error() is not asked of a valid image.
  EXPECT_TRUE(img.validate()) << img.validate().error().to_string();
  EXPECT_EQ(img.format, eng::ImageFormat::Bc3Srgb);
  EXPECT_EQ(img.sampler.anisotropy, 4.0f);

  auto white = textures::builtin_texture("$white");
  EXPECT_TRUE(textures::to_engine_image(*white).validate());

  // A cube with two levels: faces f of level 0 hold byte f, of level 1 byte 10 + f.
  drelk::QziImage cube;
  cube.width = cube.height = 8;
  cube.format = drelk::QziFormat::Dxt1;
  cube.flags = drelk::kQziFlagCube;
  std::vector<std::uint8_t> l0, l1, l2, l3;
  for (int f = 0; f < 6; ++f) {
    // An 8x8 DXT1 face is four blocks, 32 bytes; the three smaller levels take one 8-byte block
    // per face.
    l0.insert(l0.end(), 32, std::uint8_t(f));
    l1.insert(l1.end(), 8, std::uint8_t(10 + f));
    l2.insert(l2.end(), 8, std::uint8_t(20 + f));
    l3.insert(l3.end(), 8, std::uint8_t(30 + f));
  }
  cube.levels = {l0, l1, l2, l3};
  auto ctex = textures::qzi_to_cube_texture(cube, false);
  ASSERT_TRUE(ctex);
  eng::Image c = textures::to_engine_image(*ctex);
  ASSERT_TRUE(c.validate()) << c.validate().error().to_string();
  EXPECT_TRUE(c.cube);
  for (std::uint32_t f = 0; f < 6; ++f) {
    // The source joins all six faces of a level before the next level, so face 2 of level 1 starts
    // at 192 + 16 = 208. The checks go through offset_of, which takes the face first and then the
    // level, and so do not rely on the engine image's own layout.
    EXPECT_EQ(c.data[c.offset_of(f, 0)], f);
    EXPECT_EQ(c.data[c.offset_of(f, 1)], 10 + f);
    EXPECT_EQ(c.data[c.offset_of(f, 3)], 30 + f);
  }
}

}  // namespace
