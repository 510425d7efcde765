// The optional games' images ("ulkor/", "tosvik/", "peskar/") through their
// indexes and archives, and the Grenmark retry of the base game's names.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drelk/qzd/archive.hpp"
#include "game/grenmark/tables.hpp"
#include "game/ostvald/catalog.hpp"
#include "game/ui/assets/images.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/record_set.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/scratch_dir.hpp"
#include "tosvik/guns/tables.hpp"

namespace ui::assets {
namespace {

std::vector<std::uint8_t> picture(std::uint16_t w, std::uint16_t h) {
  // Four bytes per pixel, all 200. Widening w to size_t first keeps the product out of int, which
  // two large 16-bit sides could overflow.
  return testing::write_rgba_qzi(w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 200));
}

// Writes one archive into the scratch directory and mounts it alone. Entries are stored as
// "images/NAME.qzi", while the indexes and the tests use the bare name. A failed mount is reported
// with EXPECT, as ASSERT cannot be used in a function that returns a value, and then gives a null
// pointer.
std::shared_ptr<const drelk::QzdArchiveSet> archive(const testing::ScratchDir& dir, const std::string& file,
                                                    const std::vector<std::pair<std::string, std::pair<int, int>>>& images) {
  std::vector<testing::QzdEntry> entries;
  for (const auto& [name, size] : images)
    entries.push_back({.name = "images/" + name + ".qzi",
                       .data = picture(static_cast<std::uint16_t>(size.first), static_cast<std::uint16_t>(size.second))});
  testing::write_qzd_file(dir.path() / file, entries);
  auto set = drelk::qzd_mount_archives(std::vector{dir.path() / file});
  EXPECT_TRUE(set);
  return set ? *set : nullptr;
}

// One small archive and index per game, with sizes chosen so that a result shows which picture was
// found. dir comes first so that it is destroyed last, after the mounted archives. add holds this,
// so a Games must stay where it was built.
struct Games {
  testing::ScratchDir dir{"ui_game_images"};
  ostvald::OstvaldCatalog ostvald;
  tosvik::SorrelTables sorrel;
  grenmark::GrenmarkTables grenmark;
  UiContent content;
  int added = 0;
  ImageAdder add = [this](textures::CpuImage) { return std::optional(eng::render::ImageId{std::uint32_t(++added)}); };

  Games() {
    content.archives = archive(dir, "harnak.qzd", {{"harnak_only", {4, 4}}});
    ostvald.archives = archive(dir, "ostvald.qzd", {{"ost_icon", {8, 4}}, {"ost_hud", {4, 8}}});
    ostvald.weapon_icons["weapon_ak"] = "ost_icon";
    ostvald.hud_icons->with([](ostvald::TextMap& m) { m["hud_x"] = "ost_hud"; });
    grenmark.archives = archive(dir, "grenmark.qzd", {{"gren_overlay", {16, 4}}, {"gren_menu", {12, 4}}});
    grenmark.overlay_images->with([](grenmark::TextMap& m) { m["overlay_a"] = "gren_overlay"; });
    tosvik::TextureLevels bgra;
    bgra.width = bgra.height = 4;
    // One level of 4 x 4 pixels at four bytes each: 64 bytes.
    bgra.levels = {std::vector<std::uint8_t>(64, 90)};
    sorrel.images["weapon_sv"] = bgra;
    tosvik::TextureLevels dxt1 = bgra;
    dxt1.width = 8;
    dxt1.format = 5;
    // Height 4 is kept from the copy of bgra, so 8 x 4 pixels make two 4 x 4 blocks of 8 bytes: 16
    // bytes.
    dxt1.levels = {std::vector<std::uint8_t>(16, 0)};
    sorrel.images["weapon_dxt"] = dxt1;
    dxt1.width = 6;  // block-compressed needs sides that are multiples of 4
    sorrel.images["weapon_odd"] = dxt1;
    // An entry that holds an error instead of levels; the first test expects it to read as a plain
    // miss.
    sorrel.images["weapon_bad"] = std::unexpected(std::string("no pixels"));
  }
  // The cache gets pointers to the members of this Games, so it must not be used after the Games
  // is gone.
  ImageCache cache(GameImageIndexes indexes) {
    ImageCache c;
    c.game_images = indexes;
    return c;
  }
};

TEST(GameImages, EachPrefixReadsItsGamesIndexAndArchives) {
  Games g;
  ImageCache cache = g.cache({&g.ostvald, &g.sorrel, &g.grenmark});
  struct Case {
    const char* name;
    std::optional<std::pair<float, float>> size;
  };
  // The second case shows that a leading comma and upper case do not matter. "ulkor/gren_menu"
  // must miss although Grenmark's archive has that picture: a prefixed name stays with its own
  // game. The bare "gren_menu" is in no index and is found by its image name alone.
  for (const Case& c : {
           Case{"ulkor/weapon_ak", {{8, 4}}},
           Case{",ULKOR/Hud_X", {{4, 8}}},  // the index behind its lock
           Case{"ulkor/gren_menu", std::nullopt},
           Case{"tosvik/weapon_sv", {{4, 4}}},
           Case{"tosvik/weapon_dxt", {{8, 4}}},
           Case{"tosvik/weapon_odd", std::nullopt},
           Case{"tosvik/weapon_bad", std::nullopt},
           Case{"peskar/overlay_a", {{16, 4}}},
           Case{"peskar/weapon_ak", std::nullopt},
           Case{"harnak_only", {{4, 4}}},
           Case{"gren_menu", {{12, 4}}},  // not in the mounted set: tried again in Grenmark's
       }) {
    const auto found = ui_assets_load(g.content, cache, c.name, g.add);
    // ASSERT, since a picture found where none is expected would make the next line read an empty
    // optional.
    ASSERT_EQ(found.has_value(), c.size.has_value()) << c.name;
    if (found) EXPECT_EQ(std::pair(found->width, found->height), *c.size) << c.name;
  }
}

// The texture filter put on the menus' caches reaches the pictures of every
// game's archives and index loaded after it.
TEST(GameImages, EachGamesPicturesTakeTheFilterPutOnTheCaches) {
  Games g;
  std::vector<textures::SamplerDesc> samplers;
  const ImageAdder add = [&](textures::CpuImage image) {
    samplers.push_back(image.sampler);
    return std::optional(eng::render::ImageId{std::uint32_t(samplers.size())});
  };
  for (std::uint16_t filter : {0, 4}) {
    SCOPED_TRACE(filter);
    // A new cache for each filter: found pictures are remembered, so with a shared cache the
    // second round would not call add and samplers would stay empty.
    ImageCache cache = g.cache({&g.ostvald, &g.sorrel, &g.grenmark});
    ui_image_texture_filter(cache, filter);
    for (const char* name : {"ulkor/weapon_ak", "tosvik/weapon_sv", "peskar/overlay_a", "harnak_only", "gren_menu"}) {
      // Emptied for each name, so that a size of 1 proves this load added exactly one picture.
      samplers.clear();
      ASSERT_TRUE(ui_assets_load(g.content, cache, name, add)) << name;
      ASSERT_EQ(samplers.size(), 1u) << name;
      // Filter 0 must give anisotropy 1 and nearest mips, filter 4 anisotropy 4 and linear mips.
      EXPECT_EQ(samplers[0].anisotropy, std::max<std::uint16_t>(filter, 1)) << name;
      EXPECT_EQ(samplers[0].mip, filter == 0 ? textures::FilterMode::Nearest : textures::FilterMode::Linear) << name;
    }
  }
}

TEST(GameImages, MissesOfTheOptionalGamesAreNotRemembered) {
  Games g;
  ImageCache cache = g.cache({&g.ostvald, &g.sorrel, &g.grenmark});
  EXPECT_FALSE(ui_assets_load(g.content, cache, "ulkor/late", g.add));
  // The index gains the name only after the first miss; had the cache kept that miss, the next
  // load would fail too.
  g.ostvald.weapon_icons["late"] = "ost_icon";
  const auto found = ui_assets_load(g.content, cache, "ulkor/late", g.add);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->width, 8);
  const int added = g.added;
  EXPECT_EQ(ui_assets_load(g.content, cache, "ulkor/late", g.add), found);
  EXPECT_EQ(g.added, added) << "a hit is remembered";
}

// Even "gren_menu" misses, because its second try needs Grenmark's tables. "harnak_only" comes
// from the content's own archives and needs no index.
TEST(GameImages, WithoutTheIndexesNothingIsFound) {
  Games g;
  ImageCache cache = g.cache({});
  for (const char* name : {"ulkor/weapon_ak", "tosvik/weapon_sv", "peskar/overlay_a", "gren_menu"})
    EXPECT_FALSE(ui_assets_load(g.content, cache, name, g.add)) << name;
  EXPECT_TRUE(ui_assets_load(g.content, cache, "harnak_only", g.add));
}

}  // namespace
}  // namespace ui::assets
