#pragma once
// Bounding boxes registered for meshes built from the outside games' models:
// an entity that shows such a mesh gets the registered box as its MeshAabb.
// The engine computes no boxes of its own, so nothing overwrites it.
#include <cstdint>
#include <optional>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/asset.hpp"

namespace mesh_bounds {

// An axis-aligned box in the mesh's own space.
struct MeshAabb {
  glm::vec3 center{0.0f};
  glm::vec3 half_extents{0.0f};
  friend bool operator==(const MeshAabb&, const MeshAabb&) = default;
};
// Marks a box that was set from the registry, not computed.
struct RegisteredBounds {};

// The app's registry (a resource the plugin inserts): mesh asset id to box.
// The ids are those of the app's own mesh store, so the builders that add
// meshes are handed it beside that store; leaving a match empties it.
struct MeshBoxes {
  // Its writers add the boxes of the meshes they make.
  using writes_commute = void;
  std::unordered_map<eng::AssetId, MeshAabb> boxes;
  void add(eng::AssetId mesh, MeshAabb box) { boxes.insert_or_assign(mesh, box); }
  std::optional<MeshAabb> find(eng::AssetId mesh) const;
  void clear() { boxes.clear(); }
};

// In PostUpdate (in no particular order against the schedule's other
// systems), entities whose mesh was added or changed get the box the app's
// registry holds for it, marked RegisteredBounds when it was inserted. A
// mesh with no registered box leaves the entity as it is.
// The system that gives them (in PostUpdate).
void apply_registered_bounds(eng::World& world);

struct MeshBoundsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace mesh_bounds
