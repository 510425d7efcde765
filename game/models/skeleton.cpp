/*
 * Turns a model's bone list into a hierarchy of entities, with its meshes skinned to them, and
 * answers questions about the bones by name. spawn_skeleton passes the bones through rig_fixup,
 * then appends what it spawns to a Skeleton, whose by_name map holds indices into its bones list.
 * Calling it again on the same Skeleton adds another model, which can share bones already there.
 * The name lookups and skeleton_hide_bone rely on that map, and animate_skeletons poses the bones
 * listed.
 */
#include "game/models/skeleton.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "engine/core/hierarchy.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/models/zone_model.hpp"

namespace models {
namespace {

std::optional<std::size_t> find_bone(const std::vector<ModelBone>& bones, std::string_view name) {
  for (std::size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return i;
  return std::nullopt;
}

eng::Transform rest_of(const ModelBone& b) {
  eng::Transform t;
  t.rotation = b.rotation;
  t.translation = b.translation;
  t.scale = b.scale;
  return t;
}

}  // namespace

ModelBone model_bone_new(std::string name, std::size_t parent, glm::quat rotation) {
  ModelBone b;
  b.has_parent = true;
  b.parent = parent;
  b.rotation = rotation;
  b.name = std::move(name);
  return b;
}

// Puts pelvis and torso_stabilizer between j_mainroot and its children: j_spinelower goes under
// the stabilizer, the others under the pelvis. Models that have either bone, or whose j_spinelower
// is not directly under j_mainroot, come back unchanged. The new bones go at the end, n and n + 1,
// so existing indices still hold.
std::vector<ModelBone> rig_fixup(std::vector<ModelBone> bones) {
  if (find_bone(bones, "torso_stabilizer") || find_bone(bones, "pelvis")) return bones;
  const auto m = find_bone(bones, "j_mainroot");
  const auto s = find_bone(bones, "j_spinelower");
  if (!m || !s || !bones[*s].has_parent || bones[*s].parent != *m) return bones;
  const std::size_t n = bones.size();
  glm::quat h(1, 0, 0, 0);
  std::size_t b = *m;
  // h becomes the rotation from the root down to j_mainroot. The guard ends the walk if the
  // parents form a loop.
  for (std::size_t guard = 0; guard <= n; ++guard) {
    h = bones[b].rotation * h;
    if (!bones[b].has_parent || bones[b].parent >= n) break;
    b = bones[b].parent;
  }
  for (std::size_t i = 0; i < n; ++i)
    if (i != *s && bones[i].has_parent && bones[i].parent == *m) bones[i].parent = n;
  ModelBone& spine = bones[*s];
  spine.parent = n + 1;
  // The stabilizer's rest is conjugate(h), so turning the spine's values by h cancels it and the
  // rest pose stays as it was: with h a 90 degree turn, the stabilizer turns back 90 and the spine
  // turns 90 more.
  spine.rotation = h * spine.rotation;
  spine.translation = h * spine.translation;
  spine.anim_base = h * spine.anim_base;
  bones.push_back(model_bone_new("pelvis", *m, glm::quat(1, 0, 0, 0)));
  bones.push_back(model_bone_new("torso_stabilizer", n, glm::conjugate(h)));
  return bones;
}

// Returns the mesh entities, none without a model. Bones are appended to the skeleton, so indices
// handed out earlier stay valid.
std::vector<eng::Entity> spawn_skeleton(eng::Commands& commands, Skeleton& skeleton,
                                        const SkeletonSpawnRequest& request) {
  std::vector<eng::Entity> meshes;
  if (!request.model) return meshes;
  const ZoneModel& model = *request.model;
  const std::vector<ModelBone> bones = rig_fixup(model.bones);
  const std::size_t n = bones.size();
  // The entity for each model bone, whether spawned or shared; the skin's joints are read from it
  // in model order.
  std::vector<std::optional<eng::Entity>> slots(n);
  std::vector<std::size_t> pending(n);
  for (std::size_t i = 0; i < n; ++i) pending[i] = i;
  // A bone listed before its parent waits for a later pass, so the list may come in any order.
  while (!pending.empty()) {
    std::vector<std::size_t> left;
    for (std::size_t i : pending) {
      const ModelBone& b = bones[i];
      if (!skeleton.by_name.empty()) {
        // A bone of this name at or past reuse_from is shared instead of spawned again.
        if (auto it = skeleton.by_name.find(b.name); it != skeleton.by_name.end() && it->second >= request.reuse_from) {
          slots[i] = skeleton.bones[it->second].entity;
          continue;
        }
        // A name the earlier bones hold: share this model's own bone of that name.
        if (request.reuse_from > 0) {
          std::optional<eng::Entity> own;
          for (std::size_t k = request.reuse_from; k < skeleton.bones.size() && !own; ++k)
            if (skeleton.bones[k].name == b.name) own = skeleton.bones[k].entity;
          if (own) {
            slots[i] = *own;
            continue;
          }
        }
      }
      // A bone naming itself or a bone past the list as parent counts as a root.
      const bool parented = b.has_parent && b.parent < n && b.parent != i;
      if (parented && !slots[b.parent]) {
        left.push_back(i);
        continue;
      }
      eng::Transform tf = rest_of(b);
      glm::vec3 anim_base = b.anim_base;
      eng::Entity under = request.parent;
      if (parented) {
        under = *slots[b.parent];
      } else if (request.root_parent) {
        // The model's root sits exactly on the given entity: its own rest and animation offsets
        // are dropped, or they would shift the whole model.
        under = *request.root_parent;
        tf = eng::Transform{};
        anim_base = glm::vec3(0);
      }
      eng::Entity e = commands.spawn(eng::Name{b.name}, tf, eng::Visibility{}, eng::ChildOf{under});
      slots[i] = e;
      skeleton.bones.push_back({tf, e, b.name, anim_base});
      // A name held by a bone before reuse_from keeps its index. With reuse_from 5 and the name at
      // 2, lookups still find bone 2, and the new bone is reached by the scan above.
      if (auto it = skeleton.by_name.find(b.name); it == skeleton.by_name.end() || it->second >= request.reuse_from)
        skeleton.by_name[b.name] = skeleton.bones.size() - 1;
    }
    // A pass that placed nothing means the remaining parents form a loop, and going on would never
    // end.
    if (left.size() == pending.size()) {
      spdlog::warn("{}: bones with missing parents", model.name);
      break;
    }
    pending = std::move(left);
  }
  eng::SkinnedMesh skin;
  skin.inverse_bindposes = model.inverse_bindposes;
  // Bones left without an entity fall back to the request's parent, so joint indices still line up
  // with the model's bones.
  for (const auto& s : slots) skin.joints.push_back(s.value_or(request.parent));
  for (const ModelPart& part : model.parts) {
    auto e = commands.spawn(eng::Mesh3d{part.mesh}, eng::MeshMaterial3d{part.material}, skin, eng::NoFrustumCulling{},
                            ModelExtent{model.extent}, eng::Transform{}, eng::ChildOf{request.parent});
    if (!request.casts_shadows) e.insert(eng::NotShadowCaster{});
    if (request.render_layers) {
      eng::RenderLayers layers{0};
      if (!request.render_layers->empty()) layers.mask = request.render_layers->front();
      e.insert(layers);
    }
    meshes.push_back(e);
  }
  return meshes;
}

std::optional<eng::Entity> skeleton_bone_entity(const Skeleton& skeleton, std::string_view name) {
  auto it = skeleton.by_name.find(std::string(name));
  if (it == skeleton.by_name.end() || it->second >= skeleton.bones.size()) return std::nullopt;
  return skeleton.bones[it->second].entity;
}

// The flags grow on demand, 0 meaning shown. The bone vanishes when animate_skeletons next
// computes the pose in full; an unknown name does nothing.
void skeleton_hide_bone(Skeleton& skeleton, std::string_view name) {
  auto it = skeleton.by_name.find(std::string(name));
  if (it == skeleton.by_name.end()) return;
  if (skeleton.hidden.size() < skeleton.bones.size()) skeleton.hidden.resize(skeleton.bones.size(), 0);
  if (it->second < skeleton.hidden.size()) skeleton.hidden[it->second] = 1;
}

// Multiplies local Transforms from the entity up to stop, leaving out stop's own, so it does not
// depend on propagation having run. The entity itself as stop gives the identity. A missing
// Transform or parent on the way, or more than 63 links, gives none.
std::optional<glm::mat4> bone_chain_transform(const eng::World& world, eng::Entity entity, eng::Entity stop) {
  glm::mat4 m(1.0f);
  eng::Entity cur = entity;
  for (int links = 0; cur != stop; ++links) {
    if (links >= 63) return std::nullopt;
    const auto* tf = world.get<eng::Transform>(cur);
    const auto* parent = world.get<eng::ChildOf>(cur);
    if (tf == nullptr || parent == nullptr) return std::nullopt;
    m = tf->to_matrix() * m;
    cur = parent->parent;
  }
  return m;
}

std::optional<std::string> bone_screen_report(const eng::World& world, const Skeleton& skeleton, std::string_view name,
                                              const glm::mat4& reference, float reference_scale,
                                              const glm::mat4& view_projection) {
  const auto e = skeleton_bone_entity(skeleton, name);
  if (!e) return std::nullopt;
  const auto* g = world.get<eng::GlobalTransform>(*e);
  if (g == nullptr) return std::nullopt;
  const glm::vec4 world_pos = g->matrix[3];
  // Metres to inches, then the reference's own scale is taken out: 0.508 at scale 1 reads as 20.
  const glm::vec3 local = glm::vec3(reference * world_pos) / 0.0254f / reference_scale;
  const glm::vec4 clip = view_projection * world_pos;
  // The perspective divide; a w of 0 is reported as (0, 0) instead of dividing by it.
  const glm::vec2 screen = clip.w != 0.0f ? glm::vec2(clip) / clip.w : glm::vec2(0.0f);
  return fmt::format("{} at ({:.2f}, {:.2f}, {:.2f}) in, screen ({:.3f}, {:.3f})", name, local.x, local.y, local.z,
                     screen.x, screen.y);
}

}  // namespace models
