// The streak vehicles drawn offscreen: the sample install's jet and attack
// helicopter, spawned from the shared zone, show dark against the sky.
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/content/content.hpp"
#include "game/killstreaks/airstrike.hpp"
#include "game/killstreaks/heli_vehicle.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace killstreaks {
namespace {

// Renders each vehicle alone and counts the pixels that differ from the sky. A failed ASSERT ends
// the whole test, so the helicopter is then not tried after the jet.
TEST(StreakVehicleRender, JetAndHelicopterShowOverTheSky) {
  for (const char* name : {"vehicle_mig29_desert", "vehicle_cobra_helicopter_fly"}) {
    // A new app for each vehicle, so the second picture cannot contain the first model.
    eng::render::test::OffscreenApp r(64, 64);
    r.clear = {0.45f, 0.65f, 0.95f, 1.0f};
    eng::World& w = r.world();
    auto zones = std::make_shared<std::vector<drelk::Zone>>();
    auto zone = drelk::drelk_read_zone(sample_install::common_mp_zone_image());
    ASSERT_TRUE(zone);
    zones->push_back(std::move(*zone));
    w.insert_resource(content::new_model_spawn_ctx(zones, nullptr));
    // Added only when absent, so a store that the app already made is not replaced.
    if (!w.has_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>())
      w.init_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
    eng::DirectionalLight sun;
    sun.illuminance = 5000;
    w.spawn(sun, eng::Transform::from_rotation(glm::angleAxis(-1.2f, glm::vec3(1, 0, 0))));
    // Overhead, flying across the view: the camera looks straight up at it.
    eng::Transform up{};
    // A quarter turn about x takes the camera's forward axis from -z to +y, towards the vehicle
    // placed 30 up.
    up.rotation = glm::angleAxis(1.5707964f, glm::vec3(1, 0, 0));
    r.camera_at(up);
    eng::Transform at = eng::Transform::from_xyz(0, 30, 0);
    at.rotation = airstrike::heading_rotation({1, 0, 0});
    ASSERT_TRUE(streak_model_from_zone(w, name, at)) << name;
    // Queued world changes have to be applied before the frames are drawn.
    w.apply_commands();
    const auto img = r.frame(3);
    ASSERT_TRUE(img) << name;
    // The corner pixel stands for the sky, so the vehicle must stay clear of it; the check on blue
    // below guards this.
    const glm::ivec3 sky = r.rgb(*img, 0, 0);
    std::size_t covered = 0;
    for (std::uint32_t y = 0; y < 64; ++y)
      for (std::uint32_t x = 0; x < 64; ++x) {
        const glm::ivec3 d = glm::abs(r.rgb(*img, x, y) - sky);
        // A pixel counts when any one channel is more than 40 away: a difference of (55, 16, 12)
        // counts, (30, 30, 30) does not.
        covered += std::max({d.r, d.g, d.b}) > 40;
      }
    EXPECT_GT(covered, 40u) << name << ": the vehicle does not show";
    // At most half of the 4096 pixels may differ, so a model that fills the view fails too.
    EXPECT_LT(covered, 64u * 64u / 2) << name << ": the sky does not show around it";
    EXPECT_GT(sky.b, 200) << name;
    EXPECT_EQ(r.validation_errors(), 0u);
  }
}

}  // namespace
}  // namespace killstreaks
