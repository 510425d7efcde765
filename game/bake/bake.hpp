#pragma once
// The offline light bake of one map, started by TARNWICK_BAKE: the settings
// it reads from the environment, its profiles, and the driver that loads the
// map, builds the scene, integrates light into lightmap pages and probes,
// calibrates against Harnak's own light and writes "light.bin" and
// "bake.json" for world loading.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "drelk/zone/zone.hpp"
#include "game/bake/sky.hpp"
#include "game/bake/sun_fit.hpp"

namespace bake {

enum class SkyMode : std::uint8_t { Fit = 0, Middle = 1, Physical = 2 };
std::string_view sky_mode_name(SkyMode m);

struct Profile {
  float sky_lift = 1.0f, floor = 0.3f, dark_floor = 0.5f, lamp_scale = 1.0f, saturation = 1.35f, contact = 0.6f,
        sun_bounce = 1.0f, lamp_miss_floor = 0.7f;
  bool explained_ramp = true;
  std::optional<SkyMode> sky;
};
// The parameter set of a profile name: "modern", "safe", or the built-in one.
Profile profile_named(const std::optional<std::string>& name);
// "Profile { sky_lift: 1.0, ... }"
std::string profile_text(const Profile& p);

struct BakeSettings {
  float scale = 2.0f;
  std::uint32_t samples = 512;
  std::uint32_t bounces = 3;
  float floor = 0.3f;
  Profile profile;
  SkyMode sky = SkyMode::Middle;
  // The showcase rebake: instead of the map's own hour, the seven
  // time-of-day keyframes (kTodKeyframes), each under its "tod-" profile.
  bool showcase = false;
};

// The settings from the TARNWICK_BAKE_* variables.
BakeSettings bake_settings_from_env();

// A zone of the install read by name (errors carry the fastfile's path).
base::Result<drelk::Zone> bake_load_zone(const std::filesystem::path& install, std::string_view name);
// The map's zone and "common_mp", in that order; errors: the zones' own,
// "{} has no GfxWorld" when the map's zone holds no world.
base::Result<std::vector<drelk::Zone>> bake_load_map_zones(const std::filesystem::path& install, std::string_view map);
// The zone's world asset, or null.
const drelk::GfxWorldAsset* world_of(const drelk::Zone& zone);
// The base game's lightmap image of a page, or null.
const drelk::ImageAsset* lightmap_image(const drelk::Zone& zone, const drelk::WorldLightmap& entry);

// The sky brightness the bake uses: the one fitted to Harnak's lightmaps,
// the middle between it and the physical one (raised by the profile's lift),
// or the physical one.
float sky_brightness_used(float sky_fit, SkyMode mode, float sky_lift);
// The lightmap scale kept under the bake's texel budget: the asked one, or
// one lowered by the square root of the excess, never under 1.
float scale_within_texel_budget(std::uint64_t texels, float scale);
// The sun of the map's sun parameters in lightmap units, pointing at the
// sun; without the live sun only its direct (non-diffuse) share.
SunLight sun_light_of(const drelk::SunParams& sun, bool live_sun, float sun_bounce);

// The sun of a time-of-day keyframe: the model sun at `hour`, turned as the
// map's own sun is fitted to it, with the map sun's colour, fading out as it
// reaches the horizon and giving no light below it.
SunLight keyframe_sun(const SunLight& map_sun, float hour);
// The share of the day's sky and ambient light a keyframe at `hour` keeps:
// 1 with the sun well up, falling as it sets to a night's 0.05.
float keyframe_daylight(float hour);

// The bake; errors carry the fixed messages ("{} has no GfxWorld", ...).
base::Result<void> bake_map(std::string_view map, const BakeSettings& settings);

// The whole offline bake: log sink, settings, driver; 0 on success, 1 after
// printing "bake {} failed: {:#}". `showcase`: the showcase rebake.
int bake_run_from_env(std::string_view map, bool showcase = false);

// The "bake.json" text.
struct BakeReport {
  std::string map;
  float scale = 0;
  std::uint32_t samples = 0, bounces = 0;
  std::uint64_t texels = 0, grid_points = 0;
  float sky_fit = 0, sky_used = 0;
  SkyMode sky = SkyMode::Middle;
  double seconds = 0;
  int threads = 0;
};
std::string bake_json_text(const BakeReport& r);

}  // namespace bake
