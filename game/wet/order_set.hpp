#pragma once
// The sets wet publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace wet {

enum class WetOrder : std::uint8_t {
  // mirror_wet_map: writes eng::Assets<eng::Image> and reads eng::Assets<eng::ExtendedMaterial>.
  MirrorWetMap,
  // tag_wet_meshes: writes eng::Assets<eng::Image> and reads eng::Assets<eng::ExtendedMaterial>.
  TagWetMeshes,
};

}  // namespace wet
