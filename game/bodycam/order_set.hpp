#pragma once
// The sets bodycam publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace bodycam {

enum class BodycamOrder : std::uint8_t {
  // update_bodycam_overlay: reads eng::Visibility.
  UpdateBodycamOverlay,
};

}  // namespace bodycam
