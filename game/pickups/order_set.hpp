#pragma once
// The sets pickups publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace pickups {

enum class PickupsOrder : std::uint8_t {
  // pickup_attach_inputs: shares no declared state with the systems ordered against it.
  PickupAttachInputs,
  // pickup_swap: shares no declared state with the systems ordered against it.
  PickupSwap,
};

}  // namespace pickups
