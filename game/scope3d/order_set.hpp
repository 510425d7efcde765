#pragma once
// The sets scope3d publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace scope3d {

enum class Scope3dOrder : std::uint8_t {
  // scope3d_eye_relief: writes eng::Transform.
  Scope3dEyeRelief,
};

}  // namespace scope3d
