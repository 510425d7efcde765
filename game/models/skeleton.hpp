#pragma once
// A prepared zone model as entities: one per bone, parented as the model's
// hierarchy says, and one skinned mesh entity per part whose joints are the
// bone entities. `Skeleton` records the spawned bones by name.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/models/bone_poses.hpp"

namespace models {

struct ZoneModel;

// The size of a model's box, on its mesh entities.
struct ModelExtent {
  glm::vec3 value{0};
};

struct SkeletonBone {
  eng::Transform rest;
  eng::Entity entity;
  std::string name;
  glm::vec3 anim_base{0};
};

struct Skeleton {
  std::vector<SkeletonBone> bones;
  std::vector<std::uint8_t> hidden;  // 1 = hidden; may be shorter than bones
  std::unordered_map<std::string, std::size_t> by_name;
};

struct SkeletonSpawnRequest {
  std::optional<std::vector<std::uint64_t>> render_layers;
  std::shared_ptr<const ZoneModel> model;
  eng::Entity parent;
  std::optional<eng::Entity> root_parent;  // root bones at identity under it
  bool casts_shadows = true;
  // Only skeleton bones from this index on are shared by name: a model put
  // onto another's skeleton (a gun in a body's hand) spawns its own bones
  // where names repeat, and the earlier bones keep their names.
  std::size_t reuse_from = 0;
};

// Bones (with the rig fix-up) and mesh entities; the mesh entities in part order.
std::vector<eng::Entity> spawn_skeleton(eng::Commands& commands, Skeleton& skeleton,
                                        const SkeletonSpawnRequest& request);
std::optional<eng::Entity> skeleton_bone_entity(const Skeleton& skeleton, std::string_view name);
void skeleton_hide_bone(Skeleton& skeleton, std::string_view name);
// The entity's local space in the stop entity's space, over at most 63 links.
std::optional<glm::mat4> bone_chain_transform(const eng::World& world, eng::Entity entity, eng::Entity stop);

// A view-model diagnostic: the named bone's position in the reference frame
// `reference` (world to frame) in inches (divided by `reference_scale`) and
// on screen through `view_projection` (normalised device x, y); none when the
// bone or its world transform is missing.
std::optional<std::string> bone_screen_report(const eng::World& world, const Skeleton& skeleton, std::string_view name,
                                              const glm::mat4& reference, float reference_scale,
                                              const glm::mat4& view_projection);

ModelBone model_bone_new(std::string name, std::size_t parent, glm::quat rotation);
// Rigs with j_spinelower directly under j_mainroot and neither pelvis nor
// torso_stabilizer get those two bones, the world pose unchanged.
std::vector<ModelBone> rig_fixup(std::vector<ModelBone> bones);

}  // namespace models
