// Live lighting on tiny synthetic scenes: a sunlit red wall bounces its
// colour onto the floor beside it, a closed box stays dark, and a trace
// and solve give the same result on every run; the quantised requests,
// the light of a request, the two main-thread systems with a worker, and
// the answers relighting the light grid, its volume and a model drawn in it.
#include "game/gi_live/gi_live.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <thread>

#include <pthread.h>

#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/task.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/render_test_fixture.hpp"
#include "game/bake/denoise.hpp"
#include "game/model_lighting/light_grid.hpp"
#include "game/settings/plugin.hpp"
#include "game/state/game_state.hpp"
#include "game/tune/store.hpp"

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
  // Two in the page kept at its size and one in the cube; in the doubled
  // page every texel blended from a value that is not finite: the infinity
  // reaches three of the four columns of both rows, the NaN all eight texels.
  EXPECT_EQ(zeroed, 2u + (6u + 8u) + 1u);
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
    app.add_plugin<settings::SettingsRecordPlugin>();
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
    start_gi_live(w(), "mp_test", {page}, false, solve);
  }
  eng::World& w() { return app.world(); }
};

// The worker runs on a thread of its own named "gi-live": the trace is made there.
TEST(GiLiveSystems, TheWorkerThreadIsNamedGiLive) {
  eng::World w;
  w.init_resource<eng::Assets<eng::Image>>();
  auto name = std::make_shared<std::promise<std::string>>();
  SolveFn solve = [name](std::string_view, eng::TaskPool&) -> base::Result<bake::GiLiveScene> {
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    name->set_value(buf);
    return base::fail("no scene here");
  };
  auto seen = name->get_future();
  start_gi_live(w, "mp_test", {}, false, solve);
  ASSERT_EQ(seen.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(seen.get(), "gi-live");
}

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

// ---- the light grid relit by the answers ----

using model_lighting::AmbientCube;
using model_lighting::CellPoint;

std::array<float, 18> cube18(float base) {
  std::array<float, 18> c{};
  for (int i = 0; i < 18; ++i) c[i] = base + 0.01f * float(i);
  return c;
}
AmbientCube ambient(const std::array<float, 18>& c) {
  AmbientCube a;
  for (int f = 0; f < 6; ++f) a[f] = glm::vec3(c[3 * f], c[3 * f + 1], c[3 * f + 2]);
  return a;
}
glm::vec3 mean_of(const AmbientCube& a) {
  glm::vec3 m(0.0f);
  for (const glm::vec3& f : a) m += f;
  return m / 6.0f;
}
// The volume's word for face slot s (engine +X, -X, +Y, -Y, +Z, -Z) of
// cell (i, j, k): texel (i, h nz + k, a ny + (ny - 1 - j)) of an
// nx x 2nz x 3ny texture.
std::uint32_t volume_word(std::span<const std::uint8_t> bytes, std::array<std::uint64_t, 3> size, std::uint64_t i,
                          std::uint64_t j, std::uint64_t k, int s) {
  const std::uint64_t nx = size[0], ny = size[1], nz = size[2];
  const std::uint64_t a = std::uint64_t(s / 2), h = std::uint64_t(s % 2);
  const std::uint64_t texel = ((a * ny + (ny - 1 - j)) * (2 * nz) + (h * nz + k)) * nx + i;
  std::uint32_t w = 0;
  std::memcpy(&w, bytes.data() + 4 * texel, 4);
  return w;
}
// The cube face each slot shows: engine y is the map's z, engine z the map's -y.
constexpr int kFaceOfSlot[6] = {0, 1, 4, 5, 3, 2};

// Checks a relit grid against the cubes it was relit with, cell by cell:
// the texels, the cells' colours and samples, the points' cubes.
void expect_grid_shows(const model_lighting::LightGrid& grid, const model_lighting::GridVolume& volume,
                       std::span<const std::uint8_t> texels,
                       const std::vector<std::optional<std::array<float, 18>>>& cubes) {
  ASSERT_EQ(texels.size(), volume.size[0] * volume.size[1] * volume.size[2] * 24);
  std::size_t c = 0;
  for (std::uint64_t k = 0; k < volume.size[2]; ++k)
    for (std::uint64_t j = 0; j < volume.size[1]; ++j)
      for (std::uint64_t i = 0; i < volume.size[0]; ++i, ++c) {
        const CellPoint cp = volume.cell_point[c];
        const bool has = cp.present && cp.point < cubes.size() && cubes[cp.point];
        const AmbientCube cube = has ? ambient(*cubes[cp.point]) : AmbientCube{};
        // The texels hold the faces after the map's contrast step, which
        // without tweaks only clamps at zero: max(m + (f - m), 0).
        const glm::vec3 m = mean_of(cube);
        for (int s = 0; s < 6; ++s)
          EXPECT_EQ(volume_word(texels, volume.size, i, j, k, s),
                    has ? model_lighting::encode_rgb9e5(glm::max(m + (cube[kFaceOfSlot[s]] - m), glm::vec3(0.0f))) : 0u)
              << "cell " << c << " slot " << s;
        EXPECT_EQ(grid.cell_colour.at(c), has ? mean_of(cube) : glm::vec3(0.0f)) << "cell " << c;
        // The cell's centre in engine metres: map inches (32 I - 131072, 32 J - 131072, 64 K - 131072).
        const glm::vec3 in(32.0f * float(grid.origin[0] + i) - 131072.0f, 32.0f * float(grid.origin[1] + j) - 131072.0f,
                           64.0f * float(grid.origin[2] + k) - 131072.0f);
        const glm::vec3 sample = model_lighting::light_grid_sample(grid, glm::vec3(in.x, in.z, -in.y) * 0.0254f);
        const glm::vec3 want = (has ? mean_of(cube) : glm::vec3(0.0f)) * grid.scale;
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(sample[ch], want[ch], 1e-4f * grid.scale) << "cell " << c;
      }
  ASSERT_EQ(grid.point_cube.size(), cubes.size());
  for (std::size_t p = 0; p < cubes.size(); ++p)
    EXPECT_EQ(grid.point_cube[p], cubes[p] ? ambient(*cubes[p]) : AmbientCube{}) << "point " << p;
}

// A box of four cells along x: the first holds point 0, the next two point
// 1 (the second filled from it), the last point 2.
struct SmallGrid {
  model_lighting::LightGrid grid;
  model_lighting::GridVolume volume;
  SmallGrid() {
    grid.size = volume.size = {4, 1, 1};
    grid.origin = {4096, 4096, 2048};  // cell 0 is centred on the map's origin
    grid.cell_point = volume.cell_point = {{1, 0}, {1, 1}, {1, 1}, {1, 2}};
    grid.cell_colour.assign(4, glm::vec3(0.5f));
    grid.point_cube.assign(3, AmbientCube{});
    grid.scale = 2.0f;
  }
};

TEST(GiLiveGrid, TheCubesRelightTexelsCellsAndPoints) {
  const std::vector<std::optional<std::array<float, 18>>> cubes = {cube18(0.1f), cube18(0.4f), std::nullopt};
  SmallGrid g;
  GridRelight r = relight_grid(cubes, &g.volume, &g.grid);
  ASSERT_TRUE(r.volume && r.cell_colour && r.point_cube);
  g.grid.cell_colour = *r.cell_colour;
  g.grid.point_cube = *r.point_cube;
  expect_grid_shows(g.grid, g.volume, *r.volume, cubes);
  EXPECT_EQ((*r.cell_colour)[2], (*r.cell_colour)[1]) << "a filled cell shows its point's cube";
  EXPECT_EQ((*r.cell_colour)[3], glm::vec3(0.0f)) << "a point without a cube leaves its cells black";

  struct Case {
    const char* what;
    std::size_t cell_colours, point_cubes;
    bool volume, grid;
    bool want_volume, want_cells, want_points;
  };
  const Case cases[] = {
      {"lengths match", 4, 3, true, true, true, true, true},
      {"cells of another length keep their colours", 5, 3, true, true, true, false, true},
      {"points of another length keep their cubes", 4, 2, true, true, true, true, false},
      {"no volume: only the points", 4, 3, false, true, false, false, true},
      {"no grid: only the volume", 4, 3, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    SmallGrid s;
    s.grid.cell_colour.resize(c.cell_colours);
    s.grid.point_cube.resize(c.point_cubes);
    const GridRelight out = relight_grid(cubes, c.volume ? &s.volume : nullptr, c.grid ? &s.grid : nullptr);
    EXPECT_EQ(out.volume.has_value(), c.want_volume) << c.what;
    EXPECT_EQ(out.cell_colour.has_value(), c.want_cells) << c.what;
    EXPECT_EQ(out.point_cube.has_value(), c.want_points) << c.what;
  }
  // A cell whose point lies beyond the answer's list stays black.
  SmallGrid beyond;
  beyond.volume.cell_point[0] = {1, 7};
  const GridRelight out = relight_grid(cubes, &beyond.volume, &beyond.grid);
  EXPECT_EQ((*out.cell_colour)[0], glm::vec3(0.0f));
  for (int s = 0; s < 6; ++s) EXPECT_EQ(volume_word(*out.volume, beyond.volume.size, 0, 0, 0, s), 0u);
}

// Restores a tuning key's overlay when a test ends.
struct TuneOverlay {
  std::string key;
  TuneOverlay(std::string k, float v) : key(std::move(k)) { tune::look_value_set(key, v); }
  ~TuneOverlay() { tune::look_value_set(key, std::nullopt); }
};

TEST(GiLiveGrid, AnInstallWritesOnlyWhatChangesAndTheGridOnlyWithTheSetting) {
  eng::App app;
  app.init_resource<eng::Assets<eng::Image>>();
  eng::World& w = app.world();
  SmallGrid g;
  auto& images = w.resource_mut<eng::Assets<eng::Image>>();
  eng::Image vol;
  vol.format = eng::ImageFormat::Rgb9e5Ufloat;
  vol.width = 4;
  vol.height = 2;
  vol.depth = 3;
  vol.data.assign(4 * 2 * 3 * 4, 0x11);
  g.volume.image = images.add(std::move(vol));
  eng::Image page_image;
  page_image.format = eng::ImageFormat::Rgba16Float;
  page_image.width = 2;
  page_image.height = 2;
  page_image.data.assign(2 * 2 * 8, 0);
  const eng::Handle<eng::Image> page = images.add(std::move(page_image));
  const std::vector<std::uint8_t> baked_volume = images.get(g.volume.image)->data;
  const model_lighting::LightGrid baked = g.grid;
  w.insert_resource(g.grid);
  w.insert_resource(g.volume);
  (void)w.resource_mut<eng::Assets<eng::Image>>().take_events();

  // Which images an install reported modified.
  auto modified = [&] {
    std::vector<eng::AssetId> ids;
    for (const auto& ev : w.resource_mut<eng::Assets<eng::Image>>().take_events())
      if (ev.kind == eng::AssetEvent<eng::Image>::Kind::Modified) ids.push_back(ev.id);
    return ids;
  };
  auto result = [](float base, std::uint16_t half) {
    GiResult r;
    r.cubes = {cube18(base), cube18(base + 0.2f), std::nullopt};
    r.pages = {bake::HalfPage{2, 1, std::vector<std::uint16_t>(2 * 1 * 8, half)}};
    return r;
  };
  const std::vector<eng::Handle<eng::Image>> pages = {page};

  {
    // The setting off: the page changes, the baked grid and its volume do not.
    TuneOverlay off("gi.models", 0.0f);
    install_gi_result(w, pages, result(0.1f, 0x3C00));
    EXPECT_EQ(modified(), std::vector<eng::AssetId>{page.id()});
    EXPECT_EQ(w.resource<eng::Assets<eng::Image>>().get(g.volume.image)->data, baked_volume);
    EXPECT_EQ(w.resource<model_lighting::LightGrid>().cell_colour, baked.cell_colour);
    EXPECT_EQ(w.resource<model_lighting::LightGrid>().point_cube, baked.point_cube);
  }
  // On (the default): the grid follows the answer.
  const GiResult first = result(0.1f, 0x3C00);
  install_gi_result(w, pages, first);
  EXPECT_EQ(modified(), std::vector<eng::AssetId>{g.volume.image.id()}) << "the page already holds these texels";
  expect_grid_shows(w.resource<model_lighting::LightGrid>(), g.volume,
                    w.resource<eng::Assets<eng::Image>>().get(g.volume.image)->data, first.cubes);
  // The same answer again: nothing is written, so nothing is uploaded again.
  install_gi_result(w, pages, first);
  EXPECT_TRUE(modified().empty());
  // Another answer: both images.
  const GiResult second = result(0.3f, 0x4000);
  install_gi_result(w, pages, second);
  EXPECT_EQ(modified().size(), 2u);
  expect_grid_shows(w.resource<model_lighting::LightGrid>(), g.volume,
                    w.resource<eng::Assets<eng::Image>>().get(g.volume.image)->data, second.cubes);
  // A volume image of another size is not overwritten (the renderer would refuse it).
  w.resource_mut<eng::Assets<eng::Image>>().get_mut(g.volume.image)->data.resize(8);
  (void)modified();
  install_gi_result(w, pages, first);
  EXPECT_EQ(modified(), std::vector<eng::AssetId>{page.id()});
  EXPECT_EQ(w.resource<eng::Assets<eng::Image>>().get(g.volume.image)->data.size(), 8u);
}

// The wall scene with two grid points, one beside the wall and one a metre
// and a half from it, traced.
bake::GiLiveScene traced_wall(eng::TaskPool& pool) {
  bake::GiLiveScene live = wall_and_floor();
  live.grid_points.push_back(Vec3(80, 48, 24));
  bake::gi_trace_links(live, pool, [] {});
  return live;
}

// What the worker answers to a request, solved here on a scene traced the same way.
GiResult reference_answer(const GiRequest& r) {
  eng::TaskPool pool("gi reference", 3);
  bake::GiLiveScene live = traced_wall(pool);
  const glm::vec3 to_sun = live.solution.sun_direction, colour = live.solution.sun_colour;
  GiResult out = gi_relight(live, light_for(r, to_sun, colour), pool);
  clean_result(out, {std::pair(4u, 4u)});
  return out;
}

// A live-lit wall scene with its light grid of two cells (cell 0 holds the
// point beside the wall, cell 1 the one away from it), the grid's probe, and
// a white rough quad facing the camera in each cell, drawn offscreen.
struct LitRig {
  static constexpr std::uint32_t kW = 96, kH = 48;
  eng::render::test::OffscreenApp off{kW, kH};
  eng::Entity sun, probe;
  eng::Handle<eng::Image> page;
  std::vector<std::uint8_t> baked_volume;
  model_lighting::LightGrid baked;

  LitRig() {
    eng::World& w = off.world();
    w.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(20)));
    off.app.init_state<GameState>(GameState::InGame);
    off.app.add_plugin<settings::SettingsRecordPlugin>();
    off.app.add_plugin<GiLivePlugin>();
    auto& images = w.resource_mut<eng::Assets<eng::Image>>();
    eng::Image page_image;
    page_image.format = eng::ImageFormat::Rgba16Float;
    page_image.width = 4;
    page_image.height = 8;
    page_image.data.assign(4 * 8 * 8, 0);
    page = images.add(std::move(page_image));

    // The baked grid: a dim grey cube in both cells.
    model_lighting::LightGrid grid;
    grid.size = {2, 1, 1};
    grid.origin = {4096, 4096, 2048};
    grid.cell_point = {{1, 0}, {1, 1}};
    const AmbientCube grey = {glm::vec3(0.05f), glm::vec3(0.05f), glm::vec3(0.05f),
                              glm::vec3(0.05f), glm::vec3(0.05f), glm::vec3(0.05f)};
    grid.cell_colour.assign(2, glm::vec3(0.05f));
    grid.point_cube.assign(2, grey);
    grid.scale = 1.0f;
    const std::vector<std::optional<AmbientCube>> cells = {grey, grey};
    eng::Image vol;
    vol.format = eng::ImageFormat::Rgb9e5Ufloat;
    vol.width = 2;
    vol.height = 2;
    vol.depth = 3;
    vol.data = model_lighting::encode_volume(cells, grid.size);
    vol.sampler = eng::ImageSampler::linear_clamp();
    baked_volume = vol.data;
    const eng::Handle<eng::Image> volume_image = images.add(std::move(vol));
    baked = grid;
    w.insert_resource(grid);
    w.insert_resource(model_lighting::GridVolume{grid.cell_point, volume_image, grid.size, std::nullopt});

    // The probe covers x -4..4 (cell 0 on the left half), y and z -2..2.
    eng::IrradianceVolume v{eng::ImageRef(volume_image), 8.0f};
    v.ambient_cube = true;
    eng::Transform box;
    box.scale = glm::vec3(4, 2, 2);
    probe = w.spawn(eng::Name{"light grid"}, v, box);
    eng::StandardMaterial white;
    white.perceptual_roughness = 1.0f;
    const auto material = w.resource_mut<eng::Assets<eng::StandardMaterial>>().add(white);
    const auto quad = w.resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(1.6f, 1.6f));
    for (float x : {-2.9f, 2.9f})
      w.spawn(eng::Mesh3d{quad}, eng::MeshMaterial3d{material}, eng::Transform::from_xyz(x, 0, 0));
    off.camera_at(eng::Transform::from_xyz(0, 0, 8), eng::Exposure::from_multiplier(1.0f));

    // The sun towards map (1, 0, 0.2): on the wall's face, grazing the
    // floor, and edge-on to the quads, so it lights them only through the grid.
    eng::DirectionalLight light;
    light.illuminance = 10000.0f;
    eng::Transform sun_tf;
    sun_tf.rotation = glm::angleAxis(1.5707964f, glm::normalize(glm::vec3(-0.2f, 1.0f, 0.0f)));
    sun = w.spawn(eng::Name{"sun"}, light, sun_tf);
    SolveFn solve = [](std::string_view, eng::TaskPool& pool) -> base::Result<bake::GiLiveScene> {
      return traced_wall(pool);
    };
    start_gi_live(w, "mp_test", {page}, false, solve);
  }
  // Where a point (x, 0, 0) lands: the camera is 8 m away along +z.
  static glm::uvec2 pixel_of(float x) {
    const float focal = (kH / 2.0f) / std::tan(eng::PerspectiveProjection{}.fov_y / 2);
    return {std::uint32_t(kW / 2.0f + x / 8.0f * focal), kH / 2};
  }
  void expect_pixel(const eng::Image& img, glm::uvec2 at, glm::ivec3 want, const char* what) {
    const glm::ivec3 got = off.rgb(img, at.x, at.y);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], want[ch], 4) << what << " channel " << ch;
  }
  eng::World& w() { return off.world(); }
  const model_lighting::LightGrid& grid() { return w().resource<model_lighting::LightGrid>(); }
  const std::vector<std::uint8_t>& volume_bytes() {
    return w().resource<eng::Assets<eng::Image>>().get(w().resource<model_lighting::GridVolume>().image)->data;
  }
  const std::vector<std::uint8_t>& page_bytes() { return w().resource<eng::Assets<eng::Image>>().get(page)->data; }
  // Runs frames until `done` holds; false when it never does.
  template <class F>
  bool run_until(F&& done) {
    for (int i = 0; i < 6000; ++i) {
      off.app.update();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Runs frames until the request for the sun as it is now has been sent.
  GiRequest request_sent(float strength) {
    const bool sent = run_until([&] {
      const auto& last = w().resource<GiLive>().last_request;
      return last && last->sun_present && last->sun_strength == strength;
    });
    EXPECT_TRUE(sent) << "no request for sun strength " << strength;
    return *w().resource<GiLive>().last_request;
  }
};

std::vector<AmbientCube> point_cubes_of(const GiResult& r) {
  std::vector<AmbientCube> out;
  for (const auto& c : r.cubes) out.push_back(c ? ambient(*c) : AmbientCube{});
  return out;
}
std::vector<std::uint8_t> page_bytes_of(const GiResult& r) {
  const auto& h = r.pages.at(0)->halves;
  const auto* b = reinterpret_cast<const std::uint8_t*>(h.data());
  return std::vector<std::uint8_t>(b, b + 2 * h.size());
}

TEST(GiLiveGrid, TurningTheSunOnAndOffRelightsTheGridAndTheModelsInIt) {
  LitRig rig;
  // The sun on: the answer to its request lands in the grid, its volume and the page.
  const GiRequest on = rig.request_sent(1.0f);
  const GiResult lit = reference_answer(on);
  ASSERT_TRUE(lit.cubes.size() == 2 && lit.cubes[0] && lit.cubes[1]);
  ASSERT_TRUE(rig.run_until([&] { return rig.grid().point_cube == point_cubes_of(lit); }))
      << "the sunlit answer never came";
  expect_grid_shows(rig.grid(), rig.w().resource<model_lighting::GridVolume>(), rig.volume_bytes(), lit.cubes);
  EXPECT_EQ(rig.page_bytes(), page_bytes_of(lit));
  // Beside the wall the -x face sees the sunlit red wall.
  const AmbientCube near_wall = ambient(*lit.cubes[0]);
  EXPECT_GT(near_wall[1].r, 1.5f * near_wall[1].g);

  // A quad facing the camera (engine +z, the map's -y) shows its cell's
  // face slot 4, times the probe's intensity.
  const glm::uvec2 left = LitRig::pixel_of(-2.9f), right = LitRig::pixel_of(2.9f);
  auto expected_pixel = [&](const GiResult& r, int point, float intensity) {
    return eng::render::test::to_srgb8(ambient(*r.cubes[point])[kFaceOfSlot[4]] * intensity);
  };
  const glm::vec3 face0 = ambient(*lit.cubes[0])[kFaceOfSlot[4]], face1 = ambient(*lit.cubes[1])[kFaceOfSlot[4]];
  const float brightest = std::max({face0.r, face0.g, face0.b, face1.r, face1.g, face1.b});
  ASSERT_GT(brightest, 0.0f);
  const float intensity = 0.8f / brightest;
  rig.w().get_mut<eng::IrradianceVolume>(rig.probe)->intensity = intensity;
  auto frame_lit = rig.off.frame(3);
  ASSERT_TRUE(frame_lit);
  rig.expect_pixel(*frame_lit, left, expected_pixel(lit, 0, intensity), "lit, beside the wall");
  rig.expect_pixel(*frame_lit, right, expected_pixel(lit, 1, intensity), "lit, away from the wall");

  // The sun off: only the sky is left, and the grid, the volume and the quads darken with it.
  rig.w().get_mut<eng::DirectionalLight>(rig.sun)->illuminance = 0.0f;
  const GiRequest off = rig.request_sent(0.0f);
  const GiResult dark = reference_answer(off);
  ASSERT_TRUE(rig.run_until([&] { return rig.grid().point_cube == point_cubes_of(dark); }))
      << "the dark answer never came";
  expect_grid_shows(rig.grid(), rig.w().resource<model_lighting::GridVolume>(), rig.volume_bytes(), dark.cubes);
  for (int p = 0; p < 2; ++p) {
    const glm::vec3 d = mean_of(ambient(*dark.cubes[p])), l = mean_of(ambient(*lit.cubes[p]));
    EXPECT_LT(d.r + d.g + d.b, l.r + l.g + l.b) << "point " << p << " is darker without the sun";
  }
  auto frame_dark = rig.off.frame(3);
  ASSERT_TRUE(frame_dark);
  rig.expect_pixel(*frame_dark, left, expected_pixel(dark, 0, intensity), "dark, beside the wall");
  rig.expect_pixel(*frame_dark, right, expected_pixel(dark, 1, intensity), "dark, away from the wall");
  // The change is well beyond the pixels' tolerance, so the two matches above tell the answers apart.
  const glm::ivec3 lit_left = expected_pixel(lit, 0, intensity), dark_left = expected_pixel(dark, 0, intensity);
  EXPECT_GT(std::max({lit_left.r - dark_left.r, lit_left.g - dark_left.g, lit_left.b - dark_left.b}), 12);
  EXPECT_EQ(rig.off.validation_errors(), 0u);
}

TEST(GiLiveGrid, WithTheSettingOffTheBakedGridStays) {
  TuneOverlay models_off("gi.models", 0.0f);
  LitRig rig;
  const GiRequest on = rig.request_sent(1.0f);
  const GiResult lit = reference_answer(on);
  ASSERT_TRUE(rig.run_until([&] { return rig.page_bytes() == page_bytes_of(lit); })) << "the answer never came";
  EXPECT_EQ(rig.grid().point_cube, rig.baked.point_cube);
  EXPECT_EQ(rig.grid().cell_colour, rig.baked.cell_colour);
  EXPECT_EQ(rig.volume_bytes(), rig.baked_volume);
  EXPECT_EQ(model_lighting::light_grid_sample(rig.grid(), glm::vec3(0.0f)), glm::vec3(0.05f));
}

}  // namespace
}  // namespace gi_live
