/*
 * Keeps a pawn's recent poses in time order and looks one up at a given tick by handing them to
 * the combat code's sampling.
 */
#include "game/weapons/rewind.hpp"

#include <vector>

#include "game/combat/pose_history.hpp"

namespace weapons {

void record(PoseHistory& h, const PoseSample& s) {
  // The negated comparison also drops a NaN time once a sample exists, along with repeated and
  // earlier ticks.
  if (!h.samples.empty() && !(s.time > h.samples.back().time)) return;
  // After a sample at tick 100, those before tick 40 go and one at exactly 40 stays.
  h.samples.push_back(s);
  while (!h.samples.empty() && h.samples.front().time < s.time - kPoseHistoryTicks) h.samples.pop_front();
}

std::vector<combat::PoseSample> shot_rule_samples(const PoseHistory& h) {
  std::vector<combat::PoseSample> ring;
  ring.reserve(h.samples.size());
  for (const PoseSample& s : h.samples) ring.push_back({s.time, s.position, s.yaw, s.lean, s.stance});
  return ring;
}

PoseSample history_at(const PoseHistory& h, float t) {
  // The pose history sampling of the shot rules, over this history's ring.
  const combat::PoseSample at = combat::lagcomp_history_at(shot_rule_samples(h), t);
  PoseSample out;
  out.time = at.time;
  out.position = at.pos;
  out.yaw = at.yaw;
  out.lean = at.lean;
  out.stance = at.stance;
  return out;
}

}  // namespace weapons
