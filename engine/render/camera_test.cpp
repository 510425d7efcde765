// Cameras over cameras: a view-model camera drawn over the world camera, and
// HDR render targets drawn by one camera and shown on a quad by another.
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render {
namespace {

using namespace test;

constexpr std::uint64_t kWorldLayer = 1u << 0;
constexpr std::uint64_t kViewModelLayer = 1u << 1;

TEST_F(RendererTest, ViewModelCameraDrawsOverTheWorldCamera) {
  ImageId t = target();
  Frame f;
  CameraView world_cam = camera(t, 4.0f);
  world_cam.clear_color = glm::vec4(0, 0, 1, 1);
  world_cam.render_layers = kWorldLayer;
  // The view model: after the world camera, keeping its colour, with a wider
  // field of view and only the view-model layer.
  CameraView gun = camera(t, 4.0f);
  gun.order = 1;
  gun.clear_color.reset();
  gun.fov_y = 1.5707964f;
  gun.render_layers = kViewModelLayer;
  f.cameras = {gun, world_cam};  // drawn by order, not by list position
  // A red wall right in front of the world camera, and a green gun quad far
  // behind it in world space, on the view-model layer.
  f.draws.push_back(draw(quad_, unlit({1, 0, 0, 1}), glm::translate(glm::mat4(1), glm::vec3(0, 0, 3.0f)),
                         kWorldLayer));
  f.draws.push_back(draw(quad_, unlit({0, 1, 0, 1}), glm::translate(glm::mat4(1), glm::vec3(0, 0, -4.0f)),
                         kViewModelLayer));
  Image img = render(f, t);
  // Depth was cleared for the gun: it shows over the nearer wall.
  expect_rgb(img, kSize / 2, kSize / 2, {0, 255, 0}, 0, "gun over the wall");
  // Around it the world camera's pixels stay: the wall fills the view.
  expect_rgb(img, 1, 1, {255, 0, 0}, 0, "wall kept");
  // The gun is 2 units wide at distance 8 under a 90-degree field of view:
  // an eighth of the target's width, centred.
  const std::uint32_t half = kSize / 16;
  expect_rgb(img, kSize / 2 + half - 1, kSize / 2, {0, 255, 0}, 0, "inside the gun's edge");
  expect_rgb(img, kSize / 2 + half + 1, kSize / 2, {255, 0, 0}, 0, "outside the gun's edge");

  // Without the view-model camera, the world camera does not see the gun's layer.
  f.cameras = {world_cam};
  f.draws[0].world_from_local = glm::translate(glm::mat4(1), glm::vec3(0, 0, -10.0f));
  img = render(f, t);
  expect_rgb(img, kSize / 2, kSize / 2, {255, 0, 0}, 0, "world only");
  r().destroy_image(t);
}

// A world camera skipping its output: the gun camera after it goes on from
// the world's lit picture itself (bright values kept for the gun camera's
// tone mapping), not from the target's clamped pixels; with no camera after
// it the picture is not written at all.
TEST_F(RendererTest, ASkippingCameraLeavesItsPictureToTheNextCamera) {
  ImageId t = target();
  StandardMaterialDesc bright;
  bright.params.base_color = {0, 0, 0, 1};
  bright.params.emissive = {4, 4, 4};
  bright.params.metallic = 1;
  const MaterialId glow = material(bright);
  const MaterialId green = unlit({0, 0.5f, 0, 1});
  CameraView world_cam = camera(t, 4.0f);
  world_cam.clear_color = glm::vec4(0, 0, 0.25f, 1);
  world_cam.render_layers = kWorldLayer;
  world_cam.hdr = true;
  CameraView gun = camera(t, 4.0f);
  gun.order = 1;
  gun.clear_color.reset();
  gun.hdr = true;
  gun.render_layers = kViewModelLayer;
  gun.post.tonemapping = Tonemapping::Reinhard;
  Frame f;
  // The glowing wall on the left half, the gun quad small in the middle.
  f.draws.push_back(draw(quad_, glow, glm::translate(glm::mat4(1), glm::vec3(-1.0f, 0, 3.0f)), kWorldLayer));
  f.draws.push_back(draw(quad_, green, glm::scale(glm::mat4(1), glm::vec3(0.1f)), kViewModelLayer));
  r().set_view_stats(true);
  struct Case {
    const char* name;
    bool skip;
    int wall;  // sRGB red of the wall through the gun camera's Reinhard: 4/5 kept, or 1/2 from clamped pixels
  };
  for (const Case c : {Case{"written", false, 188}, Case{"skipped", true, 231}}) {
    world_cam.write_output = !c.skip;
    f.cameras = {world_cam, gun};
    Image img = render(f, t);
    expect_rgb(img, 2, kSize / 2, {c.wall, c.wall, c.wall}, 2, c.name);
    expect_rgb(img, kSize / 2, kSize / 2, {0, 156, 0}, 2, c.name);  // the gun: 0.5 / 1.5
    expect_rgb(img, kSize - 2, 2, {0, 0, 124}, 2, c.name);          // the clear colour through Reinhard: 0.2
    const auto& views = r().stats().views;
    ASSERT_EQ(views.size(), 2u) << c.name;
    EXPECT_EQ(views[0].writes_output, !c.skip) << c.name;
    EXPECT_TRUE(views[1].writes_output) << c.name;
  }
  // Alone, a skipping camera's picture reaches nothing: the target keeps the last frame's.
  const Image before = *r().read_target(t);
  f.cameras = {world_cam};
  f.cameras[0].clear_color = glm::vec4(1, 0, 0, 1);
  const Image after = render(f, t);
  EXPECT_TRUE(before.data == after.data);
  r().set_view_stats(false);
  r().destroy_image(t);
}

TEST_F(RendererTest, HdrTargetKeepsBrightValuesForTheMaterialShowingIt) {
  // A scope: a camera draws an emissive quad of radiance 4 into a 24x24
  // target; a second camera shows that target on a quad whose material
  // multiplies it by a quarter.
  for (bool hdr : {true, false}) {
    auto scope = hdr ? r().create_hdr_render_target(24, 24) : r().create_render_target(24, 24);
    ASSERT_TRUE(scope) << scope.error().to_string();
    ImageId screen = target();
    StandardMaterialDesc bright;
    bright.params.base_color = {0, 0, 0, 1};
    bright.params.emissive = {4, 2, 0};
    bright.params.metallic = 1;  // no diffuse: only the emissive light
    StandardMaterialDesc shown;
    shown.params.base_color = {0.25f, 0.25f, 0.25f, 1};
    shown.params.unlit = true;
    shown.base_color_texture = *scope;
    Frame f;
    CameraView scope_cam = camera(*scope, 1.0f);
    scope_cam.render_layers = kViewModelLayer;
    scope_cam.hdr = true;
    CameraView screen_cam = camera(screen, 4.0f);
    screen_cam.order = 1;
    f.cameras = {scope_cam, screen_cam};
    f.draws.push_back(draw(quad_, material(bright), glm::mat4(1), kViewModelLayer));
    f.draws.push_back(draw(quad_, material(shown), glm::mat4(1), kWorldLayer));
    Image img = render(f, screen);
    // Red 4 x 0.25 = 1 and green 2 x 0.25 = 0.5 only when the target kept values above 1.
    if (hdr) {
      expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({1.0f, 0.5f, 0}), 2, "HDR scope");
      // Read back, the target itself is clamped to 1 and sRGB-encoded.
      auto back = r().read_target(*scope);
      ASSERT_TRUE(back) << back.error().to_string();
      EXPECT_EQ(pixel(*back, 12, 12), glm::ivec4(255, 255, 0, 255));
    } else {
      expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({0.25f, 0.25f, 0}), 2, "8-bit scope clamps");
    }
    r().destroy_image(screen);
    r().destroy_image(*scope);
  }
}

}  // namespace
}  // namespace eng::render

namespace eng::render {
namespace {

using namespace test;

TEST_F(RendererTest, NineSplitScreenCamerasWithShadowsAndLights) {
  // A 3 x 3 grid of viewports, each camera seeing its own coloured quad on
  // its own layer, under a shadowed sun and a few point lights.
  ImageId t = target(48, 48);
  Frame f;
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = {0, 0, -1};
  sun.intensity = 3.14159265f;
  sun.shadows = true;
  f.lights.push_back(sun);
  for (int i = 0; i < 5; ++i) {
    LightData lamp;
    lamp.position = {float(i) - 2, 0, 5};
    lamp.range = 1;
    f.lights.push_back(lamp);
  }
  f.directional_shadow_map_size = 128;
  for (int i = 0; i < 9; ++i) {
    CameraView cam = camera(t, 2.0f);
    cam.order = i;
    cam.viewport = Viewport{{std::uint32_t(i % 3) * 16, std::uint32_t(i / 3) * 16}, {16, 16}, 0, 1};
    cam.render_layers = 1ull << i;
    f.cameras.push_back(cam);
    StandardMaterialDesc d;
    d.params.base_color = {float(i % 3) / 2, float(i / 3) / 2, 1, 1};
    d.params.perceptual_roughness = 1;
    f.draws.push_back(draw(quad_, material(d), glm::mat4(1), 1ull << i));
  }
  Image img = render(f, t);
  for (int i = 0; i < 9; ++i) {
    const glm::ivec4 p = pixel(img, std::uint32_t(i % 3) * 16 + 8, std::uint32_t(i / 3) * 16 + 8);
    // Lit by the sun straight on: the base colour (0.96 of it, the rest is the specular lobe's Fresnel).
    EXPECT_GT(p.b, 200) << i;
    if (i % 3 == 0) {
      EXPECT_LT(p.r, 30) << i;
    } else {
      EXPECT_GT(p.r, 100) << i;
    }
    if (i / 3 == 0) {
      EXPECT_LT(p.g, 30) << i;
    } else {
      EXPECT_GT(p.g, 100) << i;
    }
  }
  r().destroy_image(t);
}

// A draw with a visibility range shows only while the camera's distance to
// it lies inside the range: to its origin, or to its bounds.
TEST_F(RendererTest, VisibilityRangeHidesDrawsOutsideTheirDistances) {
  ImageId t = target();
  const MaterialId red = unlit({1, 0, 0, 1});
  struct Case {
    float camera_distance;
    glm::vec2 range;
    bool to_bounds;
    bool drawn;
  };
  // The quad's bounding sphere has radius sqrt(2): seen from 4 m away its
  // bounds are about 2.59 m off.
  const Case cases[] = {
      {4.0f, {0.0f, 5.0f}, false, true},  {4.0f, {0.0f, 4.0f}, false, false}, {4.0f, {4.0f, 9.0f}, false, true},
      {4.0f, {4.5f, 9.0f}, false, false}, {4.0f, {0.0f, 3.0f}, true, true},   {4.0f, {0.0f, 2.5f}, true, false},
      {8.0f, {0.0f, 5.0f}, false, false},
  };
  for (const Case& c : cases) {
    Frame f;
    f.cameras = {camera(t, c.camera_distance)};
    DrawItem d = draw(quad_, red);
    d.visible_range = c.range;
    d.range_to_bounds = c.to_bounds;
    f.draws.push_back(d);
    Image img = render(f, t);
    expect_rgb(img, kSize / 2, kSize / 2, c.drawn ? glm::ivec3{255, 0, 0} : glm::ivec3{0, 0, 0}, 0,
               c.drawn ? "drawn" : "hidden");
  }
  r().destroy_image(t);
}

}  // namespace
}  // namespace eng::render
