#pragma once
// For tests that build guns from loaded content: the asset stores, caches
// and world a build needs, and one build of a spec's model into a skeleton.
#include <optional>
#include <string_view>

#include "engine/core/world.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/gunmodel/camo_table.hpp"
#include "game/models/skeleton.hpp"

namespace gunmodel::testing_support {

struct GunBuildRig {
  eng::Assets<eng::Mesh> meshes;
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<eng::Image> images;
  eng::Assets<eng::SkinnedMeshInverseBindposes> ibp;
  eng::Assets<CamoMaterial> camo;
  CustomCamos custom_camos;  // the table's designs as a build finds them (all empty unless a test fills them)
  GunContentCaches caches;
  eng::World world;

  GunAssetStores stores() { return {meshes, materials, images, ibp, camo, custom_camos.snapshot(), {}}; }
  // The model `field` of `spec` in `camo` built under `root` (else a fresh
  // entity) into `skeleton`, its commands applied.
  std::optional<BuiltGunModel> build(content::Content& content, std::string_view spec, std::string_view field,
                                     const SourceCatalogs& catalogs, models::Skeleton& skeleton,
                                     GunCamo camo_value = GunCamo{0}, std::optional<eng::Entity> root = std::nullopt) {
    auto cmds = world.commands();
    const eng::Entity under = root ? *root : world.spawn();
    auto gun = build_gun_model(cmds, content, caches, stores(), GunAttach{std::nullopt, under, std::nullopt}, skeleton,
                               spec, camo_value, field, catalogs);
    world.apply_commands();
    return gun;
  }
};

}  // namespace gunmodel::testing_support
