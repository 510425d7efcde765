#pragma once
// The sets probe_parallax publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace probe_parallax {

enum class ProbeParallaxOrder : std::uint8_t {
  // fit_probe_boxes: shares no declared state with the systems ordered against it.
  FitProbeBoxes,
};

}  // namespace probe_parallax
