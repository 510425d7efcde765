// The water's systems: copies for the host's surfaces, their upkeep, the
// shared look, the view from below, the flat mesh cache and soft edges.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "nimbra/clouds/cloud_set.hpp"
#include "nimbra/clouds/clouds.hpp"
#include "nimbra/modern_water/water.hpp"
#include "nimbra/modern_water/water_set.hpp"
#include "nimbra/ssr/ssr.hpp"
#include "nimbra/time.hpp"
#include "nimbra/tune.hpp"
#include "nimbra/weather.hpp"

namespace nimbra::modern_water {

namespace {

// Draws modern water in place of the surfaces marked AtmosWater by hiding each one and spawning a
// separate copy that points back to it through ModernCopy. In Update the copies are made or
// removed, their materials brought up to date and the shared look written; in PostUpdate they
// follow their surfaces and the camera is tested for being under water. Also in PostUpdate,
// soft_edges tries to build an edge mesh for surfaces with OwnMesh and marks them EdgeChecked,
// which replace_map_water waits for. The Underwater state set there is read by the look of the
// next frame.
std::atomic<std::uint32_t> g_softened{0};
std::atomic<std::uint32_t> g_unsoftened{0};

// The box of a mesh's positions in its own space.
std::optional<eng::Aabb> mesh_bounds(const eng::Mesh& m) {
  // A mesh without positions has no box, and the copy is then spawned without one of ours.
  if (m.positions.empty()) return std::nullopt;
  glm::vec3 lo = m.positions[0], hi = m.positions[0];
  for (const glm::vec3& p : m.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
  return eng::Aabb::from_min_max(lo, hi);
}

// A surface still matches the surface query: alive, marked, with a mesh and placement.
bool surface_matches(const eng::World& world, eng::Entity e) {
  // Visibility must be part of this test: restore_map_water writes through the pointer to it
  // without a further check.
  return world.is_alive(e) && world.has<AtmosWater>(e) && world.has<eng::Mesh3d>(e) &&
         world.has<eng::GlobalTransform>(e) && world.has<eng::Visibility>(e);
}

// The depth bias of the surface's own standard material, if one resolves.
std::optional<float> own_depth_bias(const eng::World& world, eng::Entity e) {
  // A plain material that does not resolve falls through to the extended one, so an asset that is
  // not there does not end the search.
  if (const auto* m = world.get<eng::MeshMaterial3d>(e))
    if (const auto* std_mat = world.resource<eng::Assets<eng::StandardMaterial>>().get(m->material))
      return std_mat->depth_bias;
  // A surface that already wears a water material counts as having no bias of its own.
  if (const auto* m = world.get<eng::ExtendedMaterial3d>(e))
    if (const auto* ext = world.resource<eng::Assets<eng::ExtendedMaterial>>().get(m->material))
      if (!is_water_material(*ext)) return ext->standard.depth_bias;
  return std::nullopt;
}

// Packs the surface's body into xyz and the edge fade into w. Without a WaterBody the scales are 1
// and the kind 0; a body of 2, 3, 4 with fading edges gives (2, 3, 4, 1).
glm::vec4 wanted_kind(const WaterBody* body, bool fades) {
  const glm::vec3 k = body ? glm::vec3(body->wave_height_scale, body->wave_length_scale, body->kind) : glm::vec3(1, 1, 0);
  return glm::vec4(k, fades ? 1.0f : 0.0f);
}

// Exact comparison that treats NaN as different from everything.
bool same(const glm::vec4& a, const glm::vec4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Gives the surfaces back the visibility they had before they were hidden and despawns the copies.
// A copy whose source is gone or no longer matches is still despawned, only its write is skipped.
// With no copies this does nothing, so it can run each frame while the water is switched off.
void restore_map_water(eng::World& world) {
  std::vector<std::pair<eng::Entity, ModernCopy>> copies;
  for (auto [e, copy] : world.query<ModernCopy>()) copies.emplace_back(e, copy);
  auto commands = world.commands();
  for (const auto& [e, copy] : copies) {
    if (surface_matches(world, copy.source)) *world.get_mut<eng::Visibility>(copy.source) = copy.visibility;
    commands.despawn(e);
  }
}

}  // namespace

// Relaxed order is enough for these counters: they are plain totals, and no other data is
// published through them.
std::uint32_t softened_surfaces() { return g_softened.load(std::memory_order_relaxed); }
std::uint32_t unsoftened_surfaces() { return g_unsoftened.load(std::memory_order_relaxed); }

// Existing copies are listed before new ones are made, and that list serves twice: to skip
// surfaces that already have a copy, and at the end to drop copies whose source no longer matches.
// Surfaces are collected before any is changed, so the query is finished when visibility is
// written and materials and meshes are added.
void replace_map_water(eng::World& world) {
  // The negated comparison also sends NaN to the restoring branch, where a plain test for less
  // than 0.5 would not.
  if (!(nimbra_tune_get("water.replace", 1.0f) >= 0.5f)) {
    restore_map_water(world);
    return;
  }
  auto commands = world.commands();
  auto& materials = world.resource_mut<eng::Assets<WaterMaterial>>();
  eng::Handle<WaterMaterial> template_handle;
  if (const auto* t = world.try_resource<WaterTemplate>()) {
    template_handle = t->handle;
  } else {
    template_handle = materials.add(make_template_material());
    commands.insert_resource(WaterTemplate{template_handle});
  }
  const WaterMaterial* template_material = materials.get(template_handle);
  // Held by value, so each copy starts from the same settings whatever the loop below adds to the
  // materials.
  const WaterMaterial base = template_material ? *template_material : make_template_material();

  std::vector<std::pair<eng::Entity, ModernCopy>> copies;
  // Keyed by the source's entity bits; this is what keeps repeated runs at one copy per surface.
  std::unordered_set<std::uint64_t> sources;
  for (auto [e, copy] : world.query<ModernCopy>()) {
    copies.emplace_back(e, copy);
    sources.insert(copy.source.to_bits());
  }
  bool any_copy = !copies.empty();

  struct Pending {
    eng::Entity surface;
    eng::Aabb box;
    glm::mat4 world_from_local;
    eng::Handle<eng::Mesh> mesh;
  };
  std::vector<Pending> pending;
  for (auto [e, box, tf, vis, mesh] :
       world.query<eng::Aabb*, eng::GlobalTransform, eng::Visibility, eng::Mesh3d>(eng::With<AtmosWater>{})) {
    // The box is asked for as a pointer so that a surface without one still comes through the
    // query; it is passed over here and looked at again next run.
    if (!box || sources.contains(e.to_bits())) continue;
    if (world.has<OwnMesh>(e) && !world.has<EdgeChecked>(e)) continue;  // its soft-edge step comes first
    pending.push_back({e, *box, tf.matrix, mesh.mesh});
  }
  auto& meshes = world.resource_mut<eng::Assets<eng::Mesh>>();
  for (const Pending& p : pending) {
    const eng::Entity e = p.surface;
    const EdgeMesh* edge = world.get<EdgeMesh>(e);
    const bool fades = edge || world.has<FadeEdges>(e);
    auto* vis = world.get_mut<eng::Visibility>(e);
    // Read before the surface is hidden, because this is the value restore_map_water writes back.
    // A surface that was hidden from the start therefore stays hidden after a restore.
    const eng::Visibility before = *vis;
    *vis = eng::Visibility::Hidden;
    const WaterFlow* flow = world.get<WaterFlow>(e);
    const bool own_mesh = world.has<OwnMesh>(e);
    // Flowing water and water with OwnMesh keep a real mesh; the rest is drawn as a grid made from
    // the box. The choice is stored in the copy, where the shelter height and the underwater test
    // depend on it.
    const bool on_mesh = flow || own_mesh;

    WaterMaterial material = base;
    // The copy sits 2 above the surface's own bias: 5 becomes 7, and a surface with no readable
    // material gets 2.
    material.standard.depth_bias = own_depth_bias(world, e).value_or(0.0f) + 2.0f;
    ModernWater w = modern_water_of(material);
    // WaterFlow takes precedence over OwnMesh. The 5 in flow.x marks still water on its own mesh,
    // and copy_material_upkeep looks for exactly that value, so the two places must agree.
    if (flow) {
      w.flow = flow_vector(*flow);
      const auto* map = std::get_if<FlowMap>(&flow->flow);
      // The image is set only when the flow holds a FlowMap; for another kind of flow the
      // reference is cleared, so nothing is left over from the template.
      w.flow_map = map ? eng::ImageRef(map->map) : eng::ImageRef();
    } else if (own_mesh) {
      w.flow = {5, 0, 0, 0};
    }
    if (const auto* tint = world.get<WaterTint>(e)) w.tint = glm::vec4(glm::vec3(tint->color), 1.0f);
    // Negative depths are raised to zero, so a depth of -3 reaches the material as 0.
    if (const auto* depth = world.get<WaterDepth>(e)) w.extra.x = std::max(depth->depth, 0.0f);
    // The scales start at their defaults here; copy_material_upkeep later puts in the values of
    // the surface's WaterBody.
    w.kind = {1, 1, 0, fades ? 1.0f : 0.0f};
    set_modern_water(material, w);
    eng::Handle<WaterMaterial> handle = materials.add(std::move(material));

    eng::Handle<eng::Mesh> mesh;
    // The edge mesh, when there is one, replaces the surface's mesh on the copy. The surface
    // itself keeps its Mesh3d.
    if (on_mesh) mesh = edge ? edge->mesh : p.mesh;
    else mesh = meshes.add(grid_mesh(p.box));
    const eng::Mesh* shown = meshes.get(mesh);
    // Measured from the mesh that is shown and not taken from the surface, whose box can be taller
    // than the sheet of water drawn. A mesh that is not loaded gives no box.
    std::optional<eng::Aabb> bounds = shown ? mesh_bounds(*shown) : std::nullopt;

    auto copy = commands.spawn(eng::Name{"atmos modern water"}, ModernCopy{e, before, on_mesh}, eng::Mesh3d{mesh},
                               eng::ExtendedMaterial3d{handle}, split_transform(p.world_from_local), eng::NotShadowCaster{});
    if (bounds) copy.insert(*bounds);
    any_copy = true;
  }
  if (!pending.empty())
    eng::log::info_to("nimbra::modern_water", "nimbra: modern water replaces {} surfaces", pending.size());
  // Looked at on each run with a copy present, not just when one is made, so a camera that appears
  // later gets its depth prepass too.
  if (any_copy)
    for (auto [cam] : world.query<>(eng::With<AtmosCamera>{}, eng::Without<eng::DepthPrepass>{}))
      commands.insert(cam, eng::DepthPrepass{});
  // Goes through the copies that existed at the start; those spawned above were matched to their
  // surfaces in this same run.
  for (const auto& [e, copy] : copies)
    if (!surface_matches(world, copy.source)) commands.despawn(e);
}

// Carries later changes of depth, body, flow and edge fade from a surface to its copy's material.
// Ids and sources are gathered first, and the mutable material is fetched only when a value
// differs, so an unchanged surface causes no write here.
void copy_material_upkeep(eng::World& world) {
  std::vector<std::pair<eng::AssetId, eng::Entity>> copies;
  for (auto [e, mat, copy] : world.query<eng::ExtendedMaterial3d, ModernCopy>())
    copies.emplace_back(mat.material.id(), copy.source);
  auto& materials = world.resource_mut<eng::Assets<WaterMaterial>>();
  for (const auto& [id, source] : copies) {
    if (!world.is_alive(source)) continue;
    const WaterMaterial* current = materials.get(id);
    if (!current) continue;
    ModernWater w = modern_water_of(*current);
    bool changed = false;
    if (const auto* depth = world.get<WaterDepth>(source)) {
      const float d = std::max(depth->depth, 0.0f);
      // Written as a negated equality so that a NaN counts as different.
      if (!(w.extra.x == d)) {
        w.extra.x = d;
        changed = true;
      }
    }
    const glm::vec4 kind = wanted_kind(world.get<WaterBody>(source), world.has<FadeEdges>(source) || world.has<EdgeMesh>(source));
    glm::vec4 flow{0};
    // A surface that loses its WaterFlow falls back to zero flow. Without the check for the marker
    // 5, still water on its own mesh would be reset to zero on the first upkeep.
    if (const auto* f = world.get<WaterFlow>(source)) flow = flow_vector(*f);
    else if (w.flow.x == 5.0f) flow = w.flow;  // still water on its own mesh stays so
    if (!same(w.kind, kind) || !same(w.flow, flow)) {
      w.kind = kind;
      w.flow = flow;
      changed = true;
    }
    if (changed) set_modern_water(*materials.get_mut(id), w);
  }
}

// Gives each copy its surface's world placement as its own Transform; copies are spawned without a
// parent, so the two mean the same. This runs after transforms have been propagated, so the copy's
// GlobalTransform catches up at the next propagation.
void follow_surfaces(eng::World& world) {
  std::vector<std::pair<eng::Entity, eng::Transform>> moves;
  for (auto [e, tf, copy] : world.query<eng::Transform, ModernCopy>(eng::Without<AtmosWater>{})) {
    if (!world.is_alive(copy.source) || !world.has<AtmosWater>(copy.source)) continue;
    const auto* g = world.get<eng::GlobalTransform>(copy.source);
    if (!g) continue;
    const eng::Transform want = split_transform(g->matrix);
    // Compares element by element without tolerance, so even the smallest move is followed while a
    // copy at rest is not written.
    auto exact = [](const auto& a, const auto& b, int n) {
      for (int i = 0; i < n; ++i)
        if (!(a[i] == b[i])) return false;
      return true;
    };
    if (exact(tf.translation, want.translation, 3) && exact(tf.scale, want.scale, 3) &&
        tf.rotation.x == want.rotation.x && tf.rotation.y == want.rotation.y && tf.rotation.z == want.rotation.z &&
        tf.rotation.w == want.rotation.w)
      continue;
    moves.emplace_back(e, want);
  }
  for (const auto& [e, tf] : moves) *world.get_mut<eng::Transform>(e) = tf;
}

// Reads the shared inputs once and writes them to all water materials, the template included, so a
// copy made later starts from the current look. Values that belong to a single surface, such as
// tint, flow, kind and depth, are read back from the material and kept.
void water_look(eng::World& world) {
  const SharedLook look = shared_look();
  const float rain = world.resource<weather::Weather>().rain;
  const bool under = world.resource<Underwater>().under;
  const glm::vec3 ambient = world.try_resource<WaterAmbient>() ? world.resource<WaterAmbient>().color : glm::vec3(0);

  std::optional<eng::Skybox> camera_sky;
  // The first marked camera with a skybox decides the sky for the water. With none, a brightness
  // of 1000 is used and water_sky gets no camera sky.
  for (auto [e, skybox] : world.query<eng::Skybox>(eng::With<AtmosCamera>{})) {
    camera_sky = skybox;
    break;
  }
  const float sky_brightness = camera_sky ? camera_sky->brightness : 1000.0f;
  const WaterSky sky = water_sky(world.try_resource<clouds::OwnSkyCube>(), world.try_resource<clouds::HostSky>(),
                                 camera_sky ? &*camera_sky : nullptr);
  // Without a marked sun the direction points straight up and the colour is black, so the
  // materials still receive defined values.
  glm::vec4 sun_dir{0, 1, 0, 0}, sun_color{0};
  for (auto [e, light, tf] : world.query<eng::DirectionalLight, eng::GlobalTransform>(eng::With<AtmosSun>{})) {
    // The third column of the matrix is the light's local z axis in the world; an unrotated light
    // gives (0, 0, 1, 0).
    sun_dir = glm::vec4(glm::normalize(glm::vec3(tf.matrix[2])), 0.0f);
    sun_color = glm::vec4(light.color * light.illuminance, 0.0f);
    break;
  }
  const auto* time = world.try_resource<eng::Time>();
  // The remainder is taken in double before narrowing, which keeps fine time steps in a float
  // after long runs. The clock restarts each hour: 3605 s becomes 5 s.
  const float clock = time ? float(std::fmod(time->elapsed_secs_f64(), 3600.0)) : 0.0f;
  // The screen's reflections and the scene's depth, once the reflection plugin is built.
  const glm::vec4 reflections = ssr::ssr_params();
  const eng::Handle<eng::Image> history = ssr::ssr_history_texture(), scene_depth = ssr::ssr_depth_texture();

  auto& materials = world.resource_mut<eng::Assets<WaterMaterial>>();
  // Ids are collected first so that materials are not fetched for writing while for_each is still
  // walking them.
  std::vector<eng::AssetId> ids;
  materials.for_each([&](eng::AssetId id, const WaterMaterial& m) {
    if (is_water_material(m)) ids.push_back(id);
  });
  for (eng::AssetId id : ids) {
    WaterMaterial& m = *materials.get_mut(id);
    ModernWater w = modern_water_of(m);
    w.flow_look = look.flow_look;
    w.waves = look.waves;
    w.wind = {look.wind_dir.x, look.wind_dir.y, rain * look.ripples, under ? 1.0f : 0.0f};
    w.light = look.light;
    // Has to follow the assignment of the whole vector above, which would otherwise overwrite the
    // brightness in w.
    w.light.w = sky_brightness;
    w.body = look.body;
    w.foam = look.foam;
    material_colour(look, w.tint, w.scatter, w.absorb);
    w.sun_dir = sun_dir;
    w.sun_color = sun_color;
    w.sky = sky.image;
    w.sky_rot = sky.rotation;
    // x holds the surface's depth and must survive; the ambient colour fills the other three
    // parts.
    w.extra = glm::vec4(w.extra.x, ambient);
    w.ssr = reflections;
    w.history = history;
    w.depth = scene_depth;
    // The second part is 1 when the scene depth handle is valid and 0 otherwise.
    w.clock = {clock, scene_depth.valid() ? 1.0f : 0.0f, 0, 0};
    set_modern_water(m, w);
  }
}

// Looks for water above the first marked camera, publishes the result in Underwater and swaps the
// camera's fog while it is under. Water on a mesh is tried first with a ray, then the box copies.
// With replacing switched off no water is looked for, so the code still reaches the branch that
// gives the camera its fog back.
void underwater_test(eng::World& world) {
  struct Saved {
    bool saved = false;
    std::optional<eng::DistanceFog> fog;  // nothing: the camera had no fog
  };
  Saved& saved = world.local<Saved>();
  std::optional<std::pair<eng::Entity, glm::vec3>> camera;
  for (auto [e, tf] : world.query<eng::GlobalTransform>(eng::With<AtmosCamera>{})) {
    camera = {e, tf.translation()};
    break;
  }
  // Without a camera both the Underwater state and the saved fog stay as they were.
  if (!camera) return;
  const auto [cam, p] = *camera;
  // Night darkens the water's fog.
  const float darkness = world.resource<time::TimeOfDay>().darkness;
  bool under = false;
  float depth = 0.0f;
  if (nimbra_tune_get("water.replace", 1.0f) >= 0.5f) {
    const auto& meshes = world.resource<eng::Assets<eng::Mesh>>();
    for (auto [e, copy, mesh, tf] : world.query<ModernCopy, eng::Mesh3d, eng::GlobalTransform>()) {
      if (!copy.on_mesh) continue;
      const eng::Mesh* m = meshes.get(mesh.mesh);
      if (!m) continue;
      // Takes the nearest sheet less than 60 m above the camera: with hits at 12 m and 4 m the
      // depth ends as 4, and a hit at 61 m does not count.
      if (auto d = ray_up_hit(*m, tf.matrix, p); d && *d < 60.0f && (!under || *d < depth)) {
        under = true;
        depth = *d;
      }
    }
    // Boxes are tried only when no mesh was hit, and the first box that holds the camera settles
    // the depth.
    if (!under)
      for (auto [e, copy, tf, box] : world.query<ModernCopy, eng::GlobalTransform, eng::Aabb>()) {
        if (copy.on_mesh) continue;
        if (auto d = under_box(tf.matrix, box, p)) {
          under = true;
          depth = *d;
          break;
        }
      }
  }
  auto& state = world.resource_mut<Underwater>();
  state.under = under;
  state.depth = under ? depth : 0.0f;
  const float density = std::min(std::max(nimbra_tune_get("water.under_fog", 0.15f), 0.0f), 4.0f);
  auto commands = world.commands();
  if (under) {
    // Saved once, on going under. On later runs the camera already wears the water's fog, and
    // saving again would lose the camera's own.
    if (!saved.saved) {
      saved.saved = true;
      const auto* own = world.get<eng::DistanceFog>(cam);
      saved.fog = own ? std::optional<eng::DistanceFog>(*own) : std::nullopt;
    }
    eng::DistanceFog fog;
    fog.settings.falloff = eng::render::FogFalloff::Exponential;
    fog.settings.density = density;
    fog.settings.color = glm::vec4(underwater_fog_colour(nimbra_tune_get("water.tint", 0.0f),
                                                         nimbra_tune_get("water.brightness", 1.0f), depth, darkness),
                                   1.0f);
    fog.settings.directional_light_color = {0, 0, 0, 0};
    fog.settings.directional_light_exponent = 8.0f;
    // Written anew on each run under water, so the colour follows depth, darkness and the tunables
    // as they change.
    if (auto* own = world.get_mut<eng::DistanceFog>(cam)) *own = fog;
    else commands.insert(cam, fog);
  } else if (saved.saved) {
    if (saved.fog) commands.insert(cam, *saved.fog);
    else commands.remove<eng::DistanceFog>(cam);
    // Clears the flag so that the next dive saves whatever fog the camera has by then.
    saved = Saved{};
  }
}

// Accepts 3 to 6000 vertices whose thinnest extent is at most a twentieth of the largest: a 10 by
// 10 sheet may be up to 0.5 thick. Extents are measured along the mesh's own axes, so a flat sheet
// modelled at a steep tilt fails.
bool flat_mesh_qualifies(const eng::Mesh& mesh) {
  const std::size_t n = mesh.positions.size();
  if (n < 3 || n > 6000) return false;
  glm::vec3 lo = mesh.positions[0], hi = mesh.positions[0];
  for (const glm::vec3& p : mesh.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
  const glm::vec3 e = hi - lo;
  const float smallest = std::min({e.x, e.y, e.z}), largest = std::max({e.x, e.y, e.z});
  return smallest <= 0.05f * largest;
}

// The counter counts runs, not seconds. A mesh stored at run 10 is dropped at run 610, and adding
// the same id again replaces the entry and restarts its age.
void flat_cache_run(FlatMeshes& cache, const std::vector<std::pair<eng::AssetId, const eng::Mesh*>>& added) {
  ++cache.counter;
  for (const auto& [id, mesh] : added)
    if (mesh && flat_mesh_qualifies(*mesh)) cache.meshes.insert_or_assign(id, FlatMeshes::Entry{*mesh, cache.counter});
  std::erase_if(cache.meshes, [&](const auto& kv) { return cache.counter - kv.second.stored >= 600; });
}

// Reacts to Added events alone. A mesh that has already left the asset store when its event is
// read is passed over.
void flat_mesh_cache(eng::World& world) {
  std::vector<eng::AssetId> ids;
  for (const auto& ev : world.read<eng::AssetEvent<eng::Mesh>>())
    if (ev.kind == eng::AssetEvent<eng::Mesh>::Kind::Added) ids.push_back(ev.id);
  const auto& meshes = world.resource<eng::Assets<eng::Mesh>>();
  std::vector<std::pair<eng::AssetId, const eng::Mesh*>> added;
  for (eng::AssetId id : ids)
    if (const eng::Mesh* m = meshes.get(id)) added.emplace_back(id, m);
  flat_cache_run(world.resource_mut<FlatMeshes>(), added);
}

// Handles each OwnMesh surface once, with EdgeChecked as the mark that it is done. A surface with
// FadeEdges is marked straight away and gets no edge mesh.
void soft_edges(eng::World& world) {
  std::vector<std::pair<eng::Entity, eng::Handle<eng::Mesh>>> surfaces;
  for (auto [e, mesh] :
       world.query<eng::Mesh3d>(eng::With<AtmosWater, OwnMesh>{}, eng::Without<EdgeChecked>{}))
    surfaces.emplace_back(e, mesh.mesh);
  auto commands = world.commands();
  for (const auto& [e, handle] : surfaces) {
    if (world.has<FadeEdges>(e)) {
      commands.insert(e, EdgeChecked{});
      continue;
    }
    auto& meshes = world.resource_mut<eng::Assets<eng::Mesh>>();
    const eng::Mesh* mesh = meshes.get(handle);
    if (!mesh) continue;  // still loading: tried again next run
    std::optional<eng::Mesh> built = build_edge_mesh(*mesh);
    // The cached mesh is a second chance for when the live one yields nothing, which is why
    // flat_mesh_cache runs before this system.
    if (!built) {
      const auto& cache = world.resource<FlatMeshes>();
      if (auto it = cache.meshes.find(handle.id()); it != cache.meshes.end()) built = build_edge_mesh(it->second.mesh);
    }
    // Set on failure as well. Otherwise the surface would be tried again on each run, and
    // replace_map_water would hold back its copy for good; instead it is drawn on its plain mesh.
    commands.insert(e, EdgeChecked{});
    if (built) {
      commands.insert(e, EdgeMesh{meshes.add(std::move(*built))});
      g_softened.fetch_add(1, std::memory_order_relaxed);
    } else {
      g_unsoftened.fetch_add(1, std::memory_order_relaxed);
    }
    eng::log::log_to(eng::log::Level::Debug, "nimbra::modern_water", "nimbra: soft water edges on {} surfaces ({} without: data not on the CPU or too big)",
                     softened_surfaces(), unsoftened_surfaces());
  }
}

// Registers the shaders, creates the resources that the systems read without a null check, and
// orders the systems. Chaining lets the look reach materials added earlier in the same run and
// puts the shelter map after the copies. An app without RenderAssets, such as a headless one,
// skips the second shader registration.
void ModernWaterPlugin::build(eng::App& app) {
  eng::register_embedded(std::string(kModernWaterShaderPath), modern_water_shader_source());
  eng::register_embedded(std::string(kModernWaterVertexPath), modern_water_vertex_source());
  eng::register_embedded(std::string(kModernWaterWavesPath), modern_water_waves_source());
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    // The water includes the reflection function, with or without the reflection plugin.
    assets->add_shader(ssr::kSsrShader, ssr::ssr_shader_source());
    assets->add_shader(std::string(kModernWaterWavesPath), std::string(modern_water_waves_source()));
    assets->add_shader(std::string(kModernWaterVertexPath), std::string(modern_water_vertex_source()));
    assets->add_shader(std::string(kModernWaterShaderPath), std::string(modern_water_shader_source()));
  }
  app.init_resource<Underwater>();
  app.init_resource<weather::Weather>();
  app.init_resource<time::TimeOfDay>();
  eng::init_asset<eng::Mesh>(app);
  eng::init_asset<eng::Image>(app);
  eng::init_asset<eng::StandardMaterial>(app);
  eng::init_asset<WaterMaterial>(app);
  // The copies are spawned (every component written) beside the map's
  // water, which they hide, and their materials kept up with the look.
  app.add_systems(eng::Update, {replace_map_water, copy_material_upkeep, water_look, water_shelter})
      .chain()
      .in_set(WaterSet::Copies)
      .after(LookSet::Host)
      .reads<WaterBody, WaterFlow, WaterDepth, WaterTint, EdgeMesh, Underwater, WaterAmbient, weather::Weather,
             weather::Shelter, clouds::HostSky, clouds::OwnSkyCube, eng::Time, eng::Skybox, eng::DirectionalLight,
             eng::MeshMaterial3d>()
      .writes<WaterTemplate, AutoShelter, WaterShelter, eng::Assets<WaterMaterial>, eng::Assets<eng::Mesh>, eng::Assets<eng::Image>>()
      .writes<eng::Transform, eng::Visibility, eng::DepthPrepass>()
          .inserts<eng::ExtendedMaterial3d, eng::Mesh3d, eng::Aabb, eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::NotShadowCaster, ModernCopy>();
  // The copies follow their surfaces, and the flat meshes' edges are
  // softened, before the cloud layer follows the cameras, as they ran.
  app.add_systems(eng::PostUpdate, {follow_surfaces, underwater_test})
      .chain()
      .after(eng::TransformSystems::Propagate)
      .before(clouds::CloudSet::Screen)
      .reads<ModernCopy, eng::GlobalTransform, eng::Aabb, eng::Mesh3d, eng::Assets<eng::Mesh>, time::TimeOfDay>()
      .writes<eng::Transform, Underwater, eng::DistanceFog>();
  // Must exist before its systems run, since both fetch it without a check.
  app.init_resource<FlatMeshes>();
  app.add_systems(eng::PostUpdate, {flat_mesh_cache, soft_edges})
      .chain()
      .before(clouds::CloudSet::Screen)
      .reads<eng::Mesh3d>()
      .writes<FlatMeshes, EdgeChecked, EdgeMesh, eng::Assets<eng::Mesh>>()
      .reads<eng::Messages<eng::AssetEvent<eng::Mesh>>>()
      // Asset events are made at the end of the frame, after every reader.
      .reads_previous<::eng::Messages<::eng::AssetEvent<eng::Mesh>>>();
}

}  // namespace nimbra::modern_water
