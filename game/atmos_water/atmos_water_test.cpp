// The map water bridge: tints and murkiness from the map's water colours,
// the absorption rule, the sun's marker and the hand-over of map water.
#include "game/atmos_water/atmos_water.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/render_plugin.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/ssr/ssr.hpp"
#include "game/world/build_world.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_params.hpp"
#include "nimbra/modern_water/water.hpp"
#include "nimbra/ssr/ssr.hpp"
#include "nimbra/tune.hpp"

namespace atmos_water {
namespace {

namespace mw = nimbra::modern_water;

TEST(AtmosWater, TintAndMurkinessFromTheWaterColour) {
  struct Case {
    glm::vec4 colour;
    bool tinted;
    float muddy;  // from 0
    glm::vec3 tint;
  } cases[] = {
      {{1, 1, 1, 1}, true, 0, {0.35f, 0.35f, 0.35f}},
      {{0.5f, 0.5f, 0.5f, 1.5f}, true, 0.5f, glm::vec3(0.35f * 0.21404f)},
      {{0, 0, 0, 2.5f}, true, 1, {0, 0, 0}},
      {{1, 1, 1, 0.9f}, false, 0, {}},
      {{2, -1, 0.5f, 1}, true, 0, {0.35f, 0, 0.35f * 0.21404f}},
  };
  for (const Case& c : cases) {
    const auto t = water_tint(c.colour);
    ASSERT_EQ(t.has_value(), c.tinted) << c.colour.a;
    if (t) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR((*t)[i], c.tint[i], 1e-4f) << c.colour.a << " [" << i << "]";
      EXPECT_EQ(t->a, 1.0f);
    }
    EXPECT_NEAR(raise_muddy(0, c.colour), c.muddy, 1e-6f);
  }
  EXPECT_EQ(raise_muddy(0.7f, {0, 0, 0, 1.2f}), 0.7f);  // only ever grows
  EXPECT_EQ(raise_muddy(0.3f, {0, 0, 0, std::nanf("")}), 0.3f);
}

TEST(AtmosWater, AbsorptionFromMurkinessAndClarity) {
  struct Case {
    float muddy, clarity, want;
  } cases[] = {{0, 1, 1}, {1, 1, 3}, {0, 3, 1.0f / 3}, {0, 0.2f, 5}, {0, 0, 5}, {1, 0, 8}, {0, 100, 1.0f / 3}};
  for (const Case& c : cases) EXPECT_NEAR(water_absorption(c.muddy, c.clarity), c.want, 1e-5f) << c.muddy << " " << c.clarity;
}

// The package's reflections read this app's own SSR source image once the
// game's slot is filled (the slot may hold another app's), else none.
TEST(AtmosWater, PackageSsrSourceIsThisAppsOwnImage) {
  eng::Assets<eng::Image> images;
  const auto slot = images.add(eng::Image::hdr_target(4, 4));
  const ssr::SsrImages own{images.add(eng::Image::hdr_target(4, 4)), images.add(eng::Image::hdr_target(4, 4))};
  struct Case {
    const char* what;
    bool slot, own;
    std::optional<eng::AssetId> want;
  } cases[] = {
      {"slot filled", true, true, own.history.id()},
      {"slot empty", false, true, std::nullopt},
      {"no images of this app", true, false, std::nullopt},
      {"neither", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = package_ssr_source(c.slot ? std::optional(slot) : std::nullopt, c.own ? &own : nullptr);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    if (got) {
      EXPECT_EQ(got->id(), *c.want) << c.what;
    }
  }
}

// Apps one after another in this process: each one's bridge points the
// package at its own image; an app without the game's images clears the
// override.
TEST(AtmosWater, BridgeHandsThePackageThisAppsSsrSource) {
  for (int extra : {0, 3}) {
    eng::App app;
    app.add_plugin<eng::TransformPlugin>();
    auto& images = app.world().init_resource<eng::Assets<eng::Image>>();
    for (int i = 0; i < extra; ++i) images.add(eng::Image::solid(1, 1, {0, 0, 0, 0}));
    app.add_plugin<ssr::SsrPlugin>();
    app.add_plugin<AtmosWaterPlugin>();
    app.update();
    const ssr::SsrImages& own = app.world().resource<ssr::SsrImages>();
    EXPECT_EQ(nimbra::ssr::ssr_history_texture().id(), own.history.id()) << extra;
    EXPECT_EQ(nimbra::ssr::ssr_params().w, 1.0f) << extra;
    EXPECT_EQ(ssr::ssr_source_image(app.world())->id(), own.history.id()) << extra;
  }
  eng::Assets<eng::Image> other;
  for (int i = 0; i < 7; ++i) other.add(eng::Image::solid(1, 1, {0, 0, 0, 0}));
  const auto stale = other.add(eng::Image::solid(1, 1, {0, 0, 0, 0}));
  nimbra::ssr::set_ssr_source(stale);
  eng::App bare;
  bare.add_plugin<eng::TransformPlugin>();
  bare.add_plugin<AtmosWaterPlugin>();
  bare.update();
  EXPECT_NE(nimbra::ssr::ssr_history_texture().id(), stale.id());
  EXPECT_EQ(nimbra::ssr::ssr_params().w, nimbra::ssr::ssr_ready() ? 1.0f : 0.0f);
}

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<AtmosWaterPlugin>();
  }
  eng::World& w() { return app.world(); }
  eng::App app;
};

TEST_F(Bridge, BrightestLightCarriesTheSun) {
  eng::DirectionalLight a, b, vm;
  a.illuminance = b.illuminance = 1000;
  vm.illuminance = 50000;
  const eng::Entity la = w().spawn(a, eng::Transform{});
  const eng::Entity lb = w().spawn(b, eng::Transform{});
  w().spawn(vm, eng::Transform{}, player::ViewModelSun{});
  const eng::Entity cam = w().spawn(player::MainCamera{}, eng::Transform{});
  eng::Entity last;
  for (auto [e, l] : w().query<eng::DirectionalLight>(eng::Without<player::ViewModelSun>{})) last = e;
  app.update();
  EXPECT_TRUE(w().has<nimbra::AtmosCamera>(cam));
  EXPECT_TRUE(w().has<nimbra::AtmosSun>(last));
  EXPECT_FALSE(w().has<nimbra::AtmosSun>(last == la ? lb : la));
  // The other light becomes brighter: the marker moves in one frame.
  const eng::Entity other = last == la ? lb : la;
  w().get_mut<eng::DirectionalLight>(other)->illuminance = 2000;
  app.update();
  EXPECT_TRUE(w().has<nimbra::AtmosSun>(other));
  EXPECT_FALSE(w().has<nimbra::AtmosSun>(last));
}

TEST_F(Bridge, MapWaterIsHandedOverOnce) {
  world::WorldMaterial murky;
  world::WorldParams p;
  p.water_color = {1, 1, 1, 1.5f};
  world::set_world_params(murky, p);
  auto handle = w().resource_mut<eng::Assets<world::WorldMaterial>>().add(murky);
  auto mesh = w().resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(1, 1));
  const eng::Entity puddle =
      w().spawn(eng::Mesh3d{mesh}, eng::ExtendedMaterial3d{handle}, world::MapWater{{0, 0, 0}, {2, 0, 3}});
  const eng::Entity unknown = w().spawn(eng::Mesh3d{mesh}, eng::ExtendedMaterial3d{}, world::MapWater{{0, 0, 0}, {1, 0, 1}});
  app.update();
  for (eng::Entity e : {puddle, unknown}) {
    EXPECT_TRUE(w().has<mw::AtmosWater>(e));
    EXPECT_TRUE(w().has<mw::OwnMesh>(e));
    EXPECT_TRUE(w().has<mw::FadeEdges>(e));
    EXPECT_EQ(w().get<mw::WaterDepth>(e)->depth, 0.6f);
  }
  EXPECT_EQ(*w().get<eng::Aabb>(puddle), eng::Aabb::from_min_max({0, 0, 0}, {2, 0, 3}));
  EXPECT_TRUE(w().has<mw::WaterTint>(puddle));
  EXPECT_FALSE(w().has<mw::WaterTint>(unknown));
  EXPECT_EQ(w().resource<Muddy>().value, 0.5f);
  EXPECT_EQ(nimbra::nimbra_tune_get("water.absorption", 0), 2.0f);
  EXPECT_EQ(nimbra::nimbra_tune_get("water.fresnel", 0), 1.8f);
  EXPECT_EQ(nimbra::nimbra_tune_get("water.replace", 0), 1.0f);
  EXPECT_NEAR(nimbra::nimbra_tune_get("water.wave_height", 0), 0.1f, 1e-7f);
  // A surface is handed over once: a later tint change is not taken again.
  w().remove<mw::WaterTint>(puddle);
  app.update();
  EXPECT_FALSE(w().has<mw::WaterTint>(puddle));
  // The package replaced the puddle (its soft-edge step came first).
  std::size_t copies = 0;
  for (auto [e, c] : w().query<mw::ModernCopy>()) copies += c.source == puddle;
  EXPECT_EQ(copies, 1u);
}

// The water's light is the map's light grid at the main camera, at least
// 0.02 a channel; without a grid (or a camera) the last value stays.
TEST_F(Bridge, WaterAmbientFromTheGridCellAtTheCamera) {
  // One bright cell and one black one along the outside game's x.
  model_lighting::LightGrid grid;
  grid.size = {2, 1, 1};
  grid.origin = {4000, 5000, 2000};
  grid.scale = 2.0f;
  grid.cell_colour = {{0.5f, 1.0f, 1.5f}, {0, 0, 0}};
  // Engine position of grid cell (i, j, k): 32-inch cells in x and y, 64 in z, z up.
  const auto cell = [](double i, double j, double k) {
    return glm::vec3(float((32.0 * i - 131072.0) * 0.0254), float((64.0 * k - 131072.0) * 0.0254),
                     float(-(32.0 * j - 131072.0) * 0.0254));
  };
  const eng::Entity cam = w().spawn(player::MainCamera{}, eng::Transform::from_translation(cell(4000, 5000, 2000)));
  const auto ambient = [&] {
    const auto* a = w().try_resource<mw::WaterAmbient>();
    return a ? std::optional(a->color) : std::nullopt;
  };
  app.update();
  EXPECT_FALSE(ambient()) << "no grid: nothing written";
  w().insert_resource(grid);
  struct Case {
    const char* what;
    glm::vec3 at;
    glm::vec3 want;
  };
  const Case cases[] = {
      {"bright cell times the scale", cell(4000, 5000, 2000), {1, 2, 3}},
      {"black cell raised to 0.02", cell(4001, 5000, 2000), glm::vec3(0.02f)},
      {"outside the box raised to 0.02", cell(3990, 5000, 2000), glm::vec3(0.02f)},
  };
  for (const Case& c : cases) {
    w().get_mut<eng::Transform>(cam)->translation = c.at;
    app.update();  // the camera's global transform follows at the end of the frame
    app.update();
    ASSERT_TRUE(ambient()) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR((*ambient())[i], c.want[i], 1e-6f) << c.what << " [" << i << "]";
  }
  // The grid goes (a map without one): the last value stays.
  w().remove_resource<model_lighting::LightGrid>();
  w().get_mut<eng::Transform>(cam)->translation = cell(4000, 5000, 2000);
  app.update();
  app.update();
  ASSERT_TRUE(ambient());
  EXPECT_NEAR(ambient()->r, 0.02f, 1e-6f);
}

}  // namespace
}  // namespace atmos_water
