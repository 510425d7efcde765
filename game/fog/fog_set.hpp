#pragma once
// The map fog's reading as a set, for the features ordered around it.
#include <cstdint>

namespace fog {

// Read: the map's fog is read from the match's content as the match's
// entities spawn (OnEnter InGame); what adds to the content then (the glass
// panes, the clutter) comes after it.
enum class FogSet : std::uint8_t { Read };

}  // namespace fog
