#include "game/models/model_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/app.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/content/zone_routines.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"

namespace models {
namespace {

std::uint32_t packed(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return std::uint32_t(b0) | std::uint32_t(b1) << 8 | std::uint32_t(b2) << 16 | std::uint32_t(b3) << 24;
}

drelk::PackedVertex vertex(float x, float y, float z) {
  drelk::PackedVertex v;
  v.position = {x, y, z};
  v.normal = packed(127, 127, 254, 0);  // Harnak +z
  v.tex_coord = 0x3C000000u;            // u = 1.0 (high half), v = 0.0
  return v;
}

drelk::XModelAsset three_vertex_model(std::uint8_t bones) {
  drelk::XModelAsset m;
  m.name = "m";
  m.num_bones = bones;
  drelk::ModelSurface s;
  s.vertices = {vertex(100, 200, 300), vertex(0, 0, 0), vertex(10, 0, 0)};
  s.vert_count = 3;
  s.triangles = {{0, 1, 2}};
  s.tri_count = 1;
  m.surfaces.push_back(s);
  return m;
}

TEST(ModelMesh, ConvertsPositionsNormalsCoordinatesAndWinding) {
  auto m = three_vertex_model(1);
  m.surfaces[0].vertices[1].normal = packed(127, 127, 127, 0);  // zero length
  auto mesh = surface_to_mesh(m, 0, false);
  ASSERT_TRUE(mesh);
  EXPECT_NEAR(mesh->positions[0].x, 2.54f, 1e-5f);
  EXPECT_NEAR(mesh->positions[0].y, 7.62f, 1e-5f);
  EXPECT_NEAR(mesh->positions[0].z, -5.08f, 1e-5f);
  EXPECT_NEAR(mesh->normals[0].y, 1.0f, 1e-5f);
  EXPECT_EQ(mesh->normals[1], glm::vec3(0, 1, 0));
  EXPECT_EQ(mesh->uv0[0], glm::vec2(1.0f, 0.0f));
  EXPECT_EQ(std::get<std::vector<std::uint32_t>>(mesh->indices), (std::vector<std::uint32_t>{0, 2, 1}));
  EXPECT_TRUE(mesh->joints.empty());
  EXPECT_TRUE(mesh->validate().has_value());
}

// A packed vector's fourth byte scales its three components, so the same
// direction packs with many scale bytes (a short one with a large byte, and
// zero is as valid as any): the model's normals and tangents are unit
// vectors whatever the byte, the sample laser unit's zero included.
TEST(ModelMesh, PackedNormalsAndTangentsOfAnyScaleByteAreUnitVectors) {
  struct Case {
    std::uint8_t b0, b1, b2, scale;
    glm::vec3 engine;  // the direction in engine axes: (x, z, -y) of the outside one
  };
  const float d = 1.0f / std::sqrt(2.0f);
  const Case cases[] = {
      {127, 127, 254, 0, {0, 1, 0}},     {127, 127, 254, 63, {0, 1, 0}}, {127, 127, 254, 255, {0, 1, 0}},
      {254, 127, 127, 0, {1, 0, 0}},     {127, 0, 127, 0, {0, 0, 1}},    {217, 127, 217, 0, {d, d, 0}},
      {217, 127, 217, 200, {d, d, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.b0) << " " << int(c.b1) << " " << int(c.b2) << " scale " << int(c.scale));
    auto m = three_vertex_model(1);
    for (auto& v : m.surfaces[0].vertices) v.normal = v.tangent = packed(c.b0, c.b1, c.b2, c.scale);
    auto mesh = surface_to_mesh(m, 0, false);
    ASSERT_TRUE(mesh);
    EXPECT_NEAR(glm::length(mesh->normals[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(mesh->normals[0], c.engine), 0.0f, 0.01f);
    const auto tangents = content::unpack_vertex_tangents(m.surfaces[0].vertices);
    ASSERT_EQ(tangents.size(), 3u);
    EXPECT_NEAR(glm::length(glm::vec3(tangents[0])), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(glm::vec3(tangents[0]), c.engine), 0.0f, 0.01f);
  }
}

TEST(ModelMesh, EmptyOrMissingSurfacesGiveNoMesh) {
  auto m = three_vertex_model(1);
  EXPECT_FALSE(surface_to_mesh(m, 1, false));
  auto no_tris = m;
  no_tris.surfaces[0].triangles.clear();
  EXPECT_FALSE(surface_to_mesh(no_tris, 0, false));
  auto no_verts = m;
  no_verts.surfaces[0].vertices.clear();
  EXPECT_FALSE(surface_to_mesh(no_verts, 0, true));
}

TEST(ModelMesh, TrianglesPastTheVerticesAreDropped) {
  auto m = three_vertex_model(1);
  m.surfaces[0].triangles.push_back({0, 1, 9});
  auto mesh = surface_to_mesh(m, 0, false);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->index_count(), 3u);
  EXPECT_TRUE(mesh->validate().has_value());
}

TEST(ModelMesh, BlendedSkinWeights) {
  struct Case {
    const char* what;
    std::uint8_t bones;
    std::vector<std::uint16_t> blend;
    glm::u16vec4 joints;
    glm::vec4 weights;
  };
  const Case cases[] = {
      {"two bones", 3, {64, 128, 16384}, {1, 2, 0, 0}, {0.75f, 0.25f, 0, 0}},
      {"bone past numBones becomes 0", 2, {64, 128, 16384}, {1, 0, 0, 0}, {0.75f, 0.25f, 0, 0}},
      {"weights over 1 leave weight 0 at 0", 3, {64, 128, 60000, 128, 60000}, {1, 2, 2, 0}, {0, 0.9155273f, 0.9155273f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = three_vertex_model(c.bones);
    auto& s = m.surfaces[0];
    s.blend_data = c.blend;
    s.blend_counts = {0, 0, 0, 0};
    s.blend_counts[c.blend.size() == 3 ? 1 : 2] = 1;
    auto mesh = surface_to_mesh(m, 0, true);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->joints[0], c.joints);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(mesh->weights[0][k], c.weights[k], 1e-6f);
    // The vertices the blend data does not reach keep bone 0 at full weight.
    EXPECT_EQ(mesh->joints[2], glm::u16vec4(0));
    EXPECT_EQ(mesh->weights[2], glm::vec4(1, 0, 0, 0));
  }
}

TEST(ModelMesh, TruncatedBlendDataAndRigidLists) {
  auto m = three_vertex_model(4);
  auto& s = m.surfaces[0];
  s.blend_counts = {1, 2, 0, 0};
  s.blend_data = {3 << 6, 64, 128, 16384};  // the second two-bone vertex is missing
  auto mesh = surface_to_mesh(m, 0, true);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->joints[0], glm::u16vec4(3, 0, 0, 0));
  EXPECT_EQ(mesh->joints[1], glm::u16vec4(1, 2, 0, 0));
  EXPECT_EQ(mesh->joints[2], glm::u16vec4(0));

  // Rigid lists win over blend data; empty lists are skipped; the walk stops at the vertex count.
  s.rigid_lists = {{2 << 6, 1, 0, 0}, {3 << 6, 0, 0, 0}, {1 << 6, 5, 0, 0}};
  mesh = surface_to_mesh(m, 0, true);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->joints[0].x, 2);
  EXPECT_EQ(mesh->joints[1].x, 1);
  EXPECT_EQ(mesh->joints[2].x, 1);
  EXPECT_EQ(mesh->weights[1], glm::vec4(1, 0, 0, 0));
}

TEST(ModelMesh, AddedMeshesRegisterTheirBox) {
  eng::Assets<eng::Mesh> meshes;
  mesh_bounds::MeshBoxes boxes;
  auto mesh = surface_to_mesh(three_vertex_model(1), 0, false);
  auto h = add_mesh_with_bounds(meshes, &boxes, *mesh);
  auto box = boxes.find(h.id());
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->center.x, 1.27f, 1e-5f);
  EXPECT_NEAR(box->half_extents.y, 3.81f, 1e-5f);
  auto empty = add_mesh_with_bounds(meshes, &boxes, eng::Mesh{});
  EXPECT_NE(meshes.get(empty), nullptr);
  EXPECT_FALSE(boxes.find(empty.id()));
  // Without a registry the mesh is added all the same.
  auto unboxed = add_mesh_with_bounds(meshes, nullptr, *mesh);
  EXPECT_NE(meshes.get(unboxed), nullptr);
  EXPECT_FALSE(boxes.find(unboxed.id()));
}

// Each app's entities get the boxes of the meshes its own builders added:
// two apps whose first meshes share an id, one a small cube and one a large,
// each see their own cube's box.
TEST(RecordsPerApp, EachAppsMeshesGetTheBoxesOfItsOwnBuilds) {
  eng::App small, large;
  std::vector<std::pair<eng::App*, eng::Entity>> shown;
  for (auto [app, side] : {std::pair{&small, 1.0f}, std::pair{&large, 4.0f}}) {
    app->init_resource<eng::Assets<eng::Mesh>>();
    app->add_plugin<mesh_bounds::MeshBoundsPlugin>();
    eng::World& w = app->world();
    auto h = add_mesh_with_bounds(w.resource_mut<eng::Assets<eng::Mesh>>(),
                                  w.try_resource_mut<mesh_bounds::MeshBoxes>(), eng::Mesh::cuboid(side, side, side));
    ASSERT_EQ(h.id(), (eng::AssetId{0, 0})) << "each store's first mesh";
    shown.emplace_back(app, w.spawn(eng::Mesh3d{h}));
  }
  for (auto [app, e] : shown) app->update();
  for (auto [app, e, half] : {std::tuple{&small, shown[0].second, 0.5f}, std::tuple{&large, shown[1].second, 2.0f}}) {
    const auto* box = app->world().get<mesh_bounds::MeshAabb>(e);
    ASSERT_NE(box, nullptr) << half;
    EXPECT_EQ(box->half_extents, glm::vec3(half));
  }
}

}  // namespace
}  // namespace models
