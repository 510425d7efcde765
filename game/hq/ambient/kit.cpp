/*
 * Lends the hub's scenery the loaded content and the world, so that it can spawn models, put guns
 * in hands and find the ground. ModelKit::from checks that the content and asset stores are there;
 * a caller then looks up models, spawns them into a skeleton and last calls hold_gun, which needs
 * the hand bone those models bring. Entities go through the caller's command queue. The free
 * functions give ground heights, the map's entities and the switch that leaves the scenery out.
 */
#include "game/hq/ambient/kit.hpp"

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/character_look/character_look.hpp"
#include "game/collision/layers.hpp"
#include "game/content/content.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/gunmodel/world_camos.hpp"
#include "game/actor_idle/idle.hpp"
#include "game/world/brush_models.hpp"

namespace hq::ambient {
namespace {

// The four asset stores are fetched without a test here, so they must already be in the world;
// ModelKit::from looks for them first.
models::ModelAssets assets_of(eng::World& world) {
  return {world.resource_mut<eng::Assets<eng::Mesh>>(), world.resource_mut<eng::Assets<eng::StandardMaterial>>(),
          world.resource_mut<eng::Assets<eng::Image>>(),
          world.resource_mut<eng::Assets<eng::SkinnedMeshInverseBindposes>>(), models::asset_records_of(world)};
}

}  // namespace

std::optional<ModelKit> ModelKit::from(eng::World& world) {
  auto* content = world.try_resource_mut<content::Content>();
  if (!content || !content->zones || content->zones->empty()) return std::nullopt;
  if (!world.has_resource<eng::Assets<eng::Mesh>>() || !world.has_resource<eng::Assets<eng::StandardMaterial>>() ||
      !world.has_resource<eng::Assets<eng::Image>>() || !world.has_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>())
    return std::nullopt;
  // The kit holds plain pointers and owns nothing, so it must not outlive the content or the
  // world.
  return ModelKit{content, &world};
}

std::shared_ptr<const models::ZoneModel> ModelKit::model(std::string_view name) const {
  return models::spawn_zone_model(*content, name, assets_of(*world));
}

models::Clip ModelKit::clip(std::string_view name) const { return models::load_anim_clip(*content, name); }

// All parts share one skeleton, so a body and its head move with one animation player. The look
// goes to parts whose name has an idle pick, which leaves the dog unmarked.
std::vector<eng::Entity> ModelKit::spawn_parts(eng::Commands& commands, models::Skeleton& skeleton, eng::Entity root,
                                               std::span<const std::shared_ptr<const models::ZoneModel>> parts) const {
  std::vector<eng::Entity> meshes;
  for (const auto& part : parts) {
    models::SkeletonSpawnRequest req;
    req.model = part;
    req.parent = root;
    const std::vector<eng::Entity> part_meshes = models::spawn_skeleton(commands, skeleton, req);
    // Soldiers' bodies and heads wear the soldiers' look, as in a match.
    if (part && actor_idle::actor_idle_anim_pick(part->name))
      character_look::charlook_mark_entities(*world, commands, part_meshes);
    meshes.insert(meshes.end(), part_meshes.begin(), part_meshes.end());
  }
  return meshes;
}

bool ModelKit::hold_gun(eng::Commands& commands, models::Skeleton& skeleton, std::string_view spec) const {
  auto* camo_materials = world->try_resource_mut<eng::Assets<gunmodel::CamoMaterial>>();
  auto& camos = world->resource_mut<gunmodel::WorldCamos>();
  const auto tag = models::skeleton_bone_entity(skeleton, "tag_weapon_right");
  // The hand bone is looked up in the skeleton, so the body has to be spawned into it before this
  // call.
  if (!camo_materials || !tag) return false;
  const models::ModelAssets a = assets_of(*world);
  gunmodel::GunAssetStores stores{
      a.meshes, a.materials, a.images, a.inverse_bindposes, *camo_materials, gunmodel::custom_camos_of(*world),
      a.records};
  return gunmodel::build_gun_model(commands, *content, camos.caches, stores,
                                   gunmodel::GunAttach{std::nullopt, *tag, *tag}, skeleton, spec, gunmodel::GunCamo{},
                                   "worldModel", gunmodel::installed_catalogs())
      .has_value();
}

// The probe keeps a pointer into the world and should be used within the same system run. With a
// lift of 2.032 and a length of 7.62 it finds ground from 2.032 m above the point to 5.588 m below
// it.
GroundProbe ground_below(const eng::World& world, float lift, float length) {
  const auto* spatial = &world.resource<eng::physics::SpatialQuery>();
  return [spatial, lift, length](glm::vec3 at) -> std::optional<float> {
    const glm::vec3 from = at + glm::vec3(0, lift, 0);
    const auto hit = spatial->cast_ray({from, {0, -1, 0}, length},
                                       eng::physics::QueryFilter::layers(collision::kMaskWorldPlayerClip));
    if (!hit) return std::nullopt;
    return from.y - hit->distance;
  };
}

std::vector<drelk::MapEntity> hub_map_entities(const eng::World& world) {
  const auto* content = world.try_resource<content::Content>();
  if (!content || !content->zones || content->zones->empty()) return {};
  return world::map_entities(content->zones->front());
}

// Whole items are compared: "a, noambient" matches on its second round, "noambient2" doesn't. The
// last item is tested before the missing comma ends the loop.
bool perf_leaves_out_ambient(std::string_view perf) {
  while (true) {
    const auto comma = perf.find(',');
    if (::base::trim_ascii(perf.substr(0, comma)) == "noambient") return true;
    if (comma == std::string_view::npos) return false;
    perf.remove_prefix(comma + 1);
  }
}

bool ambient_left_out() {
  const auto perf = ::base::env_text("TARNWICK_PERF");
  return perf && perf_leaves_out_ambient(*perf);
}

}  // namespace hq::ambient
