// The dynamic sky drawn offscreen: the compute pass fills the cube in the
// first frame and the camera's skybox shows it; the face cameras it replaced
// write the same cube. The physical sky's zenith
// and horizon follow the hour's sun, the sun disc stands where the sun
// light points, clouds change the sky's pixels, and the classic mode leaves
// the map's own skybox on the camera.
#include <array>
#include <chrono>
#include <cmath>

#include <glm/gtc/packing.hpp>

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/render/compute_world.hpp"
#include "engine/render/offscreen_app_test_support.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/render_test_support.hpp"
#include "game/atmos/setting_text.hpp"
#include "game/atmos/sky.hpp"
#include "game/settings/plugin.hpp"
#include "game/state/current_map.hpp"
#include "game/tune/store.hpp"
#include "game/world/records.hpp"

namespace atmos::sky {
namespace {

constexpr std::uint32_t kSize = 64;
using test_support::kDeg;
using test_support::toward;

struct SkyScene {
  eng::render::test::OffscreenApp off{kSize, kSize};
  eng::Handle<eng::Image> map_sky;
  eng::Entity camera, sun;

  SkyScene(std::uint32_t face_size, glm::vec3 sun_toward, bool face_cameras = false) {
    state::set_current_map("mp_skytest");
    // The clouds drift with the clock: a fixed step keeps two runs of a scene
    // (the compute and the face-camera paths) at the same cloud positions.
    off.app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    SkyPlugin plugin;
    plugin.face_size = face_size;
    plugin.face_cameras = face_cameras;
    off.app.add_plugin(plugin);
    off.app.add_plugin<atmos::climate::ClimatePlugin>();
    off.app.add_plugin<settings::SettingsRecordPlugin>();
    auto& images = world().resource_mut<eng::Assets<eng::Image>>();
    // A light blue skybox, a little lighter overhead; stored as the map's
    // cubes are, with z up, and turned by the camera as the game's are.
    std::array<glm::u8vec4, 6> faces;
    faces.fill({70, 110, 190, 255});
    faces[4] = {90, 130, 210, 255};
    map_sky = images.add(eng::Image::solid_cube(1, faces, eng::ImageFormat::Rgba8Unorm));
    world().insert_resource(world::MapSkyCube{map_sky});
    camera = off.camera(eng::Skybox{map_sky, 1.0f, world::kSkyTurn}, eng::Exposure::from_multiplier(1.0f));
    eng::DirectionalLight light;
    light.shadows_enabled = true;
    light.illuminance = 10000.0f;
    // The light's Z axis points toward the sun.
    sun = world().spawn(light, eng::Transform{}.looking_at(-sun_toward, std::abs(sun_toward.y) > 0.99f
                                                                           ? glm::vec3(0, 0, 1)
                                                                           : glm::vec3(0, 1, 0)));
  }
  ~SkyScene() {
    for (const char* k : {"sky.cover.mp_skytest", "sky.physical.mp_skytest"}) tune::look_value_set(k, std::nullopt);
    set_atmos_setting_override(std::nullopt);
  }
  eng::World& world() { return off.world(); }
  // One classic frame: the lights' and cameras' transforms propagate before
  // the sky reads them.
  void settle() { off.app.update(); }
  void look(glm::vec3 dir) {
    *world().get_mut<eng::Transform>(camera) =
        eng::Transform{}.looking_at(dir, std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0));
  }
  glm::vec3 at(const eng::Image& img, std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = off.pixel(img, x, y);
    return {p[0], p[1], p[2]};
  }
};

void dynamic_sky(float cover, bool physical) {
  set_atmos_setting_override(SettingOverride{"dynamic", "off"});
  tune::look_value_set("sky.cover.mp_skytest", cover);
  tune::look_value_set("sky.physical.mp_skytest", physical ? 1.0f : 0.0f);
}

float luma(glm::vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

TEST(SkyRender, ClassicKeepsTheMapSkyboxAndDynamicSwapsInTheCube) {
  SkyScene s(16, toward(0, 40));
  set_atmos_setting_override(SettingOverride{"classic", "off"});
  auto img = s.off.frame();
  ASSERT_TRUE(img);
  EXPECT_TRUE(s.world().get<eng::Skybox>(s.camera)->image.asset == s.map_sky);
  const glm::vec3 classic = s.at(*img, 32, 32);
  EXPECT_GT(classic.b, classic.r + 40) << "the map's blue skybox";

  dynamic_sky(0.0f, false);
  img = s.off.frame();
  ASSERT_TRUE(img);
  const auto& sky = s.world().resource<DynamicSky>();
  EXPECT_TRUE(sky.dynamic);
  EXPECT_TRUE(s.world().get<eng::Skybox>(s.camera)->image.asset == sky.big_cube);
  // The blurred skybox comes through with the same hue.
  const glm::vec3 dynamic = s.at(*img, 32, 10);
  EXPECT_GT(dynamic.b, dynamic.r + 30);
}

// The map's cube has a red top face (+z) and a green +y face. The camera's
// quarter turn shows red overhead and green to the north (-z) in the classic
// sky; the dynamic sky's blur reads the map's cube the same way round, and
// while it shows, the camera's skybox is not turned (its cube is written
// along world directions). Back in the classic sky the turn returns.
TEST(SkyRender, TheMapCubeStandsUprightInBothSkies) {
  SkyScene s(16, toward(0, 40));
  std::array<glm::u8vec4, 6> faces;
  faces.fill({60, 60, 60, 255});
  faces[4] = {200, 40, 40, 255};
  faces[2] = {40, 200, 40, 255};
  *s.world().resource_mut<eng::Assets<eng::Image>>().get_mut(s.map_sky) =
      eng::Image::solid_cube(1, faces, eng::ImageFormat::Rgba8Unorm);
  struct View {
    const char* what;
    glm::vec3 dir;
    int channel;  // the channel that stands out in the middle pixel
  };
  const View views[] = {{"overhead", {0, 1, 0}, 0}, {"north", {0, 0.35f, -1}, 1}};
  auto check = [&](const char* mode) {
    for (const View& v : views) {
      s.look(glm::normalize(v.dir));
      auto img = s.off.frame();
      ASSERT_TRUE(img);
      const glm::vec3 px = s.at(*img, 32, 32);
      for (int k = 0; k < 3; ++k)
        if (k != v.channel) {
          EXPECT_GT(px[v.channel], px[k] + 30) << mode << ", " << v.what << ": " << px.r << "," << px.g << "," << px.b;
        }
    }
  };
  set_atmos_setting_override(SettingOverride{"classic", "off"});
  check("classic");
  dynamic_sky(0.0f, false);
  check("dynamic");
  const eng::Skybox* sky = s.world().get<eng::Skybox>(s.camera);
  EXPECT_TRUE(sky->image.asset == s.world().resource<DynamicSky>().big_cube);
  EXPECT_FLOAT_EQ(sky->rotation.w, 1.0f);
  set_atmos_setting_override(SettingOverride{"classic", "off"});
  check("classic again");
  sky = s.world().get<eng::Skybox>(s.camera);
  EXPECT_TRUE(sky->image.asset == s.map_sky);
  EXPECT_NEAR(sky->rotation.x, world::kSkyTurn.x, 1e-6f);
  EXPECT_NEAR(sky->rotation.w, world::kSkyTurn.w, 1e-6f);
}

TEST(SkyRender, PhysicalZenithAndHorizonFollowTheHour) {
  struct Hour {
    const char* what;
    float sun_pitch;
  };
  const Hour hours[] = {{"noon", 70}, {"dusk", 3}};
  glm::vec3 zenith[2], horizon[2];
  for (int i = 0; i < 2; ++i) {
    const glm::vec3 sun = toward(90, hours[i].sun_pitch);
    SkyScene s(16, sun);
    dynamic_sky(0.0f, true);
    climate::TimeOfDay tod;
    tod.showcase = true;
    tod.sun_direction = sun;
    tod.sun_illuminance = 10000;
    s.world().insert_resource(tod);
    s.look({0, 1, 0});
    auto up = s.off.frame();
    ASSERT_TRUE(up);
    zenith[i] = s.at(*up, 32, 32);
    s.look({0, 0, -1});
    auto ahead = s.off.frame();
    ASSERT_TRUE(ahead);
    horizon[i] = s.at(*ahead, 32, 34);
  }
  EXPECT_GT(zenith[0].b, zenith[0].r + 20) << "a blue noon zenith";
  EXPECT_GT(luma(zenith[0]), luma(zenith[1]) + 10) << "a darker zenith at dusk";
  // At dusk the horizon away from the sun loses its blue against the noon one.
  EXPECT_GT(horizon[0].b - horizon[0].r, horizon[1].b - horizon[1].r + 10);
}

TEST(SkyRender, SunDiscStandsWhereTheSunLightPoints) {
  struct Case {
    float yaw;  // degrees right of the view
  };
  for (const Case& c : {Case{0}, Case{10}, Case{-15}}) {
    SkyScene s(128, toward(c.yaw, 0.5f));
    s.settle();
    dynamic_sky(0.0f, false);
    s.look({0, 0, -1});
    auto img = s.off.frame();
    ASSERT_TRUE(img);
    std::uint32_t best_x = 0;
    float best = -1;
    for (std::uint32_t x = 0; x < kSize; ++x) {
      const float l = luma(s.at(*img, x, 31)) + luma(s.at(*img, x, 32));
      if (l > best) best = l, best_x = x;
    }
    // The camera's 45-degree view: half the width is tan(22.5 degrees).
    const float expected = 32.0f + 32.0f * std::tan(c.yaw * kDeg) / std::tan(22.5f * kDeg);
    EXPECT_NEAR(static_cast<float>(best_x), expected, 2.0f) << c.yaw;
    EXPECT_GT(best, 2 * 250.0f) << "the disc is saturated";
  }
}

TEST(SkyRender, CloudsChangeTheSkyPixels) {
  glm::vec3 seen[2];
  const float covers[] = {0.0f, 0.9f};
  for (int i = 0; i < 2; ++i) {
    SkyScene s(16, toward(60, 50));
    s.settle();
    dynamic_sky(covers[i], false);
    s.look({0, 1, 0});
    auto img = s.off.frame();
    ASSERT_TRUE(img);
    seen[i] = s.at(*img, 32, 32);
  }
  EXPECT_GT(glm::length(seen[1] - seen[0]), 20.0f) << "a cloud deck over the blue zenith";
}

// The big cube's six faces as written, in linear values.
std::vector<float> cube_texels(eng::World& world, const eng::Handle<eng::Image>& cube) {
  std::vector<float> out;
  for (std::uint32_t face = 0; face < 6; ++face) {
    auto bytes = eng::read_storage_image(world, cube, face);
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    if (!bytes) return {};
    const auto* half = reinterpret_cast<const std::uint16_t*>(bytes->data());
    for (std::size_t i = 0; i < bytes->size() / 2; ++i) out.push_back(glm::unpackHalf1x16(half[i]));
  }
  return out;
}

// The compute pass writes, texel for texel, the cube the face cameras it
// replaced draw (clear sky with its sun, and a cloud deck); it is timed as
// "dynamic_sky" while no camera carries that span any more.
TEST(SkyRender, ComputePassWritesTheCubeTheFaceCamerasDrew) {
  for (const float cover : {0.0f, 0.7f}) {
    std::vector<float> cubes[2];
    for (int path = 0; path < 2; ++path) {
      SkyScene s(16, toward(30, 20), path == 1);
      s.settle();
      dynamic_sky(cover, false);
      s.world().resource_mut<eng::RenderDiagnostics>().gpu_timing = true;
      ASSERT_TRUE(s.off.frame(3));
      const auto& sky = s.world().resource<DynamicSky>();
      ASSERT_TRUE(sky.dynamic);
      cubes[path] = cube_texels(s.world(), sky.big_cube);
      EXPECT_EQ(s.world().query<const SkyFaceCamera>().count(), path == 1 ? 12u : 0u);
      if (path == 0) {
        EXPECT_TRUE(s.world().has_resource<SkyBindGroup>());
        for (auto [e, span] : s.world().query<const eng::GpuSpanName>()) EXPECT_NE(span.name, "dynamic_sky");
        EXPECT_TRUE(s.world().resource<eng::RenderDiagnostics>().series.contains("render/dynamic_sky/elapsed_gpu"))
            << "the compute pass's span";
      }
      EXPECT_EQ(s.off.validation_errors(), 0u);
    }
    ASSERT_EQ(cubes[0].size(), 16u * 16 * 4 * 6);
    ASSERT_EQ(cubes[1].size(), cubes[0].size());
    double lit = 0;
    for (std::size_t i = 0; i < cubes[0].size(); ++i) {
      ASSERT_NEAR(cubes[0][i], cubes[1][i], 2e-3f + 2e-3f * std::abs(cubes[1][i]))
          << "cover " << cover << " texel " << i / 4;
      lit += cubes[0][i];
    }
    EXPECT_GT(lit, 0.0) << "the cube was written";
  }
}

// A frame whose update stops (no sun light) dispatches nothing, so the cube
// keeps what it holds; with the sun back the passes run again.
TEST(SkyRender, NoDispatchWhileTheUpdateStops) {
  SkyScene s(16, toward(30, 20));
  s.settle();
  dynamic_sky(0.0f, false);
  ASSERT_TRUE(s.off.frame(2));
  const auto& sky = s.world().resource<DynamicSky>();
  const std::vector<float> before = cube_texels(s.world(), sky.big_cube);
  s.world().despawn(s.sun);
  ASSERT_TRUE(s.off.frame(2));
  EXPECT_FALSE(s.world().has_resource<SkyBindGroup>()) << "nothing prepared while the update stops";
  EXPECT_EQ(cube_texels(s.world(), s.world().resource<DynamicSky>().big_cube), before);
  eng::DirectionalLight light;
  light.shadows_enabled = true;
  s.world().spawn(light, eng::Transform{}.looking_at(-toward(60, 30), glm::vec3(0, 1, 0)));
  ASSERT_TRUE(s.off.frame(2));
  EXPECT_TRUE(s.world().has_resource<SkyBindGroup>());
}

// Workgroups of 8 x 8 texels over the planned rows and faces.
TEST(SkyRender, WorkgroupsCoverThePlannedRows) {
  struct Case {
    std::uint32_t width, rows, faces;
    glm::uvec3 want;
  };
  for (const Case& c : {Case{1024, 64, 1, {128, 8, 1}}, Case{384, 384, 3, {48, 48, 3}}, Case{256, 64, 1, {32, 8, 1}},
                        Case{16, 5, 6, {2, 1, 6}}}) {
    SkyPass p;
    p.width = c.width;
    p.rows = c.rows;
    p.faces = c.faces;
    EXPECT_EQ(sky_workgroups(p), c.want) << c.width << " " << c.rows;
  }
}

}  // namespace
}  // namespace atmos::sky
