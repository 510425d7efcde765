/*
 * Lists the game's schedules and reads or adjusts the run order inside them, for the order tests
 * and their dumps. The functions work on the schedules an app already has and skip those it lacks.
 * The allowed list of unordered pairs is empty, so pinning with the default argument changes
 * nothing.
 */
#include "game/startup/app_order.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <regex>

#include "engine/core/state.hpp"
#include "engine/core/symbols.hpp"
#include "game/state/game_state.hpp"

namespace startup {
namespace {

// Empty while every conflicting pair of the app has its order.
const std::array<UnorderedPair, 0> kUnorderedPairs{};

using state::Phase;

}  // namespace

// Gives 23 labels: 11 fixed ones, then an enter and an exit for each of the 3 states and the 6
// transitions between different states.
std::vector<eng::ScheduleLabel> app_schedules() {
  std::vector<eng::ScheduleLabel> out = {
      eng::Startup,        eng::First,       eng::PreUpdate,       eng::StateTransition,
      eng::FixedPreUpdate, eng::FixedUpdate, eng::FixedPostUpdate, eng::Update,
      eng::PostUpdate,     eng::Last,        eng::Extract};
  const GameState states[] = {GameState::Frontend, GameState::Loading, GameState::InGame};
  for (GameState s : states) {
    out.push_back(eng::OnEnter(s));
    out.push_back(eng::OnExit(s));
    for (GameState t : states)
      if (s != t) out.push_back(eng::OnTransition(s, t));
  }
  return out;
}

std::span<const UnorderedPair> unordered_pairs() { return kUnorderedPairs; }

void pin_unordered_pairs(eng::App& app, std::span<const UnorderedPair> pairs) {
  for (const UnorderedPair& p : pairs) {
    eng::Schedule* s = app.world().schedules().find(p.schedule);
    if (!s) continue;
    // Asking for the order builds it, so pinning has to come before ambiguity is made an error.
    const std::vector<eng::SystemFn> order = s->order();
    const auto at_a = std::find(order.begin(), order.end(), p.a);
    const auto at_b = std::find(order.begin(), order.end(), p.b);
    if (at_a == order.end() || at_b == order.end()) continue;
    const eng::SystemFn first = at_a < at_b ? p.a : p.b, second = at_a < at_b ? p.b : p.a;
    // Edges go by node index, and a function added more than once has several nodes: each node of
    // the second gets an edge from each node of the first.
    for (std::size_t i = 0; i < s->system_count(); ++i)
      if (s->node(i).fn == second)
        for (std::size_t j = 0; j < s->system_count(); ++j)
          if (s->node(j).fn == first) s->node(i).after_nodes.push_back(j);
    // The edges were written straight into the nodes, so the schedule must be told to build its
    // order again.
    s->mark_dirty();
  }
}

std::string system_name(eng::Schedule::SystemNode& node) {
  std::string d = node.describe();
  // Cuts at the last " (", so earlier parentheses in a name survive.
  if (const std::size_t at = d.rfind(" ("); at != std::string::npos) d.resize(at);
  return d;
}

std::string added_from(const eng::Schedule::SystemNode& node) {
  return eng::detail::source_place(node.where.file_name(), node.where.line());
}

std::optional<state::Phase> phase_of(eng::Schedule& schedule, std::size_t node) {
  // Only the label's type is used below; the value Input plays no part.
  const eng::SetLabel any_phase(Phase::Input);
  std::vector<eng::SetLabel> stack = schedule.node(node).sets, seen;
  while (!stack.empty()) {
    const eng::SetLabel l = stack.back();
    stack.pop_back();
    // Sets can share parents, so one already visited is passed over.
    if (std::find(seen.begin(), seen.end(), l) != seen.end()) continue;
    seen.push_back(l);
    if (l.type == any_phase.type) return static_cast<Phase>(l.value);
    for (const eng::SetLabel& p : schedule.set(l).parents) stack.push_back(p);
  }
  return std::nullopt;
}

std::string describe_app_order(eng::App& app) {
  // Turns "(game/ui/plugin.cpp:692)" at the end of a name into "(game/ui/plugin.cpp)".
  static const std::regex line_number(R"(:[0-9]+\)$)");
  std::string out;
  for (const eng::ScheduleLabel& label : app_schedules()) {
    eng::Schedule* s = app.world().schedules().find(label);
    if (!s || s->system_count() == 0) continue;
    out += "## " + label.describe() + "\n";
    for (const std::string& name : s->order_names()) out += std::regex_replace(name, line_number, ")") + "\n";
  }
  return out;
}

}  // namespace startup
