/*
 * Gives entities the box that the app's MeshBoxes resource holds for their mesh, whenever that
 * mesh is added or changed.
 */
#include "game/mesh_bounds/mesh_bounds.hpp"

#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/mesh_bounds/order_set.hpp"
#include "game/state/phase.hpp"

namespace mesh_bounds {

std::optional<MeshAabb> MeshBoxes::find(eng::AssetId mesh) const {
  auto it = boxes.find(mesh);
  if (it == boxes.end()) return std::nullopt;
  return it->second;
}

void apply_registered_bounds(eng::World& world) {
  const auto* boxes = world.try_resource<const MeshBoxes>();
  // Without the resource there is nothing to give, and entities stay as they are.
  if (!boxes) return;
  auto cmds = world.commands();
  for (auto [e, mesh] : world.query<const eng::Mesh3d>(eng::Or<eng::Added<eng::Mesh3d>, eng::Changed<eng::Mesh3d>>{})) {
    auto box = boxes->find(mesh.mesh.id());
    if (!box) continue;
    // An existing box is replaced at once; a missing one goes in through commands together with
    // its marker.
    if (MeshAabb* current = world.get_mut<MeshAabb>(e)) {
      *current = *box;
    } else {
      cmds.insert(e, *box, RegisteredBounds{});
    }
  }
}

void MeshBoundsPlugin::build(eng::App& app) {
  // The resource is created before the system that reads it is scheduled.
  app.world().init_resource<MeshBoxes>();
  app.add_systems(eng::PostUpdate, apply_registered_bounds)
      .in_set(state::Step::Poses)
      .reads<eng::Mesh3d, MeshBoxes>()
      .writes<mesh_bounds::MeshAabb, mesh_bounds::RegisteredBounds>()
      .in_set(mesh_bounds::MeshBoundsOrder::ApplyRegisteredBounds);
}

}  // namespace mesh_bounds
