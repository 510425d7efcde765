#pragma once
// When the load made the map ready (its "map ready in" line): the settle
// gate's line gives the span from it to the match being shown.
#include <chrono>

namespace world {

// Resource, inserted by the map load and removed when the match ends.
struct MapReady {
  std::chrono::steady_clock::time_point at;
};

}  // namespace world
