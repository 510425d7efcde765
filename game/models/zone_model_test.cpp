#include "game/models/zone_model.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "drelk/zone/reader.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"

namespace models {
namespace {
namespace tw = testing::drelk;

drelk::PackedVertex vertex(float x, float y, float z) {
  drelk::PackedVertex v;
  v.position = {x, y, z};
  v.normal = 0x00FE7F7Fu;
  return v;
}

tw::SurfaceSpec surface(float x) {
  tw::SurfaceSpec s;
  s.vertices = {vertex(x, 0, 0), vertex(x, 10, 0), vertex(x, 0, 10)};
  s.triangles = {{0, 1, 2}};
  s.rigid_lists = {{1 << 6, 3, 0, 1}};
  return s;
}

tw::MaterialSpec material(std::string name, std::string technique) {
  tw::MaterialSpec m;
  m.name = std::move(name);
  tw::TechniqueSetSpec ts;
  ts.name = std::move(technique);
  m.technique_set = ts;
  tw::ImageSpec img;
  img.name = "$white";
  m.textures = {tw::texture(2, img)};
  return m;
}

// A three-bone model: root, an arm 10 inches along Harnak x, a flash tag.
// LOD 0 has surfaces 0..2 (the last without a material, the second a
// shadow caster); LOD 1 has surface 3.
tw::ModelSpec gun_model() {
  tw::ModelSpec m;
  m.name = "Test_Gun";
  m.num_bones = 3;
  m.num_root_bones = 1;
  m.bone_names = {0, 1, 2};
  m.parents = {1, 2};
  m.quats.assign(2, {0, 0, 0, 32767});
  m.trans = {{10, 0, 0}, {0, 0, 5}};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, {10, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 5}}};
  m.surfaces = {surface(0), surface(20), surface(40), surface(60)};
  m.materials = {material("gun_mtl", "l_gun"), material("gun_shadow", "x_shadowcaster"), tw::kNull,
                 material("gun_far", "l_far")};
  m.lods = {{0, 3, 0}, {500, 1, 3}};
  return m;
}

struct Fixture {
  eng::Assets<eng::Mesh> meshes;
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<eng::Image> images;
  eng::Assets<eng::SkinnedMeshInverseBindposes> ibp;
  ModelAssets assets() { return {meshes, materials, images, ibp, {}}; }

  static content::Content load(const tw::ModelSpec& spec, std::vector<std::string> strings) {
    tw::ZoneWriter w;
    w.script_strings(strings);
    w.asset_list({{3}});
    tw::write_model(w, spec);
    auto z = drelk::drelk_read_zone(w.image());
    EXPECT_TRUE(z) << z.error().to_string();
    auto zones = std::make_shared<std::vector<drelk::Zone>>();
    zones->push_back(std::move(*z));
    return content::new_model_spawn_ctx(zones, nullptr);
  }
};

TEST(ZoneModel, SpawnsBonesMeshesAndMaterialsFromAWrittenZone) {
  Fixture f;
  auto content = Fixture::load(gun_model(), {"tag_origin", "j_arm", "tag_flash"});
  auto model = spawn_zone_model(content, "test_gun", f.assets());
  ASSERT_TRUE(model);
  EXPECT_EQ(model->name, "test_gun");
  ASSERT_EQ(model->bones.size(), 3u);
  EXPECT_EQ(model->bones[1].name, "j_arm");
  EXPECT_TRUE(model->bones[1].has_parent);
  EXPECT_NEAR(model->bones[1].translation.x, 0.254f, 1e-6f);
  EXPECT_EQ(model->bones[2].parent, 0u);
  EXPECT_NEAR(model->bones[2].translation.y, 0.127f, 1e-6f);
  // Only surface 0 draws: 1 is a shadow caster, 2 has no material, 3 is LOD 1.
  ASSERT_EQ(model->parts.size(), 1u);
  const eng::Mesh* mesh = f.meshes.get(model->parts[0].mesh);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->joints[0].x, 1);
  EXPECT_NE(f.materials.get(model->parts[0].material), nullptr);
  // The box covers the LOD 0 meshes, the far surface excluded.
  EXPECT_NEAR(model->bounds_max.x, 40 * 0.0254f, 1e-5f);
  EXPECT_NEAR(model->extent.z, 10 * 0.0254f, 1e-5f);
  ASSERT_TRUE(model->flash_points);
  EXPECT_EQ(model->flash_points->size(), 9u);
  const auto* ibp = f.ibp.get(model->inverse_bindposes);
  ASSERT_NE(ibp, nullptr);
  ASSERT_EQ(ibp->matrices.size(), 3u);
  EXPECT_NEAR(ibp->matrices[1][3].x, -0.254f, 1e-6f);

  // The same name again is the cached record; another letter case prepares a second one.
  EXPECT_EQ(spawn_zone_model(content, "test_gun", f.assets()), model);
  auto other = spawn_zone_model(content, "TEST_GUN", f.assets());
  ASSERT_TRUE(other);
  EXPECT_NE(other, model);
  EXPECT_EQ(content.model_cache.size(), 2u);
}

TEST(ZoneModel, MissingModelsAndBadCounts) {
  Fixture f;
  auto spec = gun_model();
  auto content = Fixture::load(spec, {"tag_origin", "j_arm", "TAG_FLASH"});
  EXPECT_FALSE(spawn_zone_model(content, "nothing", f.assets()));
  EXPECT_FALSE(spawn_zone_model(content, "nothing", f.assets()));
  EXPECT_EQ(content.model_cache.count("nothing"), 1u);
  auto model = spawn_zone_model(content, "Test_Gun", f.assets());
  ASSERT_TRUE(model);
  EXPECT_FALSE(model->flash_points);  // the tag's name is case-sensitive

  // A LOD naming surfaces past the list and rigid lists past the vertices.
  spec.lods = {{0, 9, 2}};
  spec.surfaces[2].rigid_lists = {{7 << 6, 40, 0, 1}};
  spec.materials[2] = material("late", "l");
  auto bad = Fixture::load(spec, {"a"});
  auto m2 = spawn_zone_model(bad, "test_gun", f.assets());
  ASSERT_TRUE(m2);
  ASSERT_EQ(m2->parts.size(), 2u);  // surfaces 2 and 3
  EXPECT_EQ(m2->bones[1].name, "");
  const eng::Mesh* mesh = f.meshes.get(m2->parts[0].mesh);
  EXPECT_EQ(mesh->joints[0].x, 0);  // bone 7 of 3 becomes 0
  EXPECT_TRUE(mesh->validate().has_value());

  // A LOD 0 without surfaces: the box stays inverted and the extent is 0.
  spec.lods = {{0, 0, 0}};
  auto empty = Fixture::load(spec, {"a"});
  auto hollow = spawn_zone_model(empty, "test_gun", f.assets());
  ASSERT_TRUE(hollow);
  EXPECT_TRUE(hollow->parts.empty());
  EXPECT_EQ(hollow->bounds_min.x, -std::numeric_limits<float>::max());
  EXPECT_EQ(hollow->bounds_max.x, std::numeric_limits<float>::max());
  EXPECT_EQ(hollow->extent, glm::vec3(0.0f));

  // A model without LODs is not found.
  spec.lods.clear();
  auto no_lod = Fixture::load(spec, {"a"});
  EXPECT_FALSE(spawn_zone_model(no_lod, "test_gun", f.assets()));
}

TEST(ZoneModel, SurfaceMeshesAreCachedPerSurface) {
  Fixture f;
  auto spec = gun_model();
  spec.materials[0] = material("fx_mtl", "effect_add");
  auto content = Fixture::load(spec, {"a"});
  const std::size_t gun = *drelk::zone_find_asset(content.zone(0), "Test_Gun");
  mesh_bounds::MeshBoxes boxes;
  auto a = build_model_meshes(content, 0, gun, 0, f.meshes, &boxes);
  auto b = build_model_meshes(content, 0, gun, 0, f.meshes, &boxes);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->id(), b->id());
  const eng::Mesh* mesh = f.meshes.get(*a);
  EXPECT_EQ(mesh->tangents.size(), 3u);
  EXPECT_EQ(mesh->colors.size(), 3u);
  EXPECT_TRUE(mesh->joints.empty());
  auto plain = build_model_meshes(content, 0, gun, 1, f.meshes, &boxes);
  ASSERT_TRUE(plain);
  EXPECT_EQ(f.meshes.get(*plain)->colors.size(), 0u);
  // Each built surface's box is in the records handed in.
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_TRUE(boxes.find(a->id()) && boxes.find(plain->id()));
  EXPECT_FALSE(build_model_meshes(content, 0, gun, 9, f.meshes, &boxes));
  EXPECT_EQ(content.mesh_cache.count({0, gun, 9}), 1u);
  // An asset that is not a model gives none.
  EXPECT_FALSE(build_model_meshes(content, 0, 0, 0, f.meshes, &boxes));
}

}  // namespace
}  // namespace models
