/*
 * Sorts TARNWICK_ environment variables into startup settings and test switches, and reads a few
 * values from the environment. Classification rests on env_switch_kind: a prefixed name is benign
 * unless its kind is Test, and first_test_switch returns the first one that isn't benign.
 * is_startup_setting is wider, since it also accepts the listed names and some prefixes whatever
 * their kind, so one name can satisfy both functions. perf_old_paths parses its list once, and
 * perfold_has searches that kept copy.
 */
#include "game/dev/program_env.hpp"

#include <algorithm>
#include <array>

#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "game/dev/switches.hpp"

namespace dev {
namespace {

constexpr std::array<std::string_view, 22> kStartupSettings = {
    "TARNWICK_UISHOT",      "TARNWICK_UIGAME",      "TARNWICK_MASTER",       "TARNWICK_UIMENUS",
    "TARNWICK_RAGDOLL",     "TARNWICK_NETLOOK",     "TARNWICK_STATSFILE",    "TARNWICK_ADVERTISE",
    "TARNWICK_TIMELIMIT",   "TARNWICK_SUPPLYFILE",  "TARNWICK_SUPPLYTIME",   "TARNWICK_COVER_TEST",
    "TARNWICK_COVER_BUGS",  "TARNWICK_SUPPLYDROPS", "TARNWICK_COVER_AUTOKEY", "TARNWICK_COVER_TEST_WAIT",
    // The two-program test starts in the menus, where the lobby is.
    "TARNWICK_NETTEST_HOST", "TARNWICK_NETTEST_JOIN",  "TARNWICK_NETTEST_LEAVE", "TARNWICK_NETTEST_BROKEN",
    "TARNWICK_NETTEST_MODE", "TARNWICK_NETTEST_END",
};

}  // namespace

bool env_var_is_benign(std::string_view name) {
  return name.starts_with("TARNWICK_") && env_switch_kind(name) != SwitchKind::Test;
}

bool is_startup_setting(std::string_view name) {
  if (std::find(kStartupSettings.begin(), kStartupSettings.end(), name) != kStartupSettings.end()) return true;
  if (name.starts_with("TARNWICK_PAD") || name.starts_with("TARNWICK_FP_") || name.starts_with("TARNWICK_CINEMATIC"))
    return true;
  return env_var_is_benign(name);
}

std::optional<std::string> first_test_switch() {
  for (const auto& [name, value] : base::env_all())
    if (name.starts_with("TARNWICK_") && !env_var_is_benign(name)) return name;
  return std::nullopt;
}

bool program_env_vars() { return first_test_switch().has_value(); }

std::uint32_t env_u32_or(const char* name, std::uint32_t default_value) {
  auto text = base::env_text(name);
  if (!text) return default_value;
  // Text that doesn't parse as a number falls back to the default, just like an unset variable.
  return base::parse_u32(*text).value_or(default_value);
}

// Empty pieces are kept: "a, b," gives "a", "b" and an empty string, and empty text gives one
// empty entry.
std::vector<std::string> parse_perfold(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    auto comma = text.find(',', start);
    out.emplace_back(base::trim_unicode(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

const std::vector<std::string>& perf_old_paths() {
  static const std::vector<std::string> entries = [] {
    auto v = base::env_text("TARNWICK_PERFOLD");
    return v ? parse_perfold(*v) : std::vector<std::string>{};
  }();
  return entries;
}

// An "all" entry in the list matches whatever name is asked for; otherwise the comparison is exact
// and case-sensitive.
bool perfold_has(std::string_view entry) {
  for (const auto& e : perf_old_paths())
    if (e == entry || e == "all") return true;
  return false;
}

}  // namespace dev
