#pragma once
// The sets camera_shake publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace camera_shake {

enum class CameraShakeOrder : std::uint8_t {
  // apply_camera_shake: writes eng::Transform.
  ApplyCameraShake,
};

}  // namespace camera_shake
