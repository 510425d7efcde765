// The ocean drawn offscreen: its stages compile and draw, the sea below the
// camera shows its dark body, and toward the horizon it takes the bright
// sky's colour.
#include <gtest/gtest.h>

#include <array>

#include <glm/gtc/quaternion.hpp>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/ocean/ocean.hpp"

namespace ocean {
namespace {

constexpr std::uint32_t kSize = 64;

// An ocean 100 m across with the given sky cube (faces +x, -x, +y, -y, +z,
// -z), drawn from 6 m above it looking along -z toward the horizon.
class OceanRender : public ::testing::Test {
 protected:
  eng::render::test::OffscreenApp scene{kSize, kSize};
  OceanBlock block;

  void open_sea(const std::array<glm::u8vec4, 6>& faces, glm::vec4 clear) {
    auto& w = scene.world();
    scene.add_shader(std::string(kOceanVertexShader), std::string(ocean_vertex_shader_source()));
    scene.add_shader(std::string(kOceanShader), std::string(ocean_shader_source()));
    auto& images = w.resource_mut<eng::Assets<eng::Image>>();
    cube_ = images.add(eng::Image::solid_cube(4, faces));
    hull_ = images.add(hull_image(std::nullopt));
    block.misc = {0, 0, 1, 0};  // calm rain, rest 0, sky brightness 1, no hull map
    material_ = w.resource_mut<eng::Assets<eng::CustomMaterial>>().add(ocean_material(block, cube_, hull_));
    const auto mesh = w.resource_mut<eng::Assets<eng::Mesh>>().add(build_ocean_mesh({{-50, -50}, {50, 50}}, 0));
    w.spawn(Ocean{}, eng::Mesh3d{mesh}, eng::CustomMaterial3d{material_}, eng::NotShadowCaster{}, eng::Transform{});
    scene.clear = clear;
    scene.camera_at(eng::Transform::from_xyz(0, 6, 0).looking_at({0, 0, -40}), eng::Exposure::from_multiplier(1.0f));
  }
  // The material again from `block`.
  void rebuild_material() {
    *scene.world().resource_mut<eng::Assets<eng::CustomMaterial>>().get_mut(material_) =
        ocean_material(block, cube_, hull_);
  }

 private:
  eng::Handle<eng::Image> cube_, hull_;
  eng::Handle<eng::CustomMaterial> material_;
};

TEST_F(OceanRender, DarkBodyBelowBrightSkyTowardTheHorizon) {
  const glm::u8vec4 sky{200, 210, 230, 255};
  open_sea({sky, sky, sky, sky, sky, sky}, {1, 0, 1, 1});
  const auto img = scene.frame(3);
  ASSERT_TRUE(img);
  const glm::ivec3 below = scene.rgb(*img, kSize / 2, kSize - 2), far = scene.rgb(*img, kSize / 2, kSize / 2 + 1);
  EXPECT_NE(below, glm::ivec3(255, 0, 255)) << "the sea is drawn";
  EXPECT_LT(below.r + below.g + below.b, far.r + far.g + far.b - 60)
      << "below " << below.r << "," << below.g << "," << below.b << " far " << far.r << "," << far.g << "," << far.b;
  EXPECT_GT(far.b, 100) << "toward the horizon the sky's colour";
  EXPECT_EQ(scene.validation_errors(), 0u);
}

// The sea takes the sky turned by the sky box's rotation: toward the
// horizon it shows the face the turned view direction meets.
TEST_F(OceanRender, TurnedSkyShowsTheOtherSide) {
  // +x, -x, +y, -y, +z, -z: the view looks along -z (blue); +z is red, -x green.
  const glm::u8vec4 grey{60, 60, 60, 255};
  open_sea({grey, glm::u8vec4{0, 230, 0, 255}, grey, grey, glm::u8vec4{230, 0, 0, 255}, glm::u8vec4{0, 0, 230, 255}},
           {0, 0, 0, 1});
  struct Case {
    const char* what;
    glm::quat turn;
    int strongest;  // channel of the face seen toward the horizon
  };
  const Case cases[] = {
      {"unturned: -z", glm::quat(1, 0, 0, 0), 2},
      {"half turn about y: +z", glm::angleAxis(3.1415927f, glm::vec3(0, 1, 0)), 0},
      {"quarter turn about y: -x", glm::angleAxis(1.5707963f, glm::vec3(0, 1, 0)), 1},
  };
  for (const Case& c : cases) {
    block.sky_rotation = {c.turn.x, c.turn.y, c.turn.z, c.turn.w};
    rebuild_material();
    const auto img = scene.frame(2);
    ASSERT_TRUE(img);
    const glm::ivec3 far = scene.rgb(*img, kSize / 2, kSize / 2 + 1);
    for (int ch = 0; ch < 3; ++ch)
      if (ch != c.strongest) {
        EXPECT_GT(far[c.strongest], far[ch] + 10) << c.what << " " << far.r << "," << far.g << "," << far.b;
      }
  }
  EXPECT_EQ(scene.validation_errors(), 0u);
}

}  // namespace
}  // namespace ocean
