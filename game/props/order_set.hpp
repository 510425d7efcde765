#pragma once
// The sets props publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace props {

enum class PropsOrder : std::uint8_t {
  // spawn_map_props: writes content::Content, content::MaterialInfos, eng::Assets<eng::ExtendedMaterial>,
  // eng::Assets<eng::Image>, eng::Assets<eng::Mesh>, eng::Assets<eng::SkinnedMeshInverseBindposes>,
  // eng::Assets<eng::StandardMaterial>, eng::ChildOf, eng::Children, eng::GlobalTransform,
  // eng::InheritedVisibility, eng::Mesh3d, eng::Name, eng::Transform, eng::Visibility, mesh_bounds::MeshBoxes.
  SpawnMapProps,
};

}  // namespace props
