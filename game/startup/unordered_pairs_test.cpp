// The strict build's rules on unordered pairs: an unordered writer stops it,
// an allowed pair passes it as it ran, and each allowed pair says why.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "game/killcam/killcam.hpp"
#include "game/startup/app_order.hpp"
#include "game/startup/game_app.hpp"
#include "testing/scoped_env.hpp"

namespace startup {
namespace {

using Env = ::testing::ScopedEnv;

// A system added to the full app that writes checked state with no order
// against its readers stops the strict build, naming itself and the type.
void stray_killcam_writer(eng::World& world) { world.resource_mut<killcam::KillcamBusy>().busy = false; }
TEST(AppOrderDeathTest, AnUnorderedWriterStopsTheStrictBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  EXPECT_DEATH(
      {
        eng::App app;
        auto in = read_startup_inputs(std::vector<std::string>{});
        build_game_app(app, *in);
        app.add_systems(eng::Update, stray_killcam_writer).writes<killcam::KillcamBusy>();
        eng::Schedule& update = app.schedule(eng::Update);
        update.set_ambiguity_is_error(true);
        (void)update.order();
      },
      "conflicting access and no order in Update:(.|\n)*stray_killcam_writer(.|\n)*killcam::KillcamBusy");
}

// An allowed pair is ordered as it ran, so the strict build accepts it and
// the run order stays; without the pin the same pair is fatal.
struct Dial {
  int value = 0;
};
void read_dial(eng::World& world) { (void)world.resource<Dial>().value; }
void turn_dial(eng::World& world) { ++world.resource_mut<Dial>().value; }
TEST(AppOrderDeathTest, AllowedPairsKeepTheirOrderAndPassTheCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const UnorderedPair pairs[] = {{eng::Update, turn_dial, read_dial, "a test pair: the dial is read for nothing"}};
  auto make = [] {
    auto app = std::make_unique<eng::App>();
    app->init_resource<Dial>();
    app->add_systems(eng::Update, read_dial).reads<Dial>();
    app->add_systems(eng::Update, turn_dial).writes<Dial>();
    return app;
  };
  auto pinned = make();
  const std::vector<eng::SystemFn> before = pinned->schedule(eng::Update).order();
  pin_unordered_pairs(*pinned, pairs);
  pinned->schedule(eng::Update).set_ambiguity_is_error(true);
  EXPECT_EQ(pinned->schedule(eng::Update).order(), before);
  EXPECT_EQ(before, (std::vector<eng::SystemFn>{read_dial, turn_dial}));
  EXPECT_DEATH(
      {
        auto loose = make();
        loose->schedule(eng::Update).set_ambiguity_is_error(true);
        (void)loose->schedule(eng::Update).order();
      },
      "read_dial(.|\n)*turn_dial(.|\n)*one writes");
}

// Each allowed pair of the app names two systems of one schedule and why
// their order does not matter.
TEST(AppOrder, AllowedPairsSayWhy) {
  for (const UnorderedPair& p : unordered_pairs()) {
    EXPECT_NE(p.a, nullptr);
    EXPECT_NE(p.b, nullptr);
    EXPECT_NE(p.a, p.b);
    EXPECT_GE(p.reason.size(), 20u);
  }
}

}  // namespace
}  // namespace startup
