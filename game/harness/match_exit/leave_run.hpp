#pragma once
// The leave test (TARNWICK_LEAVETEST, a screenshot folder): enters and
// leaves matches on its own to show that leaving leaks nothing. From a
// running match it goes to the menus, photographs them, loads the first
// TARNWICK_LEAVETEST_MAPS map, photographs that match, leaves again, loads
// the second map, photographs it and ends the program, logging the entity
// count at each stop.
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/app.hpp"

namespace harness::match_exit {

// Where the leave test writes its screenshots (present only with TARNWICK_LEAVETEST).
struct LeaveTestFolder {
  std::string folder;
};

// The TARNWICK_LEAVETEST_MAPS item for step index 0 or 1, trimmed; none when absent.
std::optional<std::string> leave_test_map_item(std::string_view maps, int index);

// Registers the test when TARNWICK_LEAVETEST is set at build time.
struct LeaveRunPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::match_exit
