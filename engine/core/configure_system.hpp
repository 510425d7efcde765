#pragma once
// Configures a system added before: a plugin whose hook or required
// component another plugin's system runs declares what that system then
// touches there (call it from finish(), when every plugin has added its
// systems).
#include <cstddef>
#include <vector>

#include <fmt/format.h>

#include "base/panic.hpp"
#include "engine/core/app.hpp"
#include "engine/core/schedule.hpp"

namespace eng {

// Every node of `system` in the schedule; fatal when it was never added.
inline SystemConfig configure_system(App& app, const ScheduleLabel& label, SystemFn system) {
  Schedule& s = app.schedule(label);
  std::vector<std::size_t> nodes;
  for (std::size_t i = 0; i < s.system_count(); ++i)
    if (s.node(i).fn == system) nodes.push_back(i);
  if (nodes.empty()) base::panic(fmt::format("configure_system: no such system in {}", label.describe()));
  return SystemConfig(&s, std::move(nodes));
}

}  // namespace eng
