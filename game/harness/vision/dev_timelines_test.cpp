// The night-vision and sun-flare developer timelines: their steps over the
// app time, the photographs asked for, the goggles and the view they drive,
// and the exit.
#include "game/harness/vision/dev_timelines.hpp"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/vision/night_vision.hpp"

namespace harness::vision {
namespace {

// A world on a clock set by hand, with the screenshot and exit messages.
struct TimelineWorld {
  eng::World w;
  TimelineWorld() {
    // The screenshot helper sends nothing unless this message type is registered, so the tests
    // would see no shots without it.
    w.add_message<eng::ScreenshotRequest>();
    w.add_message<eng::AppExit>();
    at(0.0);
  }
  // Sets the clock rather than advancing it: a fresh Time starts at zero on each call, so the
  // argument is the elapsed time. The raised maximum delta keeps a single jump of several seconds
  // from being cut short.
  void at(double seconds) {
    eng::Time time;
    time.set_max_delta(eng::from_secs(100.0));
    time.advance_virtual(eng::from_secs(seconds));
    w.insert_resource(time);
  }
  // The frame lambdas below add up what every call returns, so their totals rely on a message
  // being read only once.
  std::vector<std::string> shots() {
    std::vector<std::string> out;
    for (const auto& r : w.read<eng::ScreenshotRequest>()) out.push_back(r.path.generic_string());
    return out;
  }
  std::size_t exits() { return w.read<eng::AppExit>().size(); }
};

TEST(NightVisionTest, StepsFollowTheAppTimeOneAFrame) {
  using K = NightVisionTestStep::Kind;
  struct Case {
    std::size_t done;
    double t;
    std::optional<K> kind;
    const char* file;
  };
  // Times sit on and just beside each limit. Table steps are due at their exact time, but the exit
  // needs a time past 10.0, so 7 steps done at 10.0 gives nothing and at 10.01 gives Exit. Eight
  // steps done is the state after the exit.
  const Case cases[] = {
      {0, 4.99, std::nullopt, ""}, {0, 5.0, K::Shot, "off.png"},      {1, 5.5, std::nullopt, ""},
      {1, 6.0, K::On, ""},         {2, 6.05, std::nullopt, ""},       {2, 6.06, K::Shot, "to_black.png"},
      {3, 6.25, K::Shot, "powering_up.png"}, {4, 7.0, K::Shot, "on.png"}, {5, 8.0, K::Off, ""},
      {6, 9.0, K::Shot, "after.png"}, {7, 10.0, std::nullopt, ""},    {7, 10.01, K::Exit, ""},
      {8, 50.0, std::nullopt, ""},
      // A late frame runs only the next step, the others on the frames after.
      {0, 30.0, K::Shot, "off.png"}, {1, 30.0, K::On, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.done << " at " << c.t);
    const auto step = night_vision_test_step(c.done, c.t);
    ASSERT_EQ(step.has_value(), c.kind.has_value());
    if (!step) continue;
    EXPECT_EQ(step->kind, *c.kind);
    EXPECT_EQ(std::string(step->file), c.file);
  }
}

TEST(NightVisionTest, DrivesTheGogglesAndPhotographsIntoItsFolder) {
  TimelineWorld tw;
  // The goggle steps fetch this resource without checking for it, so it has to exist before the
  // first switch.
  tw.w.init_resource<::vision::NightVisions>();
  tw.w.insert_resource(NightVisionTest{"nvshots"});
  std::vector<std::string> shots;
  std::size_t exits = 0;
  const auto frame = [&](double t) {
    tw.at(t);
    night_vision_test(tw.w);
    for (auto& s : tw.shots()) shots.push_back(s);
    exits += tw.exits();
  };
  // Nothing is due at 1.0, the first picture is taken at 5.0 and the goggles go on at 6.0.
  for (double t : {1.0, 5.0, 6.0}) frame(t);
  EXPECT_TRUE(tw.w.resource<::vision::NightVisions>().slots[0].on);
  EXPECT_FLOAT_EQ(tw.w.resource<::vision::NightVisions>().slots[0].time, 6.0f);
  EXPECT_FALSE(tw.w.resource<::vision::NightVisions>().slots[1].on);
  // Each frame lands a little after one entry: the shots of 6.06, 6.25 and 7.0, then the switch
  // off of 8.0.
  for (double t : {6.1, 6.3, 7.2, 8.5}) frame(t);
  EXPECT_FALSE(tw.w.resource<::vision::NightVisions>().slots[0].on);
  // The slot records the frame's time, 8.5, not the 8.0 listed in the table.
  EXPECT_FLOAT_EQ(tw.w.resource<::vision::NightVisions>().slots[0].time, 8.5f);
  // The last picture comes at 9.0, nothing at exactly 10.0 and the exit at 10.5; the two later
  // frames show that it is not sent again.
  for (double t : {9.0, 10.0, 10.5, 11.0, 12.0}) frame(t);
  EXPECT_EQ(shots, (std::vector<std::string>{"nvshots/off.png", "nvshots/to_black.png", "nvshots/powering_up.png",
                                             "nvshots/on.png", "nvshots/after.png"}));
  EXPECT_EQ(exits, 1u);
  // The system really creates the folder, relative to the working directory, even though no
  // renderer writes pictures here.
  std::filesystem::remove_all("nvshots");
}

TEST(SunFlareTest, DirectionFromTheDrawWorldsSunPosition) {
  struct Case {
    std::optional<glm::vec3> position;
    glm::vec3 want;
  };
  // A missing position, a zero length and a NaN component must all fall back to the same default
  // direction.
  const Case cases[] = {
      {std::nullopt, {0.0f, 0.4472136f, -0.8944272f}},
      {glm::vec3(0.0f), {0.0f, 0.4472136f, -0.8944272f}},
      {glm::vec3(NAN, 1.0f, 0.0f), {0.0f, 0.4472136f, -0.8944272f}},
      // The outside game's (x, y, z) is the engine's (x, z, -y).
      {glm::vec3(0.0f, 0.0f, 5.0f), {0.0f, 1.0f, 0.0f}},
      {glm::vec3(3.0f, 4.0f, 0.0f), {0.6f, 0.0f, -0.8f}},
  };
  for (const Case& c : cases) {
    const glm::vec3 d = sun_test_direction(c.position);
    EXPECT_NEAR(d.x, c.want.x, 1e-6f);
    EXPECT_NEAR(d.y, c.want.y, 1e-6f);
    EXPECT_NEAR(d.z, c.want.z, 1e-6f);
  }
}

TEST(SunFlareTest, FacesTheSunThenLooksBesideItAndEnds) {
  TimelineWorld tw;
  // All three components are non-zero, so a wrong sign or swapped axis in either angle would show.
  const glm::vec3 sun = glm::normalize(glm::vec3(1.0f, 1.0f, -1.0f));
  SunFlareTest test{.folder = "sunshots", .direction = std::nullopt};
  // With the direction already set, the system skips its lookup in the map content, which this
  // world does not have.
  test.direction = sun;
  tw.w.insert_resource(test);
  const eng::Entity player = tw.w.spawn(movement::LocalPlayer{}, movement::ViewAngles{});
  // Has view angles but no LocalPlayer, to show that the system leaves other entities' views
  // alone.
  const eng::Entity other = tw.w.spawn(movement::ViewAngles{});
  std::vector<std::string> shots;
  std::size_t exits = 0;
  const auto frame = [&](double t) {
    tw.at(t);
    sun_flare_test(tw.w);
    for (auto& s : tw.shots()) shots.push_back(s);
    exits += tw.exits();
  };
  frame(5.0);  // not yet: the view stays
  EXPECT_EQ(*tw.w.get<movement::ViewAngles>(player), movement::ViewAngles{});
  frame(5.1);
  const auto* view = tw.w.get<movement::ViewAngles>(player);
  // Looking along yaw and pitch gives the sun's direction.
  const glm::vec3 look(-std::sin(view->yaw) * std::cos(view->pitch), std::sin(view->pitch),
                       -std::cos(view->yaw) * std::cos(view->pitch));
  // The dot product of two unit vectors reaches 1 only when they point the same way, so this
  // checks the direction without fixing particular angles.
  EXPECT_NEAR(glm::dot(look, sun), 1.0f, 1e-5f);
  EXPECT_EQ(*tw.w.get<movement::ViewAngles>(other), movement::ViewAngles{});
  const float facing = view->yaw;
  frame(8.01);  // the first shot, still facing the sun
  EXPECT_FLOAT_EQ(tw.w.get<movement::ViewAngles>(player)->yaw, facing);
  // No shot is due at 8.5; the view turns because one shot has been counted.
  frame(8.5);
  EXPECT_NEAR(tw.w.get<movement::ViewAngles>(player)->yaw, facing + 0.2617994f, 1e-6f);
  // The second shot comes at 9.01, nothing at exactly 10.0 and the exit at 10.01. At 11.0 the sent
  // flag stops the system.
  for (double t : {9.01, 10.0, 10.01, 11.0}) frame(t);
  EXPECT_EQ(shots, (std::vector<std::string>{"sunshots/sun.png", "sunshots/beside.png"}));
  EXPECT_EQ(exits, 1u);
  std::filesystem::remove_all("sunshots");
}

}  // namespace
}  // namespace harness::vision
