// A lit laser seen through night vision, drawn offscreen: the beam shows
// as a bright streak from below the view towards its middle, over a dark
// clear colour, and is gone once the laser goes out.
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/content/content.hpp"
#include "game/laser/beams.hpp"
#include "game/laser/sights.hpp"
#include "game/models/skeleton.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/tune/store.hpp"
#include "game/vision/night_vision.hpp"

namespace laser {
namespace {

TEST(LaserBeamRender, TheBeamDrawsAsABrightStreak) {
  // Wide enough to cover pixels at this size: 0.05 rad from the eye.
  tune::look_value_set("lasergun.min_angle", 0.05f);
  constexpr std::uint32_t kW = 96, kH = 64;
  eng::render::test::OffscreenApp off(kW, kH);
  off.app.add_systems(eng::PostUpdate, draw_laser_beams).after(eng::TransformSystems::Propagate);
  eng::World& w = off.world();
  w.insert_resource(content::Content{});
  w.insert_resource(eng::physics::SpatialQuery{});
  w.init_resource<Beams>();
  vision::NightVisions nv;
  nv.slots[0].on = true;
  w.insert_resource(nv);
  off.clear = {0.02f, 0.02f, 0.05f, 1};
  off.camera(splitscreen::SlotCamera{0});
  // A third-person gun whose muzzle points down -z, below and ahead of the eye.
  const eng::Entity flash = w.spawn(
      eng::Transform{{0, -0.3f, -1}, glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0)), glm::vec3(1)});
  models::Skeleton sk;
  sk.bones.push_back({eng::Transform{}, flash, "tag_flash"});
  sk.by_name["tag_flash"] = 0;
  const eng::Entity body = w.spawn(sk);
  const eng::Entity pawn = w.spawn(LaserSight{}, thirdperson::Body{body});

  auto frame = [&]() {
    auto img = off.frame();
    return img ? *img : eng::Image{};
  };
  auto brightness = [&](const eng::Image& img, float x0, float y0, float x1, float y1) {
    double sum = 0;
    long n = 0;
    for (auto y = std::uint32_t(y0 * kH); y < std::uint32_t(y1 * kH); ++y)
      for (auto x = std::uint32_t(x0 * kW); x < std::uint32_t(x1 * kW); ++x, ++n)
        for (int c = 0; c < 3; ++c) sum += img.data[(y * kW + x) * 4 + c];
    return n ? sum / (3.0 * n) : 0.0;
  };
  const eng::Image lit = frame();
  w.remove<LaserSight>(pawn);
  const eng::Image dark = frame();
  tune::look_value_set("lasergun.min_angle", std::nullopt);
  ASSERT_EQ(lit.width, kW);
  ASSERT_EQ(dark.width, kW);
  // The column below the middle of the view, where the beam runs.
  EXPECT_GT(brightness(lit, 0.45f, 0.6f, 0.55f, 0.9f), brightness(dark, 0.45f, 0.6f, 0.55f, 0.9f) + 60.0);
  // The corners stay the clear colour.
  EXPECT_NEAR(brightness(lit, 0, 0, 0.2f, 0.2f), brightness(dark, 0, 0, 0.2f, 0.2f), 1.0);
}

}  // namespace
}  // namespace laser
