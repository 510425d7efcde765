// The screenshot tour's schedule, its viewpoint list and the frame-run count.
#include "game/harness/autoshot.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/thirdperson/records/body.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"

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

// The viewpoint mode steers the local pawn through its viewpoints: from the
// start the first one's place and view (inches and the outside game's yaw
// become metres and the engine's yaw), from 6.5 s the second's.
TEST(AutoShot, ViewpointModeMovesThePawn) {
  ::testing::ScratchDir dir;
  ::testing::ScopedEnv shot("TARNWICK_SHOT", dir.path().c_str()), late("TARNWICK_SHOT_LATE", nullptr),
      views("TARNWICK_SHOT_VIEWS", "100,200,50,0,10; 0,0,0,90,0");
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  app.add_message<eng::ScreenshotRequest>();
  app.add_plugin(AutoShotPlugin{});
  const eng::Entity pawn = app.world().spawn(movement::LocalPlayer{}, movement::ViewAngles{}, eng::Transform{});
  struct Case {
    float until;
    glm::vec3 at;
    float yaw, pitch;  // degrees
  };
  const Case cases[] = {{1.0f, {2.54f, 1.27f, -5.08f}, -90.0f, 10.0f}, {6.0f, {2.54f, 1.27f, -5.08f}, -90.0f, 10.0f},
                        {7.0f, {0, 0, 0}, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    while (app.world().resource<eng::Time>().elapsed_secs() < c.until) app.update();
    const auto& tf = *app.world().get<eng::Transform>(pawn);
    const auto& angles = *app.world().get<movement::ViewAngles>(pawn);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(tf.translation[i], c.at[i], 1e-4f) << c.until << " axis " << i;
    EXPECT_NEAR(angles.yaw, c.yaw * 0.017453292f, 1e-5f) << c.until;
    EXPECT_NEAR(angles.pitch, c.pitch * 0.017453292f, 1e-5f) << c.until;
  }
}

// The dummy pose report: the bones that exist relative to the pawn in
// inches, and the gun's forward axis in the pawn's frame.
TEST(AutoShot, DummyPoseLine) {
  eng::World world;
  eng::Transform pawn_tf = eng::Transform::from_xyz(1, 0, 0);
  pawn_tf.rotation = glm::quat(0, 0, 1, 0);  // a half turn about +Y
  const eng::Entity head = world.spawn(eng::GlobalTransform{glm::translate(glm::mat4(1), glm::vec3(1, 1.524f, 0.0254f))});
  // The hand's frame turned as the pawn is, and scaled: the gun points along
  // the world's -X, which is the pawn's own +X.
  const eng::Entity hand = world.spawn(
      eng::GlobalTransform{glm::scale(glm::mat4_cast(pawn_tf.rotation), glm::vec3(2.0f))});
  models::Skeleton skeleton;
  skeleton.bones = {{eng::Transform{}, head, "j_head"}, {eng::Transform{}, hand, "tag_weapon_right"}};
  skeleton.by_name = {{"j_head", 0}, {"tag_weapon_right", 1}};
  const eng::Entity root = world.spawn(std::move(skeleton));
  world.spawn(eng::Name{"dummy"}, pawn_tf, ::thirdperson::Body{root});
  world.spawn(eng::Name{"no body yet"}, eng::Transform{}, ::thirdperson::Body{world.spawn(eng::Transform{})});
  const auto lines = dummy_pose_lines(world);
  ASSERT_EQ(lines.size(), 1u);
  const std::string bones = "dummy: j_head=(0,60,1) tag_weapon_right=(-39,0,0) gun_dir=(";
  ASSERT_TRUE(lines[0].starts_with(bones)) << lines[0];
  float d[3] = {9, 9, 9};
  ASSERT_EQ(std::sscanf(lines[0].c_str() + bones.size(), "%f,%f,%f)", &d[0], &d[1], &d[2]), 3) << lines[0];
  EXPECT_EQ(d[0], 1.0f) << lines[0];
  EXPECT_EQ(std::fabs(d[1]) + std::fabs(d[2]), 0.0f) << lines[0];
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
