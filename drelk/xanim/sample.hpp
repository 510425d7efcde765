#pragma once
// Sampling a decoded animation at a point in time. Results stay in the
// outside game's units and axes.
#include <optional>

#include "drelk/xanim/anim.hpp"

namespace drelk {

std::optional<AnimQuat> xanim_sample_quat(const std::optional<KeyTrack<AnimQuat>>& track, float frame);
std::optional<AnimVec3> xanim_sample_trans(const std::optional<KeyTrack<AnimVec3>>& track, float frame);
// Frame position of the clip at `seconds`: wraps for looping clips, holds the ends otherwise.
float xanim_time_to_frame(const DecodedAnim& anim, float seconds);
// Root motion at normalised time u (clamped to 0..1).
AnimVec3 xanim_delta_trans_at(const DecodedAnim& anim, float u);
float xanim_delta_yaw_at(const DecodedAnim& anim, float u);

// The pair of keys around frame position t and the blend fraction between them.
struct KeySpan {
  std::size_t i = 0, j = 0;
  float fraction = 0;
};
KeySpan xanim_key_search(const std::uint16_t* keys, std::size_t n, float t);

}  // namespace drelk
