#pragma once
// The package's time of day as a host hands it over.

namespace nimbra::time {

// Resource: how dark it is, 0 at midday (the default) to 1 at night.
struct TimeOfDay {
  float darkness = 0.0f;
};

}  // namespace nimbra::time
