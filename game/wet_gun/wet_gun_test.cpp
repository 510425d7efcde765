// The wet gun: the wetness ramp in and out of the rain, layers on the view
// model's skinned surfaces, shown and fed while wet, and the film drawn.
#include "game/wet_gun/wet_gun.hpp"

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/skin.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/weather/storm.hpp"

namespace wet_gun {
namespace {

TEST(WetGun, WetnessRampInAndOutOfTheRain) {
  struct Step {
    const char* what;
    float seconds, rain;
    bool out;
    float level, rain_here;
  };
  // One step after another on the same gun.
  const Step steps[] = {
      {"10 s out in a 0.64 rain: +0.064 a second", 10, 0.64f, true, 0.64f, 0.64f},
      {"it stops at the square root of the rain", 10, 0.64f, true, 0.8f, 0.64f},
      {"a lighter rain holds it at the lighter ceiling", 1, 0.25f, true, 0.5f, 0.25f},
      {"under a roof it dries by 1/75 a second", 15, 0.64f, false, 0.3f, 0},
      {"a drizzle of 0.02 dries it too", 15, 0.02f, true, 0.1f, 0.02f},
      {"and it never goes below dry", 60, 0, true, 0, 0},
  };
  Wetness w;
  for (const Step& s : steps) {
    for (int i = 0; i < 100; ++i) step_wetness(w, s.seconds / 100, s.rain, s.out, std::nullopt);
    EXPECT_NEAR(w.level, s.level, 1e-4f) << s.what;
    EXPECT_FLOAT_EQ(w.rain, s.rain_here) << s.what;
  }
  // The developer switch sets the level, clamped, and the storm's rain at least.
  step_wetness(w, 0.016f, 0.3f, false, 1.7f);
  EXPECT_EQ(w.level, 1.0f);
  EXPECT_FLOAT_EQ(w.rain, 0.3f);
}

TEST(WetGun, OutInTheRainByTheCellUnderTheCamera) {
  weather::occlusion::RainMap map;
  auto cell = [&](std::int32_t x, std::int32_t z, float height) { map.store(x, z, height); };
  cell(3, -5, 0.0f);     // open ground at (1.5..2, -2.5..-2)
  cell(-200, 4, 5.0f);   // a roof 5 m up at x -100
  cell(1, 1, -2000000);  // no data
  struct Case {
    glm::vec3 camera;
    bool out;
  };
  const Case cases[] = {
      {{1.7f, 1.6f, -2.2f}, true},
      {{-99.8f, 1.6f, 2.2f}, false},     // under the roof
      {{-99.8f, 6.0f, 2.2f}, true},      // on the roof
      {{65.7f, 1.6f, -2.2f}, false},   // the same key, another cell
      {{0.7f, 1.6f, 0.7f}, false},
      {{10, 1.6f, 10}, false},           // no entry
  };
  for (const Case& c : cases) EXPECT_EQ(out_in_rain(&map, c.camera), c.out) << c.camera.x << " " << c.camera.y;
  EXPECT_FALSE(out_in_rain(nullptr, {1.7f, 1.6f, -2.2f}));
}

class WetLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    w_.init_resource<Wetness>();
    w_.init_resource<eng::Assets<WetLayer>>();
    eng::Time time;
    time.advance_virtual(eng::from_secs(1001.5));
    time.view_virtual();
    w_.insert_resource(time);
    root_ = w_.spawn(viewmodel::ViewModelRoot{});
    auto surface = [&](eng::Entity parent, bool skinned) {
      eng::Entity e = w_.spawn(eng::Mesh3d{}, eng::ChildOf{parent}, eng::RenderLayers::layer(1));
      if (skinned) w_.insert(e, eng::SkinnedMesh{});
      return e;
    };
    gun_ = surface(root_, true);
    w_.insert(gun_, gunmodel::GunSurface{});
    arm_ = surface(root_, true);
    lens_ = surface(root_, true);
    w_.insert(lens_, gunmodel::ScopeLens{});
    rigid_ = surface(root_, false);
    elsewhere_ = surface(w_.spawn(), true);
  }
  std::vector<eng::Entity> layers_of(eng::Entity surface) {
    std::vector<eng::Entity> out;
    for (auto [e, parent] : w_.query<eng::ChildOf>(eng::With<Layer>{}))
      if (parent.parent == surface) out.push_back(e);
    return out;
  }
  eng::World w_;
  eng::Entity root_, gun_, arm_, lens_, rigid_, elsewhere_;
};

TEST_F(WetLayers, SkinnedViewModelSurfacesGetOneLayerEach) {
  attach_wet_layers(w_);
  w_.apply_commands();
  attach_wet_layers(w_);
  w_.apply_commands();
  ASSERT_EQ(layers_of(gun_).size(), 1u);
  ASSERT_EQ(layers_of(arm_).size(), 1u);
  EXPECT_TRUE(layers_of(lens_).empty());
  EXPECT_TRUE(layers_of(rigid_).empty());
  EXPECT_TRUE(layers_of(elsewhere_).empty());
  const Wetness& wet = w_.resource<Wetness>();
  ASSERT_TRUE(wet.gun && wet.arms);
  EXPECT_EQ(w_.get<eng::CustomMaterial3d>(layers_of(gun_)[0])->material, *wet.gun);
  EXPECT_EQ(w_.get<eng::CustomMaterial3d>(layers_of(arm_)[0])->material, *wet.arms);
  EXPECT_EQ(*w_.get<eng::RenderLayers>(layers_of(gun_)[0]), eng::RenderLayers::layer(1));
  EXPECT_EQ(wet_layer_uniforms(*w_.resource<eng::Assets<WetLayer>>().get(*wet.arms))[3], 1.0f);
}

TEST_F(WetLayers, ShownAndFedOnlyAboveDry) {
  attach_wet_layers(w_);
  w_.apply_commands();
  const eng::Entity layer = layers_of(gun_).at(0);
  auto& wet = w_.resource_mut<Wetness>();
  wet.level = 0.002f;
  update_wet_layers(w_);
  EXPECT_EQ(*w_.get<eng::Visibility>(layer), eng::Visibility::Hidden);
  EXPECT_EQ(wet_layer_uniforms(*w_.resource<eng::Assets<WetLayer>>().get(*wet.gun))[0], 0.0f);
  wet.level = 0.0021f;
  wet.rain = 0.5f;
  update_wet_layers(w_);
  EXPECT_EQ(*w_.get<eng::Visibility>(layer), eng::Visibility::Inherited);
  const auto u = wet_layer_uniforms(*w_.resource<eng::Assets<WetLayer>>().get(*wet.gun));
  EXPECT_FLOAT_EQ(u[0], 0.0021f);
  EXPECT_FLOAT_EQ(u[1], 0.5f);
  EXPECT_NEAR(u[2], std::fmod(w_.resource<eng::Time>().elapsed_secs(), 1000.0f), 1e-3f);  // the clock modulo 1000
  EXPECT_EQ(u[3], 0.0f);
  EXPECT_EQ((std::array<float, 4>{u[4], u[5], u[6], u[7]}), (std::array<float, 4>{1, 1, 1, 1}));
  // A new match starts dry with new materials.
  reset_wetness(w_);
  EXPECT_FALSE(w_.resource<Wetness>().gun);
  EXPECT_EQ(w_.resource<Wetness>().level, 0.0f);
}

}  // namespace
}  // namespace wet_gun

#include "engine/render/offscreen_app_test_support.hpp"

namespace wet_gun {
namespace {

// A white panel with a wet film over it, drawn offscreen: the film darkens
// it, and a dry film leaves it as it was.
TEST(WetGunRender, TheFilmDarkensTheSurface) {
  constexpr std::uint32_t kW = 64, kH = 64;
  eng::render::test::OffscreenApp off(kW, kH);
  // The film's shader and material store, as the plugin registers them.
  off.add_shader(std::string(kWetGunVertexPath), std::string(wet_gun_vertex_source()));
  off.add_shader(std::string(kWetGunFragmentPath), std::string(wet_gun_fragment_source()));
  eng::init_asset<WetLayer>(off.app);
  eng::World& w = off.world();
  off.camera();
  // A sun grazing the panel, so that the film's reflection stays small.
  eng::DirectionalLight sun;
  sun.illuminance = 2000.0f;
  w.spawn(sun, eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(0, 1, 0))));
  eng::StandardMaterial white;
  white.base_color = {0.8f, 0.8f, 0.8f, 1};
  white.unlit = true;
  auto quad = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(4, 4));
  w.spawn(eng::Mesh3d{quad}, eng::MeshMaterial3d{w.resource_mut<eng::Assets<eng::StandardMaterial>>().add(white)},
          eng::Transform::from_xyz(0, 0, -3));
  auto film = w.resource_mut<eng::Assets<WetLayer>>().add(make_wet_layer({0, 0, 0, 0}, {1, 1, 1, 1}));
  w.spawn(eng::Mesh3d{quad}, eng::CustomMaterial3d{film}, eng::Transform::from_xyz(0, 0, -2.99f));
  auto frame = [&](float wet) {
    *w.resource_mut<eng::Assets<WetLayer>>().get_mut(film) = make_wet_layer({wet, 0, 0, 0}, {1, 1, 1, 1});
    auto img = off.frame();
    double sum = 0;
    if (img)
      for (std::uint32_t y = kH / 4; y < 3 * kH / 4; ++y)
        for (std::uint32_t x = kW / 4; x < 3 * kW / 4; ++x) sum += off.pixel(*img, x, y)[0];
    return sum / (kW * kH / 4);
  };
  const double dry = frame(0.0f), wet = frame(1.0f);
  EXPECT_GT(dry, 150.0);
  EXPECT_LT(wet, dry - 10.0);
}

}  // namespace
}  // namespace wet_gun
