// The sample Sorrel install is found through SORREL_PATH and its map loads
// through the Sorrel map path.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "testing/tosvik/sample_map.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tosvik/map/load.hpp"

namespace {
namespace fs = std::filesystem;

TEST(SampleSorrelInstall, FoundThroughItsVariableAndLoads) {
  char tmpl[] = "/tmp/sample_sorrel_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  ASSERT_TRUE(sample_install::write_sample_sorrel_install(dir));
  // The value is copied before setenv, which may invalidate the pointer getenv returned;
  // afterwards the pointer tells only whether the variable was set.
  const char* old = std::getenv("SORREL_PATH");
  std::string saved = old ? old : "";
  ::setenv("SORREL_PATH", dir.c_str(), 1);
  auto found = drelk::tosvik_install_dir();
  // Restored before the first check on the result, since a failing ASSERT_TRUE leaves the test at
  // once and would leak the changed variable into later tests.
  if (old) ::setenv("SORREL_PATH", saved.c_str(), 1);
  else ::unsetenv("SORREL_PATH");
  ASSERT_TRUE(found) << found.error().to_string();
  // Both sides are resolved first, so a temporary folder reached through a symbolic link still
  // compares equal.
  EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(dir));
  EXPECT_TRUE(fs::exists(drelk::tosvik_zone_path(dir, testing::tosvik::kSampleSorrelMap)));
  auto map = tosvik::tosvik_load_map(dir, testing::tosvik::kSampleSorrelMap);
  ASSERT_TRUE(map) << map.error().to_string();
  bool has_world = false;
  for (const auto& a : map->zone.assets) has_world |= drelk::asset_holds<drelk::GfxWorldAsset>(a.value);
  EXPECT_TRUE(has_world);
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing.
  fs::remove_all(dir, ec);
}

}  // namespace
