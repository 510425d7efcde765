// The clouds' main-world half in an app without a renderer: when the
// clouds are on, the block's frame flags, which sky description wins, the
// quad shown and hidden, and the noise taken from the worker's channel.
#include "nimbra/clouds/clouds.hpp"

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "nimbra/tune.hpp"

namespace nimbra::clouds {
namespace {

eng::Image volume(std::uint32_t size, std::uint32_t depth) {
  eng::Image img;
  img.format = eng::ImageFormat::Rgba8Unorm;
  img.width = img.height = size;
  img.depth = depth;
  img.data.assign(std::size_t{4} * size * size * depth, 128);
  return img;
}

struct CloudsSetup {
  bool noise = true;
  bool camera = true;
  std::optional<bool> host;  // enabled
  std::optional<bool> own;   // enabled
  std::optional<float> quality;
  bool fragment = false;  // the fragment march (CloudMarchPath)
};

CloudsSetup setup_of(bool noise, std::optional<bool> host, std::optional<bool> own = std::nullopt,
                     std::optional<float> quality = std::nullopt) {
  return {noise, true, host, own, quality};
}

class CloudsApp {
 public:
  explicit CloudsApp(const CloudsSetup& s) {
    app.add_plugin<eng::TransformPlugin>();
    app.init_resource<eng::Assets<eng::Image>>();
    app.init_resource<eng::Assets<eng::Mesh>>();
    app.init_resource<eng::Assets<eng::CustomMaterial>>();
    CloudsPlugin plugin;
    plugin.noise_worker = false;
    plugin.fragment_march = s.fragment;
    app.add_plugin(plugin);
    auto& images = world().resource_mut<eng::Assets<eng::Image>>();
    target = images.add(eng::Image::target(64, 32));
    if (s.noise) world().insert_resource(CloudNoiseImages{images.add(volume(4, 4)), images.add(volume(4, 4)), images.add(volume(4, 1))});
    if (s.camera) {
      eng::Camera cam;
      cam.target = eng::RenderTarget::to_image(target);
      camera = world().spawn(cam, eng::Transform{}, AtmosCamera{});
    }
    if (s.host) {
      HostSky h;
      h.enabled = *s.host;
      h.cover = 0.25f;
      world().insert_resource(h);
    }
    if (s.own) {
      OwnSkyCube o;
      o.enabled = *s.own;
      o.cover = 0.75f;
      o.tops = 3000.0f;
      world().insert_resource(o);
    }
    if (s.quality) nimbra_tune_set("clouds.quality", true, *s.quality);
  }
  ~CloudsApp() { nimbra_tune_set("clouds.quality", false, 0.0f); }
  eng::World& world() { return app.world(); }
  const ScreenClouds* frame() {
    app.update();
    return world().try_resource<ScreenClouds>();
  }
  std::optional<eng::Visibility> quad_visibility() {
    for (auto [e, vis] : world().query<const eng::Visibility>(eng::With<LayerQuad>{})) return vis;
    return std::nullopt;
  }

  eng::App app;
  eng::Handle<eng::Image> target;
  eng::Entity camera;
};

TEST(ScreenClouds, OnOnlyWithNoiseCameraAndAnEnabledSky) {
  struct Case {
    const char* what;
    CloudsSetup setup;
    bool on;
  };
  const Case cases[] = {
      {"host sky enabled", {true, true, true, std::nullopt, std::nullopt}, true},
      {"host sky disabled", {true, true, false, std::nullopt, std::nullopt}, false},
      {"no sky", {true, true, std::nullopt, std::nullopt, std::nullopt}, false},
      {"no noise yet", {false, true, true, std::nullopt, std::nullopt}, false},
      {"no marked camera", {true, false, true, std::nullopt, std::nullopt}, false},
      {"own sky enabled", {true, true, std::nullopt, true, std::nullopt}, true},
      {"own sky, quality 0", {true, true, std::nullopt, true, 0.0f}, false},
      {"host sky, quality 0", {true, true, true, std::nullopt, 0.0f}, true},
      {"host sky, quality -1", {true, true, true, std::nullopt, -1.0f}, true},
  };
  for (const Case& c : cases) {
    CloudsApp a(c.setup);
    EXPECT_EQ(a.frame() != nullptr, c.on) << c.what;
    EXPECT_EQ(a.quad_visibility().has_value(), c.on) << c.what;  // no quad before the first frame on
  }
}

// The compute march copies each frame's output into the history, so it
// reuses from the second frame and its images keep their roles; the
// fragment march's images take turns, and a new one is first drawn the frame
// after it is made, so that path reuses from the third frame.
TEST(ScreenClouds, FirstFrameMarchesEveryPixelThenReusesUntilAResize) {
  for (const bool fragment : {false, true}) {
    SCOPED_TRACE(fragment ? "fragment march" : "compute march");
    CloudsSetup setup = setup_of(true, true, std::nullopt, 1.0f);
    setup.fragment = fragment;
    CloudsApp a(setup);
    const float later_reuse = fragment ? 0.0f : 1.0f;  // size.z of the frame after images are made
    const ScreenClouds* s = a.frame();
    ASSERT_TRUE(s);
    // 64 x 32 at min(640 / 64, 0.3) = 0.3: 20 x 10.
    EXPECT_EQ(s->params.size, glm::vec4(20, 10, 0, 0));
    EXPECT_EQ(s->params.camera.w, 0.0f);
    EXPECT_EQ(s->params.look.w, 40.0f);
    const auto first_output = s->output.id();
    const auto first_history = s->history.id();
    s = a.frame();
    EXPECT_EQ(s->params.size.z, later_reuse);
    EXPECT_EQ(s->params.camera.w, 1.0f);
    // The fragment path: last frame's image is this frame's history.
    EXPECT_EQ(s->history.id(), fragment ? first_output : first_history);
    s = a.frame();
    EXPECT_EQ(s->params.size.z, 1.0f);
    EXPECT_EQ(s->output.id(), first_output);
    nimbra_tune_set("clouds.resolution", true, 0.5f);
    s = a.frame();
    nimbra_tune_set("clouds.resolution", false, 0.0f);
    EXPECT_EQ(s->params.size, glm::vec4(32, 16, 0, 0));
    const auto& images = a.world().resource<eng::Assets<eng::Image>>();
    for (const auto* h : {&s->output, &s->history}) {
      const eng::Image* img = images.get(*h);
      ASSERT_TRUE(img);
      EXPECT_EQ(img->width, 32u);
      EXPECT_EQ(img->height, 16u);
      EXPECT_EQ(img->format, eng::ImageFormat::Rgba16Float);
      EXPECT_EQ(img->storage, !fragment) << "the compute pass writes and copies its images";
    }
    EXPECT_EQ(a.frame()->params.size, glm::vec4(20, 10, 0, 0));  // back again: another resize
    EXPECT_EQ(a.frame()->params.size.z, later_reuse);
    EXPECT_EQ(a.frame()->params.size, glm::vec4(20, 10, 1, 0));
  }
}

// Workgroups of 8 x 8 pixels cover the clouds image, partial groups at the
// edges included; a cube face is 32 x 32 groups.
TEST(ScreenClouds, WorkgroupsCoverTheCloudsImage) {
  struct Case {
    glm::uvec2 size;
    glm::uvec3 want;
  };
  const Case cases[] = {
      {{1, 1}, {1, 1, 1}},       {{8, 8}, {1, 1, 1}},        {{9, 16}, {2, 2, 1}},
      {{641, 361}, {81, 46, 1}}, {{960, 540}, {120, 68, 1}}, {{kCubeFaceSize, kCubeFaceSize}, {32, 32, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(cloud_workgroups(c.size), c.want) << c.size.x << " x " << c.size.y;
}

TEST(ScreenClouds, HostSkyWinsOverOwnSkyAndOffHidesTheQuad) {
  CloudsApp a(setup_of(true, true, true));
  EXPECT_EQ(a.frame()->params.wind.z, 0.25f);
  EXPECT_EQ(a.frame()->params.horizon.w, 0.0f);
  a.world().remove_resource<HostSky>();
  const ScreenClouds* s = a.frame();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->params.wind.z, 0.75f);
  EXPECT_EQ(s->params.horizon.w, 1.0f);  // the own sky's storm follows its tops
  EXPECT_EQ(a.quad_visibility(), eng::Visibility::Inherited);
  a.world().resource_mut<OwnSkyCube>().enabled = false;
  EXPECT_FALSE(a.frame());
  EXPECT_EQ(a.quad_visibility(), eng::Visibility::Hidden);
  a.world().resource_mut<OwnSkyCube>().enabled = true;
  s = a.frame();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->params.size.z, 0.0f);  // no stored matrix after a pause
  EXPECT_EQ(a.quad_visibility(), eng::Visibility::Inherited);
}

TEST(ScreenClouds, TheQuadSitsAheadOfTheCameraWithItsSkyBrightness) {
  CloudsApp a(setup_of(true, true));
  a.world().get_mut<eng::Transform>(a.camera)->translation = {10, 2, 0};
  a.frame();
  int quads = 0;
  for (auto [e, tf, layer, name] :
       a.world().query<const eng::Transform, const CloudLayer, const eng::Name>(eng::With<LayerQuad>{})) {
    ++quads;
    EXPECT_EQ(tf.translation, glm::vec3(10, 2, -50000));
    EXPECT_EQ(layer.look.x, 1000.0f);  // no sky box
    EXPECT_EQ(name.value, "atmos clouds");
  }
  EXPECT_EQ(quads, 1);
}

TEST(ScreenClouds, NoiseArrivesOnceThroughTheReceiver) {
  CloudsApp a(setup_of(false, true));
  eng::Channel<cloud_noise::CloudNoise> channel;
  a.world().resource_mut<CloudNoiseReceiver>().state->rx = channel;
  EXPECT_FALSE(a.frame());
  cloud_noise::CloudNoise noise;
  noise.base = {std::vector<std::uint8_t>(4 * 8 * 8 * 8, 9), 8, 8};
  noise.detail = {std::vector<std::uint8_t>(4 * 2 * 2 * 2, 9), 2, 2};
  noise.curl = {std::vector<std::uint8_t>(4 * 4 * 4, 9), 4, 1};
  ASSERT_TRUE(channel.send(std::move(noise)));
  a.frame();  // taken and queued
  const auto* images = a.world().try_resource<CloudNoiseImages>();
  ASSERT_TRUE(images);
  const auto& assets = a.world().resource<eng::Assets<eng::Image>>();
  EXPECT_EQ(assets.get(images->base)->depth, 8u);
  EXPECT_EQ(assets.get(images->curl)->depth, 1u);
  EXPECT_EQ(assets.get(images->curl)->format, eng::ImageFormat::Rgba8Unorm);
  EXPECT_TRUE(channel.is_closed());  // the receiving end is dropped for good
  EXPECT_TRUE(a.frame());
}

}  // namespace
}  // namespace nimbra::clouds
