#pragma once
// The one in-memory form of a decoded animation: per-bone key tracks in the
// outside game's units (inches) and axes, immutable once built.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace drelk {

using AnimQuat = std::array<float, 4>;  // x, y, z, w
using AnimVec3 = std::array<float, 3>;

// Key frame indices and one value per key. A constant track has no frames
// and exactly one value.
template <class T>
struct KeyTrack {
  std::vector<std::uint16_t> frames;
  std::vector<T> values;
  friend bool operator==(const KeyTrack&, const KeyTrack&) = default;
};

struct AnimBoneTracks {
  std::string name;
  std::optional<KeyTrack<AnimQuat>> rotation;
  std::optional<KeyTrack<AnimVec3>> translation;
  friend bool operator==(const AnimBoneTracks&, const AnimBoneTracks&) = default;
};

struct AnimNotify {
  std::string name;
  float time = 0;
  friend bool operator==(const AnimNotify&, const AnimNotify&) = default;
};

struct DeltaYawKey {
  std::uint16_t frame = 0;
  float yaw = 0;  // radians about the vertical axis
  friend bool operator==(const DeltaYawKey&, const DeltaYawKey&) = default;
};

struct DecodedAnim {
  std::string name;
  std::vector<AnimBoneTracks> bones;
  std::vector<AnimNotify> notifies;
  std::vector<DeltaYawKey> delta_yaw;
  std::optional<KeyTrack<AnimVec3>> delta_trans;
  float framerate = 0;
  std::uint16_t numframes = 0;
  bool looping = false;
  bool delta = false;
};

}  // namespace drelk
