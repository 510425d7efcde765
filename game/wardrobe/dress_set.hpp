#pragma once
// The wardrobe's per-frame dressing as a set, for the features ordered around it.
#include <cstdint>

namespace wardrobe {

// Dress: the character zones that finished loading are taken into the
// match's content, provisional bodies redressed and the view toggled
// (Update, the Input phase); the frame's other readers of the content and of
// the bodies run before it.
enum class WardrobeSet : std::uint8_t { Dress };

}  // namespace wardrobe
