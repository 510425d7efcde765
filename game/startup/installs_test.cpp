// What the process keeps of the optional games' installs follows the
// installs a test points it at, once FreshOptionalInstalls has forgotten it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/error.hpp"
#include "game/loadout/stats.hpp"
#include "game/startup/installs_test_support.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"
#include "tools/sample_install/grenmark.hpp"
#include "tools/sample_install/ostvald.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace startup {
namespace {

using testing_support::FreshOptionalInstalls;

// A start with an optional game installed makes its gun's record; the next
// start, whose path names a folder without that game, finds no such gun.
TEST(FreshOptionalInstalls, TheNextStartReadsItsOwnInstallsRecords) {
  struct Game {
    const char* path_variable;
    std::function<base::Result<void>(const std::filesystem::path&)> write;
    const char* gun;
  };
  const Game games[] = {
      {"GRENMARK_PATH", sample_install::write_grenmark_install, "peskar_sample_carbine"},
      {"OSTVALD_PATH", sample_install::write_ostvald_install, "ulkor_sample_rifle"},
      {"SORREL_PATH", sample_install::write_sample_sorrel_install, "tosvik_kv9"},
  };
  for (const Game& game : games) {
    SCOPED_TRACE(game.gun);
    ::testing::ScratchDir installed("fresh_installs"), empty("fresh_installs_none");
    ASSERT_TRUE(game.write(installed.path()));
    {
      ::testing::ScopedEnv path(game.path_variable, installed.path().c_str());
      const FreshOptionalInstalls fresh;
      EXPECT_TRUE(loadout::weapon_from_spec(nullptr, game.gun));
    }
    {
      ::testing::ScopedEnv path(game.path_variable, empty.path().c_str());
      const FreshOptionalInstalls fresh;
      EXPECT_FALSE(loadout::weapon_from_spec(nullptr, game.gun)) << "the record made from the start before";
    }
  }
}

}  // namespace
}  // namespace startup
