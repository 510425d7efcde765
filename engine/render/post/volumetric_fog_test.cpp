// Volumetric fog drawn offscreen: the air's light and dimming against the
// closed form for ambient light, shafts of a shadowed sun, and the
// half-resolution march keeping depth edges when laid over the picture.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render::test {
namespace {

class VolumetricFogTest : public RendererTest {
 protected:
  // A fog box 40 m across around the origin, lit by ambient light only.
  static FogVolumeView ambient_box(float density, float absorption, float scattering) {
    FogVolumeView v;
    v.settings.density_factor = density;
    v.settings.absorption = absorption;
    v.settings.scattering = scattering;
    v.world_from_local = glm::scale(glm::mat4(1), glm::vec3(40));
    return v;
  }
  static VolumetricFog ambient_fog(float intensity = 1.0f) {
    VolumetricFog fog;
    fog.ambient_intensity = intensity;
    return fog;
  }
  // A camera at the origin looking down -z, effects on, no tone mapping.
  static CameraView fog_camera(ImageId t) {
    CameraView cam = camera(t, 0.0f);
    cam.post.tonemapping = Tonemapping::None;
    return cam;
  }
  // A quad facing the camera `distance` metres ahead, `half` metres to each side of `x`.
  static glm::mat4 wall(float distance, float x = 0.0f, float half = 30.0f) {
    return glm::translate(glm::mat4(1), glm::vec3(x, 0, -distance)) * glm::scale(glm::mat4(1), glm::vec3(half, 30, 1));
  }
};

TEST_F(VolumetricFogTest, AmbientFogThickensWithDistanceAndDensity) {
  // Through a uniform medium lit evenly by white ambient light, a pixel
  // reads s / (a + s) (1 - T) + c T with T = exp(-density (a + s) d).
  const ImageId t = target(16, 16);
  const float backdrop = 0.25f, absorption = 0.2f, scattering = 0.6f;
  const MaterialId grey = unlit({backdrop, backdrop, backdrop, 1});
  for (float density : {0.05f, 0.2f}) {
    float previous = -1.0f;
    for (float distance : {2.0f, 6.0f, 12.0f}) {
      Frame f;
      CameraView cam = fog_camera(t);
      cam.post.volumetric_fog = ambient_fog();
      f.cameras = {cam};
      f.draws = {draw(quad_, grey, wall(distance))};
      f.fog_volumes = {ambient_box(density, absorption, scattering)};
      const Image img = render(f, t);
      const float transmittance = std::exp(-density * (absorption + scattering) * distance);
      const float want = scattering / (absorption + scattering) * (1.0f - transmittance) + backdrop * transmittance;
      const std::string what = "density " + std::to_string(density) + " at " + std::to_string(distance) + " m";
      expect_rgb(img, 8, 8, to_srgb8(glm::vec3(want)), 3, what.c_str());
      EXPECT_GT(pixel(img, 8, 8).r, previous) << what;
      previous = float(pixel(img, 8, 8).r);
    }
  }
}

TEST_F(VolumetricFogTest, SunShaftFallsThroughTheSlitAndNotInTheRoofsShadow) {
  // A sun straight overhead above a roof with a slit along the view: the air
  // under the slit glows, the air in the roof's shadow stays dark. The sun
  // lights the air only when marked volumetric.
  const ImageId t = target(32, 32);
  const MaterialId black = unlit({0, 0, 0, 1});
  const glm::mat4 flat = glm::rotate(glm::mat4(1), -1.5707964f, glm::vec3(1, 0, 0));
  auto roof = [&](float x) {
    return glm::translate(glm::mat4(1), glm::vec3(x, 1.5f, -1)) * flat * glm::scale(glm::mat4(1), glm::vec3(4.75f, 10, 1));
  };
  Frame f;
  CameraView cam = fog_camera(t);
  cam.world_from_view = glm::translate(glm::mat4(1), glm::vec3(0, 0, 8));
  cam.post.volumetric_fog = ambient_fog(0.0f);
  f.cameras = {cam};
  f.draws = {draw(quad_, black, roof(-5.25f)), draw(quad_, black, roof(5.25f)),
             draw(quad_, black, wall(10.0f))};
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = {0, -1, 0};
  sun.intensity = 12.0f;
  sun.shadows = true;
  sun.shadow_depth_bias = 0.05f;
  sun.volumetric = true;
  f.lights = {sun};
  f.directional_shadow_map_size = 512;
  FogVolumeView air = ambient_box(0.1f, 0.0f, 0.5f);
  air.settings.scattering_asymmetry = 0.0f;
  f.fog_volumes = {air};
  const Image lit = render(f, t);
  // Below the horizon every ray stays under the roof: the middle column
  // runs along the slit's shaft, the outer columns leave it at once.
  auto linear = [&](std::uint32_t x, std::uint32_t y) { return std::pow((pixel(lit, x, y).r / 255.0 + 0.055) / 1.055, 2.4); };
  for (std::uint32_t y : {20u, 26u}) {
    const double shaft = linear(16, y);
    EXPECT_GT(shaft, 0.2) << "no shaft under the slit at row " << y;
    for (std::uint32_t x : {2u, 29u}) EXPECT_LT(linear(x, y), 0.25 * shaft) << "shadowed air lit at " << x << "," << y;
  }
  f.lights[0].volumetric = false;
  const Image unmarked = render(f, t);
  for (std::uint32_t y : {20u, 26u}) EXPECT_LE(pixel(unmarked, 16, y).r, 2) << "an unmarked sun lit the air";
}

TEST_F(VolumetricFogTest, HalfResolutionMarchKeepsADepthEdge) {
  // A near black board on the left before a far black wall, in thick air:
  // the pixels on each side of the board's edge read their own side's fog,
  // not a blend of the two, wherever the edge falls among the
  // half-resolution pixels.
  const ImageId t = target(32, 32);
  const MaterialId black = unlit({0, 0, 0, 1});
  const float tan_half = std::tan(0.7853982f / 2);
  for (int edge_column : {16, 17}) {
    // The board's right edge, 2 m ahead, where column `edge_column` begins.
    const float edge_x = (2.0f * edge_column / 32.0f - 1.0f) * tan_half * 2.0f;
    Frame f;
    CameraView cam = fog_camera(t);
    cam.post.volumetric_fog = ambient_fog();
    f.cameras = {cam};
    f.draws = {draw(quad_, black, wall(2.0f, edge_x - 5.0f, 5.0f)), draw(quad_, black, wall(18.0f))};
    f.fog_volumes = {ambient_box(0.1f, 0.0f, 1.0f)};
    const Image img = render(f, t);
    const std::uint32_t e = std::uint32_t(edge_column);
    for (std::uint32_t y : {8u, 16u, 23u}) {
      // Beside pixels a whole half-resolution pixel away from the edge.
      const glm::ivec4 near = pixel(img, e - 4, y), far = pixel(img, e + 3, y);
      ASSERT_GT(far.r, near.r + 60) << "the far wall is not foggier";
      expect_rgb(img, e - 1, y, glm::ivec3(near), 4, "the board's last column");
      expect_rgb(img, e, y, glm::ivec3(far), 4, "the wall's first column");
    }
  }
}

TEST_F(VolumetricFogTest, RemovingTheFogOrItsVolumesRestoresThePlainImage) {
  const ImageId t = target(16, 16);
  Frame f;
  f.cameras = {fog_camera(t)};
  f.draws = {draw(quad_, unlit({0.3f, 0.2f, 0.1f, 1}), wall(6.0f))};
  f.fog_volumes = {ambient_box(0.2f, 0.3f, 0.3f)};
  const Image plain = render(f, t);
  f.cameras[0].post.volumetric_fog = ambient_fog();
  EXPECT_NE(render(f, t).data, plain.data);
  f.fog_volumes.clear();
  EXPECT_EQ(render(f, t).data, plain.data) << "no volume: nothing to march";
  f.fog_volumes = {ambient_box(0.2f, 0.3f, 0.3f)};
  f.cameras[0].post.volumetric_fog.reset();
  EXPECT_EQ(render(f, t).data, plain.data) << "the camera without volumetric fog";
}

TEST_F(VolumetricFogTest, FogBeforeTransparentsLeavesABlendedQuadInFrontClear) {
  // A red blended quad 1 m ahead over a grey wall 12 m away in thick air:
  // fog laid over the finished picture greys the quad as if it stood at the
  // wall; laid before the blended draws, the quad stays red and the wall
  // around it is fogged as before. A multisampled camera keeps the old order.
  const ImageId t = target(16, 16);
  Frame f;
  CameraView cam = fog_camera(t);
  cam.post.volumetric_fog = ambient_fog();
  f.cameras = {cam};
  f.draws = {draw(quad_, unlit({0.25f, 0.25f, 0.25f, 1}), wall(12.0f)),
             draw(quad_, unlit({1, 0, 0, 1}, AlphaMode::blend()),
                  glm::translate(glm::mat4(1), glm::vec3(0, 0, -1)) * glm::scale(glm::mat4(1), glm::vec3(0.2f)))};
  f.fog_volumes = {ambient_box(0.2f, 0.3f, 0.3f)};
  const Image after = render(f, t);
  ASSERT_GT(pixel(after, 8, 8).g, 40) << "the fog over the quad";
  f.fog_before_transparents = true;
  const Image before = render(f, t);
  expect_rgb(before, 8, 8, {255, 0, 0}, 2, "the quad in front of the air");
  for (std::uint32_t k = 0; k < 16; ++k) {
    expect_rgb(before, k, 0, glm::ivec3(pixel(after, k, 0)), 2, "the fogged wall, top row");
    expect_rgb(before, k, 15, glm::ivec3(pixel(after, k, 15)), 2, "the fogged wall, bottom row");
  }
  f.cameras[0].msaa_samples = 4;
  EXPECT_GT(render(f, t).data[(8 * 16 + 8) * 4 + 1], 40) << "multisampled: fog over the finished picture";
}

}  // namespace
}  // namespace eng::render::test
