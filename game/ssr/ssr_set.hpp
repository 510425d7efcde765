#pragma once
// The reflections' frame as a set, for the features ordered around it.
#include <cstdint>

namespace ssr {

// Bind: the reflection cameras tagged, the scene depth, the image sized and
// bound to the world's materials (Update, the Present phase, after the
// climate). The weather and the night look follow it, as they write the
// materials and images it writes.
enum class SsrSet : std::uint8_t { Bind };

}  // namespace ssr
