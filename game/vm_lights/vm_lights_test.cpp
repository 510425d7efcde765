// The gun in hand's lamps: the map's lights converted, the four nearest
// visible ones chosen, and each one's colour and power.
#include "game/vm_lights/vm_lights.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/content.hpp"
#include "game/state/state.hpp"
#include "testing/log_capture.hpp"

namespace vm_lights {
namespace {

drelk::ComPrimaryLight light(std::uint8_t type, float radius, glm::vec3 origin, glm::vec3 dir = {0, 0, -1}) {
  drelk::ComPrimaryLight l;
  l.type = type;
  l.radius = radius;
  l.origin[0] = origin.x;
  l.origin[1] = origin.y;
  l.origin[2] = origin.z;
  l.dir[0] = dir.x;
  l.dir[1] = dir.y;
  l.dir[2] = dir.z;
  l.color[0] = 2;
  l.color[1] = 1;
  l.color[2] = 0.5f;
  l.cos_half_fov_outer = 0.5f;
  l.cos_half_fov_inner = 2.0f;  // clamped to 1
  return l;
}

TEST(VmLamps, MapLightsConverted) {
  const drelk::ComPrimaryLight lights[] = {
      light(1, 500, {0, 0, 0}),                 // directional: never used
      light(3, 0, {0, 0, 0}),                   // no radius
      light(3, 100, {100, 200, 300}),           // omni
      light(2, 50, {0, 0, 0}, {0, 0, -2}),      // spot
      light(2, 50, {0, 0, 0}, {0, 0, 0}),       // no direction: straight down
  };
  const auto lamps = map_lamps(lights);
  ASSERT_EQ(lamps.size(), 3u);
  EXPECT_FALSE(lamps[0].spot);
  EXPECT_NEAR(lamps[0].position.x, 2.54f, 1e-5f);
  EXPECT_NEAR(lamps[0].position.y, 7.62f, 1e-5f);
  EXPECT_NEAR(lamps[0].position.z, -5.08f, 1e-5f);
  EXPECT_NEAR(lamps[0].range, 2.54f, 1e-5f);
  EXPECT_FLOAT_EQ(lamps[0].outer, 0.0f);
  EXPECT_TRUE(lamps[1].spot);
  EXPECT_NEAR(lamps[1].outer, 1.0471976f, 1e-5f);
  EXPECT_FLOAT_EQ(lamps[1].inner, 0.0f);
  // The map's direction (towards the lamp) is reversed and turned into engine axes.
  EXPECT_EQ(lamps[1].direction, glm::vec3(0, 1, 0));
  EXPECT_EQ(lamps[2].direction, glm::vec3(0, -1, 0));
}

// A direction that cannot be made a unit one keeps the straight-down
// default: an infinite or NaN part, or a length that does not fit a float.
TEST(VmLamps, ADirectionOfNoFiniteLengthKeepsTheDefault) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const drelk::ComPrimaryLight lights[] = {light(2, 50, {0, 0, 0}, {inf, 0, 0}), light(2, 50, {0, 0, 0}, {inf, inf, -inf}),
                                           light(2, 50, {0, 0, 0}, {nan, 0, 1}), light(2, 50, {0, 0, 0}, {3e38f, 3e38f, 0})};
  const auto lamps = map_lamps(lights);
  ASSERT_EQ(lamps.size(), 4u);
  for (const MapLamp& lamp : lamps) EXPECT_EQ(lamp.direction, glm::vec3(0, -1, 0));
}

TEST(VmLamps, TheFourNearestVisibleLamps) {
  auto at = [](float x, float range) {
    MapLamp m;
    m.position = {x, 0, 0};
    m.range = range;
    return m;
  };
  const auto never = [](glm::vec3, float) { return false; };
  struct Case {
    const char* what;
    std::vector<MapLamp> lamps;
    std::function<bool(glm::vec3, float)> blocked;
    std::vector<std::size_t> want;
  };
  const Case cases[] = {
      {"five in range: the four nearest", {at(5, 20), at(1, 20), at(4, 20), at(2, 20), at(3, 20)}, never, {1, 3, 4, 2}},
      {"a lamp behind a wall gives way to a farther one", {at(3, 20), at(10, 20)},
       [](glm::vec3, float len) { return len < 5.0f; }, {1}},
      {"exactly at its range is out", {at(4, 4), at(3, 4)}, never, {1}},
      {"a lamp at the eye is skipped", {at(0, 5), at(1, 5)}, never, {1}},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_lamps(c.lamps, glm::vec3(0), c.blocked), c.want) << c.what;
  // The ray stops 8 inches short of the lamp.
  float length = -1;
  choose_lamps(std::vector<MapLamp>{at(3, 20)}, glm::vec3(0), [&](glm::vec3, float len) {
    length = len;
    return false;
  });
  EXPECT_NEAR(length, 3.0f - 0.2032f, 1e-5f);
}

// The choice's trace lines give the lamp in inches and its distance with one decimal.
TEST(VmLamps, ChoiceLinesGiveTheDistanceWithOneDecimal) {
  const testing::LogCapture log;
  const eng::log::Filter before = eng::log::filter();
  eng::log::Filter trace = before;
  trace.targets.push_back({"tarnwick::vm_lights", eng::log::Level::Trace});
  eng::log::set_filter(trace);
  MapLamp near, far;
  near.position = {0.254f, 0, -0.508f};
  near.range = 20;
  far.position = {12.5f, 0, -0.508f};
  far.range = 20;
  choose_lamps(std::vector<MapLamp>{near, far}, glm::vec3(0),
               [](glm::vec3, float len) { return len > 1.0f; });
  eng::log::set_filter(before);
  EXPECT_EQ(log.matching("viewmodel lamp [10, 20, 0] 0.6 m away: lit").size(), 1u);
  EXPECT_EQ(log.matching("viewmodel lamp [492.12598, 20, 0] 12.5 m away: out of sight").size(), 1u);
}

// The list's debug line of a lamp: metres, inches, colour, range, kind and direction.
TEST(VmLamps, LampLineInMetresAndInches) {
  MapLamp m;
  m.spot = true;
  m.position = {2.54f, 0.0254f, -1.27f};
  m.direction = {0, -1, 0};
  m.colour = {1, 0.5f, 0.25f};
  m.range = 6.35f;
  EXPECT_EQ(lamp_line(m),
            "viewmodel lamp at [2.54, 0.0254, -1.27] (Wrenfall [100, 50, 1]) colour [1, 0.5, 0.25] range 6.3 m "
            "spot true dir (Wrenfall) [0, -0, -39.37008]");
}

TEST(VmLamps, ColourOverItsLargestChannel) {
  MapLamp m;
  m.colour = {2, 1, 0.5f};
  m.range = 3;
  const LampLight l = lamp_light(m, 0.6f);
  EXPECT_EQ(l.colour, glm::vec3(1, 0.5f, 0.25f));
  EXPECT_FLOAT_EQ(l.intensity, 800.0f * 9.0f * 0.6f);
  m.colour = {0, 0, 0};
  EXPECT_FLOAT_EQ(lamp_light(m, 1.0f).intensity, 400.0f * 9.0f * 0.001f);
}

// The first frame in a match with content spawns the eight hidden lamps with
// the engine's shadow settings of their kind, near plane 0.1 m included.
TEST(VmLamps, EightLampsWithTheirShadowSettings) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<VmLightsPlugin>();
  app.world().insert_resource(content::Content{});
  app.update();
  auto& w = app.world();
  std::size_t points = 0, spots = 0;
  for (auto [e, p, v] : w.query<const eng::PointLight, const eng::Visibility>(eng::With<VmLamp>{})) {
    ++points;
    EXPECT_EQ(v, eng::Visibility::Hidden);
    EXPECT_FLOAT_EQ(p.shadow_depth_bias, 0.08f);
    EXPECT_FLOAT_EQ(p.shadow_normal_bias, 0.6f);
    EXPECT_FLOAT_EQ(p.shadow_map_near_z, 0.1f);
  }
  for (auto [e, s, v] : w.query<const eng::SpotLight, const eng::Visibility>(eng::With<VmLamp>{})) {
    ++spots;
    EXPECT_EQ(v, eng::Visibility::Hidden);
    EXPECT_FLOAT_EQ(s.shadow_depth_bias, 0.02f);
    EXPECT_FLOAT_EQ(s.shadow_normal_bias, 1.8f);
    EXPECT_FLOAT_EQ(s.shadow_map_near_z, 0.1f);
    EXPECT_FLOAT_EQ(s.outer_angle, 0.7853982f);
  }
  EXPECT_EQ(points, 4u);
  EXPECT_EQ(spots, 4u);
}

}  // namespace
}  // namespace vm_lights
