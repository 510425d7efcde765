// God rays: the per-camera settings from the sun's place, the view and the
// light, the quality switch with its override and environment, and the
// component following them on the world cameras.
#include "game/atmos/climate.hpp"
#include "game/atmos/godrays.hpp"

#include <cmath>
#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/render/blocks.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/setting_text.hpp"
#include "game/player/view_model_sun.hpp"
#include "game/settings/plugin.hpp"
#include "game/settings/settings.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/state.hpp"

namespace atmos::godrays {
namespace {

constexpr float kDeg = 0.017453292f;

// A camera at the origin looking down -z with a 90-degree square view, and a
// sun `yaw` degrees to the right of the view and `pitch` degrees up.
GodRays rays_for(float yaw, float pitch, float lux = 12000.0f, std::optional<float> gain = std::nullopt,
                 std::optional<glm::vec3> haze = std::nullopt, glm::vec3 color = {1, 1, 1}) {
  // With 90 degrees and a square picture, the screen edge lies at exactly 45 degrees and a sun at
  // yaw a lands at x = tan(a). This makes the expected positions easy to work out.
  const glm::mat4 clip = eng::render::perspective_rh_zo(90.0f * kDeg, 1.0f, 0.1f, 2000.0f);
  // Yaw 0 and pitch 0 give (0, 0, -1), straight ahead; positive yaw turns towards +x and positive
  // pitch towards +y.
  const glm::vec3 toward{std::sin(yaw * kDeg) * std::cos(pitch * kDeg), std::sin(pitch * kDeg),
                         -std::cos(yaw * kDeg) * std::cos(pitch * kDeg)};
  // The camera matrix is the identity, and a weather factor of 1 leaves the strength to the sun,
  // the view and the gain.
  return god_rays_for(glm::mat4(1), clip, {toward, color, lux}, haze, 1.0f, gain);
}

TEST(GodRays, StrengthFollowsWhereTheSunStandsAndItsLight) {
  const float half = 2.5f;  // 5 (1 - S(0.5)) with the view facing the sun
  struct Case {
    const char* what;
    float yaw, pitch, lux;
    float strength;
  };
  // atan(1.25) puts the sun at x = 1.25, where the edge fade is halfway, and atan(1.5) puts it
  // where the fade ends. The last two light levels fall outside the clamp: 1200 lux gives 5 x 0.5
  // and 20000 gives 5 x 1.3.
  const Case cases[] = {
      {"straight ahead", 0, 0, 12000, 5.0f},
      {"on screen at the edge", 45, 0, 12000, 5.0f},
      {"an eighth of the screen beyond the edge", std::atan(1.25f) / kDeg, 0, 12000, half},
      {"a quarter beyond the edge", std::atan(1.5f) / kDeg, 0, 12000, 0.0f},
      {"behind the camera", 180, 0, 12000, 0.0f},
      {"a dim sun takes the floor factor", 0, 0, 1200, 2.5f},
      {"a bright sun takes the ceiling", 0, 0, 20000, 6.5f},
  };
  for (const Case& c : cases) {
    const GodRays r = rays_for(c.yaw, c.pitch, c.lux);
    EXPECT_NEAR(r.strength, c.strength, 1e-3f) << c.what;
    EXPECT_FLOAT_EQ(r.cap, 0.25f) << c.what;
    EXPECT_FLOAT_EQ(r.density, 0.6f) << c.what;
  }
  const GodRays away = rays_for(180, 0);
  // Behind the camera no screen place is stored, so the default middle remains.
  EXPECT_EQ(away.sun_uv, glm::vec2(0.5f, 0.5f));
  // Right of and above the middle of the picture: uv x past 0.5, y before it.
  const GodRays up_right = rays_for(20, 10);
  EXPECT_GT(up_right.sun_uv.x, 0.5f);
  EXPECT_LT(up_right.sun_uv.y, 0.5f);
  // Twice the full 5, which shows that the gain can go past the light's ceiling of 1.3.
  EXPECT_NEAR(rays_for(0, 0, 12000, 2.0f).strength, 10.0f, 1e-3f) << "the gain";
}

TEST(GodRays, ColourTakesAShareOfTheHazeAndPeaksAtOne) {
  // Without haze the colour is only divided by its brightest channel, 2.
  const GodRays plain = rays_for(0, 0, 12000, std::nullopt, std::nullopt, {2.0f, 1.0f, 0.5f});
  EXPECT_NEAR(plain.color.r, 1.0f, 1e-6f);
  EXPECT_NEAR(plain.color.g, 0.5f, 1e-6f);
  EXPECT_NEAR(plain.color.b, 0.25f, 1e-6f);
  // A blue haze: 0.7 white + 0.3 white x (0, 0, 1) / 1.
  const GodRays hazed = rays_for(0, 0, 12000, std::nullopt, glm::vec3(0, 0, 0.5f));
  EXPECT_NEAR(hazed.color.r, 0.7f, 1e-6f);
  EXPECT_NEAR(hazed.color.b, 1.0f, 1e-6f);
}

TEST(GodRays, RainAndNightTakeThemAway) {
  struct Case {
    // Rain fades the rays linearly up to 0.6 and night does so up to 1; the last case has both at
    // half, giving a quarter.
    float rain, night, want;
  } cases[] = {{0, 0, 1}, {0.3f, 0, 0.5f}, {0.6f, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3f, 0.5f, 0.25f}};
  for (const Case& c : cases) EXPECT_NEAR(climate_factor(c.rain, c.night), c.want, 1e-6f) << c.rain << " " << c.night;
}

TEST(GodRays, QualityComesFromTheOverrideTheEnvironmentOrTheSetting) {
  for (const char* q : {"low", "high"}) EXPECT_TRUE(quality_gives_god_rays(q)) << q;
  // Upper case is refused here because lower-casing is left to volumetric_setting, as the checks
  // below show.
  for (const char* q : {"off", "", "medium", "HIGH"}) EXPECT_FALSE(quality_gives_god_rays(q)) << q;
  settings::Settings store;
  store.values["r_volumetric"] = "Low";
  settings::read_typed(store);
  ::unsetenv("TARNWICK_VOLUMETRIC");
  EXPECT_EQ(volumetric_setting(store), "low") << "the setting, lower-cased";
  ::setenv("TARNWICK_VOLUMETRIC", "HIGH", 1);
  EXPECT_EQ(volumetric_setting(store), "high") << "the variable, lower-cased";
  // The variable still says HIGH at this point, so the next check also proves that the override
  // comes first.
  set_atmos_setting_override(SettingOverride{"dynamic", "Off"});
  EXPECT_EQ(volumetric_setting(store), "Off") << "the override, as stored";
  EXPECT_EQ(sky_setting(store), "dynamic");
  // The override covers the sky and volumetric settings; asking for another name yields none.
  EXPECT_EQ(atmos_setting_override("r_aa"), std::nullopt);
  // The override outlives the store it was tested with, so it is cleared here, like the variable,
  // to keep it from leaking into later tests.
  set_atmos_setting_override(std::nullopt);
  ::unsetenv("TARNWICK_VOLUMETRIC");
  EXPECT_EQ(volumetric_setting(settings::Settings{}), "");
}

TEST(GodRays, WorldCamerasCarryThemWhileTheQualityAndASunAllow) {
  ::unsetenv("TARNWICK_VOLUMETRIC");
  ::unsetenv("TARNWICK_GODRAYS_GAIN");
  // Both variables are cleared above so that the quality comes from the record and no gain alters
  // the expected strength.
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<settings::SettingsRecordPlugin>();
  app.add_plugin<GodRaysPlugin>();
  app.add_plugin<atmos::climate::ClimatePlugin>();
  settings::Settings& record = app.world().resource_mut<settings::Settings>();
  record.values["r_volumetric"] = "low";
  settings::read_typed(record);
  // The default transform sits at the origin and looks down -z. SlotCamera is what makes this a
  // world camera.
  const eng::Entity cam = app.world().spawn(splitscreen::SlotCamera{0}, eng::Camera{}, eng::Transform{},
                                            eng::PerspectiveProjection{});
  // The same camera without SlotCamera, which the system's query must pass over.
  const eng::Entity other = app.world().spawn(eng::Camera{}, eng::Transform{}, eng::PerspectiveProjection{});
  // The view model's own sun never counts; the map's sun stands ahead.
  app.world().spawn(
      eng::DirectionalLight{.color = {1, 1, 1}, .illuminance = 50000.0f, .soft_shadow_size = std::nullopt},
      player::ViewModelSun{0}, eng::Transform::from_xyz(0, 0, 0).looking_at({0, 0, -1}));
  // Looking at +z turns the light's own Z axis to -z, so the sun stands straight ahead of the
  // camera. The view model's light faces the other way, and taking it by mistake would give
  // strength 0.
  const eng::Entity sun = app.world().spawn(
      eng::DirectionalLight{.color = {1, 1, 1}, .illuminance = 12000.0f, .soft_shadow_size = std::nullopt},
      eng::Transform::from_xyz(0, 0, 0).looking_at({0, 0, 1}));
  // The component arrives through a command, so two updates are run here and after each later
  // change, giving it time to appear or go.
  app.update();
  app.update();
  const GodRays* rays = app.world().get<GodRays>(cam);
  ASSERT_NE(rays, nullptr);
  // 12000 lux straight ahead gives the full 5, so the brighter 50000 lux light has not been used.
  EXPECT_NEAR(rays->strength, 5.0f, 1e-3f);
  EXPECT_FALSE(app.world().has<GodRays>(other)) << "only world cameras";
  app.world().insert_resource(splitscreen::LocalPlayerCount{2});
  app.update();
  app.update();
  EXPECT_FALSE(app.world().has<GodRays>(cam)) << "split screen";
  // Back to one player, the rays must return on the same camera without being set up again.
  app.world().insert_resource(splitscreen::LocalPlayerCount{1});
  app.update();
  app.update();
  EXPECT_TRUE(app.world().has<GodRays>(cam));
  // The view model's light is still in the world, so the rays go only if the search really leaves
  // it out.
  app.world().despawn(sun);
  app.update();
  app.update();
  EXPECT_FALSE(app.world().has<GodRays>(cam)) << "the view model's sun alone is no sun";
}

}  // namespace
}  // namespace atmos::godrays
