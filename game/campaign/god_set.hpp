#pragma once
// The campaign's god mode as a set, for the features ordered around it.
#include <cstdint>

namespace campaign {

// With TARNWICK_CAMPAIGN_GOD, the mission's player keeps his health: topped
// up as the frame starts (PreUpdate) and put back as it ends (PostUpdate).
enum class GodSet : std::uint8_t { Health };

}  // namespace campaign
