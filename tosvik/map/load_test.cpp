// Loading a Sorrel map from an install folder: both zones, the conversion,
// and the errors of a missing or damaged map zone.
#include "tosvik/map/load.hpp"

#include "base/fs.hpp"

#include <gtest/gtest.h>

#include <stdlib.h>

#include "testing/tosvik/asset_writer.hpp"
#include "testing/tosvik/sample_map.hpp"

namespace tosvik {
namespace {
namespace fs = std::filesystem;
namespace tt = testing::tosvik;

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/tosvik_map_XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(SorrelMapLoad, MapAndSharedZone) {
  TempDir t;
  ASSERT_TRUE(tt::write_sample_sorrel_install(t.path()));
  auto [zone, common] = tosvik_load_zone_pair(t.path(), tt::kSampleSorrelMap);
  ASSERT_TRUE(zone) << zone.error().to_string();
  ASSERT_TRUE(common);
  auto map = tosvik_load_map(t.path(), tt::kSampleSorrelMap);
  ASSERT_TRUE(map) << map.error().to_string();
  // The install's yard names three shared materials, each of which brings
  // its technique set and its colour image from the shared zone.
  ASSERT_EQ(map->zone.assets.size(), 15u);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& mat = drelk::asset_get<drelk::MaterialAsset>(map->zone.assets[i].value);
    EXPECT_EQ(mat.textures.size(), 1u) << i;  // taken from the shared zone
  }
}

TEST(SorrelMapLoad, WithoutSharedZoneTheMapStillConverts) {
  TempDir t;
  ASSERT_TRUE(tt::write_sorrel_zone_file(t.path(), tt::kSampleSorrelMap, tt::sample_sorrel_map_zone()));
  EXPECT_FALSE(tosvik_load_common_zone(t.path()));
  auto map = tosvik_load_map(t.path(), tt::kSampleSorrelMap);
  ASSERT_TRUE(map) << map.error().to_string();
  EXPECT_EQ(map->zone.assets.size(), 7u);
  EXPECT_TRUE(drelk::asset_get<drelk::MaterialAsset>(map->zone.assets[0].value).textures.empty());
}

TEST(SorrelMapLoad, Failures) {
  TempDir t;
  ASSERT_TRUE(tt::write_sorrel_zone_file(t.path(), "common_mp", tt::sample_sorrel_common_zone()));
  auto missing = tosvik_load_map(t.path(), "mp_nowhere");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "reading " + (t.path() / "zone" / "english" / "mp_nowhere.ff").string());

  // A container that is no signed fastfile.
  std::error_code ec;
  fs::create_directories(t.path() / "zone" / "english", ec);
  ASSERT_TRUE(base::atomic_write_file(t.path() / "zone" / "english" / "mp_bad.ff", std::string_view("not a fastfile")));
  auto bad = tosvik_load_map(t.path(), "mp_bad");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message().rfind("decompressing ", 0), 0u) << bad.error().to_string();

  // A map zone whose walk stops early.
  tt::SorrelZoneWriter w;
  w.asset_list({{36}, {50}});
  tt::write_raw_file(w, "a", "b");
  ASSERT_TRUE(tt::write_sorrel_zone_file(t.path(), "mp_stop", w.image()));
  auto stopped = tosvik_load_map(t.path(), "mp_stop");
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().message(), "mp_stop: parsing stopped at asset #1: invalid type 50");
}

}  // namespace
}  // namespace tosvik
