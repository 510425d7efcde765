#pragma once
// For tests that build guns from loaded content: the asset stores, caches
// and world a build needs, and one build of a spec's model into a skeleton.
#include <optional>
#include <string_view>

#include "engine/core/world.hpp"
#include "game/gunmodel/builder.hpp"
#include "game/models/skeleton.hpp"

namespace gunmodel::testing_support {

struct GunBuildRig {
  eng::Assets<eng::Mesh> meshes;
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<eng::Image> images;
  eng::Assets<eng::SkinnedMeshInverseBindposes> ibp;
  eng::Assets<CamoMaterial> camo;
  GunContentCaches caches;
  eng::World world;

  GunAssetStores stores() { return {meshes, materials, images, ibp, camo, {}, {}}; }
  // The model `field` of `spec` (camo 0) built under a fresh entity into
  // `skeleton`, its commands applied.
  std::optional<BuiltGunModel> build(content::Content& content, std::string_view spec, std::string_view field,
                                     const SourceCatalogs& catalogs, models::Skeleton& skeleton) {
    auto cmds = world.commands();
    auto gun = build_gun_model(cmds, content, caches, stores(), GunAttach{std::nullopt, world.spawn(), std::nullopt},
                               skeleton, spec, GunCamo{0}, field, catalogs);
    world.apply_commands();
    return gun;
  }
};

}  // namespace gunmodel::testing_support
