// Live lighting on tiny synthetic scenes: a sunlit red wall bounces its
// colour onto the floor beside it, a closed box stays dark, and a trace
// and solve give the same result on every run; the quantised requests,
// the light of a request, and the two main-thread systems with a worker.
#include "game/gi_live/gi_live.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/bake/denoise.hpp"
#include "game/state/game_state.hpp"

namespace gi_live {
namespace {

using bake::Vec3;

// An IEEE half float's value.
float half_value(std::uint16_t h) {
  const int e = (h >> 10) & 0x1f, m = h & 0x3ff;
  const float sign = (h & 0x8000) ? -1.0f : 1.0f;
  if (e == 0) return sign * std::ldexp(float(m), -24);
  if (e == 31) return m ? std::nanf("") : sign * INFINITY;
  return sign * std::ldexp(float(m + 1024), e - 25);
}

// Two triangles of a quad a, b, c, d (counter-clockwise seen from its front).
void quad(std::vector<std::array<Vec3, 3>>& corners, std::vector<bake::SceneTri>& tris, Vec3 a, Vec3 b, Vec3 c, Vec3 d,
          Vec3 colour) {
  corners.push_back({a, b, c});
  corners.push_back({a, c, d});
  bake::SceneTri t;
  t.colour = colour;
  tris.push_back(t);
  tris.push_back(t);
}

// A 4 x 4 page of floor texels facing up over [x0, x0 + 32] x [y0, y0 + 32] at height z.
bake::TexelAtlas floor_atlas(float x0, float y0, float z) {
  bake::TexelAtlas a;
  a.width = a.height = 4;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      bake::TexelSample s;
      s.position = Vec3(x0 + 4 + 8 * x, y0 + 4 + 8 * y, z);
      s.normal = s.face_normal = Vec3(0, 0, 1);
      s.tangent = Vec3(1, 0, 0);
      s.bitangent = Vec3(0, 1, 0);
      s.texel_size = 8;
      a.texels.emplace_back(s);
    }
  return a;
}

std::array<bake::SkyFace, 6> uniform_sky(Vec3 c) {
  std::array<bake::SkyFace, 6> sky{};
  for (auto& face : sky)
    for (auto& t : face) t = c;
  return sky;
}

// A white floor with a red wall standing at x = 0, facing +x, open to the sky.
bake::GiLiveScene wall_and_floor() {
  std::vector<std::array<Vec3, 3>> corners;
  std::vector<bake::SceneTri> tris;
  quad(corners, tris, {0, -48, 0}, {96, -48, 0}, {96, 144, 0}, {0, 144, 0}, {1, 1, 1});
  quad(corners, tris, {0, -48, 0}, {0, 144, 0}, {0, 144, 96}, {0, -48, 96}, {1, 0.1f, 0.1f});
  bake::GiLiveScene live;
  live.scene = bake::scene_from_triangles(corners, tris);
  live.pages.push_back(floor_atlas(0, 32, 0.0f));
  live.grid_points.push_back(Vec3(24, 48, 24));
  live.ambient = Vec3(0.2f, 0.3f, 0.5f);
  live.solution.sky = uniform_sky(Vec3(0.2f, 0.3f, 0.5f));
  live.solution.sun_direction = Vec3(1, 0, 0);
  live.solution.sun_colour = Vec3(3, 3, 3);
  return live;
}

// A closed 96-unit box seen from inside, its faces turned inwards.
bake::GiLiveScene closed_box() {
  std::vector<std::array<Vec3, 3>> corners;
  std::vector<bake::SceneTri> tris;
  const float s = 96;
  const Vec3 w(1, 1, 1);
  quad(corners, tris, {0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, w);  // floor, up
  quad(corners, tris, {0, 0, s}, {0, s, s}, {s, s, s}, {s, 0, s}, w);  // ceiling, down
  quad(corners, tris, {0, 0, 0}, {0, s, 0}, {0, s, s}, {0, 0, s}, w);  // x = 0, facing +x
  quad(corners, tris, {s, 0, 0}, {s, 0, s}, {s, s, s}, {s, s, 0}, w);  // x = s, facing -x
  quad(corners, tris, {0, 0, 0}, {0, 0, s}, {s, 0, s}, {s, 0, 0}, w);  // y = 0, facing +y
  quad(corners, tris, {0, s, 0}, {s, s, 0}, {s, s, s}, {0, s, s}, w);  // y = s, facing -y
  bake::GiLiveScene live;
  live.scene = bake::scene_from_triangles(corners, tris);
  live.pages.push_back(floor_atlas(32, 32, 0.0f));
  live.grid_points.push_back(Vec3(48, 48, 48));
  live.ambient = Vec3(0.5f);
  live.solution.sky = uniform_sky(Vec3(1.0f));
  live.solution.sun_direction = glm::normalize(Vec3(1, 1, 2));
  live.solution.sun_colour = Vec3(5, 5, 5);
  return live;
}

Light light_with(glm::vec3 to_sun, glm::vec3 sun, float sky, float floor) {
  Light l;
  l.to_sun = to_sun;
  l.sun = sun;
  l.sky = sky;
  l.albedo = 1.7f;
  l.bounces = 4;
  l.grid_scale = 1.0f;
  l.floor = floor;
  l.lamp_range = 196.85f;
  return l;
}

// Layer 0 (the ambient colour) of a texel of a page.
glm::vec3 ambient_of(const bake::HalfPage& p, std::size_t texel) {
  glm::vec3 c;
  for (int k = 0; k < 3; ++k) c[k] = half_value(p.halves[texel * 4 + k]);
  return c;
}

TEST(GiLiveSolve, ALitWallBouncesItsColourOntoTheFloor) {
  eng::TaskPool pool("gi test", 3);
  bake::GiLiveScene live = wall_and_floor();
  bake::gi_trace_links(live, pool, [] {});
  ASSERT_FALSE(live.solution.points.empty());
  EXPECT_EQ(live.solution.point_links.size(), live.solution.points.size() * 32);
  EXPECT_EQ(live.solution.grid_links.size(), 48u);

  // The sun grazes the floor (no direct light there) and the sky is off: what
  // reaches the floor came off the wall, so it is red.
  const GiResult lit = gi_relight(live, light_with({1, 0, 0}, {3, 3, 3}, 0.0f, 0.0f), pool);
  ASSERT_EQ(lit.pages.size(), 1u);
  ASSERT_TRUE(lit.pages[0]);
  EXPECT_EQ(lit.pages[0]->width, 4u);
  EXPECT_EQ(lit.pages[0]->halves.size(), 4u * 4 * 8);
  const glm::vec3 near_wall = ambient_of(*lit.pages[0], 4 * 1 + 0), far = ambient_of(*lit.pages[0], 4 * 1 + 3);
  EXPECT_GT(near_wall.r, 0.01f);
  EXPECT_GT(near_wall.r, 4.0f * near_wall.g) << "the bounce carries the wall's colour";
  EXPECT_GT(near_wall.r, far.r) << "more of the wall is seen close to it";
  ASSERT_TRUE(lit.cubes[0]);
  EXPECT_GT((*lit.cubes[0])[1 * 3 + 0], (*lit.cubes[0])[0 * 3 + 0]) << "the cube's -x face looks at the wall";

  // No sun: nothing lights the wall, and the floor stays black.
  const GiResult dark = gi_relight(live, light_with({1, 0, 0}, {0, 0, 0}, 0.0f, 0.0f), pool);
  for (std::size_t t = 0; t < 16; ++t) EXPECT_EQ(ambient_of(*dark.pages[0], t), glm::vec3(0.0f)) << t;

  // The sky alone lights the floor in the sky's colour; more bounces add light.
  Light sky_only = light_with({1, 0, 0}, {0, 0, 0}, 1.0f, 0.0f);
  sky_only.bounces = 0;
  const glm::vec3 sky0 = ambient_of(*gi_relight(live, sky_only, pool).pages[0], 10);
  sky_only.bounces = 4;
  const glm::vec3 sky4 = ambient_of(*gi_relight(live, sky_only, pool).pages[0], 10);
  EXPECT_GT(sky0.b, sky0.r);
  EXPECT_GE(sky4.r, sky0.r);
}

TEST(GiLiveSolve, AClosedBoxStaysDark) {
  eng::TaskPool pool("gi test", 3);
  bake::GiLiveScene live = closed_box();
  bake::gi_trace_links(live, pool, [] {});
  for (std::uint32_t link : live.solution.texel_links) EXPECT_NE(link, bake::kLinkSky);
  const GiResult r = gi_relight(live, light_with(glm::normalize(glm::vec3(1, 1, 2)), {5, 5, 5}, 1.2f, 0.0f), pool);
  ASSERT_TRUE(r.pages[0]);
  for (std::uint16_t h : r.pages[0]->halves) EXPECT_EQ(half_value(h), 0.0f);
  ASSERT_TRUE(r.cubes[0]);
  for (float v : *r.cubes[0]) EXPECT_EQ(v, 0.0f);
}

TEST(GiLiveSolve, LampNamesAndTheWorldSun) {
  struct Case {
    const char* name;
    bool lamp;
  };
  const Case cases[] = {{"com_fluo_light_on", true},   {"hanging_lamp_on", true},     {"bulb_on_wire", true},
                        {"lantern_on", true},          {"hanging_lamp", false},       {"lightning_rod_on", false},
                        {"lighthouse_lamp_on", false}, {"crate_on_pallet", false},    {"light_on", true},
                        {"sconce_on", false}};
  for (const Case& c : cases) EXPECT_EQ(bake::gi_lamp_name(c.name), c.lamp) << c.name;

  drelk::GfxWorldAsset world;
  world.sun.angles = {90.0f, 0.0f, 0.0f};  // pitch 90: (cos p cos y, cos p sin y, -sin p) is straight down
  world.sun.sun_color = {0, 0, 0};
  world.sun.sun_light = 2.0f;
  world.sun.ambient_scale = 0.5f;
  const auto [dir, colour] = bake::gi_world_sun(world);
  EXPECT_NEAR(dir.z, -1.0f, 1e-6f);
  EXPECT_EQ(colour, Vec3(0.0f)) << "a black sun has no colour (its largest channel floors at 0.001)";
  world.sun.sun_color = {1.0f, 0.5f, 0.25f};
  const Vec3 c = bake::gi_world_sun(world).second;
  EXPECT_NEAR(c.r, 1.5f * 12000.0f / 9424.778f, 1e-3f);
  EXPECT_NEAR(c.g / c.r, 0.5f, 1e-6f);
}

TEST(GiLiveSolve, SameResultOnEveryRun) {
  auto run = [] {
    eng::TaskPool pool("gi test", 3);
    bake::GiLiveScene live = wall_and_floor();
    bake::gi_trace_links(live, pool, [] {});
    return std::pair(live.solution.point_links, gi_relight(live, light_with({1, 0, 0.2f}, {3, 2, 1}, 1.0f, 0.05f), pool));
  };
  const auto a = run(), b = run();
  EXPECT_EQ(a.first, b.first);
  ASSERT_TRUE(a.second.pages[0] && b.second.pages[0]);
  EXPECT_EQ(a.second.pages[0]->halves, b.second.pages[0]->halves);
  EXPECT_EQ(a.second.cubes, b.second.cubes);
}

TEST(GiLiveRequests, QuantisedSettings) {
  SunSample sample;
  sample.sun_present = true;
  sample.to_sun = {0.3021f, -0.0019f, 0.9533f};
  sample.colour_present = true;
  sample.colour = {1.0f, 0.811f, 0.509f};
  sample.strength = 2.999f;
  sample.night = 0.26f;
  const GiRequest r = gi_settings(sample);
  EXPECT_TRUE(r.sun_present);
  EXPECT_NEAR(r.to_sun.x, 0.304f, 1e-6f);  // 75.525 steps round up
  EXPECT_NEAR(r.to_sun.y, 0.0f, 1e-6f);
  EXPECT_NEAR(r.to_sun.z, 0.952f, 1e-6f);
  EXPECT_NEAR(r.sun_colour.g, 0.82f, 1e-6f);
  EXPECT_NEAR(r.sun_colour.b, 0.5f, 1e-6f);
  EXPECT_NEAR(r.sun_strength, 3.0f, 1e-6f);
  EXPECT_NEAR(r.night, 0.25f, 1e-6f);
  // The sky uses the sample's own night: 1 - 0.13 = 0.87 to 0.88, times 1.2.
  EXPECT_NEAR(r.sky, 0.88f * 1.2f, 1e-5f);
  EXPECT_NEAR(r.albedo, 1.7f, 1e-6f);
  EXPECT_EQ(r.bounces, 4u);
  EXPECT_NEAR(r.lamp_lumens, 150000.0f, 1e-2f);
  EXPECT_NEAR(r.lamp_range, 196.8504f, 1e-3f);

  const GiRequest none = gi_settings(SunSample{});
  EXPECT_FALSE(none.sun_present);
  EXPECT_EQ(none.to_sun, glm::vec3(0.0f));
  EXPECT_EQ(none.sun_colour, glm::vec3(0.0f));
  EXPECT_EQ(none.sun_strength, 1.0f);
  EXPECT_EQ(none, gi_settings(SunSample{})) << "the same sample gives an equal request";

  EXPECT_NEAR(to_map_axes({0, 1, 0}).z, 1.0f, 1e-6f);
  EXPECT_NEAR(to_map_axes({0, 0, 1}).y, -1.0f, 1e-6f);
  EXPECT_EQ(to_map_axes({0, 0, 0}), glm::vec3(0.0f));
}

TEST(GiLiveRequests, TheLightOfARequest) {
  GiRequest r = gi_settings(SunSample{});
  // No sun and no colour: the scene's own direction and chroma, at its brightness.
  Light l = light_for(r, {0, 0, 1}, {4, 2, 1});
  EXPECT_EQ(l.to_sun, glm::vec3(0, 0, 1));
  EXPECT_EQ(l.sun, glm::vec3(4, 2, 1));
  EXPECT_EQ(l.sky_tint, glm::vec3(1.0f));
  EXPECT_EQ(l.night_sky, glm::vec3(0.0f));
  // Full night: the sky tinted blue, the night sky's ambient, the moon boost.
  r.night = 1.0f;
  r.sun_present = true;
  r.to_sun = {0, 3, 4};
  r.sun_colour = {0.5f, 1.0f, 0.5f};
  l = light_for(r, {0, 0, 1}, {4, 2, 1});
  EXPECT_NEAR(l.to_sun.y, 0.6f, 1e-6f);
  EXPECT_NEAR(l.sky_tint.r, 0.62f, 1e-6f);
  EXPECT_NEAR(l.sky_tint.b, 1.15f, 1e-6f);
  EXPECT_NEAR(l.night_sky.r, 0.048f, 1e-6f);
  EXPECT_NEAR(l.night_sky.g, 0.06f, 1e-6f);
  EXPECT_NEAR(l.night_sky.b, 0.08f, 1e-6f);
  EXPECT_NEAR(l.sun.g, 4.0f * 2.0f, 1e-5f) << "chroma x brightest default channel x strength x boost";
  EXPECT_EQ(light_text(Light{}).substr(0, 40), "Light { to_sun: [0.0, 0.0, 0.0], sun: [0");
}

TEST(GiLiveRequests, CleaningAndFittingResults) {
  GiResult r;
  bake::HalfPage p{2, 1, std::vector<std::uint16_t>(2 * 1 * 8, 0x3C00)};  // 1.0 everywhere
  p.halves[3] = 0x7C00;  // infinity
  p.halves[5] = 0x7E00;  // not a number
  r.pages = {p, p, std::nullopt};
  std::array<float, 18> cube{};
  cube[2] = std::nanf("");
  r.cubes = {cube, std::nullopt};
  const std::size_t zeroed = clean_result(r, {std::pair(2u, 1u), std::pair(4u, 2u), std::pair(1u, 1u)});
  // Two in the page kept at its size, each copied to four texels of the
  // doubled page, and one in the cube.
  EXPECT_EQ(zeroed, 2u + 8u + 1u);
  ASSERT_TRUE(r.pages[0] && r.pages[1]);
  EXPECT_EQ(r.pages[1]->width, 4u);
  EXPECT_EQ(r.pages[1]->halves.size(), 4u * 2 * 8);
  EXPECT_FALSE(r.pages[2]);
  EXPECT_EQ((*r.cubes[0])[2], 0.0f);
  EXPECT_FALSE(bake::gi_fit_page(p, std::nullopt)) << "a page without a target is absent";
}

// The two systems around a worker whose trace is the wall scene.
struct Rig {
  eng::App app;
  eng::Entity sun;
  eng::Handle<eng::Image> page;
  Rig(bool traced) {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(20)));
    app.init_resource<eng::Assets<eng::Image>>();
    app.init_state<GameState>(GameState::InGame);
    app.add_plugin<GiLivePlugin>();
    eng::Image image;
    image.format = eng::ImageFormat::Rgba16Float;
    image.width = 4;
    image.height = 8;
    image.data.assign(4 * 8 * 8, 0);
    page = w().resource_mut<eng::Assets<eng::Image>>().add(std::move(image));
    eng::DirectionalLight light;
    light.illuminance = 10000.0f;
    sun = w().spawn(eng::Name{"sun"}, light, eng::GlobalTransform{});
    SolveFn solve = [traced](std::string_view, eng::TaskPool& pool) -> base::Result<bake::GiLiveScene> {
      if (!traced) return base::fail("no scene here");
      bake::GiLiveScene live = wall_and_floor();
      bake::gi_trace_links(live, pool, [] {});
      return live;
    };
    start_gi_live(w(), "mp_test", {page}, solve);
  }
  eng::World& w() { return app.world(); }
};

TEST(GiLiveSystems, RequestsFollowTheSunAndStrength) {
  Rig rig(false);  // the worker ends at once, so the requests stay queued
  auto& queue = *rig.w().resource<GiLive>().link->requests;
  for (int i = 0; i < 20; ++i) rig.app.update();
  std::optional<GiRequest> last;
  while (auto r = queue.try_recv()) last = r;
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->sun_present);
  EXPECT_NEAR(last->to_sun.y, -1.0f, 1e-6f) << "the light's +z in map axes";
  EXPECT_EQ(last->sun_strength, 1.0f);

  rig.w().get_mut<eng::DirectionalLight>(rig.sun)->illuminance = 30000.0f;
  for (int i = 0; i < 20; ++i) rig.app.update();
  last.reset();
  while (auto r = queue.try_recv()) last = r;
  ASSERT_TRUE(last);
  EXPECT_NEAR(last->sun_strength, 3.0f, 1e-6f);
  rig.w().get_mut<eng::DirectionalLight>(rig.sun)->illuminance = 200000.0f;
  for (int i = 0; i < 20; ++i) rig.app.update();
  last.reset();
  while (auto r = queue.try_recv()) last = r;
  ASSERT_TRUE(last);
  EXPECT_NEAR(last->sun_strength, 10.0f, 1e-6f);
  // Nothing changes: nothing more is sent.
  for (int i = 0; i < 20; ++i) rig.app.update();
  EXPECT_FALSE(queue.try_recv());
}

TEST(GiLiveSystems, TheAnswerLandsInThePageImage) {
  Rig rig(true);
  const std::vector<std::uint8_t> before = rig.w().resource<eng::Assets<eng::Image>>().get(rig.page)->data;
  bool changed = false;
  for (int i = 0; i < 3000 && !changed; ++i) {
    rig.app.update();
    changed = rig.w().resource<eng::Assets<eng::Image>>().get(rig.page)->data != before;
    if (!changed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(changed) << "no answer was installed";
  EXPECT_GE(rig.w().resource<GiLive>().last_install, 0.5f) << "the first install waits for half a second of app time";
  // Leaving the match drops the resource; the worker ends on its own.
  rig.w().resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
  rig.app.update();
  EXPECT_FALSE(rig.w().try_resource<GiLive>());
}

}  // namespace
}  // namespace gi_live
