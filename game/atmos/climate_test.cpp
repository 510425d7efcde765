/*
 * Checks the climate in three layers: the free functions by table and by time step, the choice of
 * preset row against bare worlds, and a small app that runs the plugin in steps of 0.1 s. The app
 * tests steer it through a tuning file, rewritten and reloaded between updates. The current map
 * and the tuning store outlive a single test, so tests that set them put them back.
 */
#include "game/atmos/climate.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/per_map.hpp"
#include "game/tune/store.hpp"
#include "game/world/world.hpp"
#include "testing/scoped_env.hpp"

namespace atmos::climate {
namespace {

TEST(Climate, PresetChoice) {
  struct Case {
    std::optional<std::string_view> env;
    std::uint32_t map;
    std::uint8_t generic;
    int want;  // row index, -1 none
  } cases[] = {
      {std::nullopt, 1, 0, 0},   // on by default
      {"0", 1, 0, -1},           // "0" switches everything off
      {"0", 0, 2, -1},           // generic rows too
      {std::nullopt, 5, 0, -1},  // row 5 is not on by default
      {"1", 5, 0, 4},            // but any other value turns it on
      {"yes", 6, 1, 5},          // own row before the generic one
      {std::nullopt, 5, 1, 6},   // generic 1 on a map whose row is off
      {std::nullopt, 0, 2, 7},
      {std::nullopt, 0, 0, -1},
  };
  for (const Case& c : cases) {
    const ShowcasePreset* p = preset_for(c.env, false, c.map, c.generic);
    // Subtracting the table's start turns the row pointer into its index, so a copy of the row
    // would not pass.
    const int got = p ? int(p - kShowcasePresets.data()) : -1;
    EXPECT_EQ(got, c.want) << "map " << c.map << " generic " << int(c.generic);
  }
  EXPECT_EQ(preset_for(std::nullopt, true, 1, 0), nullptr) << "the look editor turns presets off";

  EXPECT_EQ(generic_selector_for(std::nullopt, 0, true, true), 2);
  EXPECT_EQ(generic_selector_for(std::nullopt, 0, false, true), 1);
  EXPECT_EQ(generic_selector_for(std::nullopt, 5, false, false), 0);
  EXPECT_EQ(generic_selector_for(std::nullopt, 1, true, true), 0) << "the map's own row applies by itself";
  EXPECT_EQ(generic_selector_for(std::nullopt, 5, true, false), 2);
}

// The showcase preset follows the generic row of the world asked: worlds
// alive side by side in one process keep their own rows, and a row chosen
// before the last map change counts as none.
TEST(Climate, ShowcasePresetReadsTheWorldsOwnGenericRow) {
  state::set_current_map("mp_climate_rows");  // a map without its own row
  struct Case {
    const char* what;
    std::optional<std::uint8_t> row;  // none: the world holds no row
    bool before_the_map_change;
    int want;  // row index, -1 none
  } cases[] = {
      {"no row", std::nullopt, false, -1},
      {"none chosen", 0, false, -1},
      {"the weather's", 1, false, 6},
      {"the hour's", 2, false, 7},
      {"the hour's, chosen for the map before", 2, true, -1},
      {"the weather's again", 1, false, 6},
  };
  std::vector<eng::World> worlds(std::size(cases));
  // Read after set_current_map, which moves the count on; now - 1 then stands for a row chosen on
  // the map before.
  const std::uint32_t now = state::current_map_changes();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    if (cases[i].row) worlds[i].insert_resource(GenericClimateRow{*cases[i].row, cases[i].before_the_map_change ? now - 1 : now});
  // A second loop, so that every world already holds its row when the first is asked; a row shared
  // between worlds would show up as the last one written.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ShowcasePreset* p = climate_showcase_preset(worlds[i]);
    EXPECT_EQ(p ? int(p - kShowcasePresets.data()) : -1, cases[i].want) << cases[i].what;
  }
  state::set_current_map("");
}

TEST(Climate, SunPathRoundTrip) {
  // Overhead gives noon, below the horizon dawn.
  EXPECT_NEAR(place_on_path({0, 1, 0}).first, 12.0f, 1e-3f);
  EXPECT_NEAR(place_on_path(glm::normalize(glm::vec3(1, -0.3f, 0))).first, 6.0f, 1e-3f);
  // Hours strictly inside the 6 to 12 h search range, where each elevation belongs to one hour.
  for (float hour : {6.5f, 9.0f, 11.0f})
    for (float az : {-2.0f, 0.0f, 0.7f}) {
      const glm::vec3 dir = sun_path(hour, az).direction;
      EXPECT_NEAR(glm::length(dir), 1.0f, 1e-5f);
      auto [h, a] = place_on_path(dir);
      EXPECT_NEAR(h, hour, 1e-3f);
      // Compares directions, not azimuths, because an azimuth is settled only up to a full turn.
      const glm::vec3 again = sun_path(h, a).direction;
      EXPECT_NEAR(glm::distance(again, dir), 0.0f, 1e-3f) << hour << " " << az;
    }
}

TEST(Climate, DailyModel) {
  TimeOfDay tod;
  // With a map sun, midnight would give night 1, so the 0 expected below shows that apply_hour
  // left early.
  tod.hour = 0;
  apply_hour(tod);
  EXPECT_EQ(tod.night, 0.0f) << "nothing moves without a map sun";
  EXPECT_EQ(tod.sun_illuminance, 0.0f);

  MapSun sun;
  // Built from the path itself, so direction, hour and azimuth agree and the height ratio at 9 h
  // is 1.
  sun.direction = sun_path(9, 0.4f).direction;
  sun.colour = {1, 0.9f, 0.8f};
  sun.illuminance = 10000;
  sun.ambient_brightness = 1000;
  sun.hour = 9;
  sun.azimuth = 0.4f;
  tod.map_sun = sun;
  tod.hour = 9;
  apply_hour(tod);
  EXPECT_EQ(tod.night, 0.0f);
  EXPECT_NEAR(tod.sun_illuminance, 10000.0f, 1.0f) << "the map's own hour keeps the map's light";
  EXPECT_NEAR(std::max({tod.sun_colour.r, tod.sun_colour.g, tod.sun_colour.b}), 1.0f, 1e-6f);
  // The map's own ratio is already 1 / 0.8 = 1.25; the air at 9 h multiplies it by about 1.25
  // again, to about 1.56.
  EXPECT_GT(tod.sun_colour.r / tod.sun_colour.b, 1.25f) << "air mass reddens it";
  tod.hour = 0;
  apply_hour(tod);
  EXPECT_EQ(tod.night, 1.0f);
  EXPECT_EQ(tod.sun_illuminance, 0.0f);
  EXPECT_GT(tod.moon_illuminance, 0.0f);
  // At midnight the moon stands at the path's noon place, whose sine of 0.819 ends near 0.85 after
  // the lift.
  EXPECT_GT(tod.moon_direction.y, 0.5f);
  EXPECT_NEAR(tod.ambient_colour.b, 0.7f, 1e-6f);
  EXPECT_NEAR(tod.ambient_brightness, 1000.0f * 0.25f * 0.4f, 0.01f);
}

TEST(Climate, WetnessSnowCoverAndDarkness) {
  Weather w;
  StrikeScheduler s;
  WeatherInputs rain;
  rain.rain = 1;
  rain.lightning = 0;
  double t = 0;
  // 300 steps of 0.1 s are 30 s, half of the 60 s that soaking takes. The argument t += 0.1 passes
  // the time after the step.
  for (int i = 0; i < 300; ++i) step_weather(w, s, rain, 0.1f, t += 0.1);
  EXPECT_NEAR(w.wetness, 0.5f, 1e-3f);
  for (int i = 0; i < 300; ++i) step_weather(w, s, rain, 0.1f, t += 0.1);
  EXPECT_NEAR(w.wetness, 1.0f, 1e-3f);
  EXPECT_NEAR(w.storm_darkness, 0.85f, 1e-5f);
  WeatherInputs dry;
  for (int i = 0; i < 900; ++i) step_weather(w, s, dry, 0.1f, t += 0.1);
  EXPECT_NEAR(w.wetness, 0.5f, 1e-3f) << "drying takes three times as long";
  EXPECT_EQ(w.storm_darkness, 0.4f);
  dry.force_wetness = 3;
  step_weather(w, s, dry, 0.1f, t += 0.1);
  EXPECT_EQ(w.wetness, 1.0f);

  WeatherInputs heavy = rain;
  // Uncapped, the darkness would be 0.4 + 0.45 + 0.08 * 9 = 1.57; the downpour has no cap and
  // comes to at least 8.
  heavy.severity = 10;
  step_weather(w, s, heavy, 0.1f, t += 0.1);
  EXPECT_EQ(w.storm_darkness, 0.97f);
  EXPECT_GT(w.downpour, 1.0f);

  Weather snowy;
  WeatherInputs snow;
  snow.snow = 0.5f;
  // 60 s at 1/240 per second gives 0.25, still under the 0.5 where the cover would stop.
  for (int i = 0; i < 600; ++i) step_weather(snowy, s, snow, 0.1f, t += 0.1);
  EXPECT_NEAR(snowy.snow_cover, 0.25f, 1e-3f);
  snow.snow = 0;
  step_weather(snowy, s, snow, 10.0f, t += 10);
  EXPECT_NEAR(snowy.snow_cover, 0.25f, 1e-3f) << "snow cover never shrinks";
}

TEST(Climate, LightningSchedule) {
  // Light rain never lightens.
  {
    Weather w;
    StrikeScheduler s;
    WeatherInputs in;
    in.rain = 0.55f;
    for (double t = 0; t < 60; t += 0.05) {
      step_weather(w, s, in, 0.05f, t);
      ASSERT_FALSE(w.lightning) << t;
    }
  }
  // Full rain: the first strike no earlier than 4 s after the first frame,
  // gaps of 4 to 16 s, flashes shorter than 0.6 s with a peak near 0.03 s.
  Weather w;
  StrikeScheduler s;
  WeatherInputs in;
  in.rain = 1;
  // Starts well away from zero, so the 4 s wait is shown to count from the first step and not from
  // the clock's origin.
  const double t0 = 100.0;
  std::vector<double> starts;
  std::uint32_t last = 0;
  double lit_from = -1, lit_to = -1;
  // With gaps of 16 s at most, 200 s hold at least 12 strikes, so asking for 10 does not depend on
  // the dice.
  for (double t = t0; t < t0 + 200; t += 0.01) {
    step_weather(w, s, in, 0.01f, t);
    if (!w.lightning) continue;
    EXPECT_LE(w.lightning->intensity, 1.0f);
    EXPECT_LT(w.lightning->age, 0.6f);
    EXPECT_GE(w.lightning->distance, 800.0f);
    EXPECT_LE(w.lightning->distance, 4000.0f);
    EXPECT_EQ(w.lightning->position.y, 0.0f);
    if (w.lightning->strike != last) {
      last = w.lightning->strike;
      starts.push_back(t);
      if (starts.size() == 1) lit_from = t;
    }
    if (starts.size() == 1) lit_to = t;
  }
  ASSERT_GE(starts.size(), 10u);
  EXPECT_GE(starts[0] - t0, 4.0 - 1e-6);
  EXPECT_LT(starts[0] - t0, 4.02);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    EXPECT_GE(starts[i] - starts[i - 1], 4.0 - 0.02);
    EXPECT_LE(starts[i] - starts[i - 1], 16.0 + 0.02);
  }
  EXPECT_LT(lit_to - lit_from, 0.6);
  // The dice: the same numbers every time.
  EXPECT_EQ(strike_random(1, 0xdaa66d2bu), strike_random(1, 0xdaa66d2bu));
  EXPECT_NE(strike_random(1, 0xdaa66d2bu), strike_random(2, 0xdaa66d2bu));

  // A constant flash from the environment.
  WeatherInputs flash;
  // No rain is set, so this also shows that a fixed flash skips the rain threshold.
  flash.flash = 0.3f;
  Weather f;
  step_weather(f, s, flash, 0.1f, 1);
  ASSERT_TRUE(f.lightning);
  EXPECT_EQ(f.lightning->intensity, 0.3f);
  EXPECT_EQ(f.lightning->strike, 1u);
  EXPECT_EQ(f.lightning->distance, 2000.0f);
}

// A small match: the climate on a map whose sun sits at 9 h on the path,
// with the tuning file written by the test.
class ClimateApp : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("climate_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    tuning_ = dir_ / "tuning.txt";
    env_.emplace("TARNWICK_TUNING", tuning_.c_str());
    write_tuning("");
    state::set_current_map("mp_climate_test");
    app_.init_state<GameState>(GameState::InGame);
    // Each update() advances the time by 0.1 s, which makes ten frames one second in the tests
    // below.
    app_.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app_.add_plugin<eng::TransformPlugin>();
    app_.add_plugin<ClimatePlugin>();
    eng::DirectionalLight light;
    light.illuminance = 8000;
    light.color = {1, 0.5f, 0.25f};
    eng::Transform tf;
    // The light looks away from the sun, hence the minus; capture_map_sun reads the opposite axis
    // and gets back 9 h and a turn of 1 radian.
    tf.rotation = world::look_to_rotation(-sun_path(9, 1.0f).direction, {0, 1, 0});
    // The global transform is filled in here, so the capture need not wait for the light to be
    // placed.
    app_.world().spawn(eng::Name{"sun"}, light, tf, eng::GlobalTransform::from(tf));
  }
  void TearDown() override {
    tune::reset_store_for_tests();
    state::set_current_map("");
    std::filesystem::remove_all(dir_);
  }
  // Clears the store before loading, so keys left out of the new text are gone; write_tuning("")
  // thus switches a preset off. The temporary stream closes at the end of its statement, before
  // the file is read.
  void write_tuning(const std::string& text) {
    std::ofstream(tuning_) << text;
    tune::reset_store_for_tests();
    tune::load_tuning_file();
  }
  const TimeOfDay& tod() { return app_.world().resource<TimeOfDay>(); }
  const Weather& weather() { return app_.world().resource<Weather>(); }

  std::filesystem::path dir_, tuning_;
  std::optional<testing::ScopedEnv> env_;
  eng::App app_;
};

TEST_F(ClimateApp, WithoutAPresetTheSunIsCapturedAndNothingMoves) {
  // Nothing in the file asks for a preset, yet the sun is still captured: capture_map_sun does not
  // depend on a row.
  for (int i = 0; i < 5; ++i) app_.update();
  ASSERT_TRUE(tod().map_sun);
  EXPECT_NEAR(tod().map_sun->hour, 9.0f, 1e-3f);
  EXPECT_NEAR(tod().map_sun->azimuth, 1.0f, 1e-3f);
  EXPECT_NEAR(tod().map_sun->colour.g, 0.5f, 1e-6f);
  EXPECT_NEAR(tod().hour, 9.0f, 1e-3f);
  EXPECT_FALSE(tod().showcase);
  EXPECT_FALSE(weather().active);
  EXPECT_EQ(weather().rain, 0.0f);
  EXPECT_NEAR(tod().sun_illuminance, 8000.0f, 1.0f);
}

TEST_F(ClimateApp, HeldHourIsClampedToTheLightmapsWindow) {
  write_tuning("tod.hour = 23\n");
  for (int i = 0; i < 3; ++i) app_.update();
  EXPECT_EQ(generic_selector(app_.world()), 2);
  EXPECT_TRUE(tod().showcase);
  EXPECT_NEAR(tod().hour, 10.5f, 1e-3f) << "path hour 9 + 1.5 without time-of-day lightmaps";
  app_.world().init_resource<state::PerMapValues>().tod_lighting = true;
  app_.update();
  EXPECT_NEAR(tod().hour, 21.0f, 1e-3f);
}

TEST_F(ClimateApp, ClockSpeedAndWrap) {
  struct Case {
    const char* speed;
    float want;  // after 1 s (10 frames of 0.1 s) from the path hour 9
  } cases[] = {{"3600", 10.0f}, {"4000", 10.0f}, {"-36000", 8.0f}};
  // 4000 and -36000 are both cut to 3600 game seconds per second, one hour each way.
  for (const Case& c : cases) {
    // A rain of 0 still selects the generic row, since what counts is that the key is present.
    write_tuning(std::string("weather.rain = 0\ntod.speed = ") + c.speed + "\n");
    app_.update();  // the preset comes on: hour back to the path hour
    ASSERT_TRUE(tod().showcase);
    // Taken after an update that already moved the clock, so the check below measures from here
    // and not from 9.
    const float start = tod().hour;
    for (int i = 0; i < 10; ++i) app_.update();
    EXPECT_NEAR(tod().hour - start + 9.0f, c.want, 0.02f) << c.speed;
    write_tuning("");
    app_.update();
  }
  write_tuning("weather.rain = 0\ntod.speed = -3600\n");
  for (int i = 0; i < 100; ++i) app_.update();  // 10 game hours back from 9
  EXPECT_NEAR(tod().hour, 23.0f, 0.1f) << "the clock wraps below 0 to 24";
}

TEST_F(ClimateApp, APresetComesAndGoesDuringTheMatch) {
  for (int i = 0; i < 3; ++i) app_.update();
  ASSERT_FALSE(tod().showcase);
  write_tuning("weather.rain = 1\n");
  app_.update();
  EXPECT_TRUE(tod().showcase);
  EXPECT_TRUE(weather().active) << "both in the same frame";
  EXPECT_EQ(weather().rain, 1.0f);
  EXPECT_TRUE(climate::raining(app_.world()));
  EXPECT_NEAR(tod().hour, 9.0f, 1e-3f) << "generic 1 has no live clock";
  write_tuning("");
  app_.update();
  EXPECT_FALSE(tod().showcase);
  EXPECT_FALSE(weather().active);
  EXPECT_EQ(weather().rain, 0.0f);
  EXPECT_EQ(weather().storm_darkness, 0.4f);
}

TEST_F(ClimateApp, TheChosenRowStaysInItsAppUntilTheMapChanges) {
  write_tuning("weather.rain = 1\n");
  app_.update();
  ASSERT_EQ(generic_selector(app_.world()), 1);
  eng::App other;
  other.init_state<GameState>(GameState::InGame);
  // This app is never updated, so its climate has not run and its row is still the default 0.
  other.add_plugin<ClimatePlugin>();
  EXPECT_EQ(climate_showcase_preset(other.world()), nullptr) << "the other app's climate has chosen nothing";
  EXPECT_EQ(climate_showcase_preset(app_.world()), &kShowcasePresets[6]);
  // The same name again still counts as a map change, which makes the stored row stale until the
  // next update.
  state::set_current_map("mp_climate_test");
  EXPECT_EQ(generic_selector(app_.world()), 0) << "another map was chosen";
  EXPECT_EQ(climate_showcase_preset(app_.world()), nullptr);
  app_.update();
  EXPECT_EQ(generic_selector(app_.world()), 1) << "the climate chose again";
}

TEST_F(ClimateApp, SunOverrideOnlyWithAPreset) {
  write_tuning("sun.azimuth.mp_climate_test = 90\nsun.elevation.mp_climate_test = 0\n");
  for (int i = 0; i < 2; ++i) app_.update();
  EXPECT_GT(glm::distance(tod().sun_direction, glm::vec3(1, 0, 0)), 0.1f);
  // The rain key is there to bring a row in; its value of 0 leaves the weather dry.
  write_tuning("sun.azimuth.mp_climate_test = 90\nsun.elevation.mp_climate_test = 0\nweather.rain = 0\n");
  app_.update();
  // The elevation of 0 is raised to 0.5 degrees, and azimuth 90 points along +X.
  const float e = 0.5f * 3.14159265f / 180.0f;
  EXPECT_NEAR(glm::distance(tod().sun_direction, glm::vec3(std::cos(e), std::sin(e), 0)), 0.0f, 1e-4f);
}

}  // namespace
}  // namespace atmos::climate
