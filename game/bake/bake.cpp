/*
 * Computes a map's lightmap pages and light grid by ray tracing, matches them to the light images
 * the map ships with, and writes the result to the map's cache folder. bake_run_from_env takes the
 * settings from the environment and calls bake_map, which runs the stages in a fixed order: load,
 * scene and lights, direct light, bounces, sky fit, shading by placed models, lamp fit,
 * calibration, final gather. Each stage changes the same Pages and ProbeGrid or reads what an
 * earlier one left there, so the stages can't be swapped freely. A showcase bake repeats the
 * lighting and the final stages for each time-of-day keyframe, on copies.
 */
#include "game/bake/bake.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>

#include <fmt/format.h>
#include <glm/trigonometric.hpp>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "engine/core/log.hpp"
#include "engine/core/task.hpp"
#include "game/dev/program_env.hpp"
#include "game/light_bin/cache.hpp"
#include "game/bake/calibrate.hpp"
#include "game/bake/denoise.hpp"
#include "game/bake/diag.hpp"
#include "game/bake/integrate.hpp"
#include "game/bake/lamps.hpp"
#include "game/bake/layout.hpp"
#include "game/bake/scene.hpp"
#include "game/bake/sky.hpp"

namespace bake {
namespace {

constexpr const char* kTarget = "tarnwick::bake";
// The limit on covered texels over all pages of a map. It is a soft one: scale_within_texel_budget
// never goes below a scale of 1, so a large map can still exceed it.
constexpr std::uint64_t kTexelBudget = 950000;

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Keeps a number recognisable as a float: 2 becomes "2.0", while 0.25 and 1e-7 stay as they are.
// The 'n' in the search keeps "nan" and "inf" from getting a ".0".
std::string float_text(float v) {
  std::string s = base::format_shortest(v);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

std::string vec_text(Vec3 v) { return fmt::format("[{}, {}, {}]", float_text(v.x), float_text(v.y), float_text(v.z)); }

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) out += fmt::format("\\u{:04x}", c);
        else out += char(c);
    }
  }
  return out + "\"";
}


// Only the exact text "1" turns it on. Both the strength of the sun (sun_light_of) and the output
// folder (write_bake) depend on it, so the two must keep asking the same question.
bool live_sun_enabled() {
  auto v = base::env_text("TARNWICK_BAKE_LIVESUN");
  return v && *v == "1";
}

// An unset variable gives no value. A parsed value may still be NaN, which is why the callers test
// for it before they clamp.
std::optional<float> env_float(const char* name) {
  auto v = base::env_text(name);
  if (!v) return std::nullopt;
  return base::parse_f32(*v);
}


// The first such asset of the zone, or null. The pointer leads into the zone's own asset list, so
// it lasts only as long as the zone stays in place.
const drelk::ComWorldAsset* primary_lights_of(const drelk::Zone& zone) {
  for (const auto& a : zone.assets)
    if (auto* w = drelk::asset_if<drelk::ComWorldAsset>(&a.value)) return w;
  return nullptr;
}

// The image must have pixels in the one format read here, with at least four bytes for each texel.
// The cast widens the product before it is multiplied, so large sizes don't overflow 32 bits.
bool usable(const drelk::ImageAsset& im) {
  return im.pixels && im.pixels->format == 21 && im.pixels->data.size() >= std::size_t(im.width) * im.height * 4;
}

}  // namespace

base::Result<drelk::Zone> bake_load_zone(const std::filesystem::path& install, std::string_view name) {
  const auto path = drelk::drelk_map_fastfile_path(install, name);
  auto zone = drelk::drelk_load_zone(path);
  if (!zone) return base::fail(std::move(zone.error().error));
  return std::move(*zone);
}

// The map's zone comes first and "common_mp" second, and callers rely on that order when they take
// zones[0] as the map. The check for a GfxWorld at the end lets bake_map use the result of
// world_of(zones[0]) without a null test.
base::Result<std::vector<drelk::Zone>> bake_load_map_zones(const std::filesystem::path& install, std::string_view map) {
  std::vector<drelk::Zone> zones;
  for (std::string_view name : {map, std::string_view("common_mp")}) {
    auto zone = bake_load_zone(install, name);
    if (!zone) return std::unexpected(zone.error());
    zones.push_back(*std::move(zone));
  }
  if (!world_of(zones[0])) return base::fail(fmt::format("{} has no GfxWorld", map));
  return zones;
}

const drelk::GfxWorldAsset* world_of(const drelk::Zone& zone) {
  for (const auto& a : zone.assets)
    if (auto* w = drelk::asset_if<drelk::GfxWorldAsset>(&a.value)) return w;
  return nullptr;
}

// Follows the lightmap's reference to its secondary image. Null when there is no reference, when
// it points past the asset list, or when the asset there is not an image.
const drelk::ImageAsset* lightmap_image(const drelk::Zone& zone, const drelk::WorldLightmap& entry) {
  if (!entry.secondary.index || *entry.secondary.index >= zone.assets.size()) return nullptr;
  return drelk::asset_if<drelk::ImageAsset>(&zone.assets[*entry.secondary.index].value);
}

std::string_view sky_mode_name(SkyMode m) {
  switch (m) {
    case SkyMode::Fit: return "Fit";
    case SkyMode::Middle: return "Middle";
    case SkyMode::Physical: return "Physical";
  }
  // Reached only by a value outside the enum, which then reads as the default mode.
  return "Middle";
}

// An absent or unknown name gives the default Profile. The braces fill the members by position, so
// these lists must be changed together with the order of Profile's members.
Profile profile_named(const std::optional<std::string>& name) {
  Profile p;
  if (name == "modern") {
    p = {1.0f, 0.06f, 0.12f, 1.2f, 1.6f, 0.9f, 1.6f, 0.25f, false, SkyMode::Physical};
  } else if (name == "safe") {
    // This profile names no sky mode, so bake_settings_from_env keeps its own choice.
    p = {1.2f, 0.55f, 0.85f, 0.85f, 1.0f, 0.0f, 1.0f, 0.7f, true, std::nullopt};
  }
  return p;
}

// Doubled braces print as single ones. An optional sky mode prints as "Some(Physical)" or "None".
std::string profile_text(const Profile& p) {
  return fmt::format(
      "Profile {{ sky_lift: {}, floor: {}, dark_floor: {}, lamp_scale: {}, saturation: {}, contact: {}, sun_bounce: {}, "
      "lamp_miss_floor: {}, explained_ramp: {}, sky: {} }}",
      float_text(p.sky_lift), float_text(p.floor), float_text(p.dark_floor), float_text(p.lamp_scale),
      float_text(p.saturation), float_text(p.contact), float_text(p.sun_bounce), float_text(p.lamp_miss_floor),
      p.explained_ramp, p.sky ? fmt::format("Some({})", sky_mode_name(*p.sky)) : std::string("None"));
}

// Each variable that is missing or can't be used falls back to a default, and numbers out of range
// are clamped, so this can't fail.
BakeSettings bake_settings_from_env() {
  BakeSettings s;
  s.sky = SkyMode::Middle;
  if (auto v = base::env_text("TARNWICK_BAKE_SKY")) {
    const std::string l = base::to_ascii_lower(*v);
    // A word other than "physical" or "fit", in upper or lower case, means Middle.
    s.sky = l == "physical" ? SkyMode::Physical : l == "fit" ? SkyMode::Fit : SkyMode::Middle;
  }
  s.profile = profile_named(light_bin::bake_profile_from_env());
  // The profile's sky mode counts only when the variable is absent. Even an unknown word in the
  // variable wins over the profile: with "modern" and such a word the mode is Middle, not
  // Physical.
  if (!base::env_present("TARNWICK_BAKE_SKY") && s.profile.sky) s.sky = *s.profile.sky;
  const auto scale = env_float("TARNWICK_BAKE_SCALE");
  // NaN has to be caught first, because std::clamp would return it unchanged: every comparison
  // with NaN is false. A scale of 0.5 becomes 1 and one of 20 becomes 8.
  s.scale = std::clamp(scale && !std::isnan(*scale) ? *scale : 2.0f, 1.0f, 8.0f);
  // There is a lower bound only; a very large count is taken as it is and just makes the bake
  // slower.
  s.samples = std::max<std::uint32_t>(dev::env_u32_or("TARNWICK_BAKE_SAMPLES", 512), 16);
  s.bounces = std::clamp<std::uint32_t>(dev::env_u32_or("TARNWICK_BAKE_BOUNCES", 3), 1, 8);
  const auto floor = env_float("TARNWICK_BAKE_FLOOR");
  // The default comes from the profile, so the profile must already be set at this point.
  s.floor = std::clamp(floor && !std::isnan(*floor) ? *floor : s.profile.floor, 0.0f, 1.0f);
  return s;
}

// The map name is the only free text, so it alone goes through json_string; the sky mode is one of
// three fixed words. The arguments must keep the order of the placeholders.
std::string bake_json_text(const BakeReport& r) {
  return fmt::format(
      "{{\n  \"map\": {},\n  \"version\": {},\n  \"scale\": {:.2f},\n  \"samples\": {},\n  \"bounces\": {},\n  "
      "\"texels\": {},\n  \"grid_points\": {},\n  \"sky_fit\": {:.4f},\n  \"sky\": \"{}\",\n  \"sky_used\": {:.4f},\n  "
      "\"seconds\": {:.1f},\n  \"threads\": {}\n}}\n",
      json_string(r.map), light_bin::kLightBinVersion, r.scale, r.samples, r.bounces, r.texels, r.grid_points, r.sky_fit,
      sky_mode_name(r.sky), r.sky_used, r.seconds, r.threads);
}

// Middle takes the geometric mean of the fitted brightness and the fixed physical one, times the
// profile's lift: a fit of 0.6 with a lift of 1 gives sqrt(0.16) = 0.4. Physical ignores both the
// fit and the lift, and Fit uses the fitted value without the lift.
float sky_brightness_used(float sky_fit, SkyMode mode, float sky_lift) {
  if (mode == SkyMode::Middle) return std::sqrt(sky_fit * 0.26666668f) * sky_lift;
  if (mode == SkyMode::Physical) return 0.26666668f;
  return sky_fit;
}

// The texel count grows with the square of the scale, so the scale shrinks by the square root of
// the excess: 3,800,000 texels at 4x are four times the budget, which gives 4 * sqrt(0.25) = 2x.
// The result doesn't go below 1.
float scale_within_texel_budget(std::uint64_t texels, float scale) {
  if (texels <= kTexelBudget) return scale;
  return std::max(1.0f, std::sqrt(float(kTexelBudget) / float(texels)) * scale);
}

// Turns the map's sun settings into a direction and a colour in lightmap units. Without the live
// sun the diffuse share is taken off the strength; with it the sun keeps its full strength.
SunLight sun_light_of(const drelk::SunParams& sp, bool live_sun, float sun_bounce) {
  SunLight sun;
  const float f = live_sun ? 1.0f : 1.0f - sp.diffuse_fraction;
  // The ambient part is not the sun's own light and is subtracted first. With a sun of 1.5,
  // ambient 0.3 and a diffuse fraction of 0.25 this gives 1.2 * 0.75 = 0.9. Where the ambient part
  // is the larger one the sun turns black, not negative.
  const float L = std::max(0.0f, (sp.sun_light - sp.ambient_scale) * f);
  // The strongest colour channel goes into the strength, and the next line multiplies by the
  // colour again, so a colour whose peak is 0.5 ends up with a quarter of the light, not half.
  const float S = 12000.0f * L * std::max({sp.sun_color[0], sp.sun_color[1], sp.sun_color[2]});
  sun.colour = Vec3(sp.sun_color[0], sp.sun_color[1], sp.sun_color[2]) * S * 1.0610329e-4f * sun_bounce;
  // The angles are in degrees. The vector points towards the sun with z up, so a negative pitch
  // puts the sun above the horizon: pitch -30 and yaw 0 give about (0.87, 0, 0.5).
  const float pitch = glm::radians(sp.angles[0]), yaw = glm::radians(sp.angles[1]);
  sun.direction =
      glm::normalize(Vec3(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch)));
  return sun;
}

// Fits the sun's daily path to the map's own sun and moves along it to the given hour. The colour
// keeps the map's hue and is only dimmed: a direction with z = 0.05 gets half the light.
SunLight keyframe_sun(const SunLight& map_sun, float hour) {
  const SunFit fit = sun_hour_fit(map_sun.direction, map_sun.colour, 1.0f);
  SunLight sun;
  sun.direction = model_sun_direction(fit, hour);
  // Near the horizon the sun fades over its last 0.1 of height; below it, no sun.
  sun.colour = map_sun.colour * std::clamp(sun.direction.z / 0.1f, 0.0f, 1.0f);
  return sun;
}

// A smooth step over sun heights from -0.15 to 0.2, so some daylight remains just after sunset:
// height 0.025 gives t = 0.5 and a daylight of 0.5. The lower bound of 0.05 keeps the night from
// going fully dark.
float keyframe_daylight(float hour) {
  const float t = std::clamp((model_sun_height(hour) + 0.15f) / 0.35f, 0.0f, 1.0f);
  return std::max(t * t * (3.0f - 2.0f * t), 0.05f);
}

namespace {

using GridValues = std::vector<std::pair<Cell, std::array<Vec3, 6>>>;

// What the bake reads of the install: the mounted archives, the map's
// fastfile path, and its zones with "common_mp".
struct MapSources {
  std::shared_ptr<const drelk::QzdArchiveSet> archives;
  std::filesystem::path fastfile;
  std::vector<drelk::Zone> zones;
};

// Stops at the first step that fails and returns that step's error. On success zones[0] is the map
// and holds a GfxWorld, as bake_load_map_zones makes sure.
base::Result<MapSources> load_map_sources(std::string_view map) {
  auto install = drelk::drelk_install_dir();
  if (!install) return std::unexpected(install.error());
  auto archive_paths = drelk::drelk_list_main_archives(*install);
  if (!archive_paths) return std::unexpected(archive_paths.error());
  auto archives = drelk::qzd_mount_archives(*archive_paths);
  if (!archives) return std::unexpected(archives.error());
  MapSources sources;
  sources.archives = *std::move(archives);
  sources.fastfile = drelk::drelk_map_fastfile_path(*install, map);
  auto loaded = bake_load_map_zones(*install, map);
  if (!loaded) return std::unexpected(loaded.error());
  sources.zones = *std::move(loaded);
  return sources;
}

// The scene and its BVH, timed from `started` (the layout's reading).
BakeScene build_scene(const MapSources& sources, const BakeLayout& layout, const Profile& profile,
                      const std::optional<std::string>& profile_name, Clock::time_point started) {
  BakeScene scene = bake_scene_build(sources.zones, sources.archives.get(), layout);
  // Set here, before the scene goes into a SceneContext, so every light pass sees the same
  // saturation.
  scene.albedo_saturation = profile.saturation;
  eng::log::info_to(kTarget, "bake: profile {} {}",
                    profile_name ? fmt::format("Some({})", base::debug_quote(*profile_name)) : std::string("None"),
                    profile_text(profile));
  eng::log::info_to(kTarget, "bake: scene and BVH in {:.1f}s", since(started));
  return scene;
}

// The world's sky cube; the error names it without the leading commas of
// its asset name.
base::Result<SkyCube> load_sky(const drelk::QzdArchiveSet& archives, const drelk::Zone& zone,
                               const drelk::GfxWorldAsset& world) {
  // Stays empty when the world has no sky reference or one past the asset list; the lookup is
  // still made, and its failure is reported as usual.
  std::string sky_name;
  if (world.sky_image.index && *world.sky_image.index < zone.assets.size())
    sky_name = drelk::asset_name(zone.assets[*world.sky_image.index]);
  auto sky = sky_cube_load(archives, sky_name);
  if (!sky) {
    while (!sky_name.empty() && sky_name.front() == ',') sky_name.erase(0, 1);
    return base::fail(fmt::format("no sky cube {}", sky_name));
  }
  return *std::move(sky);
}

// A zone without primary lights leaves the list of lamps empty. The layout's lights are kept apart
// from the lamps, so fit_lamps can cut and refill the lamps without touching them.
BakeLights bake_lights(const drelk::GfxWorldAsset& world, const drelk::Zone& zone, const BakeLayout& layout,
                       float sun_bounce) {
  BakeLights lights;
  lights.sun = sun_light_of(world.sun, live_sun_enabled(), sun_bounce);
  if (const auto* com = primary_lights_of(zone)) lights.lamps = lamps_from_primary_lights(com->lights);
  lights.layout_lights = layout.lights;
  return lights;
}

// The lightmap scale the texel budget allows, from the texels the pages
// would cover at the asked scale.
float budget_scale(const drelk::GfxWorldAsset& world, const drelk::Zone& zone, float asked) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < world.lightmaps.size(); ++i) {
    const auto* im = lightmap_image(zone, world.lightmaps[i]);
    if (!im) continue;
    // Each atlas is built only to count its covered texels and is then dropped. The page is half
    // as high as the image, the same shape that build_pages uses.
    total += build_texel_atlas(world, std::uint8_t(i), std::size_t(std::lround(im->width * asked)),
                               std::size_t(std::lround(im->height * 0.5f * asked)))
                 .covered();
  }
  const float scale = scale_within_texel_budget(total, asked);
  if (total > kTexelBudget)
    eng::log::info_to(kTarget, "bake: {} texels at {}x is over budget; baking at {:.2f}x", total, base::format_plain(asked),
                      scale);
  return scale;
}

// A page a lightmap, each with Harnak's own image beside it (an empty page
// and no image where that image is missing or unusable).
struct Pages {
  std::vector<BakePage> pages;
  std::vector<std::optional<HarnakLightmap>> images;
};

// Pages and images get one entry for each lightmap, in the same order, so one index serves the
// world's lightmaps, the pages, the images and the packed output. An unusable image must therefore
// still add an empty entry to both lists.
Pages build_pages(const drelk::GfxWorldAsset& world, const drelk::Zone& zone, float scale) {
  Pages out;
  for (std::size_t i = 0; i < world.lightmaps.size(); ++i) {
    const auto* im = lightmap_image(zone, world.lightmaps[i]);
    if (!im || !usable(*im)) {
      out.pages.push_back(page_from_atlas(TexelAtlas{}));
      out.images.emplace_back(std::nullopt);
      continue;
    }
    // Only half of the image's height counts as the page: an image of 512 by 1024 at scale 2 gives
    // a page of 1024 by 1024. The stored image keeps its original size and all of its pixels.
    const std::uint32_t half = im->height / 2;
    out.pages.push_back(
        page_from_atlas(build_texel_atlas(world, std::uint8_t(i % 256), std::size_t(std::lround(im->width * scale)),
                                          std::size_t(std::lround(float(half) * scale)))));
    out.images.emplace_back(HarnakLightmap{im->width, half, im->pixels->data});
  }
  return out;
}

// How much of the sky and sun the placed models leave each texel and probe;
// empty when the map places none.
struct PlacedShading {
  // Indexed by page and then by texel, in the order of the page's own texels; 1 means unshaded.
  std::vector<std::vector<float>> pages;
  std::vector<float> probes;
};

PlacedShading placed_model_shading(eng::TaskPool& pool, const SceneContext& ctx, std::span<const BakePage> pages,
                                   const ProbeGrid& grid, float sky_used) {
  PlacedShading shading;
  const BakeScene& scene = ctx.scene;
  // Without placed models both lists stay empty, and the users of the shading must test for that
  // before they index it.
  if (scene.placed_tri_count == 0) return shading;
  const SkyCube& sky = ctx.sky;
  const SunLight& sun = ctx.lights.sun;
  const auto t = Clock::now();
  std::size_t shaded = 0;
  for (const auto& page : pages) {
    // Texels that no surface covers keep the value 1.
    std::vector<float> v(page.texels.size(), 1.0f);
    // Each task writes only its own element of v, so the tasks need no lock.
    pool.parallel_for(page.texels.size(), [&](std::size_t i) {
      if (page.texels[i])
        v[i] = texel_sky_visibility(scene, sky, sun, page.texels[i]->position, page.texels[i]->face_normal,
                                    page.texels[i]->normal, i, sky_used);
    });
    // Only covered texels that lose more than a tenth are counted, and the number is used for the
    // log alone. Counting after the parallel loop avoids a shared counter.
    for (std::size_t i = 0; i < v.size(); ++i) shaded += page.texels[i] && v[i] < 0.9f ? 1 : 0;
    shading.pages.push_back(std::move(v));
  }
  shading.probes.assign(grid.cells.size(), 1.0f);
  pool.parallel_for(grid.cells.size(), [&](std::size_t i) {
    shading.probes[i] = grid_sky_term(scene, sky, sun, grid_point_position(grid.cells[i]), i, sky_used);
  });
  eng::log::info_to(kTarget, "bake: {} texels shaded by placed models ({:.1f}s)", shaded, since(t));
  return shading;
}

// Two rounds of lamp fitting, each followed by direct light and bounces with
// the map's own lamps and that round's fitted ones.
void fit_lamps(eng::TaskPool& pool, const SceneContext& ctx, BakeLights& lights, std::span<const drelk::Zone> zones,
               const drelk::GfxWorldAsset& world, Pages& pages, const PlacedShading& shading, ProbeGrid& grid,
               float sky_fit, const BakeSettings& settings) {
  // Remembers where the map's own lamps end, because the fitted ones are appended to the same
  // list. The light passes below receive their lamps through ctx, so lights must be the object
  // that ctx was built from.
  const std::size_t own_lamps = lights.lamps.size();
  for (int round = 1; round <= 2; ++round) {
    // The second round sees pages that already hold the light of the first round's lamps.
    auto fitted = lamp_fit_round(pool, ctx.scene, zones, world, pages.pages, pages.images, shading.pages, sky_fit,
                                 settings.profile.lamp_scale, round);
    diag_lamps_near(fitted);
    if (round == 2) boost_switched_on_lamps(zones, world, fitted);
    // Drops the previous round's fitted lamps, or they would count twice: with 12 own lamps, 30
    // fitted in round one and 25 in round two, the list ends with 37, not 67.
    lights.lamps.resize(own_lamps);
    lights.lamps.insert(lights.lamps.end(), fitted.begin(), fitted.end());
    // Saved before the light is computed again, so saved_lamps holds the lamp light as it was
    // before any fitted lamp took part.
    if (round == 1)
      for (auto& page : pages.pages) page.terms.saved_lamps = page.terms.lamps;
    direct_light_pages(pool, ctx, pages.pages);
    bake_bounces(pool, ctx, pages.pages, grid, settings.samples, settings.bounces, false);
  }
}

// Harnak's own light kept where the bake misses it (TARNWICK_BAKE_LOCAL), the
// grid's scale to Harnak's units and the final floors.
struct Calibration {
  std::vector<GridCube> cubes;
  Floors floors;
};

// The order matters here. The grid's scale is fitted to the baked probes before any of the map's
// own grid light is put in, so that light can't influence its own scale. The floors come last,
// from the pages as they then stand.
Calibration calibrate_to_harnak(const drelk::GfxWorldAsset& world, Pages& pages, ProbeGrid& grid, float sky_fit,
                                float sky_used, const BakeSettings& settings) {
  // The variable counts by being present; its text is not looked at.
  const bool keep_local = base::env_present("TARNWICK_BAKE_LOCAL");
  std::size_t kept_texels = 0;
  if (keep_local)
    for (std::size_t p = 0; p < pages.pages.size(); ++p)
      if (pages.images[p]) kept_texels += keep_harnak_light(pages.pages[p], *pages.images[p], sky_fit);
  Calibration c;
  c.cubes = harnak_grid_cubes(world.light_grid);
  grid.scale = fit_grid_scale(c.cubes, grid.probes, sky_fit);
  // How well one scale fits the sky-lit grid points: the spread of Harnak's
  // light over the bake's that the scale's median is taken from.
  const RatioSpread spread = ratio_spread(grid_calibration_ratios(c.cubes, grid.probes, sky_fit));
  eng::log::info_to(kTarget,
                    "bake: grid calibration, Harnak/bake light at {} sky-lit points: 10% {:.2f}, median {:.2f}, "
                    "90% {:.2f}; grid scale {:.3f}",
                    spread.count, spread.low, spread.median, spread.high, grid.scale);
  if (keep_local) {
    const std::size_t kept_points = keep_harnak_grid_light(grid, c.cubes, sky_fit);
    eng::log::info_to(kTarget, "bake: Harnak's own light kept at {} texels and {} grid points", kept_texels,
                      kept_points);
  }
  // These floors go unchanged into every final gather, so the showcase keyframes share the ones
  // made here at the map's own hour.
  c.floors = final_floors(pages.pages, pages.images, sky_used, settings.floor, settings.profile.dark_floor,
                          settings.profile.explained_ramp);
  eng::log::info_to(kTarget, "bake: the bake explains {:.0f}% of Harnak's light; floor {:.2f} (dim {:.2f})",
                    c.floors.explained * 100.0, c.floors.floor, c.floors.dark_floor);
  return c;
}

// Final gather, denoise, calibration against Harnak's image and packing of
// every page; an empty page packs to nothing.
std::vector<std::optional<PackedPage>> finish_pages(eng::TaskPool& pool, const SceneContext& ctx,
                                                    const drelk::Zone& zone, const drelk::GfxWorldAsset& world,
                                                    Pages& pages, const ProbeGrid& grid, const PlacedShading& shading,
                                                    const Floors& floors, float sky_used, const BakeSettings& settings,
                                                    float daylight) {
  // The pages are handled one after another, with the parallel work inside each step. The gathered
  // light of a page passes through a chain of changes in one buffer, and packing comes last so
  // that the output holds all of them.
  const auto t = Clock::now();
  std::vector<std::optional<PackedPage>> packed(pages.pages.size());
  for (std::size_t p = 0; p < pages.pages.size(); ++p) {
    BakePage& page = pages.pages[p];
    // Leaves this entry without a value but keeps its place, so the packed pages still line up
    // with the lightmaps.
    if (page.width == 0 || page.height == 0) continue;
    auto gathered =
        final_gather_page(pool, ctx, page, pages.pages, grid, settings.samples, sky_used, settings.profile.contact);
    // Three passes with a step that doubles, each working on the result of the one before, so the
    // later ones reach further for the same work.
    for (std::uint32_t step : {1u, 2u, 4u}) denoise_pass(pool, page.texels, page.width, page.height, step, gathered);
    if (const auto& image = pages.images[p]) {
      // The shading goes in as a pointer that is null when the map has no placed models, since the
      // list of pages is then empty.
      const std::size_t raised =
          apply_visibility_floor(page, *image, sky_used, floors, settings.profile.lamp_miss_floor,
                                 p < shading.pages.size() ? &shading.pages[p] : nullptr, gathered, daylight);
      eng::log::info_to(kTarget, "bake: {} texels raised to the visibility floor ({:.0f}% of Harnak's)", raised,
                        settings.floor * 100.0f);
      diag_page_reports(zone, world, page, *image, gathered);
      // Runs after the floor has been applied, with half the samples of the final gather, and may
      // change the gathered light of texels shared by both sides of a thin wall.
      const ThinWalls walls = thin_wall_texels(pool, ctx, page, pages.pages, grid, *image, settings.samples / 2,
                                               sky_used, settings.profile.contact, gathered);
      diag_probe_flips(page, walls);
      if (walls.pairs > 0)
        eng::log::info_to(kTarget, "bake: {} texels shared by a thin wall's sides; {} take the other side", walls.pairs,
                          walls.flipped);
      diag_probe_dropped(page, *image, daylight);
      // The last change to the light before packing; only diagnostics stand between the two.
      restore_dropped_texels(page, *image, gathered, daylight);
      diag_probe_report(zone, world, page, *image, gathered);
      diag_mark(page, gathered);
    }
    packed[p] = page_dilate_pack(page.texels, std::uint32_t(page.width), std::uint32_t(page.height), gathered);
  }
  eng::log::info_to(kTarget, "bake: final gather and denoise in {:.1f}s", since(t));
  return packed;
}

// Traces the probes once more from the finished state of the pages, stores them in the grid, and
// only then derives the final values, which read the grid.
GridValues finish_probes(eng::TaskPool& pool, const SceneContext& ctx, std::span<const BakePage> pages, ProbeGrid& grid,
                         const drelk::GfxWorldAsset& world, const Calibration& calibration,
                         const PlacedShading& shading, float sky_used, const BakeSettings& settings, float daylight) {
  // Probes use half the samples of the texels, but at least 128: 512 samples give 256 rays, and
  // 100 samples give 128.
  const std::uint32_t grid_rays = std::max(settings.samples / 2, 128u);
  grid_store_probes(grid, grid_pass(pool, ctx, pages, grid, grid_rays, settings.bounces));
  // The floors are the same as for the pages, so things lit by the grid match the surfaces around
  // them. A null pointer stands for no placed models.
  GridValues values =
      grid_final_values(grid, calibration.cubes, sky_used, shading.probes.empty() ? nullptr : &shading.probes,
                        calibration.floors.floor, calibration.floors.dark_floor, daylight);
  eng::log::info_to(kTarget, "bake: grid scaled x{:.3f} to Harnak's units", grid.scale);
  const auto cmp = grid_comparison(world.light_grid, values);
  eng::log::info_to(kTarget, "bake: grid vs Harnak's, bake/Harnak mean light: 10% {:.2f}, median {:.2f}, 90% {:.2f}",
                    cmp[0], cmp[1], cmp[2]);
  return values;
}

// "light.bin" and "bake.json" into the map's cache folder (and the preview
// images when TARNWICK_BAKE_PREVIEW is set); the folder, or the error.
base::Result<std::filesystem::path> write_bake(std::string_view map, const std::optional<std::string>& profile_name,
                                               const std::filesystem::path& fastfile, std::uint64_t lights_hash,
                                               std::span<const std::optional<PackedPage>> packed,
                                               const GridValues& grid_values,
                                               std::span<const std::optional<HarnakLightmap>> images,
                                               const std::string& json) {
  // A live-sun bake without a named profile gets a folder of its own, so it doesn't replace the
  // normal bake. A named profile keeps its name with or without the live sun.
  std::optional<std::string> folder_profile = profile_name;
  if (live_sun_enabled() && !folder_profile) folder_profile = "livesun";
  const auto folder = light_bin::light_bin_path(map, folder_profile);
  if (!folder) return base::fail("no cache folder");
  // Ties the output to the map's fastfile and to the hash of the layout's lights that it was baked
  // with.
  const auto stamp = light_bin::map_light_stamp(fastfile, lights_hash);
  std::vector<light_bin::PageOut> page_out;
  // A page without data is written as an empty one and not left out, because leaving it out would
  // shift the number of every later page.
  for (const auto& p : packed) {
    if (p) page_out.push_back({p->width, p->height, p->halves});
    else page_out.push_back({});
  }
  std::vector<light_bin::GridOut> grid_out;
  for (const auto& [cell, faces] : grid_values) {
    light_bin::GridOut g;
    g.cell = cell;
    for (int f = 0; f < 6; ++f)
      for (int c = 0; c < 3; ++c) g.colours[f * 3 + c] = faces[f][c];
    grid_out.push_back(g);
  }
  // The light data goes first and an error ends the function, so a new bake.json is never written
  // after the light data failed. The preview images come only when both files are in place.
  if (auto w = light_bin::light_bin_write(*folder, light_bin::light_bin_encode(stamp, page_out, grid_out)); !w)
    return std::unexpected(w.error());
  if (auto w = base::atomic_write_file(*folder / "bake.json", json); !w) return std::unexpected(w.error());
  if (base::env_present("TARNWICK_BAKE_PREVIEW")) preview_images(packed, images, *folder);
  return *folder;
}

// What finishing a bake reads: the map, the lighting context, the
// calibration and the settings, and the figures of its report.
struct MapBake {
  // The reference members point at locals of bake_map, so a MapBake must not outlive that call.
  std::string map;
  const MapSources& sources;
  const drelk::GfxWorldAsset& world;
  // A pointer, unlike its neighbours, so that a copy made for a keyframe can be set to that
  // keyframe's own context.
  const SceneContext* ctx;
  const Calibration& calibration;
  const BakeSettings& settings;
  std::optional<std::string> profile_name;
  std::uint64_t lights_hash;
  float scale;
  std::uint64_t texels;
  float sky_fit, sky_used;
  Clock::time_point started;
  MapBake(std::string_view m, const MapSources& s, const drelk::GfxWorldAsset& w, const SceneContext& c, const Calibration& cal,
          const BakeSettings& set, std::optional<std::string> p, std::uint64_t h, float sc, std::uint64_t t, float fit,
          float used, Clock::time_point t0)
      : map(m), sources(s), world(w), ctx(&c), calibration(cal), settings(set), profile_name(std::move(p)), lights_hash(h),
        scale(sc), texels(t), sky_fit(fit), sky_used(used), started(t0) {}
};

// The final gather and packing of the pages, the probes, and "light.bin"
// with "bake.json" under `profile` (none: the built-in one).
base::Result<void> finish_and_write(eng::TaskPool& pool, const MapBake& b, Pages& pages, ProbeGrid& grid,
                                    const PlacedShading& shading, float daylight,
                                    const std::optional<std::string>& profile) {
  // The pages are finished before the probes, because finish_probes traces against the pages as
  // this step leaves them.
  const auto packed = finish_pages(pool, *b.ctx, b.sources.zones[0], b.world, pages, grid, shading,
                                   b.calibration.floors, b.sky_used, b.settings, daylight);
  const GridValues grid_values =
      finish_probes(pool, *b.ctx, pages.pages, grid, b.world, b.calibration, shading, b.sky_used, b.settings, daylight);
  // Filled by position, so the values must follow the order of BakeReport's members. The seconds
  // run from the start of the whole bake, so in a showcase each keyframe's report includes the
  // time of those before it.
  BakeReport report{b.map,
                    b.scale,
                    b.settings.samples,
                    b.settings.bounces,
                    b.texels,
                    grid.cells.size(),
                    b.sky_fit,
                    b.sky_used,
                    b.settings.sky,
                    since(b.started),
                    pool.thread_count()};
  const auto folder = write_bake(report.map, profile, b.sources.fastfile, b.lights_hash, packed, grid_values,
                                 pages.images, bake_json_text(report));
  if (!folder) return std::unexpected(folder.error());
  eng::log::info_to(kTarget, "bake {}: done in {:.1f}s, written to {}", report.map, report.seconds, folder->string());
  return {};
}

}  // namespace

// Runs all the stages and writes the result; the first error ends the bake. The input stage owns
// the zones, and world points into them, so sources must live until the end.
base::Result<void> bake_map(std::string_view map, const BakeSettings& settings) {
  const auto t0 = Clock::now();
  auto sources = load_map_sources(map);
  if (!sources) return std::unexpected(sources.error());
  const std::vector<drelk::Zone>& zones = sources->zones;
  const drelk::GfxWorldAsset* world = world_of(zones[0]);
  eng::log::info_to(kTarget, "bake {}: loaded in {:.1f}s", map, since(t0));

  const auto scene_started = Clock::now();
  // A bake runs outside any campaign mission: the layout the map is played with.
  const BakeLayout layout = layout_read_lights(map, false, nullptr);
  const auto profile_name = light_bin::bake_profile_from_env();
  BakeScene scene = build_scene(*sources, layout, settings.profile, profile_name, scene_started);
  diag_ray(scene);

  auto sky = load_sky(*sources->archives, zones[0], *world);
  if (!sky) return std::unexpected(sky.error());
  // Not const, because fit_lamps later adds the fitted lamps to it.
  BakeLights lights = bake_lights(*world, zones[0], layout, settings.profile.sun_bounce);
  eng::log::info_to(kTarget, "bake: sun {} (lightmap units), {} lamps, sky ground {}", vec_text(lights.sun.colour),
                    lights.lamps.size(), vec_text(sky->ground));
  const SceneContext ctx{scene, *sky, lights};

  // The scale asked for may shrink here; from now on only this one is used, and it is also the one
  // that goes into the report.
  const float scale = budget_scale(*world, zones[0], settings.scale);
  Pages pages = build_pages(*world, zones[0], scale);
  std::uint64_t texels = 0;
  for (const auto& p : pages.pages) texels += p.covered();
  eng::log::info_to(kTarget, "bake: {} atlases at {:.2f}x, {} texels", pages.pages.size(), scale, texels);

  eng::TaskPool pool("bake");
  auto t = Clock::now();
  // Direct light comes before the bounces, which spread it further.
  direct_light_pages(pool, ctx, pages.pages);
  eng::log::info_to(kTarget, "bake: direct light in {:.1f}s", since(t));

  // The probe grid and the first bounces.
  ProbeGrid grid = probe_grid_from_world(world->light_grid);
  bake_bounces(pool, ctx, pages.pages, grid, settings.samples, settings.bounces, true);
  diag_sun_patches(pages.pages);

  // The sky is fitted while only the map's own lamps have been lit. Its result feeds both the lamp
  // fit and the calibration, so it has to come before them.
  const float sky_fit = fit_sky_brightness(pages.pages, pages.images);
  const float sky_used = sky_brightness_used(sky_fit, settings.sky, settings.profile.sky_lift);
  eng::log::info_to(kTarget, "bake: sky brightness fitted to Harnak's x{:.3f}; baking with x{:.3f} ({})", sky_fit,
                    sky_used, sky_mode_name(settings.sky));

  // Needs the final sky brightness, and must be ready before the lamp fit, which takes the shading
  // of the pages into account.
  const PlacedShading shading = placed_model_shading(pool, ctx, pages.pages, grid, sky_used);
  fit_lamps(pool, ctx, lights, zones, *world, pages, shading, grid, sky_fit, settings);
  const Calibration calibration = calibrate_to_harnak(*world, pages, grid, sky_fit, sky_used, settings);
  const MapBake bake{map, *sources, *world, ctx, calibration, settings, profile_name, layout.lights_hash, scale, texels,
                     sky_fit, sky_used, t0};
  // A normal bake ends here, at full daylight and under the profile's own name.
  if (!settings.showcase) return finish_and_write(pool, bake, pages, grid, shading, 1.0f, profile_name);

  // The showcase rebake: with the lamps fitted and the calibration made at
  // the map's own hour, the light again for each keyframe's sun, the day's
  // sky and Harnak's ambient light kept by its share of daylight.
  for (const light_bin::TodKeyframe& key : light_bin::kTodKeyframes) {
    // Each keyframe works on its own copy, so the light of one never leaks into the next and the
    // fitted state stays as it was.
    Pages kp = pages;
    ProbeGrid kg = grid;
    // The copied bounce light came from the map's own sun, so it is cleared before the bounces are
    // computed for the new one.
    for (BakePage& page : kp.pages) {
      std::fill(page.terms.bounce_sky.begin(), page.terms.bounce_sky.end(), Vec3(0.0f));
      std::fill(page.terms.bounce_other.begin(), page.terms.bounce_other.end(), Vec3(0.0f));
    }
    // Keeps the lamps as fitted and replaces only the sun.
    BakeLights kl = lights;
    kl.sun = keyframe_sun(lights.sun, key.hour);
    const float daylight = keyframe_daylight(key.hour);
    eng::log::info_to(kTarget, "bake: keyframe {} ({}h): sun {} towards {}, daylight {:.2f}", key.name,
                      float_text(key.hour), vec_text(kl.sun.colour), vec_text(kl.sun.direction), daylight);
    const SceneContext kctx{scene, *sky, kl};
    direct_light_pages(pool, kctx, kp.pages);
    bake_bounces(pool, kctx, kp.pages, kg, settings.samples, settings.bounces, false);
    MapBake kb = bake;
    // The copied record still points at the map's own context; without this line the final gather
    // would use the wrong sun. kctx lives until the end of this pass of the loop, longer than kb
    // needs it.
    kb.ctx = &kctx;
    // The sky dims with the daylight: a brightness of 0.4 at a daylight of 0.5 gives 0.2.
    kb.sky_used = sky_used * daylight;
    // Computed again, because what the placed models hide depends on the direction of the sun and
    // on the sky's share.
    const PlacedShading ks = placed_model_shading(pool, kctx, kp.pages, kg, kb.sky_used);
    // Each keyframe is written under its own profile name. An error stops the loop, and the
    // keyframes already written stay on disk.
    if (auto r = finish_and_write(pool, kb, kp, kg, ks, daylight, light_bin::tod_profile(key)); !r) return r;
  }
  eng::log::info_to(kTarget, "bake {}: {} time-of-day keyframes in {:.1f}s", map, light_bin::kTodKeyframes.size(), since(t0));
  return {};
}

// Runs a bake as a command and returns the exit code: 0 when it was written, 1 after an error,
// which is printed to stderr.
int bake_run_from_env(std::string_view map, bool showcase) {
  // Sends the bake's own log lines to stderr: those whose target contains "bake", at the levels
  // error, warning and info. Other lines are dropped.
  const bool installed = eng::log::install_line_sink([](eng::log::Level level, std::string_view target, std::string_view text) {
    if (target.find("bake") == std::string_view::npos) return;
    const char* name = level == eng::log::Level::Error ? "ERROR" : level == eng::log::Level::Warn ? "WARN" : "INFO";
    if (level != eng::log::Level::Error && level != eng::log::Level::Warn && level != eng::log::Level::Info) return;
    // The text is a view that need not end in a zero byte, so its length is passed along with it.
    std::fprintf(stderr, "%s %.*s\n", name, int(text.size()), text.data());
  });
  // The filter is replaced only when this sink was the one installed; otherwise the existing log
  // setup stays as it is.
  if (installed) eng::log::set_filter(eng::log::Filter{});
  BakeSettings settings = bake_settings_from_env();
  settings.showcase = showcase;
  auto r = bake_map(map, settings);
  if (r) return 0;
  std::fprintf(stderr, "bake %.*s failed: %s\n", int(map.size()), map.data(), r.error().to_string().c_str());
  return 1;
}

}  // namespace bake
