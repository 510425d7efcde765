// The sun flare's fades, sprite and view rules, and the flare drawn over a
// 64x64 frame: on the sun when it is in view, gone when a wall hides it.
#include "game/vision/sun_flare.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/plugin.hpp"
#include "game/splitscreen/slot_camera.hpp"

namespace vision {
namespace {

SunFlare record() {
  SunFlare f;
  f.flare_min_size = 10;
  f.flare_max_size = 30;
  f.flare_min_dot = 0.5f;
  f.flare_max_dot = 1.0f;
  f.flare_max_alpha = 0.8f;
  f.flare_fade_in_ms = 500;
  f.flare_fade_out_ms = 250;
  f.blind_min_dot = 0.9f;
  f.blind_max_dot = 1.0f;
  f.blind_max_darken = 0.5f;
  f.blind_fade_in_ms = 1000;
  f.blind_fade_out_ms = 2000;
  f.glare_min_dot = 0.0f;
  f.glare_max_dot = 1.0f;
  f.glare_max_lighten = 0.25f;
  f.glare_fade_in_ms = 500;
  f.glare_fade_out_ms = 500;
  f.direction = {0, 0, -1};
  return f;
}

TEST(SunFlare, RampIsZeroForAnEmptyOrInvertedRange) {
  struct Case {
    float d, a, b, want;
  } cases[] = {
      {0.75f, 0.5f, 1.0f, 0.5f}, {0.2f, 0.5f, 1.0f, 0.0f}, {2.0f, 0.5f, 1.0f, 1.0f},
      {0.9f, 1.0f, 1.0f, 0.0f},  {0.9f, 1.0f, 0.5f, 0.0f}, {NAN, 0.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(flare_ramp(c.d, c.a, c.b), c.want) << c.d << " " << c.a << " " << c.b;
}

// Each amount covers its full change in the record's time, either way, and
// stops at its target.
TEST(SunFlare, FadesReachTheirTargetsInTheRecordsTimes) {
  const SunFlare f = record();
  auto run = [&](SunFade fade, bool visible, float d, float seconds) {
    for (int i = 0; i < 100; ++i) fade = step_sun_fade(fade, f, visible, d, seconds / 100);
    return fade;
  };
  // Looking straight at the sun: the flare needs 0.5 s, the blind 1 s, the glare 0.5 s.
  SunFade half = run({}, true, 1.0f, 0.25f);
  EXPECT_NEAR(half.flare, 0.5f, 1e-4);
  EXPECT_NEAR(half.blind, 0.125f, 1e-4);
  EXPECT_NEAR(half.glare, 0.125f, 1e-4);
  const SunFade full = run({}, true, 1.0f, 1.05f);
  EXPECT_FLOAT_EQ(full.flare, 1.0f);
  EXPECT_FLOAT_EQ(full.blind, 0.5f);
  EXPECT_FLOAT_EQ(full.glare, 0.25f);
  EXPECT_EQ(run(full, true, 1.0f, 5.0f), full);  // held, never past it
  // Hidden: the flare falls in 0.25 s, the blind in 2 s.
  const SunFade out = run(full, false, 1.0f, 0.25f);
  EXPECT_NEAR(out.flare, 0.0f, 1e-5);
  EXPECT_NEAR(out.blind, 0.5f - 0.5f * 0.125f, 1e-4);
  EXPECT_NEAR(out.glare, 0.125f, 1e-5);
  EXPECT_EQ(run(full, false, 1.0f, 0.3f).flare, 0.0f);  // stops at zero
  // Turning halfway away lowers the glare target to its ramp.
  EXPECT_NEAR(run(full, true, 0.5f, 1.0f).glare, 0.125f, 1e-4);
}

TEST(SunFlare, ZeroFadeTimesSwitchInOneFrameAndAnInvertedBlindNeverRises) {
  SunFlare f = record();
  f.flare_fade_in_ms = f.flare_fade_out_ms = 0;
  f.glare_fade_in_ms = f.glare_fade_out_ms = -20;  // a negative time counts as none
  const SunFade on = step_sun_fade({}, f, true, 1.0f, 1.0f / 60);
  EXPECT_FLOAT_EQ(on.flare, 1.0f);
  EXPECT_FLOAT_EQ(on.glare, 0.25f);
  EXPECT_FLOAT_EQ(step_sun_fade(on, f, false, 1.0f, 1.0f / 60).flare, 0.0f);
  f.blind_max_dot = f.blind_min_dot;
  SunFade fade;
  for (int i = 0; i < 120; ++i) fade = step_sun_fade(fade, f, true, 1.0f, 1.0f / 60);
  EXPECT_FLOAT_EQ(fade.blind, 0.0f);
}

TEST(SunFlare, SpriteSizeFollowsTheWindowHeightAndStrengthTheRamp) {
  const SunFlare f = record();
  struct Case {
    float amount, d, height, strength, size;
  } cases[] = {
      {1.0f, 1.0f, 480, 0.8f, 30},   // full size at max dot
      {1.0f, 1.0f, 960, 0.8f, 60},   // a window twice as high doubles it
      {1.0f, 0.75f, 480, 0.4f, 20},  // halfway along the ramp
      {0.5f, 0.75f, 480, 0.2f, 20},  // half faded
      {1.0f, 0.3f, 480, 0.0f, 10},   // below the ramp: minimum size, no strength
  };
  for (const Case& c : cases) {
    const FlareSprite s = flare_sprite(f, c.amount, c.d, c.height);
    EXPECT_NEAR(s.strength, c.strength, 1e-5) << c.d << " " << c.height;
    EXPECT_NEAR(s.size, c.size, 1e-4) << c.d << " " << c.height;
  }
}

// A map without a flare image gets a soft disc: bright at its centre, black
// (nothing added) at and past its rim, so the sprite shows no square edge.
TEST(SunFlare, TheSpriteWithoutAMapImageIsASoftDisc) {
  const eng::Image img = flare_fallback_image(32);
  ASSERT_EQ(img.width, 32u);
  ASSERT_EQ(img.height, 32u);
  ASSERT_EQ(img.data.size(), 32u * 32u * 4u);
  const auto red = [&](std::uint32_t x, std::uint32_t y) { return img.data[(y * 32 + x) * 4]; };
  EXPECT_GT(red(16, 16), 200) << "the centre";
  for (const auto [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}, {0u, 16u}, {16u, 0u}})
    EXPECT_EQ(red(x, y), 0) << "the rim and the corners add nothing: " << x << "," << y;
  for (std::uint32_t x = 17; x < 32; ++x) EXPECT_LE(red(x, 16), red(x - 1, 16)) << "it fades outwards at " << x;
}

TEST(SunFlare, InViewOnlyInFrontUnblockedWithADirectionAndNoShowcaseRain) {
  struct Case {
    float d;
    glm::vec3 dir;
    bool rain, blocked, want;
  } cases[] = {
      {0.5f, {0, 0, -1}, false, false, true}, {0.0f, {0, 0, -1}, false, false, false},
      {-0.5f, {0, 0, 1}, false, false, false}, {0.5f, {0, 0, -1}, true, false, false},
      {0.5f, {0, 0, -1}, false, true, false},  {0.5f, {0, 0, 0}, false, false, false},
      {0.5f, {NAN, 0, 0}, false, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sun_in_view(c.d, c.dir, c.rain, c.blocked), c.want) << c.d << " " << c.rain << " " << c.blocked;
}

constexpr std::uint32_t kSize = 64;

class SunFlareRender : public ::testing::Test {
 protected:
  void SetUp() override {
    app.add_plugin<eng::TransformPlugin>();
    eng::RenderPlugin render;
    render.validation = true;
    app.add_plugin(render);
    app.add_plugin<eng::UiPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    w().insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(20)));
    add_sun_flare_shader(app);
    app.add_systems(eng::Update, {update_sun_flare});
    target = w().resource_mut<eng::RenderAssets>().add_render_target({kSize, kSize});
    w().insert_resource(eng::UiDefaultTarget{target, {kSize, kSize}, std::nullopt});
    eng::Camera cam;
    cam.target = eng::RenderTarget::to_image(eng::ImageRef(target));
    cam.clear_color = eng::ClearColorConfig::custom({0, 0, 0, 1});
    w().spawn(cam, eng::PerspectiveProjection{}, eng::Transform{}, splitscreen::SlotCamera{0});
    MapLook look;
    SunFlare sun = record();
    sun.flare_fade_in_ms = sun.flare_fade_out_ms = 0;
    sun.flare_max_alpha = 1;
    sun.glare_max_lighten = 0;   // only the sprite adds light
    sun.blind_max_darken = 0;
    sun.direction = glm::normalize(glm::vec3(0.3f, 0, -1));  // right of the centre
    look.sun = sun;
    w().insert_resource(look);
  }
  void TearDown() override { EXPECT_EQ(w().resource<const eng::RenderStats>().validation_errors, 0u); }
  eng::World& w() { return app.world(); }
  eng::Image frame(int updates) {
    for (int i = 0; i < updates; ++i) app.update();
    for (const eng::RenderError& e : w().read<eng::RenderError>()) ADD_FAILURE() << e.message;
    auto img = eng::read_render_target(w(), target);
    EXPECT_TRUE(img);
    return img ? *img : eng::Image{};
  }
  static int red(const eng::Image& img, std::uint32_t x, std::uint32_t y) {
    if (img.data.size() < std::size_t(kSize) * kSize * 4) return -1;
    return img.data[(y * kSize + x) * 4];
  }
  // Where the sun lands on the target.
  glm::uvec2 sun_pixel() {
    const glm::vec3 dir = w().resource<MapLook>().sun->direction;
    const float focal = (kSize / 2.0f) / std::tan(eng::PerspectiveProjection{}.fov_y / 2);
    return {static_cast<std::uint32_t>(kSize / 2.0f + dir.x / -dir.z * focal), kSize / 2};
  }
  eng::App app;
  eng::ImageId target;
};

TEST_F(SunFlareRender, TheFlareShowsOnTheSunAndGoesBehindAWall) {
  const glm::uvec2 at = sun_pixel();
  ASSERT_GT(at.x, kSize / 2 + 4);
  eng::Image img = frame(4);
  EXPECT_GT(red(img, at.x, at.y), 200);      // on the sun's point
  EXPECT_EQ(red(img, 4, 4), 0);               // the rest of the frame untouched
  EXPECT_EQ(red(img, kSize - 1 - at.x, at.y), 0);

  // A wall on the collision layer the sun's ray is tested against.
  w().spawn(eng::Transform::from_xyz(0, 0, -20), eng::physics::Collider{eng::physics::Shape::box({50, 50, 1})},
            eng::physics::CollisionLayers{0x2, 0});
  img = frame(4);
  EXPECT_EQ(red(img, at.x, at.y), 0);
  int shown = 0;
  for (auto [e, part, vis] : w().query<const SunPart, const eng::Visibility>())
    if (vis != eng::Visibility::Hidden) ++shown;
  EXPECT_EQ(shown, 0);
}

TEST_F(SunFlareRender, LookingAwayHidesTheFlare) {
  for (auto [e, tf] : w().query<eng::Mut<eng::Transform>>(eng::With<splitscreen::SlotCamera>{}))
    tf.rotation = glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0));
  const eng::Image img = frame(4);
  for (std::uint32_t x = 0; x < kSize; x += 4) EXPECT_EQ(red(img, x, kSize / 2), 0) << x;
}

}  // namespace
}  // namespace vision
