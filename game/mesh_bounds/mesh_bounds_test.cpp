/*
 * Runs the plugin in a small app and checks that registered boxes reach entities with new and with
 * changed meshes.
 */
#include "game/mesh_bounds/mesh_bounds.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/render/render_plugin.hpp"

namespace mesh_bounds {
namespace {

eng::Handle<eng::Mesh> mesh_handle(std::uint32_t index) { return eng::Handle<eng::Mesh>::weak_from(eng::AssetId{index, 0}); }

TEST(MeshBounds, RegisteredBoxesReachNewAndChangedMeshes) {
  eng::App app;
  app.add_plugin<MeshBoundsPlugin>();
  auto& w = app.world();
  w.resource_mut<MeshBoxes>().add(eng::AssetId{7, 0}, MeshAabb{{0, 1, 0}, {1, 1, 1}});
  eng::Entity known = w.spawn(eng::Mesh3d{mesh_handle(7)});
  eng::Entity unknown = w.spawn(eng::Mesh3d{mesh_handle(8)});
  app.update();
  ASSERT_NE(w.get<MeshAabb>(known), nullptr);
  EXPECT_TRUE(w.has<RegisteredBounds>(known));
  EXPECT_EQ(w.get<MeshAabb>(unknown), nullptr);

  // Box 8 is registered after the first update, so the unknown entity gets it only through the
  // change marks below; the known one goes from box 7 to box 8.
  w.resource_mut<MeshBoxes>().add(eng::AssetId{8, 0}, MeshAabb{{0, 0, 0}, {2, 2, 2}});
  w.get_mut<eng::Mesh3d>(unknown)->mesh = mesh_handle(8);
  w.get_mut<eng::Mesh3d>(known)->mesh = mesh_handle(8);
  // Marked by hand so that the system's Changed filter picks both entities up in the second
  // update.
  w.mark_changed<eng::Mesh3d>(unknown);
  w.mark_changed<eng::Mesh3d>(known);
  app.update();
  ASSERT_NE(w.get<MeshAabb>(unknown), nullptr);
  EXPECT_EQ(w.get<MeshAabb>(known)->half_extents, glm::vec3(2.0f)) << "an existing box is overwritten";
}

}  // namespace
}  // namespace mesh_bounds
