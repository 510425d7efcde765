#pragma once
// Decoded clips built directly, for tests of what plays them: a length in
// frames at a frame rate, and optionally root travel forward over the clip.
#include <cstdint>
#include <memory>

#include "drelk/xanim/anim.hpp"

namespace testing::drelk {

inline std::shared_ptr<::drelk::DecodedAnim> decoded_clip(std::uint16_t frames, float framerate = 10, float travel = 0,
                                                           bool delta = false) {
  auto c = std::make_shared<::drelk::DecodedAnim>();
  c->framerate = framerate;
  c->numframes = frames;
  c->delta = delta;
  if (travel > 0) {
    ::drelk::KeyTrack<::drelk::AnimVec3> t;
    t.frames = {0, frames};
    t.values = {{0, 0, 0}, {travel, 0, 0}};
    c->delta_trans = t;
  }
  return c;
}

}  // namespace testing::drelk
