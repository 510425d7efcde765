#pragma once
// The tuning keys of audio/, each declared once with its default, its range and
// what it sets; read them with tune::get.
#include "game/tune/tunable.hpp"

namespace audio::tunable {

inline constexpr tune::Tunable kAudioHeadroom{"audio.headroom", 0.6f, -tune::kNoLimit, tune::kNoLimit, "audio headroom"};

}  // namespace audio::tunable
