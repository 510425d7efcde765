#pragma once
// The sets killcam publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace killcam {

enum class KillcamOrder : std::uint8_t {
  // killcam_body_move: writes eng::GlobalTransform and reads eng::Children.
  KillcamBodyMove,
  // killcam_body_poses: reads eng::Transform.
  KillcamBodyPoses,
  // killcam_camera: writes eng::ChildOf, eng::Children, eng::InheritedVisibility, eng::Name, eng::Transform,
  // eng::Visibility.
  KillcamCamera,
  // killcam_flow: writes eng::Children, eng::Transform, eng::Visibility, killcam::Killcam, movement::Dead and
  // reads eng::ChildOf.
  KillcamFlow,
  // killcam_replay: writes eng::Visibility, killcam::Killcam, killcam::ReplayEffects.
  KillcamReplay,
};

}  // namespace killcam

namespace killcam::record {

enum class RecordOrder : std::uint8_t {
  // killcam_recorder: writes killcam::record::History and reads eng::Transform, killcam::Killcam.
  KillcamRecorder,
};

}  // namespace killcam::record
