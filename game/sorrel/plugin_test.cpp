// The Sorrel gun content: the start switch, the take-once slot's polling,
// and the content loaded from a small written install, its guns' models
// built from it.
#include "game/sorrel/sorrel.hpp"

#include <chrono>
#include <latch>
#include <thread>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "game/gunmodel/build_test_support.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/lookups.hpp"
#include "game/models/skeleton.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/tosvik/gun_install.hpp"

namespace sorrel {
namespace {

// The value has to match whole, so "1 " with its trailing space leaves the early start off just as
// "true" does.
TEST(SorrelGunContent, EarlyStartOnlyForExactlyOne) {
  struct Case {
    const char* value;
    bool early;
  };
  for (Case c : {Case{"1", true}, Case{"true", false}, Case{"1 ", false}, Case{"", false}, Case{nullptr, false}}) {
    // A null value stands for an unset variable, which setenv cannot express.
    if (c.value) ::setenv("TARNWICK_SORRELEARLY", c.value, 1);
    else ::unsetenv("TARNWICK_SORRELEARLY");
    EXPECT_EQ(sorrel_early_start(), c.early) << (c.value ? c.value : "unset");
  }
  ::unsetenv("TARNWICK_SORRELEARLY");
}

TEST(SorrelGunContent, PollsNeverBlockAndFailuresStay) {
  MatchContent slot;
  // The loader waits on this latch, so the slot is certain to be Running for the first two polls;
  // without it the load could fail before they look.
  std::latch release(1);
  // Counted on the loader's thread and read here only after the slot has become Failed, when the
  // loader has already returned.
  int runs = 0;
  auto slow = [&]() -> base::Result<content::Content> {
    ++runs;
    release.wait();
    return base::fail("zone gone");
  };
  EXPECT_EQ(sorrel_gun_content(slot, slow), nullptr);
  EXPECT_EQ(slot.state, MatchContent::State::Running);
  EXPECT_EQ(sorrel_gun_content(slot, slow), nullptr);  // still running: no wait, no second thread
  // This has to come before the loop: the loader cannot return until the latch opens, and the loop
  // would wait for ever.
  release.count_down();
  while (slot.state == MatchContent::State::Running) {
    EXPECT_EQ(sorrel_gun_content(slot, slow), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(slot.state, MatchContent::State::Failed);
  EXPECT_EQ(sorrel_gun_content(slot, slow), nullptr);
  EXPECT_EQ(runs, 1);

  MatchContent throwing;
  // An exception thrown by a loader ends as the Failed state, as a returned error does, and does
  // not escape into the polling caller.
  auto bad = []() -> base::Result<content::Content> { throw std::runtime_error("boom"); };
  while (throwing.state != MatchContent::State::Failed) {
    EXPECT_EQ(sorrel_gun_content(throwing, bad), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(SorrelGunContent, LoadedFromAnInstall) {
  testing::ScratchDir dir("sorrel_gun_content");
  ASSERT_TRUE(testing::tosvik::write_sorrel_gun_install(dir.path()));
  auto tables = tosvik::build_sorrel_tables(dir.path());
  ASSERT_TRUE(tables) << tables.error().message();
  MatchContent slot;
  const content::Content* c = nullptr;
  // Gives up after 10000 polls with a millisecond's sleep between them, at least ten seconds in
  // all, and stops at once when the load fails.
  for (int i = 0; i < 10000 && !c && slot.state != MatchContent::State::Failed; ++i) {
    // Loading from the local tables keeps the process-wide ones out of the test. The loader's
    // thread reads them by reference, so they are declared before the slot and stay alive through
    // the load.
    c = sorrel_gun_content(slot, [&] { return load_sorrel_gun_content_from(*tables); });
    if (!c) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->zone_count(), 2u);
  EXPECT_TRUE(drelk::zone_find_asset(c->zone(0), "viewmodel_kv9"));
  EXPECT_EQ(c->archives, tables->archives);
  EXPECT_EQ(sorrel_gun_content(slot), c);  // the same record every time

  // Each gun's first-person and world models build from it.
  const gunmodel::SorrelCatalog catalog = gunmodel::sorrel_catalog_from_tables(*tables);
  gunmodel::testing_support::GunBuildRig rig;
  // Each gun's muzzle, tag_flash, sits under j_gun at the barrel's end:
  // `length` inches ahead and one up (engine metres: x ahead, y up).
  struct Gun {
    const char* name;
    float length;
  };
  for (const Gun g : {Gun{"tosvik_kv9", 22}, Gun{"tosvik_pz3", 8}})
    for (const char* field : {"gunXModel", "worldModel"}) {
      const char* gun_name = g.name;
      SCOPED_TRACE(std::string(gun_name) + " " + field);
      models::Skeleton skeleton;
      auto gun = rig.build(*slot.content, gun_name, field, gunmodel::SourceCatalogs{.sorrel = &catalog}, skeleton);
      ASSERT_TRUE(gun);
      EXPECT_FALSE(gun->parts.empty());
      const auto j_gun = models::skeleton_bone_entity(skeleton, "j_gun");
      const auto flash = models::skeleton_bone_entity(skeleton, "tag_flash");
      ASSERT_TRUE(j_gun && flash);
      // A Transform is relative to its parent, so the offsets below hold only if tag_flash hangs
      // directly from j_gun.
      EXPECT_EQ(rig.world.get<eng::ChildOf>(*flash)->parent, *j_gun);
      const glm::vec3 at = rig.world.get<eng::Transform>(*flash)->translation;
      // One inch is 0.0254 metres: 22 inches give 0.5588 for tosvik_kv9 and 8 inches give 0.2032
      // for tosvik_pz3.
      EXPECT_NEAR(at.x, g.length * 0.0254f, 1e-5f);
      EXPECT_NEAR(at.y, 0.0254f, 1e-5f);
      EXPECT_NEAR(at.z, 0.0f, 1e-5f);
    }
}

}  // namespace
}  // namespace sorrel
