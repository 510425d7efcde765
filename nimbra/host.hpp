#pragma once
// What a host program puts on its entities for the package: the cameras
// that show the package's effects and the light that is the sun, and the
// system set that the package's per-frame systems run after.

namespace nimbra {

// Marker: a camera that shows the package's water and reflections.
struct AtmosCamera {};
// Marker: the directional light the package treats as the sun.
struct AtmosSun {};

// An ordering anchor in the update schedule: a host sets the package's
// tunables in systems ordered before it; the package's systems run after it.
enum class LookSet { Look };

}  // namespace nimbra
