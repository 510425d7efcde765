#pragma once
// The sets wardrobe publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace wardrobe {

enum class WardrobeOrder : std::uint8_t {
  // finish_wardrobe: writes content::Content, content::MaterialInfos, eng::Assets<eng::Image>,
  // eng::Assets<eng::Mesh>, eng::Assets<eng::StandardMaterial>, mesh_bounds::MeshBoxes.
  FinishWardrobe,
};

}  // namespace wardrobe

namespace wardrobe::camera {

enum class CameraOrder : std::uint8_t {
  // place_third_person_camera: writes eng::Transform.
  PlaceThirdPersonCamera,
  // show_local_bodies: reads thirdperson::ThirdPersonView.
  ShowLocalBodies,
  // toggle_view: shares no declared state with the systems ordered against it.
  ToggleView,
};

}  // namespace wardrobe::camera
