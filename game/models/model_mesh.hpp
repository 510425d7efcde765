#pragma once
// Model surfaces as engine meshes: positions and normals in the engine
// frame, texture coordinates, optionally skin joints and weights; and the
// one way a built mesh is added so that its box is registered.
#include <cstddef>
#include <optional>

#include "drelk/zone/kinds.hpp"
#include "engine/core/asset.hpp"
#include "engine/render/mesh.hpp"

namespace mesh_bounds {
struct MeshBoxes;
}

namespace models {

// Surface `surface` of the model; none past the surface list or for a
// surface without vertices or triangles. Triangles (a, b, c) come out as
// (a, c, b). Skin bone references not below numBones become bone 0.
std::optional<eng::Mesh> surface_to_mesh(const drelk::XModelAsset& model, std::size_t surface, bool skinned);

// A packed unit vector, outside frame.
glm::vec3 unpack_unit_vector(std::uint32_t packed);

// Adds the mesh and records its box (from the positions) in `boxes`, the
// registry of the app whose store `meshes` is, under the new asset's id; a
// mesh without positions has no box. No registry (an app without the mesh
// bounds plugin): nothing is recorded.
eng::Handle<eng::Mesh> add_mesh_with_bounds(eng::Assets<eng::Mesh>& meshes, mesh_bounds::MeshBoxes* boxes,
                                            eng::Mesh mesh);

}  // namespace models
