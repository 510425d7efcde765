#pragma once
// The order checks of the game's app: the schedules it runs, and the pairs
// of systems that touch the same state with no order between them because
// either order gives the same frame, each with why.
#include <initializer_list>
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

// An order the game declares between groups of systems that touch the same
// state and would otherwise be ordered by the tie-break alone: in
// `schedule`, within `phase` (in any phase, or none, when it has none),
// every system added from a source under a group of `first` runs before
// every one added from under a group of `then` (a group is a folder,
// "game/ui/", a file, "game/ui/plugin.cpp", or one add_systems statement,
// named by its file and one system it adds,
// "game/ui/plugin.cpp(ui::ui_publish_focus)", so that lines moving above it
// leave the row as it is). `on` names the state both sides touch.
struct OrderPin {
  eng::ScheduleLabel schedule;
  std::optional<state::Phase> phase;
  std::initializer_list<std::string_view> first;
  std::initializer_list<std::string_view> then;
  std::string_view on;
};
// The game app's declared group orders.
std::span<const OrderPin> order_pins();
// One (first, then) pair of groups of a pin.
struct PinnedPair {
  eng::ScheduleLabel schedule;
  std::optional<state::Phase> phase;
  std::string_view first;
  std::string_view second;
};
// The pins' pairs, pin by pin, and in a pin each first group with each
// second in the order the pin lists them: the order they are declared in.
std::vector<PinnedPair> pinned_pairs(std::span<const OrderPin> pins);
// Declares each pin's order on the app's systems (after every plugin is added).
void pin_game_order(eng::App& app, std::span<const OrderPin> pins = order_pins());

// For each pin, whether the app's declarations alone (`app` built without
// the pins) order every pair of systems its groups pair, one way or the
// other: such a row adds nothing to any order and can go.
std::vector<bool> pins_ordered_by_declarations(eng::App& app, std::span<const OrderPin> pins = order_pins());

// Whether a system added at `place` ("game/ui/plugin.cpp:692") is in a pin's
// group: a folder ("game/ui/"), a file ("game/ui/plugin.cpp") or one
// statement ("game/ui/plugin.cpp:692)").
bool in_pin_group(std::string_view place, std::string_view group);
// A pin's group as one schedule's systems (their places and names, index by
// index) see it: a statement named by one of its systems,
// "game/ui/plugin.cpp(ui::ui_publish_focus)", becomes that statement's
// place, "game/ui/plugin.cpp:692)" (a group no system is in when the file adds
// no such system); other groups stay as they are.
std::string pin_group_in(std::string_view group, std::span<const std::string> places,
                         std::span<const std::string> names);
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
