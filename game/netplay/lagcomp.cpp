/*
 * Picks the tick a shot is judged at, taking the present when compensation is off.
 */
#include "game/netplay/lagcomp.hpp"

#include "game/player/player.hpp"

namespace netplay::lagcomp {

float rewind_tick(std::uint32_t view_tick, float now, bool on) {
  if (!on) return now;
  return player::clamp_within_15_below(view_tick, now);
}

}  // namespace netplay::lagcomp
