#pragma once
// The tuning keys of netplay/, each declared once with its default, its range
// and what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace netplay::tunable {

inline constexpr tune::Tunable kSnapshotHz{"net.snapshot_hz", 40.0f, 10.0f, 60.0f,
                                           "snapshots a second the host sends each guest (clamped where read)"};

}  // namespace netplay::tunable
