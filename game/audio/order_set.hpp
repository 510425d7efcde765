#pragma once
// The sets audio publishes for other folders' systems to order themselves
// against: each holds the system it is named after (with the others its
// statement adds), and its comment names what that system writes which
// they read or write, and what it reads which they write.
#include <cstdint>

namespace audio {

enum class AudioOrder : std::uint8_t {
  // start_sound_bank: reads content::Content.
  StartSoundBank,
};

}  // namespace audio

namespace audio::spatial {

enum class SpatialOrder : std::uint8_t {
  // update_spatial_sounds: writes audio::spatial::Emitter and reads eng::GlobalTransform.
  UpdateSpatialSounds,
};

}  // namespace audio::spatial
