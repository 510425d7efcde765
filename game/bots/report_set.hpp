#pragma once
// The match's reports as a set, for the features ordered around it.
#include <cstdint>

namespace bots {

// The reports of a simulated match (TARNWICK_SIM; Update, the React phase):
// the bots' team spacing, behaviour statistics and kill tally, and the
// harness's simulation log, which joins it. They only read the frame's
// pawns, places, guns and scores, so they come last of the react phase's
// match systems: after the glass (and so after the pickups, the effects,
// the view models and the killcam before it); the hub's frame, above the
// match, says it comes before them.
enum class ReportSet : std::uint8_t { Match };

}  // namespace bots
