#pragma once
// The sets fire publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace fire {

enum class FireOrder : std::uint8_t {
  // fire_lights: writes eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::RenderLayers,
  // eng::Transform, eng::Visibility and reads fire::FireList.
  FireLights,
};

}  // namespace fire
