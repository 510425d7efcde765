// The screenshot tour's schedule, its viewpoint list and the frame-run count.
#include "game/harness/autoshot.hpp"

#include <gtest/gtest.h>

namespace harness {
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

// The fixed tour's turns: each from half a second before its shot, at the
// day table's yaw offsets; a pitch from TARNWICK_SHOT_PITCH replaces all four.
TEST(AutoShot, FixedTourAimsBeforeEachShot) {
  struct Case {
    float e;
    std::optional<float> pitch;
    std::optional<TourAim> aim;
  };
  const Case cases[] = {
      {5.4f, std::nullopt, std::nullopt},
      {5.5f, std::nullopt, TourAim{0, 0}},
      {6.6f, std::nullopt, TourAim{90, -10}},
      {7.6f, std::nullopt, TourAim{180, 10}},
      {8.6f, std::nullopt, TourAim{270, 0}},
      {6.6f, 25.0f, TourAim{90, 25}},
      {8.6f, -7.5f, TourAim{270, -7.5f}},
  };
  for (const Case& c : cases) {
    // Shots due before the asked time are taken first, one per frame.
    TourState st;
    for (float t = 0; t < c.e - 0.5f; t += 0.05f) tour_step(st, t, std::nullopt, c.pitch);
    const TourStep s = tour_step(st, c.e, std::nullopt, c.pitch);
    ASSERT_EQ(s.aim.has_value(), c.aim.has_value()) << c.e;
    if (!c.aim) continue;
    EXPECT_EQ(s.aim->yaw_offset, c.aim->yaw_offset) << c.e;
    EXPECT_EQ(s.aim->pitch, c.aim->pitch) << c.e;
  }
  // After the fourth shot the tour no longer turns the view.
  TourState st;
  for (float t = 0; t < 10.0f; t += 0.05f) tour_step(st, t, std::nullopt);
  EXPECT_FALSE(tour_step(st, 10.0f, std::nullopt).aim);
}

TEST(AutoShot, ShotPitchIsAFiniteNumber) {
  const std::pair<std::optional<std::string_view>, std::optional<float>> cases[] = {
      {std::nullopt, std::nullopt}, {"12.5", 12.5f}, {"-30", -30.0f}, {"+4", 4.0f},
      {"", std::nullopt},           {"up", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(shot_pitch(text), want) << text.value_or("(unset)");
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
}  // namespace harness
