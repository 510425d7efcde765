#pragma once
// The package's host markers: the camera the package draws its clouds,
// water and reflections for, and the directional light it treats as the sun.
namespace nimbra {

struct AtmosCamera {};
struct AtmosSun {};

// The ordering anchor of the host's per-frame look updates (tunables, the
// reflection source): the package's water and reflection systems run after it.
enum class LookSet { Host };

}  // namespace nimbra
