#pragma once
// The order checks of the game's app: the schedules it runs, the pairs of
// systems that touch the same state with no order between them because
// either order gives the same frame, each with why, and the names the checks
// and their dumps give a system and a run order. The orders themselves are
// declared by the features' plugins (named sets, .before/.after).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/app.hpp"
#include "engine/core/schedule.hpp"
#include "game/state/phase.hpp"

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

// A system's name without where it was added: "ui::ui_publish_focus".
std::string system_name(eng::Schedule::SystemNode& node);
// Where a system was added from: "game/ui/plugin.cpp:692".
std::string added_from(const eng::Schedule::SystemNode& node);
// The game phase a system sits in, directly or through its sets' parents.
std::optional<state::Phase> phase_of(eng::Schedule& schedule, std::size_t node);

// The run order of every schedule of app_schedules() the app has, one
// "## schedule" line and then a line a system ("name (file)", without the
// line number, so edits elsewhere in a file do not show): what a change of
// order is diffed on.
std::string describe_app_order(eng::App& app);

}  // namespace startup
