// Extraction: the main world's cameras, lights, draws and effects copied into
// the render world (ExtractedFrame) each frame, the draw list kept from frame
// to frame so that only entities whose draw may have changed are looked at.
#include "engine/render/extract.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <spdlog/spdlog.h>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/render/cells.hpp"
#include "engine/render/compute_world.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/window/window.hpp"

namespace eng {

namespace {

// A source that shines evenly spreads its flux over the 4 pi steradians of a full sphere, so
// dividing lumens by this gives candela: 800 lm comes to about 63.7 cd.
constexpr float kFourPi = 12.566370614f;

// Packs generation and index into one ordered number, so an id that reuses an index with a new
// generation gets a different key. Generation 2, index 5 gives (2 << 32) | 5 = 8589934597.
std::uint64_t key_of(AssetId id) { return (std::uint64_t{id.generation} << 32) | id.index; }

// The joint-matrix ranges of one frame's skins: meshes naming the same
// joints and inverse bind matrices share a range. A skin that cannot be
// drawn (a joint without a GlobalTransform, missing or too few inverse bind
// matrices, too many joints) leaves its mesh out, warned once per entity.
struct SkinRanges {
  // Keyed by inverse bind matrices and the exact joint list, order included. The value is the
  // offset into the frame's joint matrices and the joint count. The struct lives for one
  // extract_draws call, because those matrices are rebuilt on each call.
  std::map<std::pair<std::uint64_t, std::vector<Entity>>, std::pair<std::uint32_t, std::uint32_t>> ranges;
  // Scratch for range_of, refilled for each new skin; kept as a member so its storage is reused
  // between skins.
  std::vector<glm::mat4> joint_world;

  // Returns the (offset, joint count) of a skin's matrices, appending them only the first time a
  // key is seen. If 30 matrices are already there, a new 20-joint skin gets (30, 20), and a second
  // mesh with the same skin gets the same pair without appending. Failures are not remembered in
  // the map, so another mesh sharing a broken skin tries again and is warned about under its own
  // entity.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> range_of(World& world, Entity e, const SkinnedMesh& skin,
                                                                  std::vector<glm::mat4>& matrices) {
    auto key = std::make_pair(key_of(skin.inverse_bindposes.id()), skin.joints);
    if (auto it = ranges.find(key); it != ranges.end()) return it->second;
    auto fail = [&](const std::string& why) -> std::optional<std::pair<std::uint32_t, std::uint32_t>> {
      // Kept across frames, unlike this struct, so a mesh that fails every frame logs once. The
      // set holds entities, not reasons: a later failure of the same entity for another cause
      // stays silent.
      auto& warned = world.local<std::set<Entity>>();
      if (warned.insert(e).second) spdlog::warn("render: skinned mesh {} is not drawn: {}", e.index, why);
      return std::nullopt;
    };
    const auto* bindposes = world.resource<const Assets<SkinnedMeshInverseBindposes>>().get(skin.inverse_bindposes.id());
    if (bindposes == nullptr) return fail("its inverse bind matrices are not loaded");
    joint_world.clear();
    // The joints are stored entity handles that may outlive their entities, hence the check for
    // life before the component is read. One bad joint rejects the whole skin before anything is
    // appended.
    for (Entity joint : skin.joints) {
      const GlobalTransform* gt = world.is_alive(joint) ? world.get<const GlobalTransform>(joint) : nullptr;
      if (gt == nullptr) return fail("a joint has no GlobalTransform");
      joint_world.push_back(gt->matrix);
    }
    // Taken before the append, since the new range starts where the list ends now.
    const auto offset = static_cast<std::uint32_t>(matrices.size());
    if (auto ok = append_joint_matrices(joint_world, bindposes->matrices, matrices); !ok)
      return fail(ok.error().to_string());
    return ranges[key] = {offset, static_cast<std::uint32_t>(skin.joints.size())};
  }
};

// The draw list kept from frame to frame: one place per drawn entity and
// material kind, reused once freed. Each frame only the entities whose draw
// may have changed are looked at again: a changed mesh, material, transform,
// visibility, layers, visibility range or skin (change ticks); a marker or
// optional part added or removed (observers); skinned ones (their joints
// move); and, while a camera draws motion vectors, those that changed last
// frame (their previous transform catches up).
struct DrawSlots {
  // These kind numbers index slot_of and are repeated in parts_of, in the walks and in the
  // custom/extended flags of the draw assets. A new kind has to be added in all of those places.
  static constexpr int kKinds = 3;  // standard, custom, extended material
  // Storing place + 1 lets a zero-filled resize mean "no place". Entity index 7 at place 0 stores
  // 1. An entity with two kinds of material has one place in each list, so it is drawn from two
  // places.
  std::array<std::vector<std::uint32_t>, kKinds> slot_of;  // by entity index: place + 1 (0: none)
  std::vector<Entity> entity_of;      // by place; null: free
  std::vector<std::uint8_t> kind_of;  // by place
  std::vector<std::uint8_t> drawn;    // by place: holds a drawn entity's draw
  std::vector<std::uint8_t> skinned;  // by place: the entity has a SkinnedMesh
  // Compared with pass, which is raised before use and so starts at 1; the 0 given to a new place
  // therefore reads as not yet looked at.
  std::vector<std::uint32_t> seen;    // by place: the pass that last looked at it
  std::vector<std::uint32_t> free;
  // Places to revisit every frame for their skins. Entries that stopped being skinned are dropped
  // at the end of extract_draws, not when the change happens.
  std::vector<std::uint32_t> skinned_places;
  std::vector<std::uint32_t> last_changed;
  // Filled by the observers between extractions and drained by the next one. It may name an entity
  // several times, or one that is dead by then; both are handled when it is drained.
  std::vector<Entity> touched;  // gained or lost a part that changes its draw
  std::uint32_t pass = 0;
  bool started = false;
  bool motion = false;  // last frame's
};

// The list is the renderer's own upkeep of a change the system made (and
// recorded, as its write of the part): the observers keep it out of the
// system's recorded access.
template <class C>
void touch_on_change(App& app, bool on_add) {
  auto touch = [](World& w, Entity e) {
    std::vector<TypeAccess>* outer = w.set_access_target(nullptr);
    if (auto* slots = w.try_resource_mut<DrawSlots>()) slots->touched.push_back(e);
    w.set_access_target(outer);
  };
  app.add_observer([touch](World& w, const OnRemove<C>& ev) { touch(w, ev.entity); });
  if (on_add) app.add_observer([touch](World& w, const OnAdd<C>& ev) { touch(w, ev.entity); });
}

// Exact comparison with no tolerance, so the smallest movement counts as a change. A field that
// write fills in must be compared here too, or a change in that field alone would be dropped and
// the old draw kept.
bool same_draw_item(const render::DrawItem& a, const render::DrawItem& b) {
  return a.world_from_local == b.world_from_local && a.render_layers == b.render_layers &&
         a.skin_offset == b.skin_offset && a.skin_joints == b.skin_joints && a.casts_shadows == b.casts_shadows &&
         a.receives_shadows == b.receives_shadows && a.frustum_culled == b.frustum_culled &&
         a.previous_world_from_local == b.previous_world_from_local && a.visible_range == b.visible_range &&
         a.range_to_bounds == b.range_to_bounds && a.tag == b.tag;
}

// Brings the kept draws up to date in this order: touched entities, then a full or filtered walk,
// then last frame's changes when motion vectors are drawn, then the remaining skinned places. An
// entity may turn up in several of these steps; the pass number makes the first look the one that
// counts.
void extract_draws(World& world, ExtractedFrame& out, bool any_motion) {
  DrawSlots& slots = world.resource_mut<DrawSlots>();
  render::Frame& f = out.frame;
  f.joint_matrices.clear();
  out.changed_draws.clear();
  // Turning motion vectors on or off changes the previous transform of every draw, so that switch
  // forces a full walk just as the first run does. Both flags must be worked out before
  // slots.motion is overwritten below.
  const bool all = !slots.started || any_motion != slots.motion;
  const bool motion_last = slots.motion && !all;
  slots.started = true;
  slots.motion = any_motion;
  const std::uint32_t pass = ++slots.pass;
  SkinRanges skins;
  // A place freed and then reused in the same pass can be noted twice, so changed_draws is not a
  // list of unique places.
  auto note_changed = [&](std::uint32_t place) { out.changed_draws.push_back(place); };
  // Empties a place without removing it, so the other places keep their indices and the draw list
  // never shrinks. The entity's index entry is cleared while entity_of still names it. The emptied
  // place is noted as changed so that the old draw does not linger with whoever reads
  // changed_draws.
  auto free_place = [&](std::uint32_t place) {
    const Entity old = slots.entity_of[place];
    slots.slot_of[slots.kind_of[place]][old.index] = 0;
    slots.entity_of[place] = Entity::null();
    slots.drawn[place] = 0;
    slots.skinned[place] = 0;
    f.draws[place] = render::DrawItem{};
    out.draw_assets[place] = {};
    slots.free.push_back(place);
    note_changed(place);
  };
  // What a draw is made from, as a query hands it out.
  struct Parts {
    const Mesh3d* mesh = nullptr;
    AssetId material;
    const GlobalTransform* gt = nullptr;
    const InheritedVisibility* visible = nullptr;
    const RenderLayers* layers = nullptr;
    const SkinnedMesh* skin = nullptr;
    const VisibilityRange* range = nullptr;
    bool casts_shadows = true, receives_shadows = true, frustum_culled = true;
    std::uint32_t tag = 0;
  };
  // Looks up one entity's parts, for callers that hold only an entity and not a query row. The
  // mesh, the transform and the material of this kind are required, as in the walk's query;
  // without one of them there is no draw and write frees the place. The other parts are optional.
  auto parts_of = [&](Entity e, int kind) -> std::optional<Parts> {
    if (!world.is_alive(e)) return std::nullopt;
    Parts p;
    p.mesh = world.get<const Mesh3d>(e);
    p.gt = p.mesh ? world.get<const GlobalTransform>(e) : nullptr;
    if (p.gt == nullptr) return std::nullopt;
    if (kind == 0) {
      const auto* m = world.get<const MeshMaterial3d>(e);
      if (m == nullptr) return std::nullopt;
      p.material = m->material.id();
    } else if (kind == 1) {
      const auto* m = world.get<const CustomMaterial3d>(e);
      if (m == nullptr) return std::nullopt;
      p.material = m->material.id();
    } else {
      const auto* m = world.get<const ExtendedMaterial3d>(e);
      if (m == nullptr) return std::nullopt;
      p.material = m->material.id();
    }
    p.visible = world.get<const InheritedVisibility>(e);
    p.layers = world.get<const RenderLayers>(e);
    p.skin = world.get<const SkinnedMesh>(e);
    p.range = world.get<const VisibilityRange>(e);
    p.casts_shadows = !world.has<NotShadowCaster>(e);
    p.receives_shadows = !world.has<NotShadowReceiver>(e);
    p.frustum_culled = !world.has<NoFrustumCulling>(e);
    if (const MeshTag* tag = world.get<const MeshTag>(e)) p.tag = tag->value;
    return p;
  };
  // Writes one entity's draw of one material kind into its place, or frees
  // the place when the entity no longer has such a draw (no parts).
  auto write = [&](Entity e, int kind, const Parts* parts) {
    auto& index = slots.slot_of[kind];
    std::uint32_t place = e.index < index.size() ? index[e.index] : 0;
    // The stale place is emptied first, which also clears its drawn flag, so the new entity cannot
    // take the old one's transform as its own previous transform.
    if (place != 0 && slots.entity_of[place - 1] != e) {
      free_place(place - 1);  // an earlier entity of this index, despawned
      place = 0;
    }
    if (parts == nullptr) {
      if (place != 0) free_place(place - 1);
      return;
    }
    if (place == 0) {
      if (!slots.free.empty()) {
        place = slots.free.back() + 1;
        slots.free.pop_back();
      } else {
        // All the per-place lists, together with the frame's draws and draw assets, grow by one
        // here; they must stay the same length because one place number indexes them all.
        place = static_cast<std::uint32_t>(slots.entity_of.size()) + 1;
        slots.entity_of.push_back(Entity::null());
        slots.kind_of.push_back(0);
        slots.drawn.push_back(0);
        slots.skinned.push_back(0);
        slots.seen.push_back(0);
        f.draws.emplace_back();
        out.draw_assets.emplace_back();
      }
      if (index.size() <= e.index) index.resize(std::size_t(e.index) + 1, 0);
      index[e.index] = place;
      slots.entity_of[place - 1] = e;
      slots.kind_of[place - 1] = static_cast<std::uint8_t>(kind);
    }
    const std::uint32_t at = place - 1;
    // More than a saving: a second write in the same pass would find this frame's matrix already
    // stored and use it as the previous transform, losing the motion.
    if (slots.seen[at] == pass) return;
    slots.seen[at] = pass;
    const SkinnedMesh* skin = parts->skin;
    if (skin && !slots.skinned[at]) slots.skinned_places.push_back(at);
    slots.skinned[at] = skin != nullptr;
    render::DrawItem d;
    ExtractedFrame::DrawAssets assets;
    const glm::mat4& matrix = parts->gt->matrix;
    // An entity without InheritedVisibility counts as visible. A hidden one keeps its place but
    // holds an empty draw.
    bool drawn = !parts->visible || parts->visible->visible;
    if (drawn) {
      d.world_from_local = matrix;
      d.render_layers = parts->layers ? parts->layers->mask : 1ull;
      // Where the mesh was last frame, kept while some camera draws motion vectors.
      if (any_motion)
        d.previous_world_from_local = motion_last && slots.drawn[at] ? f.draws[at].world_from_local : matrix;
      d.casts_shadows = parts->casts_shadows;
      d.receives_shadows = parts->receives_shadows;
      d.frustum_culled = parts->frustum_culled;
      d.tag = parts->tag;
      if (const VisibilityRange* range = parts->range) {
        // Each margin pair is reduced to its midpoint: a start margin of 10 to 14 and an end
        // margin of 40 to 50 give the range (12, 45).
        d.visible_range = glm::vec2(0.5f * (range->start_margin.x + range->start_margin.y),
                                    0.5f * (range->end_margin.x + range->end_margin.y));
        d.range_to_bounds = range->use_aabb;
      }
      if (skin) {
        const auto range = skins.range_of(world, e, *skin, f.joint_matrices);
        if (range) {
          d.skin_offset = range->first;
          d.skin_joints = range->second;
        } else {
          drawn = false;
        }
      }
    }
    if (drawn) assets = {parts->mesh->mesh.id(), parts->material, kind == 1, kind == 2};
    else d = render::DrawItem{};
    const ExtractedFrame::DrawAssets& was = out.draw_assets[at];
    // A skinned draw never counts as the same: its joint matrices were rebuilt this frame and may
    // differ even when the offset and every other field match.
    const bool same = !skin && slots.drawn[at] == drawn && was.mesh == assets.mesh &&
                      was.material == assets.material && was.custom == assets.custom &&
                      was.extended == assets.extended && same_draw_item(f.draws[at], d);
    slots.drawn[at] = drawn;
    if (same) return;
    f.draws[at] = d;
    out.draw_assets[at] = assets;
    note_changed(at);
  };
  auto refresh = [&](Entity e, int kind) {
    const std::optional<Parts> parts = parts_of(e, kind);
    write(e, kind, parts ? &*parts : nullptr);
  };
  // Moved out so the loop works on its own list; the clear then gives the moved-from vector a
  // known empty state.
  std::vector<Entity> touched = std::move(slots.touched);
  slots.touched.clear();
  // The record does not say which part changed, so all three kinds are tried. This runs before the
  // walks, and on full passes too, because a walk visits only entities that still have the
  // required parts and would not find a place that must be freed.
  for (Entity e : touched)
    for (int kind = 0; kind < DrawSlots::kKinds; ++kind) refresh(e, kind);
  // Every draw entity of a material kind, or those whose parts changed: one
  // walk handing out every part a draw is made from.
  auto walk = [&]<class M, class... Filters>(int kind, Filters... filters) {
    for (auto [e, mesh, material, gt, visible, layers, skin, range, no_cast, no_receive, no_cull, tag] :
         world.query<const Mesh3d, const M, const GlobalTransform, const InheritedVisibility*, const RenderLayers*,
                     const SkinnedMesh*, const VisibilityRange*, const NotShadowCaster*, const NotShadowReceiver*,
                     const NoFrustumCulling*, const MeshTag*>(filters...)) {
      const Parts parts{&mesh,    material.material.id(), &gt,      visible, layers, skin, range,
                        !no_cast, !no_receive,            !no_cull, tag ? tag->value : 0u};
      write(e, kind, &parts);
    }
  };
  if (all) {
    walk.template operator()<MeshMaterial3d>(0);
    walk.template operator()<CustomMaterial3d>(1);
    walk.template operator()<ExtendedMaterial3d>(2);
  } else {
    using Edits = Or<Changed<GlobalTransform>, Changed<InheritedVisibility>, Changed<Mesh3d>, Changed<RenderLayers>,
                     Changed<VisibilityRange>, Changed<SkinnedMesh>, Changed<MeshTag>>;
    walk.template operator()<MeshMaterial3d>(0, Or<Edits, Changed<MeshMaterial3d>>{});
    walk.template operator()<CustomMaterial3d>(1, Or<Edits, Changed<CustomMaterial3d>>{});
    walk.template operator()<ExtendedMaterial3d>(2, Or<Edits, Changed<ExtendedMaterial3d>>{});
    // last_changed is a separate copy, so the places noted during these refreshes do not disturb
    // the loop. A place freed in the meantime is skipped, and one that was reused is refreshed for
    // its present owner.
    if (any_motion)
      for (std::uint32_t at : slots.last_changed)
        if (at < slots.entity_of.size() && !slots.entity_of[at].is_null()) refresh(slots.entity_of[at], slots.kind_of[at]);
  }
  // Skinned draws follow their joints every frame.
  std::size_t kept = 0;
  // Compacts the list in place as it goes. The flags are tested again after the refresh, which may
  // free the place or find the skin gone.
  for (std::size_t k = 0; k < slots.skinned_places.size(); ++k) {
    const std::uint32_t at = slots.skinned_places[k];
    if (!slots.skinned[at] || slots.entity_of[at].is_null()) continue;
    if (slots.seen[at] != pass) refresh(slots.entity_of[at], slots.kind_of[at]);
    if (slots.skinned[at] && !slots.entity_of[at].is_null()) slots.skinned_places[kept++] = at;
  }
  slots.skinned_places.resize(kept);
  // Copied only once every step that can note a place is done; otherwise the next frame would miss
  // some draws whose previous transform must catch up.
  slots.last_changed = out.changed_draws;
  out.all_draws_changed = all;
}

// What point and spot lights share.
template <class Light>
render::LightData local_light(render::LightKind kind, const Light& light, const GlobalTransform& gt,
                              const RenderLayers* layers) {
  render::LightData l;
  l.kind = kind;
  l.color = light.color;
  l.intensity = light.intensity / kFourPi;  // lumens to candela
  l.position = gt.translation();
  l.range = light.range;
  l.radius = light.radius;
  l.shadows = light.shadows_enabled;
  l.shadow_depth_bias = light.shadow_depth_bias;
  l.shadow_normal_bias = light.shadow_normal_bias;
  l.shadow_near = light.shadow_map_near_z;
  if (layers) l.render_layers = layers->mask;
  return l;
}

}  // namespace

// Has to run before the first extraction, which expects the DrawSlots resource to exist. Types
// passed false are named in the Changed filters of the incremental walk, so only their removal
// needs an observer; the three marker types are not, so their addition is observed as well.
void track_draw_changes(App& app) {
  app.insert_resource(DrawSlots{});
  touch_on_change<Mesh3d>(app, false);
  touch_on_change<MeshMaterial3d>(app, false);
  touch_on_change<CustomMaterial3d>(app, false);
  touch_on_change<ExtendedMaterial3d>(app, false);
  touch_on_change<GlobalTransform>(app, false);
  touch_on_change<InheritedVisibility>(app, false);
  touch_on_change<RenderLayers>(app, false);
  touch_on_change<VisibilityRange>(app, false);
  touch_on_change<SkinnedMesh>(app, false);
  touch_on_change<NotShadowCaster>(app, true);
  touch_on_change<NotShadowReceiver>(app, true);
  touch_on_change<NoFrustumCulling>(app, true);
  touch_on_change<MeshTag>(app, false);
}

SystemConfig& declare_extraction_access(SystemConfig& system) {
  return system
      .reads<AmbientLight, Assets<SkinnedMeshInverseBindposes>, Camera, CascadeShadowConfig, ClearColor, CubeFaceCopy,
             CustomMaterial3d, DirectionalLight, DirectionalLightShadowMap, DistanceFog, Exposure, ExtendedMaterial3d,
             FogBeforeTransparents, GlobalTransform, GpuSpanName, InheritedVisibility, IrradianceVolume, LitColorCopy,
             Mesh3d, MeshMaterial3d, MeshTag, MipBias, MotionVectorPrepass, NoFrustumCulling, NormalPrepass,
             NotShadowCaster, NotShadowReceiver, OrthographicProjection, PerspectiveProjection, PointLight>()
      .reads<HiddenFrames, ReflectionProbe, RenderLayers, ShadowCascadeLimit, SkinnedMesh, Skybox, SpotLight, Time,
             UpscaleSource, VisibilityRange>()
      .reads<render::AutoExposure, render::Bloom, render::ChromaticAberration, render::ColorGrading,
             render::ContactShadows, render::ContrastAdaptiveSharpening, render::DebandDither, render::DepthOfField,
             render::FilmGrain, render::FogVolume, render::Fxaa, render::GodRays, render::LensDistortion,
             render::MotionBlur, render::Msaa, render::RenderScale, render::ScreenGrade,
             render::ScreenSpaceAmbientOcclusion, render::ShadowFilter, render::Smaa, render::TemporalAntiAliasing,
             render::Tonemapping, render::Vignette, render::VolumetricFog>()
      .writes<ComputePasses, ExtractedFrame, RenderStats, DrawSlots>();
}

// Cameras are read before the draws because they decide whether previous transforms are needed.
// The kept draws are deliberately not emptied with the other lists: extract_draws edits them in
// place.
void extract_render_world(World& world) {
  const auto start = std::chrono::steady_clock::now();
  ExtractedFrame& out = world.resource_mut<ExtractedFrame>();
  if (auto* compute = world.try_resource_mut<ComputePasses>()) compute->passes.clear();
  // Emptied, keeping the lists' storage from frame to frame.
  out.frame.cameras.clear();
  out.frame.lights.clear();
  out.frame.overlays.clear();
  out.frame.ambient_color = {1, 1, 1};
  out.frame.ambient_brightness = 0;
  out.camera_targets.clear();
  out.camera_skyboxes.clear();
  out.camera_cube_copies.clear();
  out.camera_normal_targets.clear();
  out.camera_motion_targets.clear();
  out.camera_lit_copy_targets.clear();
  out.camera_upscale_sources.clear();
  out.frame.reflection_probes.clear();
  out.frame.irradiance_volumes.clear();
  out.probe_images.clear();
  out.volume_images.clear();
  render::Frame& f = out.frame;
  // Without a Time resource the frame keeps the times it already had.
  if (const Time* time = world.try_resource<Time>()) {
    f.delta_seconds = time->delta_secs();
    f.elapsed_seconds = time->elapsed_secs_f64();
  }
  f.hidden = world.resource<const HiddenFrames>().hidden;
  const glm::vec4 default_clear = world.resource<const ClearColor>().color;
  bool any_motion = false;
  for (auto [e, cam, gt, proj, exposure, layers, fog, sky] :
       world.query<const Camera, const GlobalTransform, const PerspectiveProjection, const Exposure,
                   const RenderLayers*, const DistanceFog*, const Skybox*>()) {
    // Skipped before anything is pushed. Each camera that passes adds exactly one entry to the
    // camera list and to each parallel camera list, which are matched by index, so a skip further
    // down would shift them against each other.
    if (!cam.is_active) continue;
    render::CameraView v;
    v.world_from_view = gt.matrix;
    v.fov_y = proj.fov_y;
    v.near = proj.near;
    v.far = proj.far;
    // The query requires a perspective projection even of an orthographic camera; this one then
    // takes over near and far. A height of 10 at scale 0.5 gives 5, while a product of zero or
    // less leaves the camera in perspective.
    if (const auto* ortho = world.get<const OrthographicProjection>(e); ortho && ortho->height * ortho->scale > 0) {
      v.ortho_height = ortho->height * ortho->scale;
      v.near = ortho->near;
      v.far = ortho->far;
    }
    v.order = cam.order;
    v.viewport = cam.viewport;
    v.window_target = cam.target.window;
    switch (cam.clear_color.kind) {
      case ClearColorKind::Default: v.clear_color = default_clear; break;
      case ClearColorKind::Custom: v.clear_color = cam.clear_color.color; break;
      case ClearColorKind::None: break;
    }
    v.hdr = cam.hdr;
    v.write_output = cam.output_mode == CameraOutputMode::Write;
    v.render_layers = layers ? layers->mask : 1;
    v.exposure = exposure.multiplier();
    if (fog) v.fog = fog->settings;
    if (sky) {
      v.skybox_brightness = sky->brightness;
      v.skybox_rotation = {sky->rotation.x, sky->rotation.y, sky->rotation.z, sky->rotation.w};
    }
    if (const auto* span = world.get<const GpuSpanName>(e)) v.gpu_span = span->name;
    if (const auto* limit = world.get<const ShadowCascadeLimit>(e)) v.max_cascades = limit->max;
    if (const auto* bias = world.get<const MipBias>(e)) v.mip_bias = bias->bias;
    if (const auto* filter = world.get<const ShadowFilteringMethod>(e)) v.shadow_filter = *filter;
    extract_post_effects(world, e, v.post);
    if (const Msaa* msaa = world.get<const Msaa>(e)) v.msaa_samples = msaa->samples;
    v.depth_prepass = world.has<DepthPrepass>(e);
    const NormalPrepass* normals = world.get<const NormalPrepass>(e);
    const MotionVectorPrepass* motion = world.get<const MotionVectorPrepass>(e);
    out.camera_normal_targets.push_back(normals ? normals->target : ImageRef{});
    out.camera_motion_targets.push_back(motion ? motion->target : ImageRef{});
    const LitColorCopy* lit_copy = world.get<const LitColorCopy>(e);
    out.camera_lit_copy_targets.push_back(lit_copy ? lit_copy->target : ImageRef{});
    const UpscaleSource* upscale = world.get<const UpscaleSource>(e);
    out.camera_upscale_sources.push_back(upscale ? upscale->image : ImageRef{});
    v.upscale_sharpness = upscale ? upscale->sharpness : 0.0f;
    if (motion) {
      // Where this camera was last frame (first frame: where it is).
      auto& previous = world.local<std::map<Entity, glm::mat4>>();
      // try_emplace leaves an existing entry alone, so the second field is last frame's matrix, or
      // the current one for a new camera. It must be read into the view before being overwritten
      // for the next frame.
      auto [it, first] = previous.try_emplace(e, gt.matrix);
      v.previous_world_from_view = it->second;
      it->second = gt.matrix;
      any_motion = true;
    }
    f.cameras.push_back(v);
    // A camera that draws to a window gets an empty image reference, which keeps its slot in the
    // list.
    out.camera_targets.push_back(cam.target.window ? ImageRef{} : cam.target.image);
    out.camera_skyboxes.push_back(sky ? sky->image : ImageRef{});
    const CubeFaceCopy* cube_copy = world.get<const CubeFaceCopy>(e);
    out.camera_cube_copies.push_back(cube_copy ? cube_copy->cube : ImageRef{});
    if (cube_copy) f.cameras.back().cube_copy_face = cube_copy->face;
  }
  for (auto [e, probe, gt] : world.query<const ReflectionProbe, const GlobalTransform>()) {
    // The image id is left empty here; the probe's cube goes to probe_images at the same index, so
    // the two pushes must stay together. Irradiance volumes below work the same way.
    f.reflection_probes.push_back({ImageId{}, gt.matrix, probe.intensity, probe.box_projection});
    out.probe_images.push_back(probe.cube);
  }
  for (auto [e, volume, gt] : world.query<const IrradianceVolume, const GlobalTransform>()) {
    f.irradiance_volumes.push_back({ImageId{}, gt.matrix, volume.intensity, volume.ambient_cube});
    out.volume_images.push_back(volume.volume);
  }
  f.fog_volumes.clear();
  for (auto [e, volume, gt] : world.query<const FogVolume, const GlobalTransform>())
    f.fog_volumes.push_back({volume, gt.matrix});
  // The resource acts as a switch: its presence is what counts, and no value is read from it.
  f.fog_before_transparents = world.try_resource<FogBeforeTransparents>() != nullptr;
  extract_draws(world, out, any_motion);
  for (auto [e, light, gt, layers, cascades] :
       world.query<const DirectionalLight, const GlobalTransform, const RenderLayers*, const CascadeShadowConfig*>()) {
    render::LightData l;
    l.kind = render::LightKind::Directional;
    l.color = light.color;
    l.intensity = light.illuminance;
    l.direction = gt.forward();
    l.shadows = light.shadows_enabled;
    l.shadow_depth_bias = light.shadow_depth_bias;
    l.shadow_normal_bias = light.shadow_normal_bias;
    if (cascades) l.cascades = cascades->settings;
    if (layers) l.render_layers = layers->mask;
    l.volumetric = world.has<VolumetricLight>(e);
    l.soft_shadow_size = light.soft_shadow_size.value_or(0.0f);
    if (!(l.soft_shadow_size > 0.0f)) l.soft_shadow_size = 0.0f;  // NaN too
    l.contact_shadows = light.contact_shadows;
    f.lights.push_back(l);
  }
  for (auto [e, light, gt, layers] : world.query<const PointLight, const GlobalTransform, const RenderLayers*>())
    f.lights.push_back(local_light(render::LightKind::Point, light, gt, layers));
  for (auto [e, light, gt, layers] : world.query<const SpotLight, const GlobalTransform, const RenderLayers*>()) {
    render::LightData l = local_light(render::LightKind::Spot, light, gt, layers);
    l.direction = gt.forward();
    l.inner_angle = light.inner_angle;
    l.outer_angle = light.outer_angle;
    f.lights.push_back(l);
  }
  f.directional_shadow_map_size = world.resource<const DirectionalLightShadowMap>().size;
  const AmbientLight& ambient = world.resource<const AmbientLight>();
  f.ambient_color = ambient.color;
  f.ambient_brightness = ambient.brightness;
  // Wall-clock time of the whole extraction, so this has to remain the last step.
  world.resource_mut<RenderStats>().extract_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace eng
