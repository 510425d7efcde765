/*
 * Tests the storm at two levels: drive_storm_step fed with hand-made climate frames, and whole
 * apps that go from the frontend into a match, once with the showcase switched off and once with
 * it on. The thunder tests check thunder_for at chosen distances, then run play_thunder over a
 * hand-made storm and look at the queue of delayed sounds. The app tests hold their environment
 * variables for one scope and set the current map again at the end, because it is kept outside the
 * app.
 */
#include "game/weather/weather.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/state.hpp"
#include "game/state/current_map.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/fire/embers.hpp"
#include "game/audio/audio.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/game_state.hpp"
#include "game/weather/thunder.hpp"
#include "testing/scoped_env.hpp"

namespace weather {
namespace {

TEST(Storm, CopiesTheClimate) {
  Storm storm;
  std::uint32_t seen = 0;
  atmos::climate::Weather climate;
  climate.rain = 1;
  climate.downpour = 1.4f;
  climate.snow = 0.25f;
  climate.wind = {6, 0, 2};
  drive_storm_step(storm, climate, seen);
  EXPECT_EQ(storm.rain, 1.4f) << "the downpour is handed on unchanged";
  EXPECT_EQ(storm.snow, 0.25f);
  EXPECT_EQ(storm.wind, glm::vec2(6, 2));
  EXPECT_FALSE(storm.strike);
  // With rain NaN and downpour 0.3, a result of 0.3 shows that the storm's rain comes from the
  // downpour alone.
  climate.rain = std::numeric_limits<float>::quiet_NaN();
  climate.downpour = 0.3f;
  drive_storm_step(storm, climate, seen);
  EXPECT_EQ(storm.rain, 0.3f);

  // One strike through many frames counts once; the first one (number 1) counts.
  atmos::climate::Lightning l;
  l.strike = 1;
  l.position = {100, 0, -50};
  // The strike number stays 1 while the intensity fades, so the flash must follow each frame but
  // the counter may grow only on the first. That first frame counts because seen starts at 0.
  for (float intensity : {1.0f, 0.6f, 0.2f}) {
    l.intensity = intensity;
    climate.lightning = l;
    drive_storm_step(storm, climate, seen);
    EXPECT_EQ(storm.flash, intensity);
  }
  EXPECT_EQ(storm.strikes, 1u);
  EXPECT_EQ(storm.strike, glm::vec3(100, 0, -50));
  // Between strikes the climate has no lightning at all, which must put the flash back to 0 rather
  // than leave it at the last intensity, 0.2.
  climate.lightning.reset();
  drive_storm_step(storm, climate, seen);
  EXPECT_EQ(storm.flash, 0.0f);
  l.strike = 2;
  l.position = {1, 0, 1};
  climate.lightning = l;
  drive_storm_step(storm, climate, seen);
  EXPECT_EQ(storm.strikes, 2u);
  EXPECT_EQ(storm.strike, glm::vec3(1, 0, 1));
}

audio::AudioPlugin silent_audio() {
  audio::AudioPlugin plugin;
  plugin.silent = true;
  return plugin;
}

// Without a preset nothing but the reset runs: the storm keeps its match-start values.
TEST(Storm, WithoutAPresetTheStormStands) {
  testing::ScopedEnv showcase("TARNWICK_SHOWCASE", "0");
  state::set_current_map("mp_saltmarsh");  // a showcase map, switched off above
  eng::App app;
  app.init_state<GameState>(GameState::Frontend);
  app.add_plugin<atmos::climate::ClimatePlugin>();
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin<mesh_bounds::MeshBoundsPlugin>();
  app.add_plugin(silent_audio());
  app.add_plugin<WeatherPlugin>();
  // Put in before the match starts, so that its absence at the end proves that the match start
  // removed it.
  app.world().insert_resource(occlusion::RainMap{});
  // Only requests the state; the updates below carry out the change and then run several frames of
  // the match.
  app.world().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_FALSE(weather_runs(app.world()));
  const Storm& storm = app.world().resource<Storm>();
  EXPECT_EQ(storm.rain, 0.85f);
  EXPECT_EQ(storm.wind, glm::vec2(3, 1));
  EXPECT_EQ(storm.flash, 0.0f);
  EXPECT_FALSE(storm.strike);
  EXPECT_EQ(app.world().resource<fire::EmberWeather>().storm, (fire::EmberStorm{0.85f, {3, 1}}))
      << "the embers blow in the standing storm";
  EXPECT_FALSE(app.world().has_resource<occlusion::RainMap>()) << "a new match starts a new rain map";
  state::set_current_map("");
}

// On the first showcase map the row applies by itself: the storm follows the climate's rain.
TEST(Storm, OnAShowcaseMapTheStormFollowsTheClimate) {
  testing::ScopedEnv showcase("TARNWICK_SHOWCASE", nullptr);
  testing::ScopedEnv rain("TARNWICK_RAIN", "0.5");
  state::set_current_map("mp_saltmarsh");
  eng::App app;
  app.init_state<GameState>(GameState::Frontend);
  app.add_plugin<atmos::climate::ClimatePlugin>();
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin<mesh_bounds::MeshBoundsPlugin>();
  app.add_plugin(silent_audio());
  app.add_plugin<WeatherPlugin>();
  app.world().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_TRUE(weather_runs(app.world()));
  EXPECT_TRUE(app.world().resource<atmos::climate::Weather>().active);
  const Storm& storm = app.world().resource<Storm>();
  // The bounds work out to 0.56 and 0.84, each widened by 1e-5 for float rounding.
  EXPECT_GE(storm.rain, 0.5f * 1.4f * 0.8f - 1e-5f);
  EXPECT_LE(storm.rain, 0.5f * 1.4f * 1.2f + 1e-5f);
  // The embers read this frame's storm.
  const std::optional<fire::EmberStorm> embers = app.world().resource<fire::EmberWeather>().storm;
  ASSERT_TRUE(embers);
  EXPECT_EQ(embers->rain, storm.rain);
  EXPECT_EQ(embers->wind, storm.wind);
  state::set_current_map("");
}

// The cases sit around the formula's limits. 699 m is just inside the near kind, and 700 / 699 is
// clamped to 1. 3000 m would give about 0.23 and is raised to 0.35. At 0 m the divisor becomes 1,
// so the volume is clamped from 700 to 1 and the delay is 0.
TEST(Thunder, KindLoudnessAndDelayByDistance) {
  struct Case {
    float distance;
    const char* alias;
    float volume, delay;
  } cases[] = {
      {699, "elm_thunder_strike", 1.0f, 699 / 343.0f},
      {1400, "elm_thunder_distant", 0.5f, 1400 / 343.0f},
      {3000, "elm_thunder_distant", 0.35f, 3000 / 343.0f},
      {0, "elm_thunder_strike", 1.0f, 0},
  };
  for (const Case& c : cases) {
    const auto t = thunder::thunder_for(c.distance);
    EXPECT_EQ(t.alias, c.alias) << c.distance;
    EXPECT_FLOAT_EQ(t.volume, c.volume) << c.distance;
    EXPECT_FLOAT_EQ(t.delay, c.delay) << c.distance;
  }
}

// A new strike queues one thunder at the clock plus the sound's travel; a
// strike that stays set queues nothing more.
TEST(Thunder, OncePerStrike) {
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  app.init_resource<audio::Sfx>();
  app.add_systems(eng::Update, thunder::play_thunder);
  app.world().spawn(eng::Transform::from_xyz(0, 0, 0), player::MainCamera{});
  Storm storm;
  // The system's own count starts at 0, so a storm that arrives with 1 already holds a new strike.
  storm.strikes = 1;
  storm.strike = glm::vec3(1400, 0, 0);
  app.world().insert_resource(storm);
  app.update();
  // The counter and position stay set over these frames; a system that looked at the position
  // alone would queue a thunder in each.
  for (int i = 0; i < 3; ++i) app.update();
  const auto& delayed = app.world().resource<audio::Sfx>().delayed;
  ASSERT_EQ(delayed.size(), 1u);
  EXPECT_EQ(delayed[0].request.name, "elm_thunder_distant");
  EXPECT_FLOAT_EQ(delayed[0].request.volume, 0.5f);
  // The sound carries no position, so the distance shows only in its alias, volume and delay.
  EXPECT_FALSE(delayed[0].request.position);
  // The due time also includes the clock at the moment of queuing, hence the wide tolerance around
  // 4.08 s.
  EXPECT_NEAR(delayed[0].due, 1400 / 343.0f, 0.5f);
  // Only the counter changes and the position stays the same, so a second strike on the same spot
  // must still be heard.
  app.world().resource_mut<Storm>().strikes = 2;
  app.update();
  EXPECT_EQ(app.world().resource<audio::Sfx>().delayed.size(), 2u);
}

}  // namespace
}  // namespace weather
