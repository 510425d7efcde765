#pragma once
// Players' movement in a parsed demo, cut into continuous tracks.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drelk/demo/reader.hpp"

namespace drelk::demo {

// One player in one snapshot: seconds since the demo's first snapshot,
// position (base-game units), yaw and pitch (degrees), and the entity's flag
// bits stored unchanged in the last float.
using TrackSample = std::array<float, 7>;

struct PlayerTrack {
  std::string name;
  std::vector<TrackSample> samples;
};

// Neighbouring samples of one track are at most this far apart.
inline constexpr float kTrackMaxGap = 0.075f;
inline constexpr float kTrackMaxJump = 60.0f;

// The name of a client at a server time: the last history entry for it at
// or before the time, else its first entry, else empty.
std::string demo_client_name_at(const ParsedDemo& demo, std::uint32_t client, std::int32_t server_time);

// Whether a name is a bot's: "[BOT]..." or "bot" followed by one or more digits.
bool demo_name_is_bot(std::string_view name);

// The human players' tracks, by entity number and then name.
std::vector<PlayerTrack> demo_player_tracks(const ParsedDemo& demo);

}  // namespace drelk::demo
