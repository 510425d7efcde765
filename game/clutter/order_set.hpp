#pragma once
// The sets clutter publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace clutter {

enum class ClutterOrder : std::uint8_t {
  // clutter_shots: writes content::Content, content::MaterialInfos, eng::Assets<eng::Image>,
  // eng::Assets<eng::Mesh>, eng::Assets<eng::StandardMaterial>, eng::Children, eng::Transform,
  // mesh_bounds::MeshBoxes and reads eng::ChildOf.
  ClutterShots,
  // clutter_simulate: writes audio::Sfx, clutter::Body, clutter::Moving, content::Content,
  // content::MaterialInfos, eng::Assets<eng::Image>, eng::Assets<eng::Mesh>,
  // eng::Assets<eng::StandardMaterial>, eng::Children, eng::Transform, mesh_bounds::MeshBoxes and reads
  // eng::ChildOf.
  ClutterSimulate,
  // spawn_clutter: writes content::Content, eng::ChildOf, eng::Children, eng::GlobalTransform,
  // eng::InheritedVisibility, eng::Name, eng::Transform, eng::Visibility.
  SpawnClutter,
};

}  // namespace clutter
