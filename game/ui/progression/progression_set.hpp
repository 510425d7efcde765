#pragma once
// The experience award as a set, for the features ordered around it.
#include <cstdint>

namespace ui::progression {

// Award: the frame's assists, XP, match bonus and rank (Update, the React
// phase); the challenges follow it, and the frame's event sounds come after
// its rank-up sound. Unlocks: the attachment unlock notices of the rank the
// award reached; the hub's menus follow them.
enum class ProgressionSet : std::uint8_t { Award, Unlocks };

}  // namespace ui::progression
