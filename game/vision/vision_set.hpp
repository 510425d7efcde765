#pragma once
// The vision's frame as a set, for the features ordered around it.
#include <cstdint>

namespace vision {

// Frame: the frame's vision (Update, the Input phase): the vision set
// applied, the night vision's toggle, sound and film, and the sun's flare,
// which reads and tints what it lights. The streaks' frame, a campaign
// level's frame and the bipod, which play sounds and move and show what the
// vision reads, follow it.
enum class VisionSet : std::uint8_t { Frame };

}  // namespace vision
