// The water drawn offscreen on small targets: the host's surface hidden and
// the copy shown in its place, waves on it, the view from below through the
// water's fog, and edges faded towards the shore.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "engine/render/offscreen_app_test_support.hpp"
#include "nimbra/clouds/clouds.hpp"
#include "nimbra/modern_water/water.hpp"
#include "nimbra/modern_water/test_tunables.hpp"
#include "nimbra/ssr/ssr.hpp"
#include "nimbra/tune.hpp"

namespace nimbra::modern_water {
namespace {

constexpr std::uint32_t kW = 64, kH = 64;

using test::Tunables;

class WaterRender : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.app.add_plugin<ModernWaterPlugin>();
    eng::DirectionalLight sun;
    sun.illuminance = 20000;
    w().spawn(sun, AtmosSun{}, eng::Transform{}.looking_at({0.3f, -1, 0.2f}));
  }
  eng::World& w() { return scene.world(); }
  eng::Entity camera(glm::vec3 at, glm::vec3 look, glm::vec3 up = {0, 1, 0}) {
    return scene.camera_at(eng::Transform::from_translation(at).looking_at(look, up), AtmosCamera{});
  }
  eng::Handle<eng::StandardMaterial> unlit(glm::vec4 c) { return scene.unlit(c); }
  // A size x size water sheet on y = 0 centred on (cx, cz), drawn red by the host.
  eng::Entity surface(float size, glm::vec2 centre = {0, 0}) {
    eng::Mesh m;
    const float h = size / 2;
    m.positions = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}};
    m.normals.assign(4, glm::vec3(0, 1, 0));
    m.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.indices = std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2};
    auto mesh = w().resource_mut<eng::Assets<eng::Mesh>>().add(std::move(m));
    return w().spawn(AtmosWater{}, eng::Mesh3d{mesh}, eng::MeshMaterial3d{unlit({1, 0, 0, 1})},
                     eng::Transform::from_xyz(centre.x, 0, centre.y), eng::Aabb{{0, 0, 0}, {h, 0, h}});
  }
  void panel(glm::vec3 at, glm::quat turn, float size, glm::vec4 colour) {
    auto mesh = w().resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(size, size));
    eng::Transform tf = eng::Transform::from_translation(at);
    tf.rotation = turn;
    w().spawn(eng::Mesh3d{mesh}, eng::MeshMaterial3d{unlit(colour)}, tf);
  }
  eng::Image frame(int updates = 3) {
    auto img = scene.frame(updates);
    return img ? *img : eng::Image{};
  }
  glm::ivec3 px(const eng::Image& img, std::uint32_t x, std::uint32_t y) const { return scene.rgb(img, x, y); }
  eng::render::test::OffscreenApp scene{kW, kH};
};

TEST_F(WaterRender, CopyReplacesTheHostSurfaceAndCarriesWaves) {
  const std::array<glm::u8vec4, 6> white = {glm::u8vec4{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255},
                                            {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
  const eng::Entity cam = camera({0, 3, 6}, {0, 0, 0});
  w().insert(cam, eng::Skybox{w().resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid_cube(1, white)), 1000});
  surface(40);
  const glm::uvec2 c{kW / 2, kH * 3 / 4};
  eng::Image host;
  {
    Tunables off({{"water.replace", 0}});
    host = frame();
  }
  EXPECT_EQ(px(host, c.x, c.y), glm::ivec3(255, 0, 0));  // the host's own red water
  Tunables calm({{"water.wave_height", 0}, {"water.ripples", 0}});
  const eng::Image flat = frame();
  EXPECT_LT(px(flat, c.x, c.y).r, 200) << "the copy hides the red surface";
  EXPECT_GT(px(flat, c.x, c.y).b, 0) << "and reflects the white sky";
  nimbra_tune_set("water.wave_height", true, 2);
  nimbra_tune_set("water.choppiness", true, 1);
  const eng::Image waves = frame();
  nimbra_tune_set("water.choppiness", false, 0);
  long diff = 0;
  for (std::uint32_t y = kH / 2; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) diff += std::abs(px(waves, x, y).g - px(flat, x, y).g);
  EXPECT_GT(diff, long(kW) * 4) << "waves change the surface's look";
}

// Seen edge-on from just above the water, a flat grid stays below the
// horizon; the waves lift its crests above it, and the silhouette moves as
// the waves run.
TEST_F(WaterRender, WavesMoveTheGridsSilhouette) {
  scene.clear = {1, 0, 0, 1};
  surface(40);
  camera({0, 0.3f, 30}, {0, 0.3f, 0});
  // Pixels above the horizon row that show water rather than the red clear colour.
  const auto above = [&](const eng::Image& img) {
    int n = 0;
    for (std::uint32_t y = 0; y + 2 < kH / 2; ++y)
      for (std::uint32_t x = 0; x < kW; ++x) n += px(img, x, y) != glm::ivec3(255, 0, 0);
    return n;
  };
  Tunables calm({{"water.wave_height", 0}, {"water.ripples", 0}});
  EXPECT_EQ(above(frame()), 0) << "flat water stays below the horizon";
  nimbra_tune_set("water.wave_height", true, 3);
  nimbra_tune_set("water.choppiness", true, 1);
  const eng::Image a = frame();
  const eng::Image b = frame(20);
  nimbra_tune_set("water.choppiness", false, 0);
  EXPECT_GT(above(a), int(kW)) << "crests stand above the horizon";
  int moved = 0;
  for (std::uint32_t y = 0; y < kH / 2; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) moved += (px(a, x, y) == glm::ivec3(255, 0, 0)) != (px(b, x, y) == glm::ivec3(255, 0, 0));
  EXPECT_GT(moved, 8) << "the crests move on";
  EXPECT_EQ(scene.validation_errors(), 0u);
}

// The host's light on the water (WaterAmbient) lightens its body.
TEST_F(WaterRender, BrightAmbientLightensTheWater) {
  Tunables calm({{"water.wave_height", 0}, {"water.ripples", 0}, {"water.crest_foam", 0}, {"water.glitter", 0}});
  surface(40);
  camera({0, 8, 0}, {0, 0, 0}, {0, 0, -1});
  const auto sum = [&](glm::vec3 ambient) {
    w().insert_resource(WaterAmbient{ambient});
    const eng::Image img = frame();
    const glm::ivec3 c = px(img, kW / 2, kH / 2);
    return c.r + c.g + c.b;
  };
  // In the scene's units (the camera's exposure takes about 1/1000).
  sum(glm::vec3(0.02f));  // the first frames still load the pipelines
  const int dark = sum(glm::vec3(0.02f)), bright = sum(glm::vec3(4000.0f));
  EXPECT_GT(bright, dark + 60) << "dark " << dark << " bright " << bright;
}

// The reflected sky: the package's own sky cube wins over the camera's sky
// box; a host sky follows the camera sky box's rotation.
TEST_F(WaterRender, ReflectsTheOwnSkyCubeAndTheTurnedHostSky) {
  // A strong reflection, so the sky shows plainly on the water.
  Tunables calm({{"water.wave_height", 0}, {"water.ripples", 0}, {"water.crest_foam", 0}, {"water.glitter", 0},
                 {"water.reflection", 3}, {"water.fresnel", 3}});
  auto& images = w().resource_mut<eng::Assets<eng::Image>>();
  const auto cube = [&](std::array<glm::u8vec4, 6> faces) { return images.add(eng::Image::solid_cube(1, faces)); };
  const glm::u8vec4 k{0, 0, 0, 255}, white{255, 255, 255, 255};
  const auto black_cube = cube({k, k, k, k, k, k}), white_cube = cube({white, white, white, white, white, white});
  // Bright only on its -y and +z faces: the water sees them when the sky is turned upside down.
  const auto low_cube = cube({k, k, k, white, white, k});
  surface(40);
  const eng::Entity cam = camera({0, 3, 6}, {0, 0, 0});
  w().insert(cam, eng::Skybox{black_cube, 1000});
  const glm::uvec2 c{kW / 2, kH * 3 / 4};
  const auto brightness = [&] {
    const glm::ivec3 p = px(frame(), c.x, c.y);
    return p.r + p.g + p.b;
  };
  brightness();  // the first frames still load the pipelines
  const int camera_sky = brightness();
  clouds::OwnSkyCube own;
  own.cloud_sky = white_cube;
  own.cube = black_cube;
  w().insert_resource(own);
  const int own_sky = brightness();
  EXPECT_GT(own_sky, camera_sky + 100) << "the own cube's first image, not the camera's black sky";
  w().remove_resource<clouds::OwnSkyCube>();
  clouds::HostSky host;
  host.sky = low_cube;
  w().insert_resource(host);
  const int upright = brightness();
  w().get_mut<eng::Skybox>(cam)->rotation = glm::angleAxis(3.1415927f, glm::vec3(1, 0, 0));
  const int turned = brightness();
  EXPECT_GT(turned, upright + 100) << "upright " << upright << " turned " << turned;
  EXPECT_EQ(scene.validation_errors(), 0u);
}

TEST_F(WaterRender, FromBelowTheWaterFogTintsTheView) {
  surface(40);
  camera({0, -1, 0}, {0, -1, -10});
  panel({0, -1, -20}, glm::quat(1, 0, 0, 0), 40, {1, 1, 1, 1});
  eng::Image dry;
  {
    Tunables off({{"water.replace", 0}});
    dry = frame();
  }
  EXPECT_EQ(px(dry, kW / 2, kH / 2 + 8), glm::ivec3(255, 255, 255));
  const eng::Image wet = frame();
  EXPECT_TRUE(w().resource<Underwater>().under);
  const glm::ivec3 p = px(wet, kW / 2, kH / 2 + 8);
  EXPECT_LT(p.r, 120) << "the wall is behind 20 m of water fog";
  EXPECT_GT(p.g, p.r + 20);
  EXPECT_GT(p.b, p.r + 20);
}

TEST_F(WaterRender, OwnMeshEdgesFadeTowardsTheShore) {
  const eng::Entity pond = surface(4);
  w().insert(pond, OwnMesh{});
  panel({0, -0.5f, 0}, glm::angleAxis(-1.5707963f, glm::vec3(1, 0, 0)), 20, {1, 1, 1, 1});
  camera({0, 6, 0}, {0, 0, 0}, {0, 0, -1});
  const eng::Image img = frame(4);
  ASSERT_TRUE(w().has<EdgeMesh>(pond));
  // The pond spans pixels ~6..58 across; its middle is water, its rim shows the floor.
  const glm::ivec3 middle = px(img, kW / 2, kH / 2), rim = px(img, 6, kH / 2), floor = px(img, 2, kH / 2);
  EXPECT_EQ(floor, glm::ivec3(255, 255, 255));
  EXPECT_LT(middle.r, 160) << "deep water in the middle";
  EXPECT_GT(rim.r, 180) << "faded to nothing at the shore";
}

// With the reflection plugin the cameras' prepass depth is readable: the
// water knows how deep it is under each pixel and what the screen shows.
class WaterDepthRender : public WaterRender {
 protected:
  void SetUp() override {
    WaterRender::SetUp();
    scene.app.add_plugin<ssr::SsrPlugin>();
  }
  void black_sky(eng::Entity cam) {
    const glm::u8vec4 k{0, 0, 0, 255};
    const std::array<glm::u8vec4, 6> faces = {k, k, k, k, k, k};
    w().insert(cam, eng::Skybox{w().resource_mut<eng::Assets<eng::Image>>().add(eng::Image::solid_cube(1, faces)), 1000});
  }
};

TEST_F(WaterDepthRender, ShallowWaterIsLightAndFoamedDeepWaterDark) {
  Tunables calm({{"water.wave_height", 0}, {"water.ripples", 0}, {"water.crest_foam", 0}, {"ssr.enabled", 0}});
  surface(40);
  const glm::quat flat = glm::angleAxis(-1.5707963f, glm::vec3(1, 0, 0));
  // A white floor just under the surface on the left, far below it on the right.
  panel({-5, -0.03f, 0}, flat, 10, {1, 1, 1, 1});
  panel({5, -12.0f, 0}, flat, 10, {1, 1, 1, 1});
  black_sky(camera({0, 8, 0}, {0, 0, 0}, {0, 0, -1}));
  const eng::Image img = frame(5);
  const glm::ivec3 shallow = px(img, kW / 4, kH / 2), deep = px(img, kW * 3 / 4, kH / 2);
  EXPECT_GT(shallow.r + shallow.g + shallow.b, deep.r + deep.g + deep.b + 200)
      << "shallow " << shallow.r << "," << shallow.g << "," << shallow.b << " deep " << deep.r << "," << deep.g << ","
      << deep.b;
  EXPECT_LT(deep.r, 200) << "deep water shows its body colour, not the white floor";
  EXPECT_EQ(scene.validation_errors(), 0u);
}

TEST_F(WaterDepthRender, ABrightPanelReflectsOnlyWithScreenReflections) {
  Tunables calm({{"water.wave_height", 0}, {"water.ripples", 0}, {"water.crest_foam", 0}, {"water.foam", 0}});
  surface(60);
  // A deep floor, and a white wall standing out of the water ahead.
  panel({0, -30, -10}, glm::angleAxis(-1.5707963f, glm::vec3(1, 0, 0)), 80, {0, 0, 0, 1});
  panel({0, 2, -8}, glm::quat(1, 0, 0, 0), 8, {1, 1, 1, 1});
  const eng::Entity cam = camera({0, 1.2f, 2}, {0, 0.2f, -8});
  black_sky(cam);
  // The water's pixel where the wall's base would be mirrored.
  const auto mirrored = [&] {
    const eng::Image img = frame(6);
    const auto at = eng::world_to_viewport(*w().get<eng::Camera>(cam), *w().get<eng::GlobalTransform>(cam),
                                           *w().get<eng::PerspectiveProjection>(cam), {kW, kH}, {0, 0, -6.0f});
    EXPECT_TRUE(at);
    if (!at || img.width == 0) return glm::ivec3(-1);
    return px(img, static_cast<std::uint32_t>(at->x), static_cast<std::uint32_t>(at->y));
  };
  glm::ivec3 off;
  {
    Tunables no({{"ssr.enabled", 0}});
    off = mirrored();
  }
  Tunables yes({{"ssr.enabled", 1}});
  const glm::ivec3 on = mirrored();
  EXPECT_TRUE(ssr::ssr_ready());
  EXPECT_GT(on.r, off.r + 60) << "off " << off.r << " on " << on.r;
  EXPECT_EQ(scene.validation_errors(), 0u);
}

}  // namespace
}  // namespace nimbra::modern_water
