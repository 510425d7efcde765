/*
 * Places the map's script_model entities as props when a match starts. spawn_map_props filters the
 * entities of zone 0 through prop_from_entity and resolves each model into static parts, which it
 * groups by material and grid cell; a prop without such parts is spawned as its own entity with a
 * skeleton. spawn_prop_batches then picks a material for each group and merges its instances into
 * one mesh, or spawns them singly when they cannot be merged. Everything hangs under one root
 * entity. PropsSwitches, read from the environment unless already present, selects the model route
 * and the material kind.
 */
#include "game/props/props.hpp"
#include "game/material_class/material_class.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "engine/core/asset.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/image.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "game/bodycam/overlay_set.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/clutter/clutter.hpp"
#include "game/content/content.hpp"
#include "game/content/editor_models.hpp"
#include "game/content/zone_routines.hpp"
#include "game/mapfx/mapfx.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/model_mesh.hpp"
#include "game/models/skeleton.hpp"
#include "game/models/units.hpp"
#include "game/models/zone_model.hpp"
#include "game/modes/order_set.hpp"
#include "game/props/order_set.hpp"
#include "game/state/game_state.hpp"
#include "game/terrain/order_set.hpp"
#include "game/terrain/terrain_index.hpp"
#include "game/textures/engine_image.hpp"
#include "game/tune/map_look.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/load_data.hpp"
#include "game/world/records.hpp"
#include "game/world/sorrel_records.hpp"
#include "game/world/world_material.hpp"
#include "game/world/layout_removal.hpp"
#include "game/world/static_models.hpp"
#include "game/world/surface_detail.hpp"
#include "game/world/world.hpp"

namespace props {

namespace {

// The comparison ignores ASCII case, so "crate_OBJ" matches too; names shorter than the suffix
// never do.
bool ends_with_obj(std::string_view model) {
  if (model.size() < 4) return false;
  std::string tail(model.substr(model.size() - 4));
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tail == "_obj";
}

}  // namespace

// Returns a placement in engine space, or none for an entity that is not a plain prop. The tests
// use the map's own values; conversion comes last.
std::optional<PropPlacement> prop_from_entity(const drelk::MapEntity& e, bool campaign, const LayoutRemoves& removed) {
  if (drelk::ent_classname(e) != "script_model") return std::nullopt;
  const auto model = drelk::ent_get(e, "model");
  if (!model || model->empty() || model->front() == '*' || *model == "fx") return std::nullopt;
  if (e.contains("script_gameobjectname")) return std::nullopt;
  const auto target = drelk::ent_get(e, "targetname");
  if (target && (*target == "exploder" || *target == "oldschool_pickup")) return std::nullopt;
  // In a campaign level a non-empty targetname or an _obj model is enough to leave the entity out;
  // in other modes both are placed.
  if (campaign && ((target && !target->empty()) || ends_with_obj(*model))) return std::nullopt;
  const auto origin = drelk::ent_origin(e);
  if (!origin) return std::nullopt;
  // The callback may be empty, so it is tested before the call. It receives the origin in the
  // map's own units, before the conversion to engine space.
  if (removed && removed(*model, *origin)) return std::nullopt;
  PropPlacement p;
  p.model = *model;
  const auto scale_text = drelk::ent_get(e, "modelscale");
  // A missing or unreadable modelscale both end as 1.
  const auto scale = scale_text ? drelk::parse_f32_word(*scale_text) : std::nullopt;
  p.scale = scale.value_or(1.0f);
  p.translation = models::game_pos_to_engine(*origin);
  const drelk::EntVec3 a = drelk::ent_angles(e);
  p.rotation = models::angles_to_quat(a[0], a[1], a[2]);
  return p;
}

// Cells are cubes 32 engine units wide. Rounding down rather than towards zero keeps cells equal
// in size around the origin: 31.9 falls in cell 0, 32 in cell 1 and -0.5 in cell -1.
glm::ivec3 prop_cell(glm::vec3 translation) {
  glm::ivec3 out;
  for (int a = 0; a < 3; ++a) {
    const float v = std::floor(translation[a] / 32.0f);
    // Converting NaN or an out-of-range float to int is undefined behaviour, so NaN goes to cell 0
    // and large values are clamped. As a float the upper limit rounds to 2147483648, which is why
    // the comparison includes equality.
    if (std::isnan(v)) out[a] = 0;
    else if (v >= 2147483647.0f) out[a] = std::numeric_limits<int>::max();
    else if (v <= -2147483648.0f) out[a] = std::numeric_limits<int>::min();
    else out[a] = static_cast<int>(v);
  }
  return out;
}

// Joins all instances into one mesh with their transforms baked into the vertices. Returns none if
// a mesh is not in the store, if one has no vertices or lacks a normal or uv per vertex, or if
// there are no indices at all; the caller then spawns the instances separately.
std::optional<eng::Mesh> xmodel_surface_mesh(std::span<const Instance> instances, const eng::Assets<eng::Mesh>& meshes) {
  std::vector<const eng::Mesh*> sources;
  for (const Instance& inst : instances) {
    const eng::Mesh* m = meshes.get(inst.mesh.id());
    if (m == nullptr) return std::nullopt;
    sources.push_back(m);
  }
  // Colours and tangents are optional, but a merged mesh needs them for every vertex or for none.
  // One source without a full set therefore drops that attribute from the whole batch.
  bool colours = true, tangents = true;
  for (const eng::Mesh* m : sources) {
    colours = colours && !m->colors.empty() && m->colors.size() == m->positions.size();
    tangents = tangents && !m->tangents.empty() && m->tangents.size() == m->positions.size();
  }
  eng::Mesh out;
  std::vector<std::uint32_t> indices;
  for (std::size_t k = 0; k < instances.size(); ++k) {
    const Instance& inst = instances[k];
    const eng::Mesh& m = *sources[k];
    const std::size_t n = m.positions.size();
    if (n == 0 || m.normals.size() != n || m.uv0.size() != n) return std::nullopt;
    // Indices of each source are shifted by the vertices already written: after a first mesh of 4
    // vertices, index 0 of the second becomes 4. It must be read before this source's positions
    // are appended.
    const auto base = static_cast<std::uint32_t>(out.positions.size());
    // Scale, then rotation, then translation, the same order a Transform applies, so merged and
    // separately spawned instances land in the same place.
    for (const glm::vec3& p : m.positions) out.positions.push_back(inst.rotation * (inst.scale * p) + inst.translation);
    // Normals and tangents take the rotation alone, since spawn_map_props scales all three axes
    // alike and a uniform scale does not tilt them. A non-uniform scale would need the inverse
    // transpose here.
    for (const glm::vec3& v : m.normals) out.normals.push_back(inst.rotation * v);
    out.uv0.insert(out.uv0.end(), m.uv0.begin(), m.uv0.end());
    if (tangents)
      for (const glm::vec4& t : m.tangents) out.tangents.emplace_back(inst.rotation * glm::vec3(t), t.w);
    if (colours) out.colors.insert(out.colors.end(), m.colors.begin(), m.colors.end());
    if (const auto* i16 = std::get_if<std::vector<std::uint16_t>>(&m.indices)) {
      for (auto i : *i16) indices.push_back(base + i);
    } else if (const auto* i32 = std::get_if<std::vector<std::uint32_t>>(&m.indices)) {
      for (auto i : *i32) indices.push_back(base + i);
    } else {
      // A mesh without an index list uses its vertices in order, so it gets the indices 0 to n -
      // 1, shifted like the others.
      for (std::uint32_t i = 0; i < n; ++i) indices.push_back(base + i);
    }
  }
  if (indices.empty()) return std::nullopt;
  out.indices = std::move(indices);
  return out;
}

// Finds which zone material a handle was converted from by walking the whole material cache and
// comparing ids. The cost grows with the cache, so spawn_prop_batches remembers the outcome per
// material and probe.
std::optional<std::pair<std::size_t, std::size_t>> material_ref_of_handle(const content::Content& content,
                                                                          eng::AssetId material) {
  for (const auto& [ref, converted] : content.material_cache)
    if (converted.material && converted.material->id() == material) return ref;
  return std::nullopt;
}

std::string props_report(std::size_t placed, std::size_t batches, std::size_t missing) {
  std::string line = fmt::format("props: {} map props ({} batches)", placed, batches);
  if (missing > 0) line += fmt::format(", {} models not found", missing);
  return line;
}

namespace {

// Parts share a batch only when both material and cell agree, so a merged mesh never gathers props
// from distant parts of the map.
struct BatchKey {
  eng::AssetId material;
  glm::ivec3 cell;
  friend bool operator==(const BatchKey&, const BatchKey&) = default;
};
struct BatchKeyHash {
  std::size_t operator()(const BatchKey& k) const noexcept {
    std::size_t h = std::hash<eng::AssetId>{}(k.material);
    for (int a = 0; a < 3; ++a) h = h * 1000003u ^ std::hash<int>{}(k.cell[a]);
    return h;
  }
};

}  // namespace

// Returns the number of entities spawned, which exceeds the number of batches when some could not
// be merged. The spans and stores are used only during the call.
std::size_t spawn_prop_batches(eng::Commands& cmds, eng::Entity root, content::Content& content, PropStores stores,
                               std::span<const PropBatch> batches, std::span<const world::MapProbe> probes,
                               const PropMaterialSetup& setup) {
  using CacheKey = std::pair<std::uint64_t, std::int64_t>;  // (standard material, probe or -1)
  // Batches from different cells that share a material and a nearest probe get the same world
  // material instead of a new one each.
  std::map<CacheKey, world::WorldMaterialHandle> wet_cache;
  // None: the material came from no zone material, so it stays standard.
  std::map<CacheKey, std::optional<world::WorldMaterialHandle>> detail_cache;
  std::size_t spawned = 0;
  for (const PropBatch& b : batches) {
    if (b.instances.empty()) continue;
    // The mean of the instance origins stands for the batch when its probe is chosen, so all its
    // instances share one probe. The empty batches skipped above would divide by zero here.
    glm::vec3 centre(0.0f);
    for (const Instance& i : b.instances) centre += i.translation;
    centre /= static_cast<float>(b.instances.size());
    const std::optional<std::size_t> probe = model_material::nearest_probe(probes, centre);
    const eng::AssetId id = b.material.id();
    // Generation fills the upper 32 bits and index the lower: generation 2, index 5 gives
    // 8589934597. Keeping the generation separates a reused slot from the asset that held it
    // before.
    const CacheKey ck{(std::uint64_t(id.generation) << 32) | id.index, probe ? static_cast<std::int64_t>(*probe) : -1};
    const eng::StandardMaterial* own = stores.materials.get(id);
    static const eng::StandardMaterial kDefault{};
    std::optional<world::WorldMaterialHandle> lit;
    // Wet materials take precedence over detail materials when both are switched on. Without a
    // world material store neither applies, and the batch keeps its standard material.
    if (stores.world_materials && setup.wet) {
      auto it = wet_cache.find(ck);
      if (it == wet_cache.end())
        it = wet_cache
                 .emplace(ck, model_material::model_material_add(own, setup.cube, probe ? &probes[*probe] : nullptr,
                                                 *stores.world_materials, setup.shared))
                 .first;
      lit = it->second;
    } else if (stores.world_materials && setup.detail) {
      auto it = detail_cache.find(ck);
      if (it == detail_cache.end()) {
        std::optional<world::WorldMaterialHandle> made;
        if (const auto ref = material_ref_of_handle(content, id)) {
          std::optional<world::DetailProbe> dp;
          if (probe) dp = world::DetailProbe{probes[*probe].texture, probes[*probe].last_mip};
          made = world::zone_surface_detail_material(content, ref->first, ref->second, own ? *own : kDefault, dp,
                                                     setup.cube, stores.images, *stores.world_materials,
                                                     setup.shared, setup.sorrel_map, setup.material_class);
        }
        // An empty result is cached as well, so a material without a zone source is searched for
        // only once per probe.
        it = detail_cache.emplace(ck, made).first;
      }
      lit = it->second;
    }
    // An entity gets exactly one of the two material components, the world material if one was
    // made.
    auto give_material = [&](eng::EntityCommands& ec) {
      if (lit) ec.insert(eng::ExtendedMaterial3d{*lit});
      else ec.insert(eng::MeshMaterial3d{b.material});
    };
    // The merged vertices already hold their final positions, hence the identity Transform;
    // putting the batch centre there would move the props twice.
    if (auto merged = xmodel_surface_mesh(b.instances, stores.meshes)) {
      auto ec =
          cmds.spawn(eng::Name{"map props batch"}, eng::Transform{},
                     eng::Mesh3d{models::add_mesh_with_bounds(stores.meshes, stores.records.boxes, std::move(*merged))},
                     eng::Visibility::Inherited, eng::ChildOf{root});
      give_material(ec);
      ++spawned;
      continue;
    }
    // Unmerged instances keep their source mesh, so each needs its own transform.
    for (const Instance& i : b.instances) {
      eng::Transform tf;
      tf.translation = i.translation;
      tf.rotation = i.rotation;
      tf.scale = i.scale;
      auto ec = cmds.spawn(eng::Name{"map prop"}, tf, eng::Mesh3d{i.mesh}, eng::Visibility::Inherited,
                           eng::ChildOf{root});
      give_material(ec);
      ++spawned;
    }
  }
  return spawned;
}

// Does nothing without content or loaded zones. If one of the asset stores is absent, the root
// entity is still created and a report of zero props is logged.
void spawn_map_props(eng::World& world) {
  auto* content = world.try_resource_mut<content::Content>();
  if (!content || content->zone_count() == 0) return;
  const auto* switches_res = world.try_resource<PropsSwitches>();
  const PropsSwitches switches = switches_res ? *switches_res : PropsSwitches{};
  auto* meshes = world.try_resource_mut<eng::Assets<eng::Mesh>>();
  auto* materials = world.try_resource_mut<eng::Assets<eng::StandardMaterial>>();
  auto* images = world.try_resource_mut<eng::Assets<eng::Image>>();
  auto* bindposes = world.try_resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  eng::Commands cmds = world.commands();
  const eng::Entity root = cmds.spawn(eng::Name{"map props"}, eng::Transform{}, eng::Visibility::Inherited).id();
  std::size_t placed = 0, batch_entities = 0, missing = 0;
  if (!meshes || !materials || !images || !bindposes) {
    spdlog::info("{}", props_report(0, 0, 0));
    return;
  }
  const models::AssetRecords records = models::asset_records_of(world);
  const models::ModelAssets assets{*meshes, *materials, *images, *bindposes, records};
  const bool campaign = campaign::campaign_active(world);
  std::unordered_map<BatchKey, PropBatch, BatchKeyHash> batches;

  const auto* removals = world.try_resource<world::LayoutRemovals>();
  // The pointer is captured by value and may be null, in which case no layout removal applies.
  const LayoutRemoves removed = [removals](std::string_view model, const std::array<float, 3>& origin) {
    return removals && world::layout_removes_model(*removals, model, origin);
  };
  for (const drelk::MapEntity& e : world::map_entities(content->zone(0))) {
    const auto prop = prop_from_entity(e, campaign, removed);
    if (!prop) continue;
    eng::Transform tf;
    tf.translation = prop->translation;
    tf.rotation = prop->rotation;
    tf.scale = glm::vec3(prop->scale);
    std::optional<std::vector<models::ModelPart>> parts;
    // With the skinned switch on, the static route is skipped and parts stays empty, so every prop
    // goes through the zone model below. A model that has no static parts takes the same path.
    if (!switches.skinned) parts = content::resolve_editor_model(*content, prop->model, assets);
    if (!parts) {
      const auto model = models::spawn_zone_model(*content, prop->model, assets);
      if (!model) {
        // Counts placements, not distinct names: three props using one absent model add 3.
        ++missing;
        continue;
      }
      // These entities carry the prop's transform and the MapProp marker; the batched entities
      // have neither, since their instances are no longer separate props.
      const eng::Entity entity =
          cmds.spawn(eng::Name{"prop " + prop->model}, tf, eng::Visibility::Visible, MapProp{}, eng::ChildOf{root})
              .id();
      models::Skeleton skeleton;
      models::spawn_skeleton(cmds, skeleton, {std::nullopt, model, entity, std::nullopt, true});
      ++placed;
      continue;
    }
    for (const models::ModelPart& part : *parts) {
      // The cell comes from the prop's origin, so all its parts share a cell, and a prop with
      // three materials adds to three batches while counting once in placed.
      PropBatch& b = batches[BatchKey{part.material.id(), prop_cell(prop->translation)}];
      b.material = part.material;
      b.instances.push_back({part.mesh, tf.rotation, tf.translation, tf.scale});
    }
    ++placed;
  }

  // Wet props while a showcase preset runs, else (with the prop-material
  // switch) surface detail materials; either takes the map's cube.
  auto* world_materials = world.try_resource_mut<eng::Assets<world::WorldMaterial>>();
  PropMaterialSetup setup;
  // The switch alone is not enough: without a preset in force the setup falls through to detail
  // materials, if those are on.
  setup.wet = tune::preset_in_force(world) && switches.wet;
  setup.detail = switches.materials;
  setup.shared = world.resource<world::SharedSurfaceMaps>();
  if (const auto* source = world.try_resource<world::CurrentMapSource>()) setup.sorrel_map = source->sorrel;
  setup.material_class = material_class::material_class_enabled(world);
  if ((setup.wet || setup.detail) && world_materials)
    setup.cube = textures::material_cube_texture(content->zone(0), setup.sorrel_map, content->archives.get(), *images);
  const auto* probes = world.try_resource<world::MapProbes>();
  std::vector<PropBatch> list;
  list.reserve(batches.size());
  // The batches are moved out, so the map must not be read after this loop. Its iteration order is
  // unspecified, and with it the order in which batches are spawned.
  for (auto& [key, b] : batches) list.push_back(std::move(b));
  batch_entities = spawn_prop_batches(
      cmds, root, *content, {*meshes, *materials, *images, world_materials, records}, list,
      probes ? std::span<const world::MapProbe>(probes->probes) : std::span<const world::MapProbe>(), setup);
  spdlog::info("{}", props_report(placed, batch_entities, missing));
}

// The three variables are read differently: the wet switch needs the exact text "1", the skinned
// one looks only at presence, and the material one passes its text, or none when unset, to the
// rule in world.
PropsSwitches PropsSwitches::from_env() {
  const auto materials = base::env_text("TARNWICK_PROPMATS");
  return {base::env_text("TARNWICK_WETPROPS") == "1", base::env_present("TARNWICK_SKINNEDPROPS"),
          world::static_prop_materials_on(materials ? std::optional<std::string_view>(*materials) : std::nullopt)};
}

void PropsPlugin::build(eng::App& app) {
  // The props' materials bind the world's shared wet map and reflection source.
  eng::needs<PropsPlugin, world::WorldPlugin>(app);
  // Switches inserted before the plugin is built are kept, so a caller can set them without
  // touching the environment.
  if (!app.world().has_resource<PropsSwitches>()) app.insert_resource(PropsSwitches::from_env());
  // The props are spawned after the objectives' announcer names and before
  // the body camera's overlay and the terrain's index, as they were.
  app.add_systems(eng::OnEnter(GameState::InGame), spawn_map_props)
      .in_set(MatchStartSet::Spawn)
      .after(modes::ModesOrder::InsertAnnouncerPrefixes)
      .before(bodycam::BodycamSet::Overlay)
      .before(terrain::TerrainOrder::BuildTerrainIndex)
      .reads<world::CampaignLevelRunning, world::CurrentMapSource, world::LayoutRemovals, world::MapProbes,
             world::SharedSurfaceMaps, tune::ShowcasePresetInForce>()
      .reads<material_class::MaterialClassSwitch, props::PropsSwitches>()
      .writes<content::Content, eng::Assets<eng::ExtendedMaterial>, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>, eng::Assets<eng::StandardMaterial>, eng::ExtendedMaterial3d, eng::Visibility, mesh_bounds::MeshBoxes, content::MaterialInfos>()
      .in_set(props::PropsOrder::SpawnMapProps)
          .inserts<eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility, eng::Mesh3d, eng::Name, eng::Transform>();
  // The loose bodies, the terrain's surface index and the map's ambient
  // effects come with the props (another feature may have added one already).
  if (!app.has_plugin<clutter::ClutterPlugin>()) app.add_plugin<clutter::ClutterPlugin>();
  if (!app.has_plugin<terrain::TerrainPlugin>()) app.add_plugin<terrain::TerrainPlugin>();
  if (!app.has_plugin<mapfx::MapFxPlugin>()) app.add_plugin<mapfx::MapFxPlugin>();
}

}  // namespace props
