#pragma once
// Whole recorded demos from scripted players: a game state with the map's
// name, the players' client names, and one full snapshot per frame holding
// every player's position and view.
#include <cstdint>
#include <string>
#include <vector>

namespace testing {

struct RecordedPlayer {
  std::uint32_t client = 0;  // also the entity number
  std::string name;
};

// One player in one frame: position (base-game units, z up), yaw and pitch (degrees).
struct RecordedPose {
  std::uint32_t client = 0;
  float x = 0, y = 0, z = 0;
  float yaw = 0, pitch = 0;
};

struct RecordedFrame {
  std::int32_t server_time = 0;  // milliseconds
  std::vector<RecordedPose> poses;  // players out of view are left out
};

struct RecordedDemo {
  std::string map_name;
  std::uint32_t protocol = 17;
  std::vector<RecordedPlayer> players;
  std::vector<RecordedFrame> frames;
};

// The file's bytes ("dm_1" file contents).
std::vector<std::uint8_t> write_recorded_demo(const RecordedDemo& demo);

}  // namespace testing
