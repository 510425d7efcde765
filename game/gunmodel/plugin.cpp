/*
 * Keeps the reflections on gun materials tied to one probe near the camera, and sets up the
 * shaders, resources and systems this needs. The system reads the camera position, keeps or renews
 * its choice of probe, then writes that probe's texture into the third texture slot of the
 * materials that qualify. The choice and the position it was made at persist between runs, so rays
 * are cast only on a new pick. A changed choice is written through the whole store, an unchanged
 * one just to newly added materials.
 */
#include "game/gunmodel/gunmodel.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/order_set.hpp"
#include "game/gunmodel/reflex.hpp"
#include "game/gunmodel/surfaces.hpp"
#include "game/player/main_camera.hpp"
#include "game/state/phase.hpp"
#include "game/world/records.hpp"

namespace gunmodel {

namespace {
constexpr float kRepickDistance = 0.4064f;
constexpr std::uint32_t kProbeRayMask = collision::kMaskWorld;

// Materials with another fragment shader in the same store must stay untouched, since their
// uniform data and texture slots need not match.
bool is_gun_material(const eng::ExtendedMaterial& m) { return m.fragment_shader == kCamoShaderPath; }
}  // namespace

// Returns an index into `probes`, not into the sorted order, and nullopt only for an empty list.
// With probes at distances 1 to 9 and those nearer than 3 hidden, the result is index 2.
std::optional<std::size_t> choose_probe(std::span<const glm::vec3> probes, glm::vec3 camera,
                                        const std::function<bool(glm::vec3, glm::vec3)>& visible) {
  if (probes.empty()) return std::nullopt;
  std::vector<std::size_t> order(probes.size());
  std::iota(order.begin(), order.end(), 0);
  // Stability makes ties resolve to the earlier list entry, so equal distances give a repeatable
  // choice.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return glm::distance(probes[a], camera) < glm::distance(probes[b], camera);
  });
  for (std::size_t i = 0; i < order.size() && i < 8; ++i) {
    const glm::vec3 p = probes[order[i]];
    // The equality test must come first: a caller's ray from the camera to itself has no direction
    // to normalize.
    if (p == camera || visible(camera, p)) return order[i];
  }
  // With all tested probes hidden, the nearest still serves, even if a ninth is visible.
  return order[0];
}

void assign_gun_probes(eng::World& world) {
  ProbeChoice& state = world.local<ProbeChoice>();
  std::vector<eng::AssetId> added;
  for (const auto& ev : world.read<eng::AssetEvent<CamoMaterial>>())
    if (ev.kind == eng::AssetEvent<CamoMaterial>::Kind::Added) added.push_back(ev.id);
  const auto* probes = world.try_resource<const world::MapProbes>();
  if (!probes) return;
  std::optional<glm::vec3> camera;
  std::size_t cameras = 0;
  for (auto [e, tf] : world.query<eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    camera = tf.translation();
    ++cameras;
  }
  if (cameras != 1) return;
  const glm::vec3 c = *camera;
  bool all = false;
  if (state.chosen && state.picked_at && glm::distance(c, *state.picked_at) < kRepickDistance) {
    // The list may have shrunk since the pick, and the index is used unchecked below.
    if (*state.chosen >= probes->probes.size()) return;
  } else {
    state.picked_at = c;
    std::vector<glm::vec3> origins;
    for (const auto& p : probes->probes) origins.push_back(p.origin);
    const auto* spatial = world.try_resource<const eng::physics::SpatialQuery>();
    auto visible = [&](glm::vec3 from, glm::vec3 to) {
      if (!spatial) return true;
      eng::physics::Ray ray;
      ray.origin = from;
      ray.direction = glm::normalize(to - from);
      // Ending the ray at the probe keeps geometry behind it from counting as an obstacle.
      ray.max_distance = glm::distance(from, to);
      return !spatial->cast_ray(ray, eng::physics::QueryFilter::layers(kProbeRayMask));
    };
    auto choice = choose_probe(origins, c, visible);
    if (!choice) {
      state.chosen.reset();
      return;
    }
    // On the first pick the stored choice is empty, so this is true and existing materials are
    // covered too.
    all = choice != state.chosen;
    state.chosen = choice;
  }
  const world::MapProbe& probe = probes->probes[*state.chosen];
  auto* store_ptr = world.try_resource_mut<eng::Assets<CamoMaterial>>();
  if (!store_ptr) return;
  auto& store = *store_ptr;
  auto give = [&](eng::AssetId id) {
    const CamoMaterial* m = store.get(id);
    if (!m || !is_gun_material(*m)) return;
    CamoDetail d = camo_detail_of(*m);
    if (d.shine.x < 0.5f) return;
    // A material already holding this probe's texture is not rebuilt.
    if (m->textures.size() > 2 && m->textures[2].image.asset == probe.texture) return;
    CamoMaterial* w = store.get_mut(id);
    d.shine.y = 1.0f;
    d.shine.z = probe.last_mip;
    // These handles are saved because the assignment below replaces the whole material, textures
    // included.
    eng::ImageRef detail = w->textures[0].image, spec = w->textures[1].image, color = w->textures[3].image;
    CamoDetail with = d;
    *w = make_camo_material(std::move(w->standard), with);
    w->textures[0].image = detail;
    w->textures[1].image = spec;
    w->textures[2].image = probe.texture;
    w->textures[3].image = color;
  };
  if (all) {
    std::vector<eng::AssetId> ids;
    // Ids are gathered first so that the store is not modified while it is being walked.
    store.for_each([&](eng::AssetId id, const CamoMaterial&) { ids.push_back(id); });
    for (eng::AssetId id : ids) give(id);
  } else {
    for (eng::AssetId id : added) give(id);
  }
}

void GunModelPlugin::build(eng::App& app) {
  if (auto* assets = app.world().try_resource_mut<eng::RenderAssets>()) {
    assets->add_shader(std::string(kCamoShaderPath), std::string(camo_shader_source()));
    assets->add_shader(std::string(kReflexShaderPath), std::string(reflex_shader_source()));
  }
  app.world().init_resource<GunContentCaches>();
  app.world().init_resource<CustomCamos>();
  // Before the frame's transforms propagate, as they ran: the sounds and
  // effects placed after the propagation write the transforms these read
  // and the materials these write.
  app.add_systems(eng::PostUpdate, {apply_reflex_dots, assign_gun_probes})
      .chain()
      .before(eng::TransformSystems::Propagate)
      .in_set(state::Step::Poses)
      .reads<eng::GlobalTransform, eng::physics::SpatialQuery, world::MapProbes>()
      .writes<eng::Assets<eng::ExtendedMaterial>>()
      // A reflex sight's lens takes the dot's own material in place of its
      // request and its plain material.
      .writes<eng::Assets<eng::CustomMaterial>, eng::Assets<eng::Image>, eng::CustomMaterial3d, eng::MeshMaterial3d,
              gunmodel::ReflexDot>()
      .reads<eng::Messages<eng::AssetEvent<eng::ExtendedMaterial>>>()
      .in_set(assign_gun_probes, gunmodel::GunmodelOrder::AssignGunProbes)
      // Asset events are made at the end of the frame, after every reader.
      .reads_previous<::eng::Messages<::eng::AssetEvent<eng::ExtendedMaterial>>>();
}

}  // namespace gunmodel
