// The settle photographs: their names, and in a match the frames they take
// while the gate is closed and after it opens.
#include "game/harness/settle/settle_shots.hpp"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/settle/settle.hpp"
#include "game/state/state.hpp"
#include "testing/scoped_env.hpp"

namespace harness::settle {
namespace {

TEST(SettleShots, Names) {
  EXPECT_EQ(settle_shot_name(0, 0.0166f, true), "000_17ms_settling.png");
  EXPECT_EQ(settle_shot_name(12, 0.25f, false), "012_250ms_shown.png");
  EXPECT_EQ(settle_shot_name(3, -1.0f, false), "003_0ms_shown.png");
}

struct Shots {
  std::vector<std::string> names;
};
void collect_shots(eng::World& w) {
  std::vector<std::string> got;
  for (const eng::ScreenshotRequest& r : w.read<eng::ScreenshotRequest>()) got.push_back(r.path.filename().string());
  auto& names = w.resource_mut<Shots>().names;
  names.insert(names.end(), got.begin(), got.end());
}

// One app entering a match with the gate and, when `folder` is given, the
// photographs; the names photographed in `frames` frames.
std::vector<std::string> shots_in_a_match(const char* folder, int frames) {
  ::testing::ScopedEnv perf("TARNWICK_PERF", nullptr);
  ::testing::ScopedEnv shot("TARNWICK_SETTLESHOT", folder);
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_message<eng::ScreenshotRequest>();
  app.init_resource<Shots>();
  app.add_plugin<::settle::SettlePlugin>();
  app.add_plugin<SettleShotsPlugin>();
  app.add_systems(eng::Last, collect_shots).after(settle_shots);
  for (int i = 0; i < frames; ++i) app.update();
  EXPECT_EQ(app.world().has_resource<SettleShot>(), folder != nullptr);
  return app.world().resource<Shots>().names;
}

// The gate opens in the 100th frame of 100 ms (five seconds at 0.05 s
// each): the 99 frames before it are photographed as settling, then five
// shown frames, then nothing more.
TEST(SettleShots, EverySettlingFrameAndFiveShownOnes) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tarnwick_settle_shots_test";
  std::filesystem::remove_all(folder);
  const std::vector<std::string> names = shots_in_a_match(folder.c_str(), 130);
  ASSERT_EQ(names.size(), 104u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string want = i < 99 ? "_settling.png" : "_shown.png";
    EXPECT_TRUE(names[i].starts_with(fmt::format("{:03}_", i))) << names[i];
    EXPECT_TRUE(names[i].ends_with(want)) << names[i];
  }
  EXPECT_EQ(names[50], "050_100ms_settling.png");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(shots_in_a_match(nullptr, 20).empty());
}

}  // namespace
}  // namespace harness::settle
