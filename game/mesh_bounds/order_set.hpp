#pragma once
// The sets mesh_bounds publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace mesh_bounds {

enum class MeshBoundsOrder : std::uint8_t {
  // apply_registered_bounds: reads eng::Mesh3d, mesh_bounds::MeshBoxes.
  ApplyRegisteredBounds,
};

}  // namespace mesh_bounds
