#pragma once
// Timed A/B comparisons on the screenshot tour's clock: a feature is turned
// off and on at fixed moments so that the tour's pictures show it both ways.
// Each comparison has its switch and one system here that sets the data its
// feature owns for that: the fires' FiresForcedOff (TARNWICK_FIRE_AB "1"),
// the motes' MotesForcedOff (TARNWICK_MOTES_AB "1"), the film's
// LensEffectsForcedOff (TARNWICK_FILMFX_AB "1"), the world materials' lamp
// strength (TARNWICK_WORLDLIGHTS "1" on a tour, TARNWICK_SHOT, without
// TARNWICK_FIRE_AB) and their probe boxes' use (TARNWICK_PROBEBOX_AB).
#include <cstdint>

#include "engine/core/app.hpp"

namespace harness::ab {

// The tour's time: the app time minus TARNWICK_SHOT_LATE.
double tour_time(const eng::World& world);

// The comparison step at tour time `e`: 0 until `start` + `period`, then one
// more every `period`.
std::uint32_t ab_step(double e, double start, double period);

// The fires, motes and film effects: off in even steps of 1.5 s from 5 s,
// so each shows first from 6.5 s.
bool ab_shown(double e);

struct AbRunsPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::ab
