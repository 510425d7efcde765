/*
 * Walks each system's set labels up through their parents, counting the distinct values of one
 * enum it reaches, and turns a count other than one into a line of text. The fatal check only
 * gathers those lines per schedule and panics with them.
 */
#include "engine/core/required_set.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "base/panic.hpp"

namespace eng {

std::vector<std::string> outside_required_set(Schedule& schedule, const RequiredSet& required) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < schedule.system_count(); ++i) {
    Schedule::SystemNode& node = schedule.node(i);
    if (std::find(required.exempt_layers.begin(), required.exempt_layers.end(), node.layer) !=
        required.exempt_layers.end())
      continue;
    // Every set the system belongs to, through the sets' parents.
    std::vector<SetLabel> seen;
    std::vector<SetLabel> stack = node.sets;
    std::optional<std::int64_t> value;
    bool two = false;
    while (!stack.empty()) {
      const SetLabel l = stack.back();
      stack.pop_back();
      // Sets sharing a parent reach it twice, and parents may form a loop; skipping seen labels
      // ends the walk.
      if (std::find(seen.begin(), seen.end(), l) != seen.end()) continue;
      seen.push_back(l);
      if (l.type == required.type) {
        // With sets {Inner::One, Phase::Input} and One inside Phase::Draw, Input is popped first,
        // then Draw differs from it and sets the flag.
        if (value && *value != l.value) two = true;
        value = l.value;
      }
      // set() adds a node for an unknown label and marks the schedule dirty, so its order is
      // rebuilt before the next run.
      for (const SetLabel& p : schedule.set(l).parents) stack.push_back(p);
    }
    if (!value || two)
      out.push_back(fmt::format("{} is in {} set of {}", node.describe(), two ? "more than one" : "no", required.name));
  }
  return out;
}

void require_set(App& app, const RequiredSet& required, std::span<const ScheduleLabel> schedules) {
  for (const ScheduleLabel& label : schedules) {
    Schedule* s = app.world().schedules().find(label);
    // find() creates nothing, so a label without a schedule passes.
    if (!s) continue;
    std::string text;
    for (const std::string& line : outside_required_set(*s, required)) text += "\n  " + line;
    if (!text.empty())
      base::panic(fmt::format("schedule: systems outside the required sets in {}:{}", label.describe(), text));
  }
}

}  // namespace eng
