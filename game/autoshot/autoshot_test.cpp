// The screenshot tour's schedule, its viewpoint list and the frame-run count.
#include "game/autoshot/autoshot.hpp"

#include <gtest/gtest.h>

namespace autoshot {
namespace {

// Runs the tour from 0 to `until` seconds in steps of 0.05 s, collecting
// (time, file) of each capture and the time of the exit.
struct TourRun {
  std::vector<std::pair<float, std::string>> shots;
  std::optional<float> exit_at;
};
TourRun run(const std::optional<std::vector<Viewpoint>>& views, float until) {
  TourRun r;
  TourState st;
  for (int i = 0; i * 0.05f <= until && !r.exit_at; ++i) {
    const float t = i * 0.05f;
    TourStep s = tour_step(st, t, views);
    if (s.capture) r.shots.emplace_back(t, *s.capture);
    if (s.exit) r.exit_at = t;
  }
  return r;
}

TEST(AutoShot, FixedTourTakesFourShotsThenEnds) {
  const TourRun r = run(std::nullopt, 20);
  ASSERT_EQ(r.shots.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(r.shots[i].second, "shot" + std::to_string(i) + ".png");
    EXPECT_NEAR(r.shots[i].first, 6.0f + i, 0.051f);
  }
  ASSERT_TRUE(r.exit_at);
  EXPECT_NEAR(*r.exit_at, 10.5f, 0.051f);
  EXPECT_EQ(tour_shot(false, 1).yaw_offset, 90);
  EXPECT_EQ(tour_shot(true, 2).yaw_offset, 120);
}

TEST(AutoShot, ViewpointModeShotsAndEnd) {
  // Two valid viewpoints and one of four numbers.
  const auto views = parse_viewpoints("0,0,0,0,0; 1, 2, 3, 4, 5 ;1,2,3,4");
  ASSERT_EQ(views.size(), 2u);
  EXPECT_EQ(views[1].z, 3);
  const TourRun r = run(views, 20);
  ASSERT_EQ(r.shots.size(), 2u);
  EXPECT_EQ(r.shots[0].second, "view0.png");
  EXPECT_NEAR(r.shots[0].first, 6.0f, 0.051f);
  EXPECT_NEAR(r.shots[1].first, 7.5f, 0.051f);
  ASSERT_TRUE(r.exit_at);
  EXPECT_NEAR(*r.exit_at, 9.5f, 0.051f);
  // No usable viewpoint: no shot, the end just after 6.5 s.
  const TourRun none = run(parse_viewpoints("a,b"), 20);
  EXPECT_TRUE(none.shots.empty());
  EXPECT_NEAR(*none.exit_at, 6.5f, 0.051f);
}

TEST(AutoShot, FrameCountAndNames) {
  EXPECT_EQ(frames_count("+5"), 5u);
  for (const char* bad : {"-5", "+", "word", "", "5 "}) EXPECT_EQ(frames_count(bad), 30u) << bad;
  EXPECT_EQ(frames_count(std::nullopt), 30u);
  EXPECT_EQ(frame_file_name(7), "frame007.png");
  EXPECT_EQ(frame_file_name(1234), "frame1234.png");
}

}  // namespace
}  // namespace autoshot
