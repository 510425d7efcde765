/*
 * Loads a match's map and removes it afterwards. On entering the match, the loader takes what
 * other features handed in, mounts the archives, reads the map zone and the shared zone, and then
 * builds lighting, surfaces, models, sky, collision and spawn points. Results are published as
 * resources, with the readiness mark, spawn points and content queued last, so a failed load
 * publishes none of those. A failure is recorded and leads to the front end or to program exit. A
 * fallback camera uses the published spawn points and sky, and leaving the match clears the
 * per-match resources and tables.
 */
#include "game/world/world.hpp"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "base/ascii.hpp"
#include "drelk/install/install.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/physics/types.hpp"
#include "engine/render/cells.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/collision/brush_collision.hpp"
#include "game/collision/collision.hpp"
#include "game/collision/model_collision.hpp"
#include "game/common_zone/common_zone.hpp"
#include "game/content/content.hpp"
#include "game/content/material.hpp"
#include "game/content/zone_routines.hpp"
#include "game/layout/layout_text.hpp"
#include "game/material_class/material_class.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/units.hpp"
#include "game/models/viewer.hpp"
#include "game/settings/settings.hpp"
#include "game/showcase_shadow_shader/shadows_shader.hpp"
#include "game/state/current_map.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_config.hpp"
#include "game/state/per_map.hpp"
#include "game/state/phase.hpp"
#include "game/textures/engine_image.hpp"
#include "game/tune/map_look.hpp"
#include "game/tune/store.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/build_world.hpp"
#include "game/world/layout_removal.hpp"
#include "game/world/lightmaps.hpp"
#include "game/world/load_data.hpp"
#include "game/world/map_ready.hpp"
#include "game/world/map_zone.hpp"
#include "game/world/order_set.hpp"
#include "game/world/records.hpp"
#include "game/world/sorrel_records.hpp"
#include "game/world/static_models.hpp"
#include "game/world/tunables.hpp"
#include "game/world/world_material.hpp"

namespace world {
namespace {

namespace fs = std::filesystem;

// The sun entity and the ambient light from the world asset's sun values.
void spawn_sun(eng::World& world, eng::Commands& commands, const drelk::SunParams& sun, bool sun_live,
               const SunModelSwitch& sun_model) {
  const bool harnak = sun_model.harnak();
  SunInputs in{sun.ambient_scale, sun.diffuse_fraction, sun.sun_light,
               {sun.sun_color[0], sun.sun_color[1], sun.sun_color[2]}};
  // The same live flag also reaches the world surfaces through build_world, so the lamp's strength
  // and the surface lighting must agree on it.
  const float lux = sun_illuminance(in, harnak, sun_model.model, sun_live);
  const glm::vec3 d = sun_travel_direction(sun.angles[0], sun.angles[1]);
  eng::DirectionalLight light;
  light.color = in.color;
  light.illuminance = lux;
  light.shadows_enabled = true;
  light.shadow_depth_bias = 0.02f;
  light.shadow_normal_bias = 1.8f;
  eng::Transform tf;
  // The light's rotation comes from the direction its rays travel, with world up as the hint;
  // look_to_rotation handles a sun straight overhead.
  tf.rotation = look_to_rotation(d, {0, 1, 0});
  eng::render::CascadeSettings cascades;
  cascades.count = 4;
  cascades.min_distance = 0.1f;
  cascades.max_distance = 120.0f;
  cascades.first_cascade_far_bound = 12.0f;
  cascades.overlap_proportion = 0.2f;
  commands.spawn(eng::Name{"sun"}, light, tf, eng::CascadeShadowConfig{cascades},
                 eng::RenderLayers{0b1111});
  // The global ambient light.
  const auto& a = sun.ambient_color;
  // A colour with a channel outside 0 to 1, or a NaN, is not used, and the sun's colour stands in.
  // The floor on the scale below keeps brightness at 1000 or more.
  const bool in_range = a[0] >= 0 && a[0] <= 1 && a[1] >= 0 && a[1] <= 1 && a[2] >= 0 && a[2] <= 1;
  eng::AmbientLight ambient;
  ambient.color = in_range ? glm::vec3(a[0], a[1], a[2]) : in.color;
  // The model lighting lowers it when it builds the map's light grid.
  ambient.brightness = std::max(sun.ambient_scale, 0.1f) * 2500.0f * 4.0f;
  // An app without an ambient light resource is left without one.
  if (world.has_resource<eng::AmbientLight>()) commands.insert_resource(ambient);
}

// The shared multiplayer zone: the pre-parse when one ran, else read here.
// The map's cells and portals in the engine's frame, for the renderer's
// culling; portals naming no cell, or with fewer than three corners, are left out.
std::shared_ptr<const eng::render::VisibilityCells> map_cells(const drelk::GfxWorldAsset& gfx) {
  auto out = std::make_shared<eng::render::VisibilityCells>();
  for (const drelk::WorldCell& c : gfx.cells) {
    // Turning the axes into the engine's frame can swap which corner is the smaller, so the bounds
    // are sorted again after the conversion.
    const glm::vec3 a = models::game_pos_to_engine(c.mins), b = models::game_pos_to_engine(c.maxs);
    eng::render::VisibilityCell cell{glm::min(a, b), glm::max(a, b), {}};
    for (const drelk::WorldPortal& p : c.portals) {
      if (p.cell < 0 || p.vertices.size() < 3) continue;
      eng::render::CellPortal portal{static_cast<std::uint32_t>(p.cell), {}};
      for (const auto& v : p.vertices) portal.points.push_back(models::game_pos_to_engine(v));
      cell.portals.push_back(std::move(portal));
    }
    // Cells are added even when they have no usable portal, because portals name cells by index
    // and a skipped cell would shift the later ones.
    out->cells.push_back(std::move(cell));
  }
  return out;
}

// Takes the pre-parse handle if there is one and waits for it. A failed or empty pre-parse is no
// error: the zone is then read from the install as usual.
base::Result<drelk::Zone> common_mp_zone(const fs::path& install, LoadClock::time_point t0) {
  auto handle = common_zone::take_common_mp_prefetch();
  if (handle) {
    // Timed from just before the join, so the log shows how long the load was held up and not how
    // long the parse took.
    const auto t1 = LoadClock::now();
    auto result = handle->join();
    if (result && *result) {
      eng::log::info_to("tarnwick::common_zone", "common_mp: parsed ahead ({} waited)", elapsed_text(t1));
      return std::move(**result);
    }
  }
  return load_map_zone(install, t0, "common_mp");
}

// load_world_stages fetches stores with resource_mut, which needs them to exist, so they are
// created when the plugin is built.
void ensure_stores(eng::App& app) {
  eng::init_asset<eng::Mesh>(app);
  eng::init_asset<eng::StandardMaterial>(app);
  eng::init_asset<eng::ExtendedMaterial>(app);
  eng::init_asset<eng::Image>(app);
}

// Leaving a match: what the load published goes, and the side tables that
// name the match's assets are emptied.
void clear_after_match(eng::World& world) {
  auto cmds = world.commands();
  cmds.remove_resource<MapInfo>();
  cmds.remove_resource<MapReady>();
  cmds.remove_resource<MapProbes>();
  cmds.remove_resource<eng::MapCells>();
  cmds.remove_resource<MapSkyCube>();
  cmds.remove_resource<content::Content>();
  // Requests nobody in this app answered (their feature is not built in).
  cmds.remove_resource<ModelLightingRequest>();
  cmds.remove_resource<LiveLightingStart>();
  // These two tables are emptied in place and not removed, so the resources themselves stay for
  // the next match.
  if (auto* boxes = world.try_resource_mut<mesh_bounds::MeshBoxes>()) boxes->clear();
  if (auto* infos = world.try_resource_mut<content::MaterialInfos>()) infos->table.clear();
}

}  // namespace

// A selected map takes precedence over the current map name. The result is the key that handed-in
// data must match to be used.
std::string map_load_key(const eng::World& world) {
  if (const auto* m = world.try_resource<const state::SelectedMap>()) return m->name;
  return state::current_map_name();
}

// A camera for the map while no player camera exists: at the first spawn
// point at eye height, looking the spawn point's way.
void spawn_map_camera(eng::World& world) {
  // A view camera that already exists, such as a player's, makes this one unnecessary.
  if (!world.query<>(eng::With<models::ViewCamera>{}).empty()) return;
  const auto* info = world.try_resource<const MapInfo>();
  // MapInfo is queued near the end of a load, so a load that failed gives no camera here.
  if (info == nullptr) return;
  // Without spawn points the camera stays 1.6 above the origin, unrotated.
  eng::Transform tf = eng::Transform::from_xyz(0, 1.6f, 0);
  if (!info->spawn_points.empty()) {
    const auto& s = info->spawn_points[0];
    tf.translation = s.position + glm::vec3(0, 1.6f, 0);
    tf.rotation = glm::angleAxis(s.yaw, glm::vec3(0, 1, 0));
  }
  auto ec = world.commands().spawn(eng::Name{"map camera"}, eng::Camera{}, tf, MapCamera{},
                                   eng::DespawnOnExit{GameState::InGame});
  // The skybox is added only when the load found a sky texture.
  if (const auto* sky = world.try_resource<const MapSkyCube>()) ec.insert(eng::Skybox{sky->texture, 1000.0f, kSkyTurn});
}

// Gives the rotation that turns the engine's forward axis, -Z, onto dir. up only fixes the roll
// and need not be at right angles to dir.
glm::quat look_to_rotation(glm::vec3 dir, glm::vec3 up) {
  const float len = glm::length(dir);
  // Written so that a NaN length also ends in the identity rotation.
  if (!(len > 0)) return glm::quat(1, 0, 0, 0);
  dir /= len;
  // An up nearly parallel to dir leaves the roll undefined, so another axis is used. Looking
  // straight down, (0, -1, 0) with up (0, 1, 0), takes X; a dir close to X takes Z.
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = std::abs(dir.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
  return glm::quatLookAtRH(dir, up);
}

// The first matching model wins: Harnak, then live sun, then "now", then the plain one. The live
// branch excludes "now", so that setting overrides a live sun. For white light with sun 1.5,
// ambient 0.3 and diffuse fraction 0.25, the plain model gives 0.75 * 1.2 * 12000 = 10800, live
// gives 14400 and "now" gives 12000.
float sun_illuminance(const SunInputs& s, bool harnak_model, std::optional<std::string> env, bool sun_live) {
  const bool now = env && base::iequals(*env, "now");
  // Sunlight weaker than the ambient scale gives 0 and not a negative light.
  const float x = std::max(0.0f, (1.0f - s.diffuse_fraction) * (s.sun_light - s.ambient_scale));
  const float m = std::max({s.color.r * x, s.color.g * x, s.color.b * x});
  // 0.3 to the power 2.2 is about 0.0707, so the bracket vanishes when m is 0. The division and
  // multiplication by m cancel from 0.001 up and fade the result to zero below that.
  if (harnak_model) return (std::pow(0.3f + m, 2.2f) - 0.07074028f) * 9424.778f / std::max(m, 0.001f) * m;
  if (!now && sun_live) {
    // The live sun leaves out the diffuse fraction, so it is at least as bright as the plain model
    // for fractions from 0 to 1.
    const float xl = std::max(0.0f, s.sun_light - s.ambient_scale);
    return std::max({s.color.r * xl, s.color.g * xl, s.color.b * xl}) * 12000.0f;
  }
  if (now) return std::max(s.sun_light, 0.5f) * 8000.0f;
  return m * 12000.0f;
}

// Converts degrees to a unit vector in the engine's frame, where Y is up. Pitch -90 points
// straight down, and pitch 0 with yaw 0 points along -X.
glm::vec3 sun_travel_direction(float pitch_deg, float yaw_deg) {
  const float p = pitch_deg * 0.017453292f, y = yaw_deg * 0.017453292f;
  const glm::vec3 d(-std::cos(p) * std::cos(y), std::sin(p), std::cos(p) * std::sin(y));
  const float len = glm::length(d);
  // The fallback, straight down, catches angles that are not finite, since the length is then NaN
  // and the comparison fails.
  return len > 0 ? d / len : glm::vec3(0, -1, 0);
}

// Stages run in a fixed order because later ones use what earlier ones produced. An error returns
// at once, and resources inserted before that point, such as the per-map values, are not rolled
// back here.
base::Result<void> load_world_stages(eng::World& world) {
  const auto t0 = LoadClock::now();
  const std::string key = map_load_key(world);
  // What the features handed in for this load is taken whether or not the
  // load gets to use it, so none of it outlives the load.
  std::optional<ReadAheadLevel> ahead = take_resource<ReadAheadLevel>(world);
  // Data read ahead for another map is dropped, and the zone is then read normally.
  if (ahead && ahead->level != key) ahead.reset();
  std::optional<ShowcaseLighting> showcase = take_resource<ShowcaseLighting>(world);
  if (showcase && showcase->map != key) showcase.reset();
  const std::uint64_t layout_hash = layout_lights_hash_for(world, key);
  // The map's worked-out values start afresh: lit by its time-of-day bakes
  // when time of day handed in their blend.
  state::PerMapValues per_map;
  // Set after the map check above, so a blend made for another map does not count.
  per_map.tod_lighting = showcase.has_value();
  world.insert_resource(per_map);
  // These flags are read without a null check and rely on the plugin having created them.
  const bool campaign_running = world.resource<CampaignLevelRunning>().on;
  const BrushModelOwners brush_owners{campaign_running, world.resource<HubLevelRunning>().on};
  // The install.
  auto install_r = drelk::drelk_install_dir();
  if (!install_r) return base::fail("Harnak install not found (set HARNAK_PATH): " + install_r.error().to_string());
  const fs::path install = *install_r;
  // Sorrel or not.
  const std::optional<std::string> sorrel = lookup_sorrel_map(key);
  // The archives: Sorrel's first, then Harnak's main ones, then the map's own.
  drelk::PathList archives;
  // A missing install or a failed listing is passed over here. If the install is missing,
  // load_sorrel_map_zone reports it below.
  if (sorrel)
    if (auto dir = drelk::tosvik_install_dir())
      if (auto list = drelk::tosvik_list_main_archives(*dir)) archives = std::move(*list);
  auto own = drelk::drelk_map_archives(install, key);
  if (!own) return base::fail("listing qzds: " + own.error().to_string());
  archives.insert(archives.end(), own->begin(), own->end());
  auto mounted = drelk::qzd_mount_archives(archives);
  if (!mounted) return base::fail("mounting qzds: " + mounted.error().to_string());
  eng::log::info_to("tarnwick::world", "mounted qzds in {}", elapsed_text(t0));

  // The map zone, then the shared one.
  drelk::Zone map_zone;
  // This load's own source, handed to its stages; the resource is the copy
  // for the systems after the load.
  CurrentMapSource map_source;
  // A Sorrel map is converted even if a read-ahead zone for the same key exists. For the other two
  // branches map_source keeps its defaults.
  if (sorrel) {
    auto z = load_sorrel_map_zone(*sorrel);
    if (!z) return base::fail(fmt::format("loading Sorrel map {}: {}", *sorrel, z.error().to_string()));
    map_zone = std::move(z->zone);
    map_source = std::move(z->source);
    eng::log::info_to("tarnwick::world", "converted Sorrel {}: {} assets ({})", *sorrel, map_zone.assets.size(), elapsed_text(t0));
  } else if (ahead) {
    map_zone = std::move(ahead->zone);  // read while the campaign's loading movie played
  } else {
    map_zone = TW_TRY(load_map_zone(install, t0, key));
  }
  drelk::Zone common = TW_TRY(common_mp_zone(install, t0));
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  // The map zone must go in first: the stages below address it as ctx.zone(0).
  zones->push_back(std::move(map_zone));
  zones->push_back(std::move(common));
  content::Content ctx = content::new_model_spawn_ctx(zones, *mounted);
  // The match's textures all take the texture filter in force as it loads.
  ctx.texture_cache.set_filter(settings::settings_of(world).texture_filter);
  eng::log::info_to("tarnwick::world", "load: zones ready ({})", elapsed_text(t0));

  auto& images = world.resource_mut<eng::Assets<eng::Image>>();
  // Finds the world asset in the map zone, or fails the load. It is asked again after stages that
  // take ctx, so no pointer has to be trusted across them.
  auto gfx_of = [&]() -> base::Result<const drelk::GfxWorldAsset*> {
    const auto* gfx = first_asset<drelk::GfxWorldAsset>(ctx.zone(0));
    if (gfx == nullptr) return base::fail("zone has no GfxWorld");
    return gfx;
  };
  // Lightmaps.
  const fs::path source = drelk::drelk_map_fastfile_path(install, key);
  // A showcase map with its seven time-of-day bakes is lit by their blend.
  std::optional<MapLighting> lighting;
  if (showcase) lighting = std::move(showcase->lighting);
  // Reached when no showcase blend was taken. Either of the two lightmap settings is enough to ask
  // for the relit pages, and the result may still be empty.
  if (!lighting) {
    const auto& applied = settings::settings_of(world);
    lighting = load_map_lighting(key, source, images, layout_hash, applied.rebaked_lightmaps || applied.live_lightmaps);
  }
  const drelk::GfxWorldAsset* gfx = TW_TRY(gfx_of());
  std::vector<OptImage> lightmaps;
  if (lighting) lightmaps.assign(lighting->lightmaps.begin(), lighting->lightmaps.end());
  else lightmaps = harnak_lightmap_textures(gfx->lightmaps, ctx.zone(0), images);
  eng::log::info_to("tarnwick::world", "load: lightmaps ({})", elapsed_text(t0));
  // Live lighting relights the half-float pages of a rebake as the sun moves;
  // its pages carry no direct sun, which the world shader then draws itself.
  const auto* sun_switch = world.try_resource<SunModelSwitch>();
  const SunModelSwitch sun_model = sun_switch ? *sun_switch : SunModelSwitch{};
  LoadLighting lit{lighting.has_value(), false, material_class::material_class_enabled(world), sun_model.harnak()};
  // The live setting has no effect without a lighting set to relight.
  const bool live_lit = lighting && world.resource<LiveLightingWanted>().on;
  // Lighting whose pages lack the direct sun, or live lighting, hands the sun to the shader and
  // the sun entity. Missing this flag would leave such pages without it.
  if (lighting && (lighting->sun_drawn_live || live_lit)) {
    lit.sun_live = true;
    eng::log::info_to("tarnwick::lightmaps", "rebaked lighting: {} with the whole sun drawn live{}", key,
                      live_lit ? " (Live)" : "");
  }
  if (live_lit) world.commands().insert_resource(LiveLightingStart{key, lighting->lightmaps, campaign_running});

  // Probes.
  const std::vector<OptImage> probe_cubes = probe_cube_textures(gfx->reflection_probes, ctx.zone(0), images);
  MapProbes probes;
  // Stops at the shorter of the two lists, so an origin is never read past its end.
  for (std::size_t k = 0; k < std::min(probe_cubes.size(), gfx->reflection_probes.size()); ++k) {
    // Skipping a failed cube closes the gap, so positions in probes can differ from those in
    // probe_cubes. build_world gets the unshortened list and spawn_static_models the shortened
    // one; do not exchange them.
    if (!probe_cubes[k]) continue;
    const eng::Image* img = images.get(probe_cubes[k]->id());
    // The last value is the index of the smallest mip: 8 levels give 7, and an image without
    // levels gives 0.
    probes.probes.push_back(MapProbe{*probe_cubes[k], models::game_pos_to_engine(gfx->reflection_probes[k].origin),
                                     img && img->mip_levels > 0 ? static_cast<float>(img->mip_levels - 1) : 0.0f});
  }
  eng::log::info_to("tarnwick::world", "load: probes ({})", elapsed_text(t0));
  auto commands = world.commands();
  // Not moved, because spawn_static_models still reads the probes below.
  commands.insert_resource(probes);
  // The cells and portals, for the renderer's culling (a map without them is culled by view alone).
  if (gfx->cells.empty())
    commands.remove_resource<eng::MapCells>();
  else
    commands.insert_resource(eng::MapCells{map_cells(*gfx)});

  // World surfaces and static models.
  const SharedSurfaceMaps no_shared_maps;
  // Without shared maps an empty set stands in; it is declared outside so that it outlives the
  // reference held in stores.
  const auto* shared = world.try_resource<SharedSurfaceMaps>();
  WorldStores stores{world.resource_mut<eng::Assets<eng::Mesh>>(),
                     world.resource_mut<eng::Assets<eng::StandardMaterial>>(),
                     world.resource_mut<eng::Assets<WorldMaterial>>(),
                     images,
                     shared ? *shared : no_shared_maps,
                     world.try_resource_mut<ParallaxHeightMaps>(),
                     models::asset_records_of(world)};
  gfx = TW_TRY(gfx_of());
  // May be null, meaning no preset. build_world needs just that fact, while the static models take
  // the preset itself.
  const tune::ShowcasePreset* preset = tune::preset_in_force(world);
  build_world(commands, ctx, lightmaps, probe_cubes, stores, lit, map_source.sorrel, brush_owners,
              preset != nullptr);
  // What the layout removes, read once for this load's stages and kept for
  // the systems after it.
  const LayoutRemovals& removals =
      world.insert_resource(map_layout_removals(world.try_resource<layout::SyncedLayout>(), campaign_running));
  const auto* static_switches = world.try_resource<StaticModelSwitches>();
  // Takes the removals so that models the layout deletes are not drawn; collision below consults
  // the same set.
  spawn_static_models(commands, ctx, stores, probes.probes, map_source.sorrel, lit.material_class, preset, removals,
                      static_switches ? *static_switches : StaticModelSwitches{});

  // The light grid that lights models, built by the model lighting after the
  // load; with it the flat ambient light is lowered.
  gfx = TW_TRY(gfx_of());
  // The shared pointer points at gfx but shares ownership of the whole zone list, so the asset
  // stays alive for the model lighting even if the content resource is removed first. map_source
  // is copied here because it is moved into its own resource at the end.
  ModelLightingRequest grid_request{std::shared_ptr<const drelk::GfxWorldAsset>(ctx.zones, gfx), std::nullopt, map_source};
  // The grid is moved out, so lighting must not be asked for it after this. Without lighting the
  // field stays empty.
  if (lighting) grid_request.rebaked = std::move(lighting->grid);
  commands.insert_resource(std::move(grid_request));

  // Sun, ambient light, sky.
  spawn_sun(world, commands, gfx->sun, lit.sun_live, sun_model);
  // A map without a sky texture still loads; no sky resource is inserted and the map camera gets
  // no skybox.
  if (auto sky = textures::material_cube_texture(ctx.zone(0), map_source.sorrel, ctx.archives.get(), images))
    commands.insert_resource(MapSkyCube{*sky});
  eng::log::info_to("tarnwick::world", "built render data in {}", elapsed_text(t0));

  // Collision, when the map has a clip map.
  if (const auto* clip = first_asset<drelk::ClipMapAsset>(ctx.zone(0))) {
    collision::SorrelGlass glass;
    glass.is_sorrel = map_source.sorrel;
    // Glass centres matter for Sorrel maps alone; for others the list stays empty.
    if (glass.is_sorrel) glass.centres = map_source.glass_centres;
    collision::build_brush_collision(commands, *clip, glass);
    const auto entities = map_entities(ctx.zone(0));
    std::vector<collision::BrushModelPlacement> placements;
    for (const BrushPlacement& p : brush_model_placements_from_map(*clip, entities))
      placements.push_back({p.brush_model, p.position, p.rotation});
    // Looks through both zones and uses the same owners as build_world, which keeps the solid
    // brush models in step with the drawn ones.
    const BrushModelSet statics = static_brush_models(*ctx.zones, brush_owners);
    // The callback tags the entities it is given with their brush model number, as
    // ScriptBrushPart.
    collision::build_brush_model_collision(commands, *clip, placements, statics,
                                           [](eng::EntityCommands& e, std::uint64_t sub) { e.insert(ScriptBrushPart{sub}); });
    // The predicate filters by model name and origin, so a model the layout removes does not leave
    // an invisible obstacle.
    collision::build_static_model_collision(
        commands, ctx.zone(0), *clip,
        [&removals](std::string_view model, const std::array<float, 3>& origin) {
          return layout_removes_model(removals, model, origin);
        });
  }

  // Spawn points.
  MapInfo info;
  // Entities that are not spawn points yield nothing and are skipped. The order of the map's
  // entities is kept, which decides where the map camera stands.
  for (const auto& e : map_entities(ctx.zone(0)))
    if (auto s = content::spawn_point_from_entity(e)) info.spawn_points.push_back(*s);
  eng::log::info_to("tarnwick::world", "{} spawn points; map ready in {}", info.spawn_points.size(), elapsed_text(t0));
  commands.insert_resource(MapReady{std::chrono::steady_clock::now()});
  commands.insert_resource(std::move(info));
  // Moved only now, since the stages above still read ctx. Nothing below may use it.
  commands.insert_resource(std::move(ctx));
  commands.insert_resource(std::move(map_source));
  return {};
}

// Turns a failed load into a logged message, a MapLoadFailure resource and a change of state.
void load_world(eng::World& world) {
  auto r = load_world_stages(world);
  if (r) return;
  const std::string message = r.error().to_string();
  eng::log::log_to(eng::log::Level::Error, "tarnwick::world", "{}", message);
  // Kept for the front end to show, or, when the failure ends the program,
  // for its last word.
  world.commands().insert_resource(MapLoadFailure{message});
  // When this resource exists, the program exits with code 1 and the return skips the switch to
  // the front end.
  if (world.has_resource<ExitOnLoadFailure>()) {
    world.send(eng::AppExit::error(1));
    return;
  }
  world.resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
}

void WorldPlugin::build(eng::App& app) {
  // An app without render assets, such as one that draws nothing, skips the shaders and still gets
  // the rest.
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    // The surface shader includes the lamp-shadow library.
    assets->add_shader(std::string(showcase_shadow_shader::kShadowsShaderPath),
                       std::string(showcase_shadow_shader::shadows_shader_source()));
    assets->add_shader(std::string(kWorldShaderPath), std::string(world_shader_source()));
    assets->add_shader(std::string(kWorldSurfaceShaderPath), std::string(world_surface_shader_source()));
    assets->add_shader(std::string(kWorldWaterShaderPath), std::string(world_water_shader_source()));
    assets->add_shader(std::string(kWorldPrepassShaderPath), std::string(world_prepass_shader_source()));
    assets->add_shader(std::string(kWorldDeferredShaderPath), std::string(world_deferred_shader_source()));
  }
  ensure_stores(app);
  // A switch inserted before this plugin is kept; otherwise the environment decides. The same
  // holds for the sun model below.
  if (!app.world().has_resource<StaticModelSwitches>()) app.insert_resource(StaticModelSwitches::from_env());
  if (!app.world().has_resource<SunModelSwitch>()) app.insert_resource(SunModelSwitch::from_env());
  app.init_resource<SharedSurfaceMaps>();
  app.init_resource<ParallaxHeightMaps>();
  app.init_resource<layout::SyncedLayout>();
  // The load's own flags, off until the campaign, the hub or the live
  // lighting turns them on.
  app.init_resource<CampaignLevelRunning>();
  // Created here because the load reads it directly and would have no value to read in an app
  // without the hub.
  app.init_resource<HubLevelRunning>();
  app.init_resource<LiveLightingWanted>();
  // The declared reads and writes mirror what the load touches, including what it queues through
  // commands. A resource added to a stage belongs in these lists too.
  app.add_systems(eng::OnEnter(GameState::InGame), load_world)
      .in_set(MatchStartSet::Content)
      .reads<state::SelectedMap, world::SharedSurfaceMaps, world::CampaignLevelRunning, world::HubLevelRunning,
             world::LiveLightingWanted,
             world::LayoutLightsHash, settings::Settings, layout::SyncedLayout,
             tune::ShowcasePresetInForce>()
      .reads<material_class::MaterialClassSwitch, world::StaticModelSwitches, world::SunModelSwitch>()
      .writes<world::ReadAheadLevel, world::ShowcaseLighting, world::LiveLightingStart, world::ModelLightingRequest,
              world::ParallaxHeightMaps, mesh_bounds::MeshBoxes, content::MaterialInfos>()
      .writes<world::MapReady, collision::BrushPlanes, collision::Surfaces, content::Content, eng::Assets<eng::ExtendedMaterial>, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::StandardMaterial>, eng::MapCells, eng::physics::Position, eng::physics::Rotation, world::MapInfo, world::MapProbes, world::MapSkyCube, world::ScriptBrushPart, world::CurrentMapSource, world::LayoutRemovals, state::PerMapValues, eng::AmbientLight>()
      .in_set(world::WorldOrder::LoadWorld)
          .inserts<collision::Ladder, collision::MantleSurface, eng::CascadeShadowConfig, eng::ChildOf, eng::Children, eng::DespawnOnExit<state::GameState>, eng::DirectionalLight, eng::ExtendedMaterial3d, eng::GlobalTransform, eng::InheritedVisibility, eng::IrradianceVolume, eng::Mesh3d, eng::MeshMaterial3d, eng::Name, eng::NotShadowCaster, eng::RenderLayers, eng::Transform, eng::Visibility, eng::VisibilityRange, eng::physics::Collider, eng::physics::CollisionLayers, world::MapWater, world::ShadowViaProxy>()
      .writes<eng::physics::RigidBody>();
  // Depends on MapInfo and MapSkyCube from load_world, so it has to run once those queued inserts
  // are applied; earlier it would find no MapInfo and spawn nothing.
  app.add_systems(eng::OnEnter(GameState::InGame), spawn_map_camera)
      .in_set(MatchStartSet::Spawn)
      .reads<world::MapInfo, world::MapSkyCube>()
      .writes<eng::Skybox>()
      .in_set(world::WorldOrder::SpawnMapCamera)
          .inserts<eng::Camera, eng::DespawnOnExit<state::GameState>, eng::Exposure, eng::GlobalTransform, eng::Name, eng::PerspectiveProjection, eng::Transform, models::ViewCamera, world::MapCamera>();
  // Runs on leaving the match by whatever route, so the next load starts without the old map's
  // resources.
  app.add_systems(eng::OnExit(GameState::InGame), clear_after_match)
      .writes<world::MapInfo, world::MapReady, world::MapProbes, eng::MapCells, world::MapSkyCube, content::Content,
              world::ModelLightingRequest, world::LiveLightingStart, mesh_bounds::MeshBoxes, content::MaterialInfos>();
}

}  // namespace world
