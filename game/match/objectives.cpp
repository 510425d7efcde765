/*
 * Gives the seconds left on an objective clock, where bomb_state 1 reads detonate_at ahead of
 * timer_end and neither drops below zero, and clears the record's fields.
 */
#include "game/match/records/objectives.hpp"

#include <algorithm>

namespace match {

std::optional<float> objective_clock_left(const Objectives& o, float now) {
  if (o.bomb_state == 1) return std::max(o.detonate_at - now, 0.0f);
  if (o.bomb_state == 0 && o.timer_kind == 0) return std::max(o.timer_end - now, 0.0f);
  return std::nullopt;
}

void reset_objectives(Objectives& o) {
  o.flags.clear();
  o.sites.clear();
  o.use_progress.clear();
  o.bomb_state = 2;
  o.hq_state = 2;
  o.timer_kind = 2;
  o.result_team = kNone;
  o.overtime = false;
  o.attacking_team = kNone;
}

}  // namespace match
