#include "game/netplay/lagcomp.hpp"

#include <algorithm>

namespace netplay::lagcomp {

float rewind_tick(std::uint32_t view_tick, float now, bool on) {
  if (!on) return now;
  return std::clamp(static_cast<float>(view_tick), now - kMaxRewindTicks, now);
}

}  // namespace netplay::lagcomp
