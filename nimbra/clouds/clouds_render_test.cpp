// The clouds drawn offscreen over a sky box, from a deck of uniform
// synthetic noise. With density 0 the sky shows through unchanged; a dense
// deck seen from above in a high key light brightens the sky's pixels, its
// shaded underside seen from below darkens them; pixels covered by the
// scene keep their colour. The compute march writes what the fragment march
// wrote, texel for texel, and its history holds each frame's clouds.
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include <glm/gtc/packing.hpp>
#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/render/compute_world.hpp"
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

// The uniform noise below varies in nothing: a test of texel agreement
// needs shapes that change from pixel to pixel.
eng::Image varied(std::uint32_t size, std::uint32_t depth, std::uint32_t seed) {
  eng::Image img;
  img.format = eng::ImageFormat::Rgba8Unorm;
  img.width = img.height = size;
  img.depth = depth;
  std::uint32_t x = seed;
  for (std::size_t i = 0; i < std::size_t{size} * size * depth * 4; ++i) {
    x = x * 1664525u + 1013904223u;
    img.data.push_back(static_cast<std::uint8_t>(64 + (x >> 24) % 160));
  }
  img.sampler = eng::ImageSampler{};
  return img;
}

// A clouds image (or a cube's layer) read back as floats.
std::vector<float> texels(eng::World& world, const eng::Handle<eng::Image>& image, std::uint32_t layer = 0) {
  auto bytes = eng::read_storage_image(world, image, layer);
  EXPECT_TRUE(bytes) << bytes.error().to_string();
  if (!bytes) return {};
  std::vector<float> out(bytes->size() / 2);
  const auto* half = reinterpret_cast<const std::uint16_t*>(bytes->data());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = glm::unpackHalf1x16(half[i]);
  return out;
}

void reset_tunables() {
  for (const char* k :
       {"clouds.density", "clouds.light", "clouds.ambient", "clouds.cirrus", "clouds.alto", "clouds.resolution"})
    nimbra_tune_set(k, false, 0.0f);
}

class CloudsRender : public ::testing::Test {
 protected:
  void SetUp() override { set_up(false); }
  void set_up(bool fragment) {
    CloudsPlugin clouds;
    clouds.noise_worker = false;
    clouds.fragment_march = fragment;
    app.add_plugin(clouds);
    // The clouds drift with the clock: a fixed step makes runs repeat.
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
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
    reset_tunables();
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
      if (sign > 0) {
        EXPECT_GT(got_v, sky_v + 60) << c.what << " " << channel;
      }
      if (sign < 0) {
        EXPECT_LT(got_v, sky_v - 60) << c.what << " " << channel;
      }
      if (sign == 0 && c.density == 0.0f) {
        EXPECT_NEAR(got_v, sky_v, 2) << c.what << " " << channel;
      }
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
  zero.storage = true;  // the compute pass writes its faces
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

// The same clouds from the compute and the fragment march, on a first frame
// on (every pixel marched): the screen image and the cube face agree
// texel for texel (within 2e-3 of each value), from below, inside and above
// the layer, over noise that varies from texel to texel and with the thin
// sheets on. The compute pass is timed as "atmos_clouds"; no march camera
// is left in its place.
class CloudsPaths : public ::testing::Test {
 protected:
  void TearDown() override { reset_tunables(); }
  struct Run : CloudsRender {
    void TestBody() override {}
    using CloudsRender::app;
    using CloudsRender::camera;
    using CloudsRender::off;
    using CloudsRender::set_up;
    using CloudsRender::sky;
    using CloudsRender::world;
  };
  struct Seen {
    std::vector<float> screen, face;
  };
  static Seen march(bool fragment, glm::vec3 at, glm::vec3 toward) {
    Run run;
    run.set_up(fragment);
    eng::World& w = run.world();
    auto& images = w.resource_mut<eng::Assets<eng::Image>>();
    w.insert_resource(
        CloudNoiseImages{images.add(varied(8, 8, 1)), images.add(varied(4, 4, 2)), images.add(varied(8, 1, 3))});
    *w.get_mut<eng::Transform>(run.camera) = eng::Transform::from_xyz(at.x, at.y, at.z).looking_at(toward, {0, 0, 1});
    nimbra_tune_set("clouds.density", true, 1.5f);
    nimbra_tune_set("clouds.resolution", true, 1.0f);
    w.remove_resource<HostSky>();
    OwnSkyCube own;
    own.cloud_sky = run.sky;
    eng::Image cube;
    cube.format = eng::ImageFormat::Rgba16Float;
    cube.width = cube.height = kCubeFaceSize;
    cube.layers = 6;
    cube.cube = true;
    cube.storage = true;
    cube.data.assign(cube.expected_bytes(), 0);
    own.cube = images.add(cube);
    own.enabled = true;
    own.cover = 0.8f;
    own.key_dir = {0.3f, 0.8f, 0.2f};
    own.drift = {120.0f, -40.0f};
    w.insert_resource(own);
    w.resource_mut<eng::RenderDiagnostics>().gpu_timing = true;
    // Three frames make the pipelines and write faces 1 to 3 of the cube
    // (the cube march reuses nothing). Then the clouds go off for a frame
    // and on again, so the screen frame compared marches every pixel: the
    // sixth update, the fifth frame on, in both paths (a new image of the
    // fragment path is first drawn the frame after it is made, and that
    // path marches every pixel then too).
    for (int i = 0; i < 3; ++i) run.app.update();
    std::vector<float> faces;
    for (std::uint32_t face = 1; face <= 3; ++face) {
      const std::vector<float> f = texels(w, own.cube, face);
      faces.insert(faces.end(), f.begin(), f.end());
    }
    if (!fragment) run.app.update();
    w.resource_mut<OwnSkyCube>().enabled = false;
    run.app.update();
    w.resource_mut<OwnSkyCube>().enabled = true;
    run.app.update();
    if (fragment) run.app.update();
    for (const eng::RenderError& e : w.read<eng::RenderError>()) ADD_FAILURE() << e.message;
    const ScreenClouds* sc = w.try_resource<ScreenClouds>();
    EXPECT_TRUE(sc);
    if (!sc) return {};
    EXPECT_EQ(sc->params.size.z, 0.0f) << "every pixel marches";
    EXPECT_EQ(sc->params.camera.w, 4.0f) << "the same frame number in both paths";
    EXPECT_EQ(w.query<const eng::Camera>(eng::With<MarchPass>{}).count(), fragment ? 1u : 0u);
    Seen seen{texels(w, sc->output), std::move(faces)};
    if (!fragment) {
      run.app.update();  // the spans of a frame are read at the next
      EXPECT_TRUE(w.resource<eng::RenderDiagnostics>().series.contains("render/atmos_clouds/elapsed_gpu"))
          << "the compute pass's span";
    }
    EXPECT_EQ(run.off.validation_errors(), 0u);
    return seen;
  }
};

TEST_F(CloudsPaths, ComputeMarchWritesWhatTheFragmentMarchWrote) {
  struct Case {
    const char* what;
    glm::vec3 at, toward;
  };
  const Case cases[] = {
      {"from the ground, looking up and aside", {0, 2, 0}, {0.4f, 3.0f, -0.3f}},
      {"inside the layer, looking along it", {300, 3000, -200}, {1300, 3200, -700}},
      {"above the layer, looking down", {0, 9000, 0}, {200, 0, 100}},
  };
  for (const Case& c : cases) {
    const Seen compute = march(false, c.at, c.toward);
    const Seen fragment = march(true, c.at, c.toward);
    ASSERT_EQ(compute.screen.size(), std::size_t{kSize} * kSize * 4) << c.what;
    ASSERT_EQ(fragment.screen.size(), compute.screen.size()) << c.what;
    ASSERT_EQ(compute.face.size(), std::size_t{kCubeFaceSize} * kCubeFaceSize * 4 * 3) << c.what;
    ASSERT_EQ(fragment.face.size(), compute.face.size()) << c.what;
    double light = 0, shade = 0;
    for (std::size_t i = 0; i < compute.screen.size(); ++i) {
      ASSERT_NEAR(compute.screen[i], fragment.screen[i], 2e-3f + 2e-3f * std::abs(fragment.screen[i]))
          << c.what << ": screen texel " << i / 4 << " channel " << i % 4;
      (i % 4 == 3 ? shade : light) += i % 4 == 3 ? 1.0f - compute.screen[i] : compute.screen[i];
    }
    for (std::size_t i = 0; i < compute.face.size(); ++i)
      ASSERT_NEAR(compute.face[i], fragment.face[i], 2e-3f + 2e-3f * std::abs(fragment.face[i]))
          << c.what << ": cube face " << 1 + i / (kCubeFaceSize * kCubeFaceSize * 4) << " value " << i;
    EXPECT_GT(light, 0.0) << c.what << ": the clouds give light";
    EXPECT_GT(shade, 1.0) << c.what << ": the clouds hide some sky";
  }
}

// The compute pass copies each frame's clouds into the history before the
// next frame marches: after every frame the history holds the output, and
// with a still camera the three pixels of four that do not march this frame
// keep last frame's value (their reprojection lands on their own texel).
TEST_F(CloudsRender, HistoryHoldsEachFramesCloudsAndStillPixelsKeepThem) {
  auto& images = world().resource_mut<eng::Assets<eng::Image>>();
  world().insert_resource(
      CloudNoiseImages{images.add(varied(8, 8, 4)), images.add(varied(4, 4, 5)), images.add(varied(8, 1, 6))});
  *world().get_mut<eng::Transform>(camera) = eng::Transform{}.looking_at({0.3f, 1, 0.2f}, {0, 0, 1});
  nimbra_tune_set("clouds.resolution", true, 1.0f);
  std::vector<float> last;
  for (int frame = 0; frame < 6; ++frame) {
    app.update();
    const ScreenClouds* sc = world().try_resource<ScreenClouds>();
    ASSERT_TRUE(sc);
    const std::vector<float> out = texels(world(), sc->output);
    ASSERT_EQ(out.size(), std::size_t{kSize} * kSize * 4);
    EXPECT_EQ(texels(world(), sc->history), out) << "frame " << frame << ": the history is this frame's clouds";
    EXPECT_EQ(sc->params.size.z, frame == 0 ? 0.0f : 1.0f) << frame;
    if (!last.empty()) {
      const auto turn_now = static_cast<std::uint32_t>(sc->params.camera.w) % 4;
      std::size_t kept = 0, marched = 0;
      for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) {
          const bool marches = (x % 2) + 2 * (y % 2) == turn_now;
          for (int ch = 0; ch < 4; ++ch) {
            const std::size_t i = (std::size_t{y} * kSize + x) * 4 + ch;
            if (marches) {
              marched += out[i] != last[i];
            } else {
              ASSERT_NEAR(out[i], last[i], 1e-3f + 1e-2f * std::abs(last[i]))
                  << "frame " << frame << " pixel " << x << "," << y << " channel " << ch;
              ++kept;
            }
          }
        }
      EXPECT_EQ(kept, std::size_t{kSize} * kSize * 3);
      EXPECT_GT(marched, 0u) << "frame " << frame << ": the marching quarter moves on with the clock";
    }
    last = out;
  }
}

}  // namespace
}  // namespace nimbra::clouds
