/*
 * Checks the rain and snow drawing at three levels. The plain functions for shares, velocities,
 * quads, lamps and light run on literal inputs with hand-worked results. A fixture then runs the
 * spawn and update systems in a world without a GPU and reads back the uniforms and visibility
 * they leave in the materials. Last, the shaders themselves are compiled, and the streaks are
 * rendered offscreen and counted as lit pixels. The kinds are plain indexes 0 to 6 throughout, so
 * the expected arrays depend on that order.
 */
#include "game/weather/rain.hpp"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "engine/render/shader.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/player/main_camera.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/state/game_state.hpp"
#include "game/weather/occlusion.hpp"
#include "game/weather/storm.hpp"
#include "testing/scoped_env.hpp"

namespace weather::rain {
namespace {

// The rain share is rain times density over 1.6, held to 0..1: 0.85 / 1.6 = 0.53125. Kind 0 and
// kind 2 take it as it is, kind 1 takes 0.7 of its square and kind 3 its square root. Kind 4, the
// curtains, needs a preset and no ocean: 0.6 x rain on a live clock, 0.25 in the fixed-clock row.
// Kinds 5 and 6 take the snow value.
TEST(RainShares, FollowRainSnowAndThePreset) {
  struct Case {
    const char* what;
    ShareInputs in;
    std::array<float, kKinds> want;
  } cases[] = {
      {"storm start values, no preset",
       {0.85f, 0, 1, 1, 0.7f, false, false, false},
       {0.53125f, 0.7f * 0.53125f * 0.53125f, 0.53125f, std::sqrt(0.53125f), 0, 0, 0}},
      {"live-clock preset: curtains", {0.85f, 0, 1, 1, 0.7f, true, false, true},
       {0.53125f, 0.7f * 0.53125f * 0.53125f, 0.53125f, std::sqrt(0.53125f), 0.6f * 0.85f, 0, 0}},
      {"fixed-clock preset", {1.0f, 0, 1, 1, 0.7f, true, false, false},
       {0.625f, 0.7f * 0.625f * 0.625f, 0.625f, std::sqrt(0.625f), 0.25f, 0, 0}},
      {"the ocean hides the curtains", {1.0f, 0, 1, 1, 0.7f, true, true, true},
       {0.625f, 0.7f * 0.625f * 0.625f, 0.625f, std::sqrt(0.625f), 0, 0, 0}},
      {"heavy rain saturates", {2.0f, 0, 1, 1, 0.7f, false, false, false}, {1, 0.7f, 1, 1, 0, 0, 0}},
      {"snow only", {0, 0.6f, 1, 1, 0.7f, true, false, true}, {0, 0, 0, 0, 0, 0.6f, 0.6f}},
      {"tunables clamped", {1.6f, 0, 1, 3, -1, false, false, false}, {1, 0, 1, 1, 0, 0, 0}},
      {"density doubles", {0.4f, 0, 2, 1, 0.7f, false, false, false}, {0.5f, 0.7f * 0.25f, 0.5f, std::sqrt(0.5f), 0, 0, 0}},
  };
  // In the clamped row the factor 3 acts as 1 and the factor -1 as 0, so a tunable out of range
  // can't push a share outside 0..1. The density row gives 0.4 x 2 / 1.6 = 0.5.
  for (const Case& c : cases) {
    const auto got = rain_shares(c.in);
    for (std::uint32_t k = 0; k < kKinds; ++k) EXPECT_NEAR(got[k], c.want[k], 1e-5f) << c.what << ", kind " << k;
  }
}

TEST(RainShares, WindSlantsRainMoreThanSnow) {
  // Rain falls at 9 m/s and takes the whole wind, here 3 along x and 1 along z.
  EXPECT_EQ(kind_velocity(0, {3, 1}), glm::vec4(3, -9, 1, 0.03f));
  EXPECT_EQ(kind_velocity(4, {3, 1}), glm::vec4(3, -9, 1, 0.03f));
  // Snow takes 0.8 of the wind and falls at 1.25 m/s, so wind (-5, 0) gives x = -4. Its fourth
  // component is 0 where rain has 0.03.
  EXPECT_EQ(kind_velocity(5, {3, 1}), glm::vec4(0.8f * 3, -1.25f, 0.8f, 0));
  EXPECT_EQ(kind_velocity(6, {-5, 0}), glm::vec4(-4, -1.25f, 0, 0));
  // Quads: (-1, 0, i), (1, 0, i), (1, 1, i), (-1, 1, i), two triangles each.
  const eng::Mesh m = rain_quads_mesh(3);
  // Four corners per quad make 12 vertices for three quads. The z of a position is the quad's
  // number and no depth: vertex 6 is corner 2 of quad 1, vertex 11 corner 3 of quad 2.
  ASSERT_EQ(m.positions.size(), 12u);
  EXPECT_EQ(m.positions[6], glm::vec3(1, 1, 1));
  EXPECT_EQ(m.positions[11], glm::vec3(-1, 1, 2));
  // Indexes 6 to 11 belong to quad 1, whose first vertex is 4, so the pattern 0 1 2, 0 2 3 is
  // shifted by 4.
  const auto& idx = std::get<std::vector<std::uint32_t>>(m.indices);
  EXPECT_EQ(std::vector<std::uint32_t>(idx.begin() + 6, idx.begin() + 12),
            (std::vector<std::uint32_t>{4, 5, 6, 4, 6, 7}));
  EXPECT_TRUE(m.validate());
}

// Twelve lamps within reach + 40 m and one beyond: the eight whose edge is
// nearest are sent, nearest edge first.
TEST(SnowLamps, NearestEdgesFirst) {
  std::vector<SnowLamp> lamps;
  // The red channel carries the lamp's number, so the order can be read back from the colours.
  // Measured from the origin, the edges lie at 5i - i % 3: 0, 4, 8, 15, 19, 23, 30 and 34 m for
  // the first eight.
  for (int i = 0; i < 12; ++i) lamps.push_back({{float(5 * i), 0, 0}, float(i % 3), {float(i), 0, 0}});
  lamps.push_back({{0, 0, 200}, 6, {99, 0, 0}});
  const auto sent = nearest_snow_lamps(lamps, {0, 0, 0});
  std::vector<float> order;
  // A lamp takes two vectors: position with reach in w, then colour with 0 in w. The colours are
  // therefore at the odd places.
  for (int i = 0; i < 8; ++i) order.push_back(sent[2 * i + 1].r);
  EXPECT_EQ(order, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(sent[2], glm::vec4(5, 0, 0, 1));
  EXPECT_EQ(sent[3], glm::vec4(1, 0, 0, 0));
  // The edge is 100 - 6 = 94 m away, past the 40 m limit, and an unused slot stays all zero.
  EXPECT_EQ(nearest_snow_lamps({{{0, 0, 100}, 6, {1, 1, 1}}}, {0, 0, 0})[0], glm::vec4(0)) << "too far";
}

// A zone with one lamp of each kind the snow looks for, and some it does not.
TEST(SnowLamps, FromTheZonesLightsAndLampModels) {
  drelk::Zone zone;
  drelk::ComWorldAsset com;
  // The lights share one origin and colour and differ just in type and radius, the two values that
  // decide whether a light is taken.
  auto light = [](std::uint8_t type, float radius) {
    drelk::ComPrimaryLight l;
    l.type = type;
    l.radius = radius;
    l.origin[0] = 100;
    l.origin[1] = 200;
    l.origin[2] = 50;
    l.color[0] = 0.5f;
    return l;
  };
  // Types 2 and 3 with a radius are taken. Type 1 is passed over in spite of its radius, and so is
  // a type 3 light of radius 0.
  com.lights = {light(2, 100), light(3, 50), light(1, 100), light(3, 0)};
  zone.assets.push_back({0, com});
  drelk::XModelAsset lamp_model;
  // The mixed case is deliberate input: the lamp model has to be found by name with these capitals
  // in it.
  lamp_model.name = "SNOW_Tree_Lights01";
  lamp_model.mins = {-10, -10, 0};
  lamp_model.maxs = {10, 10, 40};
  zone.assets.push_back({0, drelk::Boxed<drelk::XModelAsset>(lamp_model)});
  drelk::XModelAsset other;
  other.name = "foliage_tree";
  zone.assets.push_back({0, drelk::Boxed<drelk::XModelAsset>(other)});
  drelk::GfxWorldAsset gfx;
  drelk::StaticModelInstance lamp;
  // Index 1 means the lamp model and index 2 the foliage tree, so the order in which the assets
  // were pushed above matters.
  lamp.model.index = 1;
  lamp.origin = {1000, 0, 0};
  lamp.axis = {drelk::Vec3f{0, 1, 0}, drelk::Vec3f{-1, 0, 0}, drelk::Vec3f{0, 0, 1}};  // turned a quarter
  lamp.scale = 2;
  // The tree copies the lamp's placement, so the model it refers to is the one thing that can keep
  // it out.
  drelk::StaticModelInstance tree = lamp;
  tree.model.index = 2;
  gfx.static_models = {lamp, tree};
  zone.assets.push_back({0, drelk::Boxed<drelk::GfxWorldAsset>(gfx)});

  const auto lamps = zone_snow_lamps(zone);
  // Two lights and one lamp model, lights first; the checks below rely on that order.
  ASSERT_EQ(lamps.size(), 3u);
  const float in = 0.0254f;
  // Zone space is in inches with z up, the game in metres with y up: (x, y, z) becomes (x, z, -y)
  // x 0.0254, so (100, 200, 50) turns into (100, 50, -200) inches.
  EXPECT_NEAR(glm::distance(lamps[0].position, glm::vec3(100, 50, -200) * in), 0, 1e-4f);
  EXPECT_NEAR(lamps[0].reach, 100 * in, 1e-5f);
  EXPECT_EQ(lamps[0].colour, glm::vec3(0.5f, 0, 0));
  EXPECT_NEAR(lamps[1].reach, 50 * in, 1e-5f);
  // The bounds' centre (0, 0, 20) times 2, turned, at (1000, 0, 0): (1000, 0, 40) inches.
  EXPECT_NEAR(glm::distance(lamps[2].position, glm::vec3(1000, 40, 0) * in), 0, 1e-4f);
  // A lamp model has no radius or colour of its own here, so it gets a fixed reach of 2.5 m and a
  // fixed warm colour.
  EXPECT_EQ(lamps[2].reach, 2.5f);
  EXPECT_EQ(lamps[2].colour, glm::vec3(1.0f, 0.72f, 0.42f));
  EXPECT_TRUE(zone_snow_lamps(drelk::Zone{}).empty());
}

TEST(RainLight, KeyAndAirLight) {
  // The key light is the colour times illuminance over a reference. Without a reference it is
  // 20000 / 10000 = 2, cut to 1.5; against 40000 it is 0.5. Without a key light the result is
  // black.
  const KeyLight sun{{0, 1, 0}, {1, 0.9f, 0.8f}, 20000};
  EXPECT_EQ(key_light_of(std::nullopt, 5000.0f), glm::vec3(0));
  EXPECT_EQ(key_light_of(sun, std::nullopt), glm::vec3(1, 0.9f, 0.8f) * 1.5f) << "against 10000 lux, at most 1.5";
  EXPECT_EQ(key_light_of(sun, 40000.0f), glm::vec3(1, 0.9f, 0.8f) * 0.5f);
  EXPECT_EQ(key_light_of(KeyLight{{0, 1, 0}, {1, 1, 1}, 0.5f}, 0.0f), glm::vec3(0.5f)) << "a reference of at least 1";

  // With no key light and no showcase sun the base passes through unchanged.
  AirInputs plain;
  plain.base = glm::vec3(0.5f);
  EXPECT_EQ(air_light(plain), glm::vec3(0.5f));
  AirInputs keyed = plain;
  keyed.key = KeyLight{{0, 1, 0}, {1, 0, 0}, 1000};
  // The key colour tints a fifth of the light: a channel at 0 keeps 0.8 of the base, 0.5 x 0.8 =
  // 0.4, and a channel at 1 keeps it all.
  EXPECT_EQ(air_light(keyed), glm::vec3(0.5f, 0.4f, 0.4f));
  AirInputs dusk = keyed;
  dusk.showcase_sun = true;
  dusk.ambient_brightness = 50;
  dusk.map_sun_ambient = 100;
  dusk.ambient_colour = glm::vec3(1, 0, 0);
  // With a showcase sun the base is scaled by ambient over the map's own, 50 / 100 = 0.5. The tint
  // now comes from the ambient colour with weight 0.3 and replaces the key light's: a channel at 0
  // keeps 0.7.
  EXPECT_EQ(air_light(dusk), glm::vec3(0.5f * 0.5f * 1.0f, 0.5f * 0.5f * 0.7f, 0.5f * 0.5f * 0.7f));
  // The ratio would be 1000 / 100 = 10 and is held to 4.
  dusk.ambient_brightness = 1000;
  EXPECT_NEAR(air_light(dusk).r, 0.5f * 4.0f, 1e-6f) << "at most four times the map's own sky";
  // A bluish map sun (a night map) keeps at least the night's share.
  dusk.ambient_brightness = 0;
  dusk.night = 0.8f;
  dusk.map_sun_colour = glm::vec3(0.5f, 0.6f, 1.0f);
  // The ambient ratio is 0 here, so the night value 0.8 becomes the floor: 0.5 x 0.8 = 0.4.
  EXPECT_NEAR(air_light(dusk).r, 0.5f * 0.8f, 1e-6f);
}

// The two systems in a world without a GPU: seven draws once the rain map
// exists, then every frame the uniforms and visibility from the storm.
class RainDraws : public ::testing::Test {
 protected:
  eng::App app;
  void SetUp() override {
    app.add_plugin<eng::TransformPlugin>();
    app.world().init_resource<eng::Assets<eng::Mesh>>();
    app.world().init_resource<eng::Assets<eng::Image>>();
    app.world().init_resource<eng::Assets<RainMaterial>>();
    app.world().init_resource<mesh_bounds::MeshBoxes>();
    // The weather's plugin always keeps a storm (calm until it is set).
    app.world().init_resource<Storm>();
    // Chained so that spawning runs before updating in a frame.
    app.add_systems(eng::Update, {spawn_rain_draws, update_rain_draws}).chain();
    // Three different coordinates, so a swapped axis would show in the centre check.
    app.world().spawn(eng::Transform::from_xyz(3, 2, 1), player::MainCamera{});
  }
  std::map<std::uint32_t, std::pair<RainUniforms, eng::Visibility>> draws() {
    std::map<std::uint32_t, std::pair<RainUniforms, eng::Visibility>> out;
    const auto& mats = app.world().resource<eng::Assets<RainMaterial>>();
    // Keyed by kind, so tests can look a draw up by its index whatever order the query visits the
    // entities in.
    for (auto [e, d, m, v] : app.world().query<RainDraw, eng::CustomMaterial3d, eng::Visibility>())
      out[d.kind] = {rain_uniforms(*mats.get(m.material)), v};
    return out;
  }
};

TEST_F(RainDraws, SpawnedOnceAndDrivenByTheStorm) {
  app.update();
  EXPECT_TRUE(draws().empty()) << "no rain map yet";
  occlusion::RainMap map;
  map.image = app.world().resource_mut<eng::Assets<eng::Image>>().add(occlusion::rain_map_image());
  // The handle is copied out first because the map is moved into the world on the next line, and
  // the texture check further down still needs it.
  const auto image = map.image;
  app.world().insert_resource(std::move(map));
  Storm storm;
  storm.flash = 1;
  storm.wind = {2, -1};
  app.world().insert_resource(storm);
  eng::DirectionalLight moon;
  moon.illuminance = 5000;
  moon.color = {0.5f, 0.5f, 1};
  // A quarter turn back about x points the light's -Z straight down. The direction towards the
  // light is then +Y, which is what key_dir is checked for.
  app.world().spawn(moon, eng::Transform::from_rotation(glm::angleAxis(-1.5707964f, glm::vec3(1, 0, 0))));
  eng::DirectionalLight gun_sun;
  // Twenty times brighter than the moon and pointing elsewhere, so picking it by mistake would
  // change both key_dir and key_light.
  gun_sun.illuminance = 100000;
  app.world().spawn(gun_sun, eng::Transform{}, player::ViewModelSun{0});
  // Two frames, so the checks don't depend on the draws being spawned and driven within the same
  // one.
  app.update();
  app.update();
  auto d = draws();
  ASSERT_EQ(d.size(), kKinds);
  for (std::uint32_t k = 0; k < kKinds; ++k) {
    const RainUniforms& u = d[k].first;
    EXPECT_EQ(glm::vec3(u.centre), glm::vec3(3, 2, 1)) << k;
    EXPECT_EQ(glm::vec3(u.extent), kKindInfo[k].half) << k;
    EXPECT_EQ(u.velocity, kind_velocity(k, {2, -1})) << k;
    EXPECT_EQ(u.kind.x, float(k));
    EXPECT_EQ(u.kind.y, 0.5f);
    EXPECT_EQ(u.kind.z, 128.0f);
    EXPECT_NEAR(u.key_dir.y, 1.0f, 1e-5f) << "the moon, not the view model's sun";
    EXPECT_NEAR(u.key_dir.w, 0.35f, 1e-6f);
    EXPECT_NEAR(u.key_light.b, 0.5f, 1e-5f) << "5000 lux against 10000";
    // Grey 0.4 without a light grid, tinted by the moon, plus the flash.
    EXPECT_NEAR(u.light.r, 1.4f * 0.4f * 0.9f + 9.6f, 1e-4f);
    // Blue is the moon's full channel, so its tint is 1.0 where red at 0.5 gets 0.8 + 0.2 x 0.5 =
    // 0.9. The sums are 10.104 for red and 12.56 for blue, nearly all of it flash.
    EXPECT_NEAR(u.light.b, 1.4f * 0.4f * 1.0f + 12.0f, 1e-4f);
    EXPECT_EQ(u.light.w, 1.0f);
  }
  // Rain 0.85 with no preset: streaks, splashes and drips; no curtains, no snow.
  const eng::Visibility want[kKinds] = {eng::Visibility::Inherited, eng::Visibility::Inherited,
                                        eng::Visibility::Inherited, eng::Visibility::Inherited,
                                        eng::Visibility::Hidden,    eng::Visibility::Hidden,
                                        eng::Visibility::Hidden};
  for (std::uint32_t k = 0; k < kKinds; ++k) EXPECT_EQ(d[k].second, want[k]) << k;
  // The share travels in extent.w: the storm's starting rain gives 0.85 / 1.6.
  EXPECT_NEAR(d[0].first.extent.w, 0.53125f, 1e-5f);
  const auto& mats = app.world().resource<eng::Assets<RainMaterial>>();
  for (auto [e, m] : app.world().query<eng::CustomMaterial3d>(eng::With<RainDraw>{})) {
    ASSERT_EQ(mats.get(m.material)->textures.size(), 1u);
    EXPECT_EQ(mats.get(m.material)->textures[0].asset.id(), image.id()) << "the rain map's image";
  }

  // Snow instead of rain: the snow draws show and the rain draws hide.
  app.world().resource_mut<Storm>().rain = 0;
  app.world().resource_mut<Storm>().snow = 0.6f;
  app.update();
  d = draws();
  EXPECT_EQ(d.size(), kKinds) << "no second set";
  for (std::uint32_t k = 0; k < kKinds; ++k)
    EXPECT_EQ(d[k].second, kKindInfo[k].snow ? eng::Visibility::Inherited : eng::Visibility::Hidden) << k;
  EXPECT_NEAR(d[5].first.extent.w, 0.6f, 1e-6f);
  EXPECT_NEAR(d[6].first.extent.w, 0.6f, 1e-6f);

  // The curtains' strength: 1 outside a showcase clock, 0 with TARNWICK_NOCURTAINS
  // set to anything, even bytes that are no text.
  EXPECT_EQ(d[kCurtains].first.kind.w, 1.0f);
  // The same app gave 1 a frame earlier, so the variable has to be looked up again while running
  // and not just once at the start.
  for (const char* value : {"", "\xff\xfe"}) {
    testing::ScopedEnv off("TARNWICK_NOCURTAINS", value);
    app.update();
    EXPECT_EQ(draws()[kCurtains].first.kind.w, 0.0f) << (*value ? "not text" : "empty");
  }
}

// Rain streaks drawn offscreen from the shader itself: they show over a
// black frame under open sky, and none show with no share drawn or under a
// roof above the whole box.
TEST(RainRender, StreaksShowInTheOpenOnly) {
  constexpr std::uint32_t kW = 64, kH = 64;
  eng::render::test::OffscreenApp off(kW, kH);
  eng::World& w = off.world();
  auto& assets = w.resource_mut<eng::RenderAssets>();
  assets.add_shader(kRainVertexPath, std::string(rain_vertex_source()));
  assets.add_shader(kRainFragmentPath, std::string(rain_fragment_source()));
  off.camera();
  eng::Image open = occlusion::rain_map_image();
  // The copy has to be taken before the open image is moved into the assets below.
  eng::Image roof = open;
  const float high = 20.0f;  // above the near box's top (9 m)
  // The image holds one float per slot as raw bytes, so the height is copied in bytewise, 4 at a
  // time.
  for (std::uint32_t i = 0; i < occlusion::kSlots; ++i) std::memcpy(roof.data.data() + 4 * i, &high, 4);
  auto& images = w.resource_mut<eng::Assets<eng::Image>>();
  const auto open_map = images.add(std::move(open)), roof_map = images.add(std::move(roof));
  RainUniforms u;
  u.centre = {0, 0, 0, 1.5f};
  // Half sizes around the centre at the origin: the box reaches up to 9 m. The w of 1 is the full
  // share, which lit_pixels replaces.
  u.extent = {14, 9, 14, 1};
  u.velocity = kind_velocity(0, {3, 1});
  u.light = {40, 40, 40, 0};
  u.kind = {0, 0.5f, 128, 0};
  u.key_dir = {0, 1, 0, 1};
  auto material = w.resource_mut<eng::Assets<RainMaterial>>().add(rain_material(u, open_map));
  auto mesh = w.resource_mut<eng::Assets<eng::Mesh>>().add(rain_quads_mesh(kKindInfo[0].quads));
  // The mesh holds corner numbers and quad numbers, not places in the world, so bounds taken from
  // it say nothing about where the streaks appear. Culling by them could drop the draw.
  w.spawn(eng::Mesh3d{mesh}, eng::CustomMaterial3d{material}, eng::Transform{}, eng::NoFrustumCulling{});
  // Rewrites the one material behind the same handle, draws a frame and counts pixels whose red is
  // above 8 of 255. A missing frame counts as 0, so the checks for more than 30 also prove that
  // frames arrive.
  auto lit_pixels = [&](float share, const eng::Handle<eng::Image>& heights) {
    RainMaterial& m = *w.resource_mut<eng::Assets<RainMaterial>>().get_mut(material);
    RainUniforms v = u;
    v.extent.w = share;
    m = rain_material(v, heights);
    int lit = 0;
    if (auto img = off.frame())
      for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x) lit += off.pixel(*img, x, y)[0] > 8 ? 1 : 0;
    return lit;
  };
  EXPECT_GT(lit_pixels(1, open_map), 30);
  EXPECT_EQ(lit_pixels(0, open_map), 0) << "rain off";
  EXPECT_EQ(lit_pixels(1, roof_map), 0) << "under a roof";
  // Repeats the first case, which shows that the zeros came from the share and the roof and not
  // from a draw that had stopped working.
  EXPECT_GT(lit_pixels(1, open_map), 30) << "in the open again";
}

TEST(RainRender, BothStagesCompile) {
  // The builtin shaders go in before the rain stages are composed, so anything they share with
  // them can be found.
  eng::render::ShaderRegistry reg;
  eng::render::register_builtin_shaders(reg);
  ASSERT_TRUE(reg.add(kRainVertexPath, std::string(rain_vertex_source())));
  ASSERT_TRUE(reg.add(kRainFragmentPath, std::string(rain_fragment_source())));
  for (const auto& [path, stage] : {std::pair{kRainVertexPath, eng::render::ShaderStage::Vertex},
                                    std::pair{kRainFragmentPath, eng::render::ShaderStage::Fragment}}) {
    auto src = reg.compose(path);
    // A failed compose ends the test, as there is no source to compile. A failed compile is only
    // reported, so the other stage is still tried.
    ASSERT_TRUE(src) << src.error().to_string();
    auto spirv = eng::render::compile_glsl(*src, stage, path);
    EXPECT_TRUE(spirv) << path << ": " << (spirv ? "" : spirv.error().to_string());
  }
}

}  // namespace
}  // namespace weather::rain
