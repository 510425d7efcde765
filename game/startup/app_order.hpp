#pragma once
// The order checks of the game's app: the schedules it runs, and the pairs
// of systems that touch the same state with no order between them because
// either order gives the same frame, each with why.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/schedule.hpp"

namespace startup {

// The app's schedules: the main ones and those of the game states.
std::vector<eng::ScheduleLabel> app_schedules();

// Two systems of one schedule that touch the same state, one writing, and
// need no order between them, with why either order gives the same frame.
struct UnorderedPair {
  eng::ScheduleLabel schedule;
  eng::SystemFn a;
  eng::SystemFn b;
  std::string_view reason;
};
// The game app's allowed pairs.
std::span<const UnorderedPair> unordered_pairs();

// Orders each pair as it runs now (which changes no run order), so a
// schedule that treats ambiguity as an error accepts it.
void pin_unordered_pairs(eng::App& app, std::span<const UnorderedPair> pairs = unordered_pairs());

// The run order of every schedule of app_schedules() the app has, one
// "## schedule" line and then a line a system ("name (file)", without the
// line number, so edits elsewhere in a file do not show): what a change of
// order is diffed on.
std::string describe_app_order(eng::App& app);

}  // namespace startup
