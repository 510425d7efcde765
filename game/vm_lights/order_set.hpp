#pragma once
// The sets vm_lights publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace vm_lights {

enum class VmLightsOrder : std::uint8_t {
  // update_vm_lamps: shares no declared state with the systems ordered against it.
  UpdateVmLamps,
};

}  // namespace vm_lights
