#pragma once
// The sets glass publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace glass {

enum class GlassOrder : std::uint8_t {
  // glass_shot_breaks: writes eng::Assets<eng::Mesh>, eng::GlobalTransform, eng::InheritedVisibility,
  // eng::Mesh3d, eng::MeshMaterial3d, eng::Name, eng::NotShadowCaster, eng::Transform, eng::Visibility.
  GlassShotBreaks,
  // spawn_glass_panes: writes content::Content, eng::ChildOf, eng::Children, eng::GlobalTransform,
  // eng::InheritedVisibility, eng::Name, eng::Transform, eng::Visibility, eng::physics::Collider,
  // eng::physics::CollisionLayers.
  SpawnGlassPanes,
};

}  // namespace glass
