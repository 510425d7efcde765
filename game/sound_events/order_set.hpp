#pragma once
// The sets sound_events publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace sound_events::matchflow {

enum class MatchflowOrder : std::uint8_t {
  // start_ambient_track: shares no declared state with the systems ordered against it.
  StartAmbientTrack,
};

}  // namespace sound_events::matchflow
