#pragma once
// The sets ssr publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace ssr {

enum class SsrOrder : std::uint8_t {
  // tag_ssr_cameras: writes eng::Assets<eng::ExtendedMaterial>, eng::Assets<eng::Image>.
  TagSsrCameras,
};

}  // namespace ssr
