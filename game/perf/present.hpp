#pragma once
// The performance switches' word lists and the window's present settings
// from the environment (TARNWICK_PRESENT, TARNWICK_FRAMELATENCY).
#include <optional>
#include <string>
#include <string_view>

#include "engine/window/window.hpp"

namespace perf {

// True when `list` split at "," with each piece trimmed (Unicode white
// space) holds a piece equal to `option` (case-sensitive).
bool perf_option_set(std::string_view list, std::string_view option);
// The same against TARNWICK_PERF; false while it is unset or not text.
bool perf_option_set_env(std::string_view option);

// TARNWICK_FRAMELATENCY (a whole number of at least 1, optional "+") sets the
// window's frame latency; TARNWICK_PRESENT "fifo", "mailbox" or "immediate"
// its present mode. Read once (an app reads them as it is built); a field of
// the window is written only when it differs.
struct PresentSwitches {
  std::optional<std::string> frame_latency;  // TARNWICK_FRAMELATENCY
  std::optional<std::string> present;        // TARNWICK_PRESENT
  static PresentSwitches from_env();
};
void present_settings_apply(const PresentSwitches& switches, eng::Window& window);

}  // namespace perf
