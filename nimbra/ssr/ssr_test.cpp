#include "nimbra/ssr/ssr.hpp"

#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "nimbra/tune.hpp"

namespace nimbra::ssr {
namespace {

TEST(SsrParams, TunablesClampedAndOffWhenDisabled) {
  struct Case {
    const char* key;
    float value;
    int component;
    float want;
  };
  const Case cases[] = {
      {"ssr.distance", 1.0f, 2, 2.0f},    {"ssr.distance", 500.0f, 2, 200.0f}, {"ssr.distance", 45.0f, 2, 45.0f},
      {"ssr.roughness", 0.0f, 1, 0.02f},  {"ssr.roughness", 3.0f, 1, 1.0f},    {"ssr.strength", 3.0f, 0, 2.0f},
      {"ssr.strength", -1.0f, 0, 0.0f},   {"ssr.enabled", 0.49f, 0, 0.0f},     {"ssr.enabled", 0.5f, 0, 1.0f},
  };
  const glm::vec4 d = ssr_params();
  EXPECT_EQ(d.x, 1.0f);
  EXPECT_EQ(d.y, 0.45f);
  EXPECT_EQ(d.z, 30.0f);
  for (const Case& c : cases) {
    nimbra_tune_set(c.key, true, c.value);
    EXPECT_FLOAT_EQ(ssr_params()[c.component], c.want) << c.key << " " << c.value;
    nimbra_tune_set(c.key, false, 0.0f);
  }
}

TEST(SsrParams, AnOverrideIsReadAndCountsAsAnImage) {
  const bool ready = ssr_ready();
  // The history without an override: a handle of the process's own (earlier
  // tests of this program may have left one whose id equals one made below).
  const auto without = ssr_history_texture();
  eng::Assets<eng::Image> images;
  const auto first = images.add(eng::Image::solid(1, 1, {0, 0, 0, 0}));
  const auto own = images.add(eng::Image::solid(2, 2, {1, 2, 3, 4}));
  set_ssr_source(own);
  EXPECT_EQ(ssr_history_texture().id(), own.id());
  EXPECT_EQ(ssr_params().w, 1.0f);
  set_ssr_source(std::nullopt);
  EXPECT_EQ(ssr_history_texture().id(), without.id());
  EXPECT_EQ(ssr_params().w, ready ? 1.0f : 0.0f);
}

// With a source override the cameras stop copying into the package's
// history; a host's own copy of the camera (into the image it handed over)
// stays, and every package camera lays its depth down.
TEST(SsrCameras, AnOverrideDropsOnlyThePackagesCopy) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  auto& images = app.world().init_resource<eng::Assets<eng::Image>>();
  const auto host = images.add(eng::Image::hdr_target(4, 4));
  app.add_plugin<SsrPlugin>();
  eng::World& w = app.world();
  const eng::Entity own = w.spawn(eng::Camera{}, AtmosCamera{}, eng::Transform{});
  nimbra_tune_set("ssr.enabled", true, 1.0f);
  app.update();
  ASSERT_TRUE(w.has<eng::LitColorCopy>(own));
  EXPECT_EQ(w.get<eng::LitColorCopy>(own)->target.asset.id(), ssr_history_texture().id());
  const eng::Entity hosts = w.spawn(eng::Camera{}, AtmosCamera{}, eng::Transform{}, eng::LitColorCopy{host});
  set_ssr_source(host);
  app.update();
  EXPECT_FALSE(w.has<SsrSource>(own));
  EXPECT_FALSE(w.has<eng::LitColorCopy>(own)) << "the package's copy stops";
  ASSERT_TRUE(w.has<eng::LitColorCopy>(hosts)) << "the host's copy stays";
  EXPECT_EQ(w.get<eng::LitColorCopy>(hosts)->target.asset.id(), host.id());
  for (eng::Entity e : {own, hosts}) EXPECT_TRUE(w.has<eng::DepthPrepass>(e));
  set_ssr_source(std::nullopt);
  nimbra_tune_set("ssr.enabled", false, 0.0f);
}

}  // namespace
}  // namespace nimbra::ssr
