#pragma once
// The gun held in first person as the views following the local player see
// it: the root of the hands-and-gun model (the view model's root carries the
// marker) and the set of the system that poses those roots every frame in
// PostUpdate, which the camera placements and the scope's eye relief follow.
#include <cstdint>

namespace gunmodel {

struct HeldRoot {};

enum class HeldSet : std::uint8_t { Pose };

}  // namespace gunmodel
