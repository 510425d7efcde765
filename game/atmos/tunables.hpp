/*
 * Constants that each tie a tuning key to a default, a lower limit, an upper limit and a
 * description. They hold no state; readers pass the constant to the tune functions. In
 * volumetric.cpp a plain key goes through tune::get, while a key with {} goes through
 * tune::get_for_map_live, which also takes a default worked out at the call. tune::kNoLimit leaves
 * a side of the range open, so a reader that needs bounds applies its own, as tune_air does.
 */
#pragma once
// The tuning keys of atmos/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace atmos::tunable {

inline constexpr tune::Tunable kNightMoon{"night.moon", 0.35f, -tune::kNoLimit, tune::kNoLimit, "night moon"};
inline constexpr tune::Tunable kReflections{"reflections.{}", 0.55f, 0.05f, 1.5f, "reflection strength of a showcase map"};
inline constexpr tune::Tunable kSkyAltitude{"sky.altitude.{}", 0.0f, -tune::kNoLimit, tune::kNoLimit, "the map cloud altitude change"};
inline constexpr tune::Tunable kSkyBrightness{"sky.brightness.{}", 1.0f, 0.0f, 4.0f, "the map sky brightness"};
inline constexpr tune::Tunable kSkyCityGlow{"sky.city_glow.{}", 0.0f, -tune::kNoLimit, tune::kNoLimit, "the map city glow on the night sky; a built-in look replaces the default"};
// Negative is a marker here, not a cover, which is why only the upper side is limited. 0 is not
// negative, so it counts as a real cover and does not fall back to the weather or the map table.
inline constexpr tune::Tunable kSkyCover{"sky.cover.{}", -1.0f, -tune::kNoLimit, 1.0f, "the map cloud cover, negative for the weather or the map table; a built-in look replaces the default"};
inline constexpr tune::Tunable kSkyDensity{"sky.density.{}", 0.3f, 0.0f, 1.0f, "the map cloud darkness; the default follows the map table and the storm"};
inline constexpr tune::Tunable kSkyFlashGlow{"sky.flash_glow", 1.0f, -tune::kNoLimit, tune::kNoLimit, "glow of lightning flashes in the clouds"};
inline constexpr tune::Tunable kSkyNightDark{"sky.night_dark.{}", 0.0f, -tune::kNoLimit, tune::kNoLimit, "the map night sky darkness; a built-in look replaces the default"};
inline constexpr tune::Tunable kSkyOffset{"sky.offset.{}", 0.0f, -tune::kNoLimit, tune::kNoLimit, "the map cloud offset"};
// A switch is kept as a float from 0 to 1, in the same type as the other keys.
inline constexpr tune::Tunable kSkyPhysical{"sky.physical.{}", 0.0f, 0.0f, 1.0f, "switch: the map physical sky; the default follows the map"};
inline constexpr tune::Tunable kSkyRainShafts{"sky.rain_shafts", 1.0f, -tune::kNoLimit, tune::kNoLimit, "rain shafts under storm clouds"};
inline constexpr tune::Tunable kSkyScreenClouds{"sky.screen_clouds.{}", 0.0f, 0.0f, 1.0f, "switch: the map screen clouds"};
inline constexpr tune::Tunable kSkyStars{"sky.stars.{}", 0.0f, -tune::kNoLimit, tune::kNoLimit, "the map stars; a built-in look replaces the default"};
inline constexpr tune::Tunable kSkyStormContrast{"sky.storm_contrast", 1.0f, -tune::kNoLimit, tune::kNoLimit, "storm cloud contrast"};
inline constexpr tune::Tunable kSkyStormDarkness{"sky.storm_darkness", 0.85f, -tune::kNoLimit, tune::kNoLimit, "most cloud darkness a storm brings"};
inline constexpr tune::Tunable kSkyStormStrips{"sky.storm_strips", 4.0f, -tune::kNoLimit, tune::kNoLimit, "storm cloud strips per sky face"};
inline constexpr tune::Tunable kSkyTint{"sky.tint.{}", 0.0f, -1.0f, 1.0f, "the map sky and fog colour, cool to warm"};
inline constexpr tune::Tunable kSkyWindDir{"sky.wind_dir.{}", 19.3f, -tune::kNoLimit, tune::kNoLimit, "the map cloud drift bearing in degrees"};
inline constexpr tune::Tunable kSkyWindSpeed{"sky.wind_speed.{}", 1.0f, 0.0f, 20.0f, "the map cloud drift speed"};
inline constexpr tune::Tunable kStormLightningRate{"storm.lightning_rate", 1.0f, -tune::kNoLimit, tune::kNoLimit, "storm lightning rate"};
inline constexpr tune::Tunable kStormSeverity{"storm.severity", 1.0f, -tune::kNoLimit, tune::kNoLimit, "storm severity; the default follows the showcase preset"};
// Negative values are taken as the marker for the map's own sun, so a bearing of -90 degrees has
// to be given as 270.
inline constexpr tune::Tunable kSunAzimuth{"sun.azimuth.{}", -1.0f, -tune::kNoLimit, 360.0f, "the map sun bearing in degrees, negative for the map own sun"};
// Since negative means the map's own sun, this key cannot ask for a sun below the horizon.
inline constexpr tune::Tunable kSunElevation{"sun.elevation.{}", -1.0f, -tune::kNoLimit, tune::kNoLimit, "the map sun elevation in degrees, negative for the map own sun"};
// At the limit of 3600 a game hour passes each real second, a full day in 24 seconds; negative
// speeds count backwards and 0 adds no time.
inline constexpr tune::Tunable kTodSpeed{"tod.speed", 0.0f, -3600.0f, 3600.0f, "game seconds per real second of the showcase clock; the climate default follows the clock"};
// Open here, but tune_air clamps it to 0..100 and turns NaN into 0 before writing it to the fog's
// ambient_intensity.
inline constexpr tune::Tunable kVolumetricLocal{"volumetric.local", 0.0f, -tune::kNoLimit, tune::kNoLimit, "volumetric local"};
// raymarch_steps applies the real bounds, 8 to 64, after the cut for rain. The default equals the
// step_count in camera_fog, so freshly inserted fog needs no change of steps in dry weather.
inline constexpr tune::Tunable kVolumetricSteps{"volumetric.steps", 20.0f, -tune::kNoLimit, tune::kNoLimit, "volumetric steps"};
// sync_air reads this when it rebuilds the air and passes the built-in look's value, or 1, as the
// default. It scales the density after the density clamp, so a multiplier above 1 can go past the
// clamp's upper bound.
inline constexpr tune::Tunable kVolumetric{"volumetric.{}", 1.0f, -tune::kNoLimit, tune::kNoLimit, "the map volumetric light multiplier; a built-in look replaces the default"};
inline constexpr tune::Tunable kWeatherLightning{"weather.lightning", 1.0f, -tune::kNoLimit, tune::kNoLimit, "weather lightning"};
inline constexpr tune::Tunable kWeatherRain{"weather.rain", 0.0f, -tune::kNoLimit, tune::kNoLimit, "rain amount; the default follows the showcase preset"};
inline constexpr tune::Tunable kWeatherSnow{"weather.snow", 0.0f, -tune::kNoLimit, tune::kNoLimit, "snow amount; the default follows the showcase preset"};
inline constexpr tune::Tunable kWeatherWetness{"weather.wetness", -1.0f, -tune::kNoLimit, tune::kNoLimit, "weather wetness"};

}  // namespace atmos::tunable
