/*
 * Keeps one map from mesh ids to boxes for the whole process, behind a mutex, and copies a
 * registered box onto entities whose mesh was added or changed.
 */
#include "game/mesh_bounds/mesh_bounds.hpp"

#include <mutex>
#include <unordered_map>

#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/state/phase.hpp"

namespace mesh_bounds {
namespace {

struct Registry {
  std::mutex lock;
  std::unordered_map<std::uint64_t, MeshAabb> boxes;
};
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void apply_registered_bounds(eng::World& world) {
  auto cmds = world.commands();
  for (auto [e, mesh] : world.query<const eng::Mesh3d>(eng::Or<eng::Added<eng::Mesh3d>, eng::Changed<eng::Mesh3d>>{})) {
    auto box = registered_bounds(mesh.mesh.id());
    if (!box) continue;
    // A box already there is overwritten in place and gets no RegisteredBounds; the marker comes
    // with an inserted box.
    if (MeshAabb* current = world.get_mut<MeshAabb>(e)) {
      *current = *box;
    } else {
      cmds.insert(e, *box, RegisteredBounds{});
    }
  }
}

// Generation in the high half, index in the low: generation 1, index 5 gives 0x100000005, so a
// reused index with a new generation misses the old box.
std::uint64_t key_of(eng::AssetId id) { return (std::uint64_t{id.generation} << 32) | id.index; }

void register_mesh_bounds(eng::AssetId mesh, MeshAabb box) {
  std::lock_guard l(registry().lock);
  registry().boxes[key_of(mesh)] = box;
}

// Returns a copy, so the caller holds nothing that a later clear could take away.
std::optional<MeshAabb> registered_bounds(eng::AssetId mesh) {
  std::lock_guard l(registry().lock);
  auto it = registry().boxes.find(key_of(mesh));
  if (it == registry().boxes.end()) return std::nullopt;
  return it->second;
}

void clear_mesh_bounds_registry() {
  std::lock_guard l(registry().lock);
  registry().boxes.clear();
}

void MeshBoundsPlugin::build(eng::App& app) {
  app.add_systems(eng::PostUpdate, apply_registered_bounds)
      .in_set(state::Phase::Present)
      .reads<eng::Mesh3d>()
      .writes<mesh_bounds::MeshAabb, mesh_bounds::RegisteredBounds>();
}

}  // namespace mesh_bounds
