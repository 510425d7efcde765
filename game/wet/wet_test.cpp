#include "game/wet/wet.hpp"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/atmos/climate.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/weather/occlusion.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_shaders_test_support.hpp"
#include "testing/scoped_env.hpp"

namespace wet {
namespace {

TEST(WeatherTag, PacksTheWeather) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    TagInputs in;
    std::uint32_t want;
  } cases[] = {
      {"dry by day", {}, 0xFF010000u},
      {"dry by night", {.night_ambient = 0.035f}, 0x09010000u},
      {"forced wetness lifts the rain",
       {.climate_active = true, .rain = 0.2f, .forced_wetness = 0.5f}, 0xFF018080u},
      {"full snow cover", {.climate_active = true, .snow_cover = 1}, 0xFFFF0000u},
      {"forced snow cover", {.forced_snow_cover = 0.5f}, 0xFF810000u},
      {"the climate counts only while active", {.climate_active = false, .snow_cover = 1, .wetness = 1, .rain = 1},
       0xFF010000u},
      {"climate wetness and rain", {.climate_active = true, .wetness = 1, .rain = 0.25f}, 0xFF0140FFu},
      {"out of range and NaN", {.climate_active = true, .wetness = 3, .rain = nan, .reflection_strength = -1},
       0x000100FFu},
  };
  for (const Case& c : cases) EXPECT_EQ(weather_tag(c.in), c.want) << c.what;
  EXPECT_EQ(pack_weather_tag(0, 0, 1, 0) >> 17 & 127u, 127u);
}

TEST(WetMap, HalfFloatsOfTheRainMap) {
  const float in[] = {-1000000.0f, -5e6f, 0.0f, 1.5f, -2.0f, 70000.0f, -60000.0f};
  const std::uint16_t want[] = {0xFB53, 0xFB53, 0x0000, 0x3E00, 0xC000, 0x7C00, 0xFB53};
  std::vector<std::uint8_t> bytes(sizeof in);
  std::memcpy(bytes.data(), in, sizeof in);
  const auto out = heights_to_halves(bytes);
  ASSERT_EQ(out.size(), std::size(in) * 2);
  for (std::size_t i = 0; i < std::size(in); ++i) {
    std::uint16_t h;
    std::memcpy(&h, out.data() + 2 * i, 2);
    EXPECT_EQ(h, want[i]) << in[i];
  }
  const eng::Image fresh = wet_map_image();
  EXPECT_TRUE(fresh.validate());
  EXPECT_EQ(fresh.format, eng::ImageFormat::R16Float);
  std::uint16_t first;
  std::memcpy(&first, fresh.data.data(), 2);
  EXPECT_EQ(first, kOpenHalf);
}

// Each app keeps its own wet map: a second app building the plugin does not
// hand the first app the second's image.
TEST(RecordsPerApp, WetMapIsEachAppsOwn) {
  eng::App first, second;
  first.insert_resource(eng::Assets<eng::Image>{});
  first.world().resource_mut<eng::Assets<eng::Image>>().add(eng::Image{});  // the two maps' ids differ
  second.insert_resource(eng::Assets<eng::Image>{});
  first.add_plugin<WetPlugin>();
  second.add_plugin<WetPlugin>();
  for (eng::App* app : {&first, &second}) {
    const auto handle = wet_map_handle(app->world());
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->id(), app->world().resource<world::SharedSurfaceMaps>().wet_map->id());
  }
  EXPECT_NE(wet_map_handle(first.world())->id(), wet_map_handle(second.world())->id());
}

// The plugin in a match with a showcase preset: world meshes are tagged
// (others are not) and retagged only on a change; the wet map follows the
// rain map unless TARNWICK_WETOPEN is set.
class WetPluginTest : public ::testing::Test {
 protected:
  testing::ScopedEnv showcase{"TARNWICK_SHOWCASE", nullptr};
  testing::ScopedEnv rain{"TARNWICK_RAIN", "0"};
  testing::ScopedEnv snow{"TARNWICK_SNOWCOVER", "1"};
  testing::ScopedEnv wetness{"TARNWICK_WETNESS", "0.5"};
  eng::App app;
  eng::Entity floor, other;
  void SetUp() override {
    state::set_current_map("mp_saltmarsh");
    app.world().init_resource<eng::Assets<eng::Image>>();
    app.world().init_resource<eng::Assets<eng::ExtendedMaterial>>();
    app.init_state<GameState>(GameState::Frontend);
    app.add_plugin<atmos::climate::ClimatePlugin>();
    app.add_plugin<WetPlugin>();
    auto& mats = app.world().resource_mut<eng::Assets<eng::ExtendedMaterial>>();
    const auto& shared = app.world().resource<world::SharedSurfaceMaps>();
    floor = app.world().spawn(eng::ExtendedMaterial3d{mats.add(world::make_world_material({}, {}, shared))});
    eng::ExtendedMaterial not_world;
    not_world.fragment_shader = "embedded://test/other.frag";
    other = app.world().spawn(eng::ExtendedMaterial3d{mats.add(not_world)});
    app.world().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
  }
  void TearDown() override { state::set_current_map(""); }
  std::uint16_t wet_texel(std::uint32_t slot) {
    const eng::Image* im = app.world().resource<eng::Assets<eng::Image>>().get(*wet_map_handle(app.world()));
    std::uint16_t h = 0;
    if (im) std::memcpy(&h, im->data.data() + 2 * slot, 2);
    return h;
  }
  void rain_map_with(float height) {
    weather::occlusion::RainMap map;
    auto& images = app.world().resource_mut<eng::Assets<eng::Image>>();
    map.image = images.add(weather::occlusion::rain_map_image());
    std::memcpy(images.get_mut(map.image)->data.data() + 4 * 5, &height, 4);
    app.world().insert_resource(std::move(map));
  }
};

TEST_F(WetPluginTest, TagsWorldMeshesAndMirrorsTheRainMap) {
  rain_map_with(2.0f);
  for (int i = 0; i < 3; ++i) app.update();
  const auto* tag = app.world().get<eng::MeshTag>(floor);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->value & 0x00FFFFFFu, 0xFF8080u) << "wetness and rain 0.5, bit 16, snow cover 1";
  EXPECT_EQ(app.world().get<eng::MeshTag>(other), nullptr) << "not a world surface";
  EXPECT_EQ(wet_texel(5), 0x4000) << "2 m as a half float";
  EXPECT_EQ(wet_texel(6), kOpenHalf) << "never cast: rain reaches everywhere";
  // The world material binds the wet map in its wet-map slot.
  const auto& mats = app.world().resource<eng::Assets<eng::ExtendedMaterial>>();
  EXPECT_EQ(mats.get(app.world().get<eng::ExtendedMaterial3d>(floor)->material)->textures[5].image.asset.id(),
            wet_map_handle(app.world())->id());

  // A mesh whose tag differs is tagged again.
  const std::uint32_t want = tag->value;
  app.world().insert(floor, eng::MeshTag{7});
  app.update();
  EXPECT_EQ(app.world().get<eng::MeshTag>(floor)->value, want);
}

TEST_F(WetPluginTest, OpenEverywhereWithTheSwitch) {
  // Set to anything, even an empty value or bytes that are no text.
  for (const char* value : {"", "\xff\xfe"}) {
    testing::ScopedEnv open("TARNWICK_WETOPEN", value);
    rain_map_with(2.0f);
    for (int i = 0; i < 3; ++i) app.update();
    EXPECT_EQ(wet_texel(5), kOpenHalf) << (*value ? "not text" : "empty");
  }
}

using world::test::add_world_shaders;

// The world surface drawn offscreen: lit by an even ambient light, a wet
// floor is darker than the same floor dry, snow whitens it, snow leaves a
// wall facing the camera as it was, and a floor under cover stays dry.
TEST(WetRender, WetDarkensAndSnowWhitensUpwardFaces) {
  constexpr std::uint32_t kW = 64, kH = 64;
  eng::render::test::OffscreenApp off(kW, kH);
  eng::World& w = off.world();
  add_world_shaders(w);
  w.insert_resource(eng::AmbientLight{{1, 1, 1}, 1.0f});
  const eng::Entity cam = off.camera(eng::Exposure::from_multiplier(1.0f));
  auto& images = w.resource_mut<eng::Assets<eng::Image>>();
  const auto open = images.add(wet_map_image());
  eng::Image roof_image = wet_map_image();
  const std::uint16_t high = 0x5640;  // 100 m
  for (std::size_t i = 0; i < weather::occlusion::kSlots; ++i) std::memcpy(roof_image.data.data() + 2 * i, &high, 2);
  const auto roof = images.add(std::move(roof_image));
  eng::StandardMaterial grey;
  grey.base_color = {0.4f, 0.4f, 0.4f, 1};
  grey.perceptual_roughness = 0.8f;
  world::WorldLighting lighting;
  lighting.wet_map = open;
  auto& mats = w.resource_mut<eng::Assets<world::WorldMaterial>>();
  const auto open_mat = mats.add(world::make_world_material(grey, lighting));
  lighting.wet_map = roof;
  const auto roof_mat = mats.add(world::make_world_material(grey, lighting));
  auto quad = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(6, 6));
  const eng::Entity surface = w.spawn(eng::Mesh3d{quad}, eng::ExtendedMaterial3d{open_mat}, eng::Transform{});

  // (camera looking down at a floor, or along -z at a wall), cover, tag -> mean red of the middle.
  auto shade = [&](bool floor_view, bool covered, std::optional<std::uint32_t> tag) {
    *w.get_mut<eng::Transform>(cam) = floor_view
        ? eng::Transform::from_xyz(0, 3, 0).with_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0)))
        : eng::Transform::from_xyz(0, 0, 3);
    *w.get_mut<eng::Transform>(surface) =
        floor_view ? eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))) : eng::Transform{};
    w.get_mut<eng::ExtendedMaterial3d>(surface)->material = covered ? roof_mat : open_mat;
    if (tag) w.insert(surface, eng::MeshTag{*tag});
    else w.remove<eng::MeshTag>(surface);
    double sum = 0;
    if (auto img = off.frame())
      for (std::uint32_t y = kH / 4; y < 3 * kH / 4; ++y)
        for (std::uint32_t x = kW / 4; x < 3 * kW / 4; ++x) sum += off.pixel(*img, x, y)[0];
    return sum / (kW * kH / 4);
  };
  const std::uint32_t dry_tag = pack_weather_tag(0, 0, 0, 1), wet_tag = pack_weather_tag(1, 0, 0, 1),
                      snow_tag = pack_weather_tag(0, 0, 1, 1);
  const double floor_dry = shade(true, false, dry_tag);
  EXPECT_GT(floor_dry, 40.0);
  EXPECT_NEAR(shade(true, false, std::nullopt), floor_dry, 1.0) << "untagged is as dry";
  EXPECT_LT(shade(true, false, wet_tag), floor_dry - 15.0) << "wet is darker";
  EXPECT_NEAR(shade(true, true, wet_tag), floor_dry, 1.0) << "under cover stays dry";
  EXPECT_GT(shade(true, false, snow_tag), floor_dry + 30.0) << "snow whitens the floor";
  const double wall_dry = shade(false, false, dry_tag);
  EXPECT_NEAR(shade(false, false, snow_tag), wall_dry, 1.0) << "snow does not lie on a wall";
}

// Ripples run on the view's clock: a rained-on floor under a low sun
// changes from one frame to the next; a floor that is wet without rain,
// like the dry one, holds still.
TEST(WetRender, RipplesMoveWithTheClock) {
  constexpr std::uint32_t kW = 64, kH = 64;
  eng::render::test::OffscreenApp off(kW, kH);
  off.app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
  eng::World& w = off.world();
  add_world_shaders(w);
  w.insert_resource(eng::AmbientLight{{1, 1, 1}, 0.3f});
  eng::DirectionalLight sun;
  sun.illuminance = 8.0f;  // with exposure 1, well below white
  // Low, so that the ripples' slopes change the light a floor gets.
  w.spawn(sun, eng::Transform{}.looking_at({1.0f, -0.6f, 0.0f}));
  off.camera_at(eng::Transform::from_xyz(0, 3, 0).with_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))),
                eng::Exposure::from_multiplier(1.0f));
  eng::StandardMaterial grey;
  grey.base_color = {0.4f, 0.4f, 0.4f, 1};
  grey.perceptual_roughness = 0.8f;
  world::WorldLighting lighting;
  lighting.wet_map = w.resource_mut<eng::Assets<eng::Image>>().add(wet_map_image());
  const auto mat = w.resource_mut<eng::Assets<world::WorldMaterial>>().add(world::make_world_material(grey, lighting));
  auto quad = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(6, 6));
  const eng::Entity floor = w.spawn(eng::Mesh3d{quad}, eng::ExtendedMaterial3d{mat},
                                    eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
  // Pixels that change between two frames a tenth of a second apart.
  auto moving = [&](std::uint32_t tag) {
    w.insert(floor, eng::MeshTag{tag});
    auto before = off.frame(3), after = off.frame(1);
    if (!before || !after) return -1;
    int changed = 0;
    for (std::uint32_t y = 0; y < kH; ++y)
      for (std::uint32_t x = 0; x < kW; ++x)
        for (int c = 0; c < 3; ++c)
          if (std::abs(int(off.pixel(*before, x, y)[c]) - int(off.pixel(*after, x, y)[c])) > 2) {
            ++changed;
            break;
          }
    return changed;
  };
  EXPECT_GT(moving(pack_weather_tag(1, 1, 0, 1)), 40) << "rain ripples move";
  EXPECT_EQ(moving(pack_weather_tag(1, 0, 0, 1)), 0) << "no rain, no ripples";
  EXPECT_EQ(moving(pack_weather_tag(0, 0, 0, 1)), 0) << "dry";
}

}  // namespace
}  // namespace wet
