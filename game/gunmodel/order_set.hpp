#pragma once
// The sets gunmodel publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace gunmodel {

enum class GunmodelOrder : std::uint8_t {
  // assign_gun_probes: writes eng::Assets<eng::ExtendedMaterial>, eng::Assets<eng::Image>, eng::MeshMaterial3d
  // and reads eng::GlobalTransform.
  AssignGunProbes,
};

}  // namespace gunmodel
