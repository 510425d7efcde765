/*
 * Advances the virtual clock and switches delta() and elapsed() between it and the fixed clock;
 * also keeps pause holders by name.
 */
#include "engine/core/time.hpp"

#include <algorithm>

namespace eng {

void Time::advance_virtual(Duration real_delta) {
  // Capped before scaling: with the default cap and speed 2.0, a 400 ms frame becomes 250 ms, then
  // advances 500 ms.
  Duration d = std::min(real_delta, max_delta_);
  if (d < Duration{0}) d = Duration{0};
  if (paused_) d = Duration{0};
  else if (speed_ != 1.0) d = from_secs(to_secs(d) * speed_);
  virtual_delta_ = d;
  virtual_elapsed_ += d;
  view_virtual();
}

void Time::view_fixed(Duration step, Duration fixed_elapsed) {
  delta_ = step;
  elapsed_ = fixed_elapsed;
  in_fixed_ = true;
}

void Time::view_virtual() {
  delta_ = virtual_delta_;
  elapsed_ = virtual_elapsed_;
  in_fixed_ = false;
}

void TimePauses::hold(std::string_view holder) {
  // Holds are not counted: one release ends repeated holds by the same name.
  if (!held_by(holder)) holders_.emplace_back(holder);
}

void TimePauses::release(std::string_view holder) { std::erase(holders_, holder); }

bool TimePauses::held_by(std::string_view holder) const {
  return std::find(holders_.begin(), holders_.end(), holder) != holders_.end();
}

}  // namespace eng
