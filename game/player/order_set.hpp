#pragma once
// The sets player publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace player {

enum class PlayerOrder : std::uint8_t {
  // grab_cursor: writes eng::CursorRequest.
  GrabCursor,
  // player_input: writes movement::MoveInput, movement::ViewAngles, weapons::WeaponInput.
  PlayerInput,
  // spawn_player_cameras: writes eng::ChildOf, eng::Children, eng::GlobalTransform, eng::InheritedVisibility,
  // eng::Name, eng::Transform, eng::Visibility.
  SpawnPlayerCameras,
  // split_viewports: writes eng::Transform and reads player::ViewFeel.
  SplitViewports,
  // update_player_camera: writes eng::PerspectiveProjection, eng::Transform and reads player::ViewFeel.
  UpdatePlayerCamera,
};

}  // namespace player
