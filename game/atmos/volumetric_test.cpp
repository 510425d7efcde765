// Sun shafts: the quality switch, the air volume from the map's haze, the
// light scaled up to daylight, the steps in rain, the floor height, the log
// line, and the components following the quality in a match.
#include "game/atmos/climate.hpp"
#include "game/atmos/volumetric.hpp"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/atmos/setting_text.hpp"
#include "game/settings/plugin.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/state.hpp"

namespace atmos::volumetric {
namespace {

// Checks the sun shaft rules first as plain functions over small tables, then through a running
// app. The pure cases fix how quality, player count and light choose the mode, and how haze,
// illuminance, rain, spawns and an environment variable turn into numbers. The last test switches
// the quality in one world and expects fog, marker and air volume to come and go together. The
// gain variable and the quality override outlive a test, so the tests that set them clear them at
// the end.
TEST(SunShafts, OnlyHighWithOnePlayerAndALight) {
  struct Case {
    const char* quality;
    std::uint32_t players;
    bool light;
    VolumetricMode mode;
  };
  // Zero players counts like one, and the quality name is matched exactly, so "High" with a
  // capital gives Off.
  const Case cases[] = {
      {"high", 1, true, VolumetricMode::High}, {"high", 0, true, VolumetricMode::High},
      {"low", 1, true, VolumetricMode::Off},   {"off", 1, true, VolumetricMode::Off},
      {"high", 2, true, VolumetricMode::Off},  {"high", 1, false, VolumetricMode::Off},
      {"High", 1, true, VolumetricMode::Off},
  };
  for (const Case& c : cases)
    EXPECT_EQ(volumetric_mode(c.quality, c.players, c.light), c.mode) << c.quality << " " << c.players;
}

TEST(SunShafts, AirFromTheMapsHaze) {
  atmos::MapFog far;
  far.enabled = true;
  far.halfway = 1000;
  far.colour = {1.0f, 0.5f, 0.0f};
  struct Case {
    const char* what;
    const atmos::MapFog* fog;
    float multiplier;
    float density, absorption;
  };
  // The multiplier scales density up and absorption down: 0.036 * 2 = 0.072, while 0.05 / 2 =
  // 0.025.
  const Case cases[] = {
      {"no fog", nullptr, 1, 0.036f, 0.05f},
      {"fog half way at 1000 inches", &far, 1, 0.06f, 0.1364f},
      {"a map that doubles the air", nullptr, 2, 0.072f, 0.025f},
  };
  for (const Case& c : cases) {
    const Haze h = air_haze(c.fog);
    // The last two arguments come back as the z of the texture offset (1.5) and the light
    // intensity (3).
    const eng::render::FogVolume v = air_volume(h, c.multiplier, 1.5f, 3.0f);
    EXPECT_NEAR(v.density_factor, c.density, 1e-4f) << c.what;
    EXPECT_NEAR(v.absorption, c.absorption, 1e-3f) << c.what;
    EXPECT_EQ(v.density_texture_offset, glm::vec3(50, 0.04f, 1.5f)) << c.what;
    EXPECT_FLOAT_EQ(v.light_intensity, 3.0f);
    EXPECT_FLOAT_EQ(v.scattering_asymmetry, 0.4f);
  }
  // Light halves over 1000 inches = 25.4 m, so k = ln 2 / 25.4 = 0.0273 per metre.
  EXPECT_NEAR(air_haze(&far).k, 0.0273f, 1e-4f);
  // Halfway between white and the haze's hue.
  EXPECT_EQ(air_haze(&far).tint.r, 1.0f);
  EXPECT_NEAR(air_haze(&far).tint.b, 0.5f, 1e-6f);
  EXPECT_EQ(air_haze(nullptr).tint, glm::vec3(1, 1, 1));
  // A halfway distance of zero must not divide into an infinite density; it ends at the same 0.06
  // as the 1000 inch haze.
  atmos::MapFog zero = far;
  zero.halfway = 0;
  EXPECT_FLOAT_EQ(air_volume(air_haze(&zero), 1, 0, 1).density_factor, 0.06f) << "no half way: the thickest air";
}

TEST(SunShafts, LightStepsAndFloor) {
  struct Light {
    float lux, gain, intensity;
  };
  // The expected values fit 12000 / lux times the gain, held to 1..20: 6000 lux gives 2, 400 would
  // give 30 and stops at 20, 20000 would give 0.6 and rises to 1. Zero lux takes the upper limit.
  for (const Light& l : {Light{400, 1, 20}, Light{20000, 1, 1}, Light{6000, 1, 2}, Light{6000, 0.5f, 1}, Light{0, 1, 20}})
    EXPECT_FLOAT_EQ(light_intensity(l.lux, l.gain), l.intensity) << l.lux;
  struct Steps {
    float tuned, rain;
    std::uint32_t steps;
  };
  // Full rain cuts 20 steps to 12; the count stays within 8..64, and NaN falls to the lower end.
  for (const Steps& s : {Steps{20, 0, 20}, Steps{20, 1, 12}, Steps{200, 0, 64}, Steps{1, 0, 8}, Steps{NAN, 0, 8}})
    EXPECT_EQ(raymarch_steps(s.tuned, s.rain), s.steps) << s.tuned << " " << s.rain;
  EXPECT_FLOAT_EQ(floor_height({}), 0.0f);
  const std::vector<glm::vec3> spawns{{0, 1, 0}, {5, 3, 2}};
  // The mean of the spawn heights 1 and 3; without spawns the floor is 0.
  EXPECT_FLOAT_EQ(floor_height(spawns), 2.0f);
}

TEST(SunShafts, GainFromTheEnvironment) {
  struct Case {
    const char* value;
    float gain;
  };
  // Spaces around a number are accepted; text and "nan" fall back to 1, as does an unset variable.
  for (const Case& c : {Case{nullptr, 1}, Case{"2.5", 2.5f}, Case{" 0.5 ", 0.5f}, Case{"lots", 1}, Case{"nan", 1}}) {
    if (c.value) ::setenv("TARNWICK_VOLUMETRIC_GAIN", c.value, 1);
    else ::unsetenv("TARNWICK_VOLUMETRIC_GAIN");
    EXPECT_FLOAT_EQ(volumetric_gain(), c.gain) << (c.value ? c.value : "unset");
  }
  ::unsetenv("TARNWICK_VOLUMETRIC_GAIN");
}

TEST(SunShafts, LogLine) {
  EXPECT_EQ(rebuild_line(VolumetricMode::Off, 12000), "volumetric lighting: Off (live sun 12000 lux)");
  EXPECT_EQ(rebuild_line(VolumetricMode::High, 812.5f), "volumetric lighting: High (live sun 812.5 lux)");
}

// A match with one world camera and a shadowed sun: the quality switch adds
// and removes the camera's fog, the light's marker and the air volume.
TEST(SunShafts, ComponentsFollowTheQualityInAMatch) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::InGame));
  app.add_plugin<settings::SettingsRecordPlugin>();
  app.add_plugin<VolumetricPlugin>();
  app.add_plugin<atmos::climate::ClimatePlugin>();
  auto& w = app.world();
  const eng::Entity cam = w.spawn(eng::Camera{}, splitscreen::SlotCamera{0}, eng::Transform::from_xyz(3, 2, 1));
  eng::DirectionalLight sun;
  sun.shadows_enabled = true;
  sun.illuminance = 4000;
  const eng::Entity light = w.spawn(sun, eng::Transform{});
  // Queried afresh at each call, since the air entity is removed and spawned again between steps.
  const auto airs = [&] {
    std::vector<eng::Entity> out;
    for (auto [e] : w.query<>(eng::With<Air>{})) out.push_back(e);
    return out;
  };
  struct Step {
    const char* quality;
    bool on;
  };
  // Ends on "high" again to show that the components return after being removed, with one air
  // volume and not two.
  for (const Step& s : {Step{"high", true}, Step{"off", false}, Step{"low", false}, Step{"high", true}}) {
    set_atmos_setting_override(SettingOverride{"classic", s.quality});
    app.update();
    // The state is checked after a second frame, which leaves room for changes that land one frame
    // late.
    app.update();
    EXPECT_EQ(w.has<eng::render::VolumetricFog>(cam), s.on) << s.quality;
    EXPECT_EQ(w.has<eng::VolumetricLight>(light), s.on) << s.quality;
    // Stops the test on a wrong count, because the lookup below indexes the first entry.
    ASSERT_EQ(airs().size(), s.on ? 1u : 0u) << s.quality;
    if (s.on) {
      const eng::Entity air = airs()[0];
      // 12000 / 4000 lux = 3, with the gain variable unset.
      EXPECT_FLOAT_EQ(w.get<eng::render::FogVolume>(air)->light_intensity, 3.0f);
      EXPECT_EQ(w.get<eng::Transform>(air)->translation, glm::vec3(3, 2, 1)) << "the air follows the camera";
      EXPECT_EQ(w.get<eng::Transform>(air)->scale, glm::vec3(125));
      EXPECT_EQ(w.get<eng::render::VolumetricFog>(cam)->step_count, 20u);
    }
  }
  set_atmos_setting_override(std::nullopt);
}

}  // namespace
}  // namespace atmos::volumetric
