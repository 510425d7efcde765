#pragma once
// The package's layer and host markers: the camera the package draws its clouds,
// water and reflections for, and the directional light it treats as the sun.
#include <string_view>

namespace nimbra {

// The layer the package's plugins record on the systems they add: a host
// that requires its own sets of every system it adds exempts this one.
inline constexpr std::string_view kLayer = "nimbra";

struct AtmosCamera {};
struct AtmosSun {};

// The ordering anchor of the host's per-frame look updates (tunables, the
// reflection source): the package's water and reflection systems run after it.
enum class LookSet { Host };

}  // namespace nimbra
