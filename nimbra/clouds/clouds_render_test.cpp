// The clouds drawn offscreen over a sky box, from a deck of uniform
// synthetic noise. With density 0 the sky shows through unchanged; a dense
// deck seen from above in a high key light brightens the sky's pixels, its
// shaded underside seen from below darkens them; pixels covered by the
// scene keep their colour.
#include <array>

#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "nimbra/clouds/clouds.hpp"
#include "nimbra/tune.hpp"

namespace nimbra::clouds {
namespace {

constexpr std::uint32_t kSize = 64;

eng::Image filled(std::uint32_t size, std::uint32_t depth, glm::u8vec4 texel) {
  eng::Image img;
  img.format = eng::ImageFormat::Rgba8Unorm;
  img.width = img.height = size;
  img.depth = depth;
  for (std::size_t i = 0; i < std::size_t{size} * size * depth; ++i)
    img.data.insert(img.data.end(), {texel.r, texel.g, texel.b, texel.a});
  return img;
}

class CloudsRender : public ::testing::Test {
 protected:
  void SetUp() override {
    CloudsPlugin clouds;
    clouds.noise_worker = false;
    app.add_plugin(clouds);
    auto& images = world().resource_mut<eng::Assets<eng::Image>>();
    target = off.target;
    // Shapes everywhere (R full), an even coverage map, no detail erosion.
    world().insert_resource(CloudNoiseImages{images.add(filled(8, 8, {255, 128, 128, 128})),
                                             images.add(filled(4, 4, {0, 0, 0, 255})),
                                             images.add(filled(4, 1, {128, 128, 128, 255}))});
    const std::array<glm::u8vec4, 6> blue{glm::u8vec4{20, 40, 120, 255}, {20, 40, 120, 255}, {20, 40, 120, 255},
                                          {20, 40, 120, 255}, {20, 40, 120, 255}, {20, 40, 120, 255}};
    sky = images.add(eng::Image::solid_cube(1, blue, eng::ImageFormat::Rgba8Unorm));
    camera = off.camera(eng::Exposure::from_multiplier(1.0f), eng::Skybox{sky, 1.0f}, AtmosCamera{});
    *world().get_mut<eng::Transform>(camera) = eng::Transform{}.looking_at({0, 1, 0}, {0, 0, 1});
    HostSky h;
    h.cloud_sky = sky;
    h.enabled = true;
    h.cover = 1.0f;
    h.key_dir = {0, 1, 0};
    world().insert_resource(h);
  }
  void TearDown() override {
    for (const char* k : {"clouds.density", "clouds.light", "clouds.ambient", "clouds.cirrus", "clouds.alto"})
      nimbra_tune_set(k, false, 0.0f);
    EXPECT_EQ(world().resource<const eng::RenderStats>().validation_errors, 0u);
  }
  eng::World& world() { return app.world(); }
  // The clouds switched off for a frame and on again, so the new look is
  // marched whole instead of blending into last frame's clouds.
  glm::ivec4 centre_after_restart() {
    world().resource_mut<HostSky>().enabled = false;
    app.update();
    world().resource_mut<HostSky>().enabled = true;
    return centre_after_frames(3);
  }
  glm::ivec4 centre_after_frames(int frames) {
    for (int i = 0; i < frames; ++i) app.update();
    auto img = eng::read_render_target(world(), target);
    EXPECT_TRUE(img) << img.error().to_string();
    for (const eng::RenderError& e : world().read<eng::RenderError>()) ADD_FAILURE() << e.message;
    if (!img || img->data.size() < kSize * kSize * 4) return {-1, -1, -1, -1};
    const std::uint8_t* p = &img->data[(kSize / 2 * kSize + kSize / 2) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  eng::render::test::OffscreenApp off{kSize, kSize};
  eng::App& app = off.app;
  eng::Handle<eng::Image> target, sky;
  eng::Entity camera;
};

TEST_F(CloudsRender, DensityKeyBrightensOrDarkensTheSky) {
  // The thin sheets above would cover the sky on their own: off here.
  nimbra_tune_set("clouds.cirrus", true, 0.0f);
  nimbra_tune_set("clouds.alto", true, 0.0f);
  world().resource_mut<HostSky>().enabled = false;
  app.update();
  const glm::ivec4 sky_only = centre_after_frames(1);
  ASSERT_GT(sky_only.b, sky_only.r + 40) << "the blue sky box";
  world().resource_mut<HostSky>().enabled = true;

  struct Case {
    const char* what;
    float height;  // metres; the deck lies from 1500 to 6500
    float density;
    int dr, db;    // the sign of the change of red and blue from the sky (0: unchanged)
  };
  const Case cases[] = {
      {"no density from below", 0.0f, 0.0f, 0, 0},
      {"no density from above", 8000.0f, 0.0f, 0, 0},
      {"the deck's sunlit top seen from above", 8000.0f, 1.0f, +1, 0},
      {"the deck's shaded underside seen from below", 0.0f, 1.0f, 0, -1},
  };
  for (const Case& c : cases) {
    const bool above = c.height > 0.0f;
    *world().get_mut<eng::Transform>(camera) =
        eng::Transform::from_xyz(0, c.height, 0).looking_at({0, above ? 0.0f : 1.0f, 0}, {0, 0, 1});
    nimbra_tune_set("clouds.density", true, c.density);
    const glm::ivec4 got = centre_after_restart();
    const auto check = [&](int sign, int got_v, int sky_v, const char* channel) {
      if (sign > 0) EXPECT_GT(got_v, sky_v + 60) << c.what << " " << channel;
      if (sign < 0) EXPECT_LT(got_v, sky_v - 60) << c.what << " " << channel;
      if (sign == 0 && c.density == 0.0f) EXPECT_NEAR(got_v, sky_v, 2) << c.what << " " << channel;
    };
    check(c.dr, got.r, sky_only.r, "red");
    check(c.db, got.b, sky_only.b, "blue");
  }
}

TEST_F(CloudsRender, SceneGeometryIsNotCovered) {
  eng::StandardMaterial red;
  red.base_color = {1, 0, 0, 1};
  red.unlit = true;
  auto quad = world().resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(4, 4));
  // A red quad 5 m overhead, its face turned down to the camera.
  world().spawn(eng::Mesh3d{quad},
                eng::MeshMaterial3d{world().resource_mut<eng::Assets<eng::StandardMaterial>>().add(red)},
                eng::Transform::from_xyz(0, 5, 0).looking_at({0, 10, 0}, {0, 0, 1}));
  const glm::ivec4 c = centre_after_restart();
  EXPECT_GT(c.r, 240);
  EXPECT_LT(c.b, 20);
}

// With the package's own sky the clouds write its second cube a face a
// frame: the sky behind through clear air, the deck's underside where the
// clouds are dense. A second camera, which sees nothing but its sky box,
// shows that cube looking up.
TEST_F(CloudsRender, OwnSkyCubeGetsTheCloudsFaceByFace) {
  nimbra_tune_set("clouds.cirrus", true, 0.0f);
  nimbra_tune_set("clouds.alto", true, 0.0f);
  const glm::ivec4 sky_only = [&] {
    world().resource_mut<HostSky>().enabled = false;
    return centre_after_frames(2);
  }();
  world().remove_resource<HostSky>();
  auto& images = world().resource_mut<eng::Assets<eng::Image>>();
  const auto view = images.add(eng::Image::target(kSize, kSize));
  eng::Camera cam;
  cam.order = 5;
  cam.target = eng::RenderTarget::to_image(view);
  const eng::Entity viewer = world().spawn(cam, eng::Transform{}.looking_at({0, 1, 0}, {0, 0, 1}),
                                           eng::Exposure::from_multiplier(1.0f), eng::RenderLayers::layer(5));
  const auto up = [&] {
    auto img = eng::read_render_target(world(), view);
    EXPECT_TRUE(img);
    if (!img || img->data.size() < kSize * kSize * 4) return -1;
    return int(img->data[(kSize / 2 * kSize + kSize / 2) * 4 + 2]);  // blue
  };
  eng::Image zero;
  zero.format = eng::ImageFormat::Rgba16Float;
  zero.width = zero.height = kCubeFaceSize;
  zero.layers = 6;
  zero.cube = true;
  zero.data.assign(zero.expected_bytes(), 0);
  zero.sampler = eng::ImageSampler::linear_clamp();
  struct Case {
    const char* what;
    float density;
    int min_db, max_db;  // the blue channel against the plain sky's
  };
  const Case cases[] = {
      {"clear air: the sky behind", 0.0f, -3, 3},
      {"a dense deck overhead: its shaded underside", 1.0f, -1000, -60},
  };
  for (const Case& c : cases) {
    nimbra_tune_set("clouds.density", true, c.density);
    OwnSkyCube own;
    own.cloud_sky = sky;
    own.cube = world().resource_mut<eng::Assets<eng::Image>>().add(zero);
    own.enabled = true;
    own.cover = 1.0f;
    own.key_dir = {0, 1, 0};
    world().insert_resource(own);
    world().insert(viewer, eng::Skybox{own.cube, 1.0f});
    for (int i = 0; i < 8; ++i) app.update();
    for (const eng::RenderError& e : world().read<eng::RenderError>()) ADD_FAILURE() << e.message;
    const int got = up();
    EXPECT_GE(got - sky_only.b, c.min_db) << c.what << ": " << got << " against " << sky_only.b;
    EXPECT_LE(got - sky_only.b, c.max_db) << c.what << ": " << got << " against " << sky_only.b;
  }
  // Without the own sky's cube work nothing is written: a fresh cube stays black.
  world().remove_resource<OwnSkyCube>();
  world().insert(viewer, eng::Skybox{world().resource_mut<eng::Assets<eng::Image>>().add(zero), 1.0f});
  for (int i = 0; i < 8; ++i) app.update();
  EXPECT_LT(up(), 3);
}

}  // namespace
}  // namespace nimbra::clouds
