/*
 * Tests the lens drops first as plain functions, covering the rate, the spawn limit, the random
 * draws, the life of a drop and the texture, and then as a system in a small app. The function
 * tests use literal inputs whose results can be worked out by hand. The system test steps time by
 * a fixed 100 ms, so its drop counts can be bounded.
 */
#include "game/weather/screen.hpp"

#include <cmath>
#include <set>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/core/hierarchy.hpp"
#include "game/player/main_camera.hpp"
#include "game/weather/storm.hpp"

namespace weather::screen {
namespace {

TEST(ScreenDrops, RateByLookAndShelter) {
  struct Case {
    glm::vec3 back;  // the camera's +Z: it looks the other way
    float rain;
    bool open;
    float want;
  } cases[] = {
      {{0, 0, 1}, 1, true, 0},                                          // level
      {{0, 1, 0}, 1, true, 0},                                          // straight down
      {{0, -1, 0}, 1, true, 9},                                         // straight up
      {{0, -1, 0}, 0.85f, true, 7.65f},
      {glm::normalize(glm::vec3(0, -1, 1)), 1, true, 9 * (0.70710678f - 0.1f) / 0.9f},  // 45 degrees up
      {{0, -1, 0}, 1, false, 0},                                        // under a roof
  };
  // At 45 degrees up the y part is 0.7071, so the rate is 9 x 0.6071 / 0.9 = 6.07. Looking level
  // or down clamps to 0.
  for (const Case& c : cases) EXPECT_NEAR(drop_rate(c.back, c.rain, c.open), c.want, 1e-4f) << c.back.y;
}

TEST(ScreenDrops, SpawnLimitKeepsTheFraction) {
  struct Case {
    float count;
    std::size_t existing, spawned;
    float left;
  } cases[] = {{0.5f, 0, 0, 0.5f}, {3.25f, 0, 3, 0.25f}, {10.75f, 45, 3, 0.75f}, {2.5f, 48, 0, 0.5f}, {0.9f, 48, 0, 0.9f}};
  // The rows cover a count below one, room for all, room for some and a full screen. 10.75 with 45
  // existing spawns 3 and loses the other 7 whole drops; 0.9 on a full screen is left alone.
  for (const Case& c : cases) {
    float count = c.count;
    EXPECT_EQ(drops_to_spawn(count, c.existing), c.spawned) << c.count;
    EXPECT_NEAR(count, c.left, 1e-6f) << c.count;
  }
}

TEST(ScreenDrops, DropsFromTheDice) {
  std::uint32_t s = 0;
  std::set<int> tiles;
  // 200 drops from one running state, enough for all four tiles to turn up. The upper bounds are
  // strict because uniform stays below 1.
  for (int i = 0; i < 200; ++i) {
    int material = -1;
    const Drop d = spawn_drop(s, material);
    ASSERT_GE(d.x, -1.0f);
    ASSERT_LT(d.x, 1.0f);
    ASSERT_GE(d.y, -1.0f);
    ASSERT_LT(d.y, 1.0f);
    ASSERT_GE(d.size, 0.008f);
    ASSERT_LT(d.size, 0.038f);
    ASSERT_GE(d.life, 0.6f);
    ASSERT_LT(d.life, 2.0f);
    ASSERT_GE(d.timer, 0.4f);
    ASSERT_LT(d.timer, 1.4f);
    EXPECT_EQ(d.age, 0.0f);
    EXPECT_EQ(d.speed, 0.0f);
    tiles.insert(material);
  }
  EXPECT_EQ(tiles, (std::set<int>{0, 1, 2, 3}));
  // The first drop from state 0: x from 1013904223 >> 8.
  std::uint32_t zero = 0;
  int material = 0;
  // From state 0 a multiply-and-add leaves just its constant, so the expected numbers can be
  // written down directly.
  EXPECT_FLOAT_EQ(spawn_drop(zero, material).x, 2.0f * float(1013904223u >> 8) / 16777216.0f - 1.0f);
  // The state left behind is one lcg step past the seventh constant. This pins the eight steps a
  // drop uses.
  EXPECT_EQ(zero, lcg(1476291629u));
}

TEST(ScreenDrops, LifeSlideAndFade) {
  std::uint32_t s = 7;
  // The size is exactly 0.02, which does not count as large. The timer of 0.1 s would run out on
  // the first step if it were used.
  Drop small{0, 0.5f, 0.02f, 0, 2, 0, 0.1f};
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(step_drop(small, 0.1f, s));
  EXPECT_EQ(small.y, 0.5f) << "small drops never slide";
  // The timer is already past zero after one step, so the drop picks a speed of at least 0.08 and
  // moves within that same step.
  Drop big{0, 0.5f, 0.03f, 0, 2, 0, 0.05f};
  ASSERT_TRUE(step_drop(big, 0.1f, s));
  EXPECT_GE(big.speed, 0.08f);
  EXPECT_LT(big.y, 0.5f);
  // Lived out: gone.
  Drop old{0, 0, 0.01f, 1.95f, 2, 0, 1};
  EXPECT_FALSE(step_drop(old, 0.1f, s));
  // Full size until 70 % of the life, 5 % at the end.
  const float h = 0.05f * std::tan(0.5f);
  // Age 0.5 of 2 is before the fade begins at 1.4 s, so the scale is the full diameter, 1.15 times
  // as tall as wide.
  Drop d{0.5f, -0.5f, 0.02f, 0.5f, 2, 0, 1};
  eng::Transform tf = drop_transform(d, 1.0f, 2.0f);
  EXPECT_NEAR(tf.translation.x, 0.5f * h * 2, 1e-7f);
  EXPECT_NEAR(tf.translation.y, -0.5f * h, 1e-7f);
  EXPECT_EQ(tf.translation.z, -0.05f);
  EXPECT_NEAR(tf.scale.x, 2 * 0.02f * h, 1e-7f);
  EXPECT_NEAR(tf.scale.y, 1.15f * 2 * 0.02f * h, 1e-7f);
  d.age = 1.999f;
  // The fade alone would leave (2 - 1.999) / 0.6, about 0.002; the floor of 0.05 takes over.
  EXPECT_NEAR(drop_transform(d, 1.0f, 2.0f).scale.x, 0.05f * 2 * 0.02f * h, 1e-7f);
}

TEST(ScreenDrops, TextureTiles) {
  const auto tex = drop_texture();
  ASSERT_EQ(tex.size(), 256u * 64u * 4u);
  auto at = [&](int c, int r) { return &tex[(std::size_t(r) * 256 + std::size_t(c)) * 4]; };
  for (int t = 0; t < 4; ++t) {
    // The body sits below the tile's centre (v = 0.35): visible there, clear in the corners.
    const std::uint8_t* body = at(t * 64 + 32, 43);
    // Near the centre the shading is almost 0, so alpha is about 0.12 x 255, or 31.
    EXPECT_GT(body[3], 20) << t;
    EXPECT_EQ(body[0], body[1]);
    EXPECT_EQ(body[1], body[2]);
    // The last row is past both the trail and the rim of the body, even with the noise pushing the
    // outline outward.
    EXPECT_EQ(at(t * 64 + 1, 63)[3], 0) << t;
    EXPECT_EQ(at(t * 64 + 62, 63)[3], 0) << t;
    // The cap is 0.3 x 255 = 76.5, which the conversion to a byte cuts to 76.
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 64; ++c) ASSERT_LE(at(t * 64 + c, r)[3], 77) << "alpha stays below 0.3";
  }
  // The four drops differ.
  int differing = 0;
  // Tiles 0 and 1 use the same formula with other seeds, so any difference comes from the noise in
  // outline and trail.
  for (int r = 0; r < 64; ++r)
    for (int c = 0; c < 64; ++c) differing += at(c, r)[3] != at(64 + c, r)[3];
  EXPECT_GT(differing, 50);
}

// Looking straight up into full rain under open sky: about nine drops a
// second gather under the view-model camera, never more than 48.
TEST(ScreenDrops, GatherUnderTheViewModelCamera) {
  eng::App app;
  app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  // The system reads the camera's GlobalTransform, which this plugin keeps up to date from the
  // Transform set below.
  app.add_plugin<eng::TransformPlugin>();
  app.init_resource<eng::Assets<eng::Mesh>>();
  app.init_resource<eng::Assets<eng::Image>>();
  app.init_resource<eng::Assets<eng::StandardMaterial>>();
  app.add_systems(eng::Update, update_screen_drops);
  eng::World& w = app.world();
  Storm storm;
  storm.rain = 1;
  w.insert_resource(storm);
  occlusion::RainMap map;
  // Ground at height 0 in the cells around the camera, which sits at the origin and so counts as
  // open.
  for (int z = -4; z <= 4; ++z)
    for (int x = -4; x <= 4; ++x) map.store(x, z, 0.0f);
  w.insert_resource(map);
  eng::Transform up;
  up.rotation = glm::angleAxis(1.5707964f, glm::vec3(1, 0, 0));  // -Z turned to +Y
  const eng::Entity cam = w.spawn(up, eng::PerspectiveProjection{}, player::ViewModelCamera{});
  for (int i = 0; i < 11; ++i) app.update();
  std::size_t n = w.query<const Drop>().count();
  // Each 0.1 s step adds 0.9, so the 11 frames make about nine drops. The range leaves room below
  // for drops that lived just 0.6 s and have already gone.
  EXPECT_GE(n, 7u);
  EXPECT_LE(n, 10u);
  for (auto [e, d, parent, layers] : w.query<const Drop, const eng::ChildOf, const eng::RenderLayers>()) {
    EXPECT_EQ(parent.parent, cam);
    // Layer 1 is bit 1 of the mask, hence 2.
    EXPECT_EQ(layers.mask, 2u);
  }
  // Under a roof no new drops form; the old ones finish their lives.
  w.resource_mut<occlusion::RainMap>().store(0, 0, 10.0f);
  // 2.5 s, longer than the longest life of 2 s.
  for (int i = 0; i < 25; ++i) app.update();
  EXPECT_EQ(w.query<const Drop>().count(), 0u);
}

}  // namespace
}  // namespace weather::screen
