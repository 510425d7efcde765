#include "game/cover/anims.hpp"

#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/task.hpp"
#include "game/harness/cover_runs.hpp"
#include "testing/scoped_env.hpp"

namespace cover {
namespace {

drelk::ZoneAsset asset(drelk::AssetType type, std::string name) {
  drelk::ZoneAsset a;
  a.type = static_cast<std::uint32_t>(type);
  drelk::GenericAsset g;
  g.name = std::move(name);
  a.value = std::move(g);
  return a;
}

TEST(CoverAnims, KeepsCoverAnimationsByteForByteAndLooksUpInAnyCase) {
  std::vector<drelk::ZoneAsset> assets{
      asset(drelk::AssetType::XAnimParts, "covercrouch_idle"),
      asset(drelk::AssetType::XAnimParts, "run_forward"),
      asset(drelk::AssetType::XAnimParts, "CoverStand_aim"),  // a prefix in another case is not kept
      asset(drelk::AssetType::RawFile, "coverstand_notes"),   // not an animation
      asset(drelk::AssetType::XAnimParts, "exposed_fire"),
      asset(drelk::AssetType::XAnimParts, "cornercr_lean"),
  };
  cover_anims_keep(assets);
  std::vector<std::string> kept;
  for (const auto& a : assets) kept.push_back(drelk::asset_name(a));
  EXPECT_EQ(kept, (std::vector<std::string>{"covercrouch_idle", "exposed_fire", "cornercr_lean"}));

  auto zone = std::make_shared<drelk::Zone>();
  zone->assets = assets;
  cover_anims_set(zone);
  EXPECT_EQ(cover_anims_state(), CoverAnimsState::Loaded);
  ASSERT_NE(cover_anim_lookup("COVERCROUCH_IDLE"), nullptr);
  EXPECT_EQ(cover_anim_lookup("coverstand_aim"), nullptr);
}

// The library's read runs on the io pool: queued behind a busy pool thread
// it is not there yet, and it is over (here failed: no install) once the
// pools are idle, so a seeded run that waits for the pools between frames
// has it in the same frame; without pools the read runs in place.
TEST(CoverAnims, TheReadIsDoneWhenThePoolsAre) {
  ::testing::ScopedEnv install("HARNAK_PATH", "/nonexistent-dir/harnak");
  cover_anims_forget();
  {
    eng::TaskPools pools(1, 1, 1);  // one worker
    std::promise<void> release;
    pools.io().run_detached([busy = release.get_future().share()] { busy.wait(); });
    cover_anims_start(&pools);
    EXPECT_EQ(cover_anims_state(), CoverAnimsState::NotLoaded) << "queued behind the busy pool thread";
    release.set_value();
    pools.io().wait_idle();
    EXPECT_EQ(cover_anims_state(), CoverAnimsState::Failed);
  }
  cover_anims_forget();
  cover_anims_start(nullptr);
  EXPECT_EQ(cover_anims_state(), CoverAnimsState::Failed) << "without pools the read runs in place";
  cover_anims_forget();
}

TEST(CoverRun, SpawnTextAndPlaces) {
  EXPECT_EQ(harness::spawn_text(glm::vec3(0.254f, 0.0f, -0.508f)), "10.0,20.0,1");
  const CoverPoint point{{0, 0, 0}, {0, 0, 1}, false};
  const std::vector<CoverPoint> spots{
      {{5, 0, 0}, {1, 0, 0}, false},    // 5 m, turned away: a place
      {{3, 0, 0}, {1, 0, 0}, false},    // too near
      {{20, 0, 0}, {1, 0, 0}, false},   // too far
      {{0, 0, 6}, {0, 0, 1}, false},    // the same facing
      {{6, 0.6f, 0}, {1, 0, 0}, false}, // another floor
  };
  const auto places = harness::test_run_places(spots, point);
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0].pos, glm::vec3(5, 0, 0));
}

}  // namespace
}  // namespace cover
