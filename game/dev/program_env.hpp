#pragma once
// The program's own variables (names beginning with TARNWICK_): which of them
// leave a run an ordinary one, which are start-up settings, and the
// TARNWICK_PERFOLD list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dev {

// True for a player's setting or a developer's aid of the switch table
// (dev/switches.cpp): a name that leaves the run an ordinary one.
bool env_var_is_benign(std::string_view name);
bool is_startup_setting(std::string_view name);
// The first TARNWICK_ variable set that is not benign (a test switch): the
// run is a test run. None in an ordinary run.
std::optional<std::string> first_test_switch();
// True when a TARNWICK_ variable that is not benign is set.
bool program_env_vars();
std::uint32_t env_u32_or(const char* name, std::uint32_t default_value);

// TARNWICK_PERFOLD as a list (read once): comma-separated, each entry trimmed,
// empty entries kept.
const std::vector<std::string>& perf_old_paths();
std::vector<std::string> parse_perfold(std::string_view text);
// True when the list holds `entry` or "all".
bool perfold_has(std::string_view entry);

}  // namespace dev
