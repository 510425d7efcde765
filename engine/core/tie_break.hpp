#pragma once
// How a schedule breaks ties among systems ready at the same time. By
// default the one added first runs first, so the run order follows the
// order the plugins were added in. A schedule marked with
// break_ties_by_place() runs the one with the smallest place key first: the
// place of its add_systems call (the file relative to the source tree, then
// line, then column), then its name, which tells apart systems added from
// one place (a helper that adds what it is given, the items of one
// add_systems list). Systems with equal keys (one function added twice from
// one place) run in the order they were added. The key is known in every
// build and does not depend on which plugin came first.
#include "engine/core/app.hpp"

namespace eng {

// The set whose presence marks a schedule as breaking ties by place.
enum class TieBreakByPlace { On };

// Marks the schedule: its ties fall to the place key from now on.
inline void break_ties_by_place(App& app, const ScheduleLabel& label) {
  app.configure_sets(label, {TieBreakByPlace::On});
}

}  // namespace eng
