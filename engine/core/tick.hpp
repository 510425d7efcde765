#pragma once
// Change ticks. The world counts up one tick per system run; components and
// resources remember the tick they were added and last changed at. Ticks are
// 32 bits and wrap: comparisons are made relative to the current tick and the
// world clamps very old ticks now and then so they never look new again.
#include <cstdint>

namespace eng {

using Tick = std::uint32_t;

// Ticks older than this (relative to the current one) are clamped.
inline constexpr Tick kMaxChangeAge = 0xC0000000u;

// True when `tick` is later than `last_run`, as seen from `this_run`.
constexpr bool tick_is_newer(Tick tick, Tick last_run, Tick this_run) {
  Tick since_tick = this_run - tick;
  Tick since_last = this_run - last_run;
  if (since_tick > kMaxChangeAge) since_tick = kMaxChangeAge;
  if (since_last > kMaxChangeAge) since_last = kMaxChangeAge;
  return since_last > since_tick;
}

// Moves a tick that is about to become ambiguous to the oldest distinct value.
constexpr void clamp_tick(Tick& tick, Tick now) {
  if (now - tick > kMaxChangeAge) tick = now - kMaxChangeAge;
}

}  // namespace eng
