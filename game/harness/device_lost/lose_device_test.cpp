// The lose-device run: its switch's seconds, the time it waits from its own
// first frame, and no run without a renderer.
#include "game/harness/device_lost/lose_device.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "testing/scoped_env.hpp"

namespace harness::device_lost {
namespace {

TEST(LoseDevice, Seconds) {
  struct Case {
    std::optional<std::string_view> text;
    std::optional<float> seconds;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt}, {"0.2", 0.2f}, {"3", 3.0f}, {"", std::nullopt}, {"soon", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lose_device_seconds(c.text), c.seconds) << c.text.value_or("(unset)");
}

// The run counts from the first frame it sees, not from the program's
// start: with 0.25 s and 100 ms frames the device goes in the fourth frame
// of the run (0.3 s after its first), once.
TEST(LoseDevice, WaitsItsSecondsFromItsFirstFrame) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  for (int i = 0; i < 5; ++i) app.update();  // frames before the run starts
  app.insert_resource(LoseDeviceTest{0.25f, false, std::nullopt});
  app.add_systems(eng::Last, lose_device_test);
  auto run = [&] { return app.world().resource<LoseDeviceTest>(); };
  app.update();
  ASSERT_TRUE(run().start);
  const double start = *run().start;
  EXPECT_GT(start, 0.0);
  int frames = 1;
  while (!run().done && frames < 20) {
    app.update();
    ++frames;
  }
  EXPECT_TRUE(run().done);
  EXPECT_EQ(frames, 4);
  app.update();
  EXPECT_EQ(*run().start, start);
}

TEST(LoseDevice, NoRunWithoutARenderer) {
  ::testing::ScopedEnv lose("TARNWICK_LOSEDEVICE", "0.2");
  eng::App app;
  app.add_plugin<LoseDevicePlugin>();
  EXPECT_FALSE(app.world().has_resource<LoseDeviceTest>());
}

}  // namespace
}  // namespace harness::device_lost
