#pragma once
// The pickups' set, for the features ordered around it.
#include <cstdint>

namespace pickups {

// The pickups' frame (the React phase): the drops of the dying, the
// ammunition taken up, the swaps of the gun in hand for one on the ground and
// the expiry. What reads the frame's gun in hand before a swap runs before
// it; what shows the swap, after it.
enum class PickupSet : std::uint8_t { Take };

}  // namespace pickups
