// The dynamic sky's per-frame decisions as plain functions: the mode, the
// update plan of the two cubes, the noise volume, the per-map cloud defaults
// and the shader's parameter block.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

#include <glm/geometric.hpp>

#include "game/atmos/sky.hpp"
#include "game/atmos/tunables.hpp"
#include "game/tune/store.hpp"

namespace atmos::sky {

namespace {

// std::clamp that also holds NaN to the low end.
float clamp_to(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

struct MapClouds {
  std::string_view map;
  float cover, darkness;
};

// Cloud cover and darkness by map: the base game's maps, then the sequel's.
constexpr std::array<MapClouds, 17> kMapClouds = {{
    {"mp_drillyard", 0.45f, 0.5f},   {"mp_saltmarsh", 0.25f, 0.8f}, {"mp_kettlerow", 0.92f, 0.6f},
    {"mp_ironyard", 0.72f, 0.85f},   {"mp_lowgate", 0.3f, 0.0f},    {"mp_fenmoor", 0.72f, 0.85f},
    {"mp_cinderhill", 0.92f, 0.6f},  {"mp_brackwater", 0.45f, 0.5f}, {"mp_ashfall", 0.72f, 0.85f},
    {"mp_gullpoint", 0.3f, 0.0f},    {"mp_morrowfield", 0.25f, 0.8f}, {"mp_tallowmill", 0.45f, 0.5f},
    {"mp_sablecut", 0.3f, 0.0f},     {"mp_quarrel", 0.45f, 0.5f},   {"mp_emberlane", 0.72f, 0.85f},
    {"mp_hollowmere", 0.92f, 0.6f},  {"sorrel_mp_dock", 0.85f, 0.5f},
}};

}  // namespace

bool sky_is_dynamic(const climate::ShowcasePreset* preset, std::string_view r_sky) {
  if (preset && preset->dynamic_sky) return true;
  return r_sky == "dynamic";
}

bool fast_mode(const climate::ShowcasePreset* preset) {
  return preset && (climate::preset_precipitation(*preset) > 0.0f || preset->snow);
}

std::uint32_t wanted_face_size(const climate::ShowcasePreset* preset) {
  return fast_mode(preset) ? kFastFaceSize : kBigFaceSize;
}

std::uint32_t strips_per_face(const climate::Weather& weather, float storm_strips) {
  if (!(weather.active && glm::length(weather.wind) + 5.0f > 12.0f)) return 16;
  if (!(storm_strips >= 1.0f)) return 1;  // 0, negative and NaN become one strip
  return static_cast<std::uint32_t>(std::min(storm_strips, 16.0f));
}

FramePlan plan_frame(std::uint32_t k, std::uint32_t strips, std::uint32_t face_size, bool flash, bool fast,
                     bool clouds_changed) {
  const std::uint32_t n = std::max(strips, 1u);
  FramePlan plan;
  plan.counter = k;
  if (k == 0) {
    plan.big = {0, 6, 0, face_size};
  } else if (flash || fast) {
    plan.big = {k % 2 == 0 ? 0u : 3u, 3, 0, face_size};
  } else {
    const std::uint32_t r = k % (6 * n);
    const std::uint32_t strip = r % n;
    // Each strip ends where the next begins, so a count that does not divide
    // the face still covers every row.
    const std::uint32_t first = strip * face_size / n, end = (strip + 1) * face_size / n;
    plan.big = {r / n, 1, first, end - first};
  }
  if (clouds_changed) {
    plan.big = {0, 6, 0, face_size};
    plan.counter = 0;
  }
  if (plan.counter == 0 || flash) {
    plan.small = {0, 6, 0, kSmallFaceSize};
  } else {
    const std::uint32_t m = plan.counter % 24;
    plan.small = {m / 4, 1, (m % 4) * 64, 64};
  }
  return plan;
}

namespace {
// The noise's lattice value at cell (i, j, k), tiling every 32 cells.
float noise_lattice(std::uint32_t i, std::uint32_t j, std::uint32_t k) {
  std::uint32_t h = ((i % 32) * 0x8DA6B343u) ^ ((j % 32) * 0xD8163841u) ^ ((k % 32) * 0xCB1AB31Fu);
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}
// A texel coordinate's cell (four texels a cell) and its smoothed place in it.
void noise_split(std::uint32_t c, std::uint32_t& cell, float& s) {
  const float p = static_cast<float>(c) * 0.25f;
  const float fl = std::floor(p);
  cell = static_cast<std::uint32_t>(fl);
  const float f = p - fl;
  s = f * f * (3.0f - 2.0f * f);
}
float noise_lerp(float a, float b, float t) { return a + (b - a) * t; }
// The texel from its cell's eight corners (c[x + 2y + 4z]) and its places.
std::uint8_t noise_blend(const std::array<float, 8>& c, float sx, float sy, float sz) {
  const float x00 = noise_lerp(c[0], c[1], sx);
  const float x10 = noise_lerp(c[2], c[3], sx);
  const float x01 = noise_lerp(c[4], c[5], sx);
  const float x11 = noise_lerp(c[6], c[7], sx);
  const float v = noise_lerp(noise_lerp(x00, x10, sy), noise_lerp(x01, x11, sy), sz);
  return static_cast<std::uint8_t>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f));
}
}  // namespace

std::uint8_t noise_texel(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  std::uint32_t i, j, k;
  float sx, sy, sz;
  noise_split(x, i, sx);
  noise_split(y, j, sy);
  noise_split(z, k, sz);
  std::array<float, 8> c;
  for (std::uint32_t n = 0; n < 8; ++n) c[n] = noise_lattice(i + (n & 1), j + ((n >> 1) & 1), k + (n >> 2));
  return noise_blend(c, sx, sy, sz);
}

std::vector<std::uint8_t> noise_volume() {
  // Each texel as noise_texel makes it, from the lattice hashed once a cell
  // rather than eight times a texel.
  constexpr std::uint32_t kCells = kNoiseSize / 4;
  std::vector<float> lattice(std::size_t{kCells} * kCells * kCells);
  for (std::uint32_t k = 0; k < kCells; ++k)
    for (std::uint32_t j = 0; j < kCells; ++j)
      for (std::uint32_t i = 0; i < kCells; ++i) lattice[(k * kCells + j) * kCells + i] = noise_lattice(i, j, k);
  const auto at = [&](std::uint32_t i, std::uint32_t j, std::uint32_t k) {
    return lattice[((k % kCells) * kCells + j % kCells) * kCells + i % kCells];
  };
  std::array<std::uint32_t, kNoiseSize> cell;
  std::array<float, kNoiseSize> place;
  for (std::uint32_t c = 0; c < kNoiseSize; ++c) noise_split(c, cell[c], place[c]);
  std::vector<std::uint8_t> out(std::size_t{kNoiseSize} * kNoiseSize * kNoiseSize);
  std::size_t n = 0;
  for (std::uint32_t z = 0; z < kNoiseSize; ++z)
    for (std::uint32_t y = 0; y < kNoiseSize; ++y)
      for (std::uint32_t x = 0; x < kNoiseSize; ++x) {
        const std::uint32_t i = cell[x], j = cell[y], k = cell[z];
        const std::array<float, 8> c = {at(i, j, k),         at(i + 1, j, k),        at(i, j + 1, k),
                                        at(i + 1, j + 1, k), at(i, j, k + 1),        at(i + 1, j, k + 1),
                                        at(i, j + 1, k + 1), at(i + 1, j + 1, k + 1)};
        out[n++] = noise_blend(c, place[x], place[y], place[z]);
      }
  return out;
}

std::pair<float, float> map_cloud_defaults(std::optional<std::string_view> map) {
  if (!map) return {-1.0f, 0.3f};
  for (const MapClouds& row : kMapClouds)
    if (row.map == *map) return {row.cover, row.darkness};
  if (map->starts_with("sorrel_")) return {0.2f, 0.1f};
  return {-1.0f, 0.3f};
}

namespace {
// A declared sky tunable through the reader, per map when its name ends in ".{}".
float read(const TuneFn& fn, const tune::Tunable& t, float default_value) {
  std::string_view key = t.name;
  const bool per_map = key.ends_with(".{}");
  if (per_map) key.remove_suffix(3);
  return fn(key, per_map, default_value);
}
float read(const TuneFn& fn, const tune::Tunable& t) { return read(fn, t, t.default_value); }
}  // namespace

float tuning_store(std::string_view key, bool per_map, float default_value) {
  return per_map ? tune::tune_get(tune::per_map_key(key), default_value) : tune::tune_get(key, default_value);
}

SkyFrame sky_params(const SkyInputs& in, const TuneFn& tune, SkyMemory& memory) {
  SkyParams p;
  const climate::TimeOfDay& tod = in.tod;
  const climate::Weather& w = in.weather;
  const bool showcase = tod.showcase;
  const float s = std::max(in.skybox_factor, 0.000001f);

  // Horizon and fog.
  if (in.map_fog) {
    p.horizon = *in.map_fog / s;
    p.fog = 1;
  }
  if (in.preset && in.preset->live_clock && showcase) {
    p.horizon = tod.fog_colour / s;
    p.fog = 1;
  }

  // Cover and darkness: the tuning file over the weather over the look and the table.
  auto [c0, d0] = map_cloud_defaults(in.map);
  float cover = -1.0f;
  if (in.look) cover = read(tune, tunable::kSkyCover, in.look->sky_cover);
  else if (c0 >= 0.0f) cover = read(tune, tunable::kSkyCover, c0);
  const float stars = read(tune, tunable::kSkyStars, in.look ? in.look->sky_stars : 0.0f);
  const float night_dark = read(tune, tunable::kSkyNightDark, in.look ? in.look->sky_night_dark : 0.0f);
  const float city_glow = read(tune, tunable::kSkyCityGlow, in.look ? in.look->sky_city_glow : 0.0f);
  float k = 0;
  if (w.active) {
    k = clamp_to(w.rain / 0.8f, 0.0f, 1.0f);
    if (w.rain > 0.0f || w.snow > 0.0f || (!in.look && !in.showcase_gate)) {
      cover = w.storm_darkness;
      const float severity = in.preset ? in.preset->severity : 1.0f;
      d0 = std::max(d0, std::min(0.6f * k * severity + 0.3f, read(tune, tunable::kSkyStormDarkness)));
    }
  }
  if (!(cover >= 0.0f)) {
    const float tuned = read(tune, tunable::kSkyCover);
    cover = tuned >= 0.0f ? std::min(tuned, 1.0f) : -1.0f;
  } else {
    cover = clamp_to(read(tune, tunable::kSkyCover, cover), 0.0f, 1.0f);
  }
  p.coverage = cover;
  p.darkness = clamp_to(read(tune, tunable::kSkyDensity, d0), 0.0f, 1.0f);

  // Key light: in the showcase the sun or, when brighter, the moon, relative
  // to the map's own sun; elsewhere the scene's sun light.
  if (showcase) {
    const float d = tod.map_sun ? std::max(tod.map_sun->illuminance, 1.0f) : 1.0f;
    if (tod.sun_illuminance >= tod.moon_illuminance) {
      p.key_dir = tod.sun_direction;
      p.key_color = tod.sun_colour * std::min(tod.sun_illuminance / d, 1.3f);
    } else {
      p.key_dir = tod.moon_direction;
      p.key_color = tod.moon_colour * 2.0f * tod.moon_illuminance / d;
    }
  } else {
    p.key_dir = in.sun.toward;
    p.key_color = in.sun.colour;
  }

  // Flash and its count.
  p.flash = w.lightning ? w.lightning->intensity : 0.0f;
  if (p.flash > 0.0f && in.previous_flash == 0.0f) ++memory.flashes;

  // The drift, frozen for a strip cycle so the strips of one cycle join.
  const std::uint32_t n = std::max(in.strips, 1u);
  const std::uint32_t r = in.counter % (6 * n);
  const float z = w.active ? glm::length(w.wind) + 5.0f : 5.0f;
  float drift;
  if (!fast_mode(in.preset) && r != 0 && memory.drift && memory.drift->first == n) {
    drift = memory.drift->second;
  } else {
    drift = in.elapsed * z;
    memory.drift = {n, drift};
  }

  p.sun_dir = showcase ? tod.sun_direction : in.sun.toward;
  p.sun_color = showcase ? tod.sun_colour : in.sun.colour;
  const float theta = read(tune, tunable::kSkyWindDir) * std::numbers::pi_v<float> / 180.0f;
  const float along =
      drift * clamp_to(read(tune, tunable::kSkyWindSpeed), 0.0f, 20.0f) + read(tune, tunable::kSkyOffset);
  p.wind = {std::cos(theta) * along * 1.0595f, std::sin(theta) * along * 1.0595f};
  p.moon_dir = tod.moon_direction;
  p.night = showcase ? tod.night : 0.0f;
  p.bolt_dir = w.lightning ? w.lightning->direction : glm::vec3(0, 1, 0);
  const bool physical_default = showcase && in.preset && in.preset->dynamic_sky;
  p.physical = read(tune, tunable::kSkyPhysical, physical_default ? 1.0f : 0.0f) > 0.5f ? 1.0f : 0.0f;
  p.cloud_extra = clamp_to(3400.0f * k + read(tune, tunable::kSkyAltitude), -1500.0f, 6000.0f);
  const float b = clamp_to(read(tune, tunable::kSkyBrightness), 0.0f, 4.0f);
  const float t = clamp_to(read(tune, tunable::kSkyTint), -1.0f, 1.0f) * 0.25f;
  p.grade = {(1.0f + t) * b, b, (1.0f - t) * b, 1.0f};
  p.look = {read(tune, tunable::kSkyStormContrast), read(tune, tunable::kSkyFlashGlow),
            read(tune, tunable::kSkyRainShafts), fast_mode(in.preset) ? 1.0f : 0.0f};
  p.night_look = {stars, night_dark, city_glow, 0.0f};
  p.sun_size = kSunSize;
  p.time = in.elapsed;
  p.bolt_seed = static_cast<float>(memory.flashes);
  p.clouds = 1;
  return {p, k};
}

glm::vec4 fog_glow(std::optional<std::string_view> skyfog_env, bool dynamic, glm::vec3 sun_colour) {
  if (skyfog_env && *skyfog_env == "1" && dynamic) return {sun_colour, 0.012f};
  return {0, 0, 0, 0};
}

}  // namespace atmos::sky
