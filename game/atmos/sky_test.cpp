// The dynamic sky's decisions: the mode, the update plan of both cubes, the
// strips in wind, the noise volume, the per-map cloud defaults, the
// parameter block from the sun, clock, weather and tunables, and the fog glow.
#include "game/atmos/sky.hpp"

#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/render_plugin.hpp"

namespace atmos::sky {
namespace {

// The parameters are ordered by how often the tests set them, not by the preset's field order, so
// a call such as preset_with(false, 0, false, true) means a live clock and nothing else.
climate::ShowcasePreset preset_with(bool dynamic_sky, float precipitation = 0, bool snow = false,
                                    bool live_clock = false, float severity = 1) {
  // Filled by position. Several neighbours are plain bools, so a field moved or inserted in
  // ShowcasePreset can shift these values and still compile.
  return {std::nullopt, "", precipitation, 0, 0, 1, 1, severity, true, live_clock, dynamic_sky, false, snow, false};
}

// Either side can switch the dynamic sky on, and neither can veto the other: a forcing preset wins
// over "classic", and a preset without the flag leaves "dynamic" in force. The text is compared
// whole, so a trailing space makes it fail.
TEST(SkyMode, PresetFlagOrTheExactSettingText) {
  const climate::ShowcasePreset forced = preset_with(true), plain = preset_with(false);
  struct Case {
    const climate::ShowcasePreset* preset;
    const char* text;
    bool dynamic;
  };
  // A null preset stands for no showcase, so these rows also pin that the pointer may be null.
  const Case cases[] = {
      {nullptr, "dynamic", true}, {nullptr, "classic", false}, {nullptr, "", false},
      {nullptr, "dynamic ", false}, {&plain, "", false},       {&plain, "dynamic", true},
      {&forced, "classic", true},  {&forced, "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(sky_is_dynamic(c.preset, c.text), c.dynamic) << c.text;
}

// The big cube walks 6 x strips frames: k = 95 with 16 strips gives face 95 / 16 = 5 and strip 15,
// row 15 x 64 = 960. The small cube keeps four strips of 64 rows whatever the big one does, a
// cycle of 24: 95 % 24 = 23 is face 5, row 192.
TEST(SkyPlan, StripsWalkTheFacesAndFullRedrawsWhenAsked) {
  struct Case {
    const char* what;
    std::uint32_t k, strips;
    bool flash, fast, changed;
    // In order: first face, number of faces, first row, number of rows.
    CubePlan big, small;
    std::uint32_t counter;
  };
  // A flash redraws half the big cube a frame, faces 0 to 2 on even k and 3 to 5 on odd, and the
  // whole small cube. The fast mode does the same to the big cube but leaves the small one on its
  // strips. A change returns counter 0, the value that redraws everything.
  const Case cases[] = {
      {"counter 0 redraws all", 0, 16, false, false, false, {0, 6, 0, 1024}, {0, 6, 0, 256}, 0},
      {"first strip cycle step", 1, 16, false, false, false, {0, 1, 64, 64}, {0, 1, 64, 64}, 1},
      {"last strip of the cycle", 95, 16, false, false, false, {5, 1, 960, 64}, {5, 1, 192, 64}, 95},
      {"the cycle starts again", 96, 16, false, false, false, {0, 1, 0, 64}, {0, 1, 0, 64}, 96},
      {"four strips in wind", 5, 4, false, false, false, {1, 1, 256, 256}, {1, 1, 64, 64}, 5},
      {"one strip is a whole face", 7, 1, false, false, false, {1, 1, 0, 1024}, {1, 1, 192, 64}, 7},
      {"a flash on an even frame", 8, 16, true, false, false, {0, 3, 0, 1024}, {0, 6, 0, 256}, 8},
      {"a flash on an odd frame", 9, 16, true, false, false, {3, 3, 0, 1024}, {0, 6, 0, 256}, 9},
      {"the fast mode", 9, 16, false, true, false, {3, 3, 0, 1024}, {2, 1, 64, 64}, 9},
      {"the screen clouds changed", 40, 16, false, false, true, {0, 6, 0, 1024}, {0, 6, 0, 256}, 0},
  };
  for (const Case& c : cases) {
    const FramePlan p = plan_frame(c.k, c.strips, 1024, c.flash, c.fast, c.changed);
    EXPECT_EQ(p.big, c.big) << c.what;
    EXPECT_EQ(p.small, c.small) << c.what;
    EXPECT_EQ(p.counter, c.counter) << c.what;
  }
}

// 1024 / 3 is 341 with 1 left over, so three equal strips would end at row 1023. The test fixes no
// particular split, only that the strips meet and end at 1024.
TEST(SkyPlan, StripsThatDoNotDivideTheFaceStillCoverEveryRow) {
  for (std::uint32_t strips : {3u, 5u, 7u, 16u}) {
    // The second cycle's first face: strips 0 .. n-1 of face 0 in a row.
    std::uint32_t next = 0;
    // Starts at the second cycle because k = 0 redraws all faces and would not show a strip.
    for (std::uint32_t k = 6 * strips; k < 7 * strips; ++k) {
      const CubePlan big = plan_frame(k, strips, 1024, false, false, false).big;
      EXPECT_EQ(big.face_base, 0u);
      EXPECT_EQ(big.row_base, next) << strips << " strips, frame " << k;
      // The next strip must begin exactly here; a gap or an overlap fails the row_base check on
      // the following frame.
      next = big.row_base + big.rows;
    }
    EXPECT_EQ(next, 1024u) << strips << " strips";
  }
}

// The calm wind (3, 0, 1) is about 3.2 long and the stormy one 8, either side of the limit. The
// tuned count matters only above it, and is held between 1 and 16, with NaN landing on 1.
TEST(SkyPlan, WindAboveSevenMetresTakesTheStormStrips) {
  climate::Weather calm, stormy, inactive;
  // inactive has the storm's wind but not the active flag, which shows that the flag is checked as
  // well as the speed.
  calm.active = stormy.active = true;
  calm.wind = {3, 0, 1};
  stormy.wind = inactive.wind = {8, 0, 0};
  struct Case {
    const char* what;
    const climate::Weather* w;
    float tuned;
    std::uint32_t strips;
  };
  const Case cases[] = {
      {"calm air", &calm, 4, 16},       {"storm default", &stormy, 4, 4}, {"zero is one strip", &stormy, 0, 1},
      {"held to 16", &stormy, 100, 16}, {"not a number", &stormy, NAN, 1}, {"weather inactive", &inactive, 4, 16},
  };
  for (const Case& c : cases) EXPECT_EQ(strips_per_face(*c.w, c.tuned), c.strips) << c.what;
}

// Repeating without a seam matters because the shader samples this noise far outside a single tile
// as the clouds drift.
TEST(SkyNoise, TilesEveryHundredTwentyEightTexelsAndVaries) {
  const std::vector<std::uint8_t> v = noise_volume();
  ASSERT_EQ(v.size(), 128u * 128u * 128u);
  for (std::uint32_t x : {0u, 3u, 77u, 127u}) {
    // The three axes are shifted together, y by two periods, so a wrap missing on one of them
    // shows up.
    EXPECT_EQ(noise_texel(x, 5, 9), noise_texel(x + 128, 5 + 256, 9 + 128)) << x;
    // Fixes the memory order: x runs fastest, then y, then z.
    EXPECT_EQ(v[x + 128 * (5 + 128 * 9)], noise_texel(x, 5, 9)) << x;
  }
  // The volume is made from the lattice once a cell: every texel is still
  // the one noise_texel gives (one in 17, which meets every place in a cell
  // and every cell).
  std::size_t differing = 0;
  // 17 is odd and so shares no factor with 128, which keeps the stride from settling on the same
  // few columns.
  for (std::size_t n = 0; n < v.size(); n += 17)
    if (v[n] != noise_texel(n % 128, n / 128 % 128, n / (128 * 128))) ++differing;
  EXPECT_EQ(differing, 0u);
  // The lattice origin hashes to zero; the volume spans most of the range.
  EXPECT_EQ(noise_texel(0, 0, 0), 0);
  // Both start at the wrong end of the range, so the first texel replaces them.
  std::uint8_t lo = 255, hi = 0;
  for (std::uint8_t t : v) lo = std::min(lo, t), hi = std::max(hi, t);
  EXPECT_LT(lo, 20);
  EXPECT_GT(hi, 235);
}

// Names match by case, so the upper-case one falls back to cover -1 and darkness 0.3. A full row
// beats the prefix: sorrel_mp_dock has its own values, while sorrel_elsewhere takes the prefix's
// 0.2 and 0.1. A negative cover tells the shader to derive it from the skybox.
TEST(SkyMapDefaults, TableRowsSequelPrefixAndUnknownMaps) {
  struct Case {
    std::optional<std::string_view> map;
    float cover, darkness;
  };
  const Case cases[] = {
      {"mp_saltmarsh", 0.25f, 0.8f}, {"mp_lowgate", 0.3f, 0.0f},     {"MP_SALTMARSH", -1.0f, 0.3f},
      {"sorrel_mp_dock", 0.85f, 0.5f}, {"sorrel_elsewhere", 0.2f, 0.1f}, {"mp_nowhere", -1.0f, 0.3f},
      {std::nullopt, -1.0f, 0.3f},
  };
  for (const Case& c : cases) {
    const auto [cover, dark] = map_cloud_defaults(c.map);
    EXPECT_FLOAT_EQ(cover, c.cover) << c.map.value_or("none");
    EXPECT_FLOAT_EQ(dark, c.darkness) << c.map.value_or("none");
  }
}

// Tunables from a table; a per-map key is looked up as written (the test's map is implicit).
struct Tunes {
  std::map<std::string, float> values;
  // The returned function keeps a pointer to this table, so the table must outlive it.
  // Tunes{}.fn() inside a call is fine, since the temporary lives until the full expression ends.
  TuneFn fn() const {
    return [this](std::string_view key, bool, float def) {
      auto it = values.find(std::string(key));
      // A missing key gives back the caller's default, so a test with no entries sees the defaults
      // of sky_params itself.
      return it == values.end() ? def : it->second;
    };
  }
};

SkyInputs plain_inputs() {
  SkyInputs in;
  in.sun = {{0, 1, 0}, {1, 0.9f, 0.8f}};
  // A name with no table row, so cover starts at -1 and darkness at 0.3.
  in.map = "mp_nowhere";
  return in;
}

// A tuned cover of 0 counts as a set value and beats the rain's 0.4; only a missing key lets the
// rain decide. Tint shifts red and blue by a quarter in opposite directions, and alpha stays 1.
TEST(SkyParams, CoverDarknessAndGradeFromTheLayeredDefaults) {
  const climate::ShowcasePreset rainy = preset_with(false, 1.0f, false, false, 1.0f);
  struct Case {
    const char* what;
    std::map<std::string, float> tunes;
    bool raining;
    // Darkness is only a lower bound here, unlike the cover and the grade.
    float coverage, darkness_at_least;
    glm::vec4 grade;
  };
  const Case cases[] = {
      {"no row, no look, no weather: from the skybox", {}, false, -1.0f, 0.3f, {1, 1, 1, 1}},
      {"tuned cover wins over showcase rain", {{"sky.cover", 0.0f}}, true, 0.0f, 0.85f, {1, 1, 1, 1}},
      {"rain takes the storm darkness as cover", {}, true, 0.4f, 0.85f, {1, 1, 1, 1}},
      {"tuned cover held to 1", {{"sky.cover", 3.0f}}, false, 1.0f, 0.3f, {1, 1, 1, 1}},
      {"warm tint", {{"sky.tint", 1.0f}}, false, -1.0f, 0.3f, {1.25f, 1, 0.75f, 1}},
      {"brightness held at 4", {{"sky.brightness", 10.0f}}, false, -1.0f, 0.3f, {4, 4, 4, 1}},
  };
  for (const Case& c : cases) {
    SkyInputs in = plain_inputs();
    if (c.raining) {
      in.weather.active = true;
      in.weather.rain = 1.0f;
      in.preset = &rainy;
    }
    Tunes t{c.tunes};
    // Fresh for each case, because sky_params carries state in it from one call to the next.
    SkyMemory memory;
    const SkyParams p = sky_params(in, t.fn(), memory).params;
    EXPECT_FLOAT_EQ(p.coverage, c.coverage) << c.what;
    EXPECT_GE(p.darkness, c.darkness_at_least - 1e-6f) << c.what;
    EXPECT_EQ(p.grade, c.grade) << c.what;
  }
}

// Full rain adds 3400, and 0.4 already counts as 0.5, giving 1700. The altitude is added to that
// and the result is limited: 3400 - 9000 = -5600 comes out as -1500, and 9000 as 6000.
TEST(SkyParams, StormTowersFollowTheRainAndTheAltitudeClamp) {
  struct Case {
    float rain, altitude, extra, rain_out;
  };
  const Case cases[] = {{1.0f, 0, 3400, 1}, {0.4f, 0, 1700, 0.5f}, {1.0f, -9000, -1500, 1}, {0, 9000, 6000, 0}};
  for (const Case& c : cases) {
    SkyInputs in = plain_inputs();
    in.weather.active = true;
    in.weather.rain = c.rain;
    Tunes t{{{"sky.altitude", c.altitude}}};
    SkyMemory memory;
    const SkyFrame f = sky_params(in, t.fn(), memory);
    EXPECT_FLOAT_EQ(f.params.cloud_extra, c.extra) << c.rain << " " << c.altitude;
    EXPECT_FLOAT_EQ(f.rain, c.rain_out);
  }
}

// The moon's 500 beats the sun's 5 first, then the sun's 30000 beats the moon.
TEST(SkyParams, ShowcaseKeyLightIsTheBrighterOfSunAndMoon) {
  SkyInputs in = plain_inputs();
  in.tod.showcase = true;
  in.tod.map_sun = climate::MapSun{};
  // The scale for both lights: blue is 1.0 x 2 x 500 / 10000 = 0.1, while a sun of 30000 would be
  // 3 and meets the cap.
  in.tod.map_sun->illuminance = 10000;
  in.tod.sun_direction = {0, -1, 0};
  in.tod.sun_illuminance = 5;
  in.tod.moon_direction = {0.6f, 0.8f, 0};
  in.tod.moon_colour = {0.5f, 0.6f, 1.0f};
  in.tod.moon_illuminance = 500;
  in.tod.night = 1;
  SkyMemory memory;
  const SkyParams night = sky_params(in, Tunes{}.fn(), memory).params;
  EXPECT_EQ(night.key_dir, in.tod.moon_direction);
  EXPECT_NEAR(night.key_color.b, 1.0f * 2 * 500 / 10000, 1e-6f);
  EXPECT_FLOAT_EQ(night.night, 1.0f);
  // The sun's own direction stays even when the moon is the key light, since the shader places the
  // disc and glow by it.
  EXPECT_EQ(night.sun_dir, in.tod.sun_direction);

  in.tod.sun_illuminance = 30000;
  in.tod.sun_direction = {0, 1, 0};
  const SkyParams day = sky_params(in, Tunes{}.fn(), memory).params;
  EXPECT_EQ(day.key_dir, in.tod.sun_direction);
  EXPECT_FLOAT_EQ(day.key_color.r, 1.3f);  // held at 1.3 times the map's sun

  // tod still says night = 1 with both lights set, so the checks below show that all of it is
  // ignored outside the showcase.
  in.tod.showcase = false;
  const SkyParams plain = sky_params(in, Tunes{}.fn(), memory).params;
  EXPECT_EQ(plain.key_dir, in.sun.toward);
  EXPECT_EQ(plain.key_color, in.sun.colour);
  EXPECT_FLOAT_EQ(plain.night, 0.0f);
}

// The seed rises only when a flash follows a frame without one, so the bolt keeps its shape while
// it fades from 0.8 to 0.2.
TEST(SkyParams, BoltSeedCountsFlashesNotFrames) {
  SkyInputs in = plain_inputs();
  SkyMemory memory;
  const float flashes[] = {0, 0.8f, 0.6f, 0.2f, 0, 0, 1, 0};
  const float seeds[] = {0, 1, 1, 1, 1, 1, 2, 2};
  float previous = 0;
  for (std::size_t i = 0; i < std::size(flashes); ++i) {
    in.weather.lightning.reset();
    if (flashes[i] > 0) in.weather.lightning = climate::Lightning{flashes[i], {1, 0, 0}};
    in.previous_flash = previous;
    const SkyParams p = sky_params(in, Tunes{}.fn(), memory).params;
    EXPECT_FLOAT_EQ(p.bolt_seed, seeds[i]) << "frame " << i;
    // Without lightning the direction is straight up and not zero, because the shader normalizes
    // it.
    EXPECT_EQ(p.bolt_dir, flashes[i] > 0 ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
    // Feeds the output back in as the caller does between frames; this is how the next call tells
    // a new flash from a running one.
    previous = p.flash;
  }
}

// The shader adds the drift to each cloud sample, so strips drawn with different offsets would not
// meet at their edges. Counters 1 and 95 therefore keep the 5 seconds taken at 0, and 96 takes 50.
TEST(SkyParams, DriftIsFrozenWithinAStripCycle) {
  SkyInputs in = plain_inputs();
  Tunes t{{{"sky.wind_dir", 0.0f}, {"sky.wind_speed", 2.0f}}};
  // Shared by all steps on purpose, as it holds the frozen drift.
  SkyMemory memory;
  struct Step {
    std::uint32_t counter;
    float elapsed, drift_time;  // seconds, and the drift's time base (elapsed x 5)
  };
  // A cycle of 6 x 16 frames: the drift is taken at the cycle's start.
  const Step steps[] = {{0, 1.0f, 5.0f}, {1, 1.5f, 5.0f}, {95, 9.0f, 5.0f}, {96, 10.0f, 50.0f}, {97, 11.0f, 50.0f}};
  for (const Step& s : steps) {
    in.counter = s.counter;
    in.elapsed = s.elapsed;
    const SkyParams p = sky_params(in, t.fn(), memory).params;
    EXPECT_NEAR(p.wind.x, s.drift_time * 2.0f * 1.0595f, 1e-3f) << "counter " << s.counter;
    EXPECT_NEAR(p.wind.y, 0.0f, 1e-4f);
  }
  // A new strip count restarts the drift whatever the counter.
  in.strips = 4;
  // 97 % 24 = 1 is not the start of a four-strip cycle, so only the changed strip count can
  // explain the new drift.
  in.counter = 97;
  in.elapsed = 12.0f;
  EXPECT_NEAR(sky_params(in, t.fn(), memory).params.wind.x, 60.0f * 2.0f * 1.0595f, 1e-2f);
}

// Colours are divided by the skybox factor: green 0.3 / 0.5 = 0.6. With a live clock in the
// showcase the clock's fog colour replaces the map's, which is still set, and 0.1 / 0.5 = 0.2.
TEST(SkyParams, FogHorizonInSkyboxUnits) {
  SkyInputs in = plain_inputs();
  in.skybox_factor = 0.5f;
  SkyMemory memory;
  EXPECT_FLOAT_EQ(sky_params(in, Tunes{}.fn(), memory).params.fog, 0.0f);
  in.map_fog = glm::vec3(0.2f, 0.3f, 0.4f);
  const SkyParams p = sky_params(in, Tunes{}.fn(), memory).params;
  EXPECT_FLOAT_EQ(p.fog, 1.0f);
  EXPECT_NEAR(p.horizon.g, 0.6f, 1e-6f);
  const climate::ShowcasePreset live = preset_with(false, 0, false, true);
  in.preset = &live;
  in.tod.showcase = true;
  in.tod.fog_colour = {0.1f, 0.1f, 0.1f};
  EXPECT_NEAR(sky_params(in, Tunes{}.fn(), memory).params.horizon.r, 0.2f, 1e-6f);
}

// Only the text "1" counts, and it does nothing over a classic sky. When off, the colour is zero
// too, not just the alpha.
TEST(SkyFogGlow, OnlyTheExactSwitchOverADynamicSky) {
  struct Case {
    std::optional<std::string_view> env;
    bool dynamic;
    float alpha;
  };
  const Case cases[] = {{"1", true, 0.012f}, {"true", true, 0}, {std::nullopt, true, 0}, {"1", false, 0}};
  for (const Case& c : cases) {
    const glm::vec4 g = fog_glow(c.env, c.dynamic, {0.9f, 0.8f, 0.7f});
    EXPECT_FLOAT_EQ(g.a, c.alpha) << c.env.value_or("unset");
    EXPECT_FLOAT_EQ(g.r, c.alpha > 0 ? 0.9f : 0.0f);
  }
}

// The glow waits while the settle gate's copy says closed, then reaches the fog.
TEST(SkyFogGlow, WaitsForTheSettleGate) {
  ::setenv("TARNWICK_SKYFOG", "1", 1);
  ::unsetenv("TARNWICK_SKYFOGEARLY");
  // The environment belongs to the whole process, so the switch is cleared again at the end of the
  // test; the EXPECT checks carry on after a failure and still reach that line.
  eng::World world;
  DynamicSky dynamic_sky{};
  dynamic_sky.dynamic = true;
  world.insert_resource(std::move(dynamic_sky));
  world.insert_resource(SkyGate{.settling = true});
  eng::DirectionalLight sun;
  sun.color = {0.9f, 0.8f, 0.7f};
  sun.shadows_enabled = true;
  world.spawn(sun);
  const eng::Entity fog = world.spawn(eng::DistanceFog{});
  // The first run happens with the gate closed and must leave the fog's alpha at 0.
  world.run_system(sky_fog_glow);
  EXPECT_FLOAT_EQ(world.get<eng::DistanceFog>(fog)->settings.directional_light_color.a, 0.0f);
  world.resource_mut<SkyGate>().settling = false;
  // Nothing but the gate has changed, so the system has to look at it again on each run and not
  // settle the matter on its first.
  world.run_system(sky_fog_glow);
  EXPECT_FLOAT_EQ(world.get<eng::DistanceFog>(fog)->settings.directional_light_color.a, 0.012f);
  EXPECT_FLOAT_EQ(world.get<eng::DistanceFog>(fog)->settings.directional_light_color.r, 0.9f);
  ::unsetenv("TARNWICK_SKYFOG");
}

}  // namespace
}  // namespace atmos::sky
