#pragma once
// The crash log: every panic, uncaught exception and fatal signal is
// appended to "tarnwick.log" with a backtrace, then handed on to the
// handler that was installed before. A failed GPU read-back is recognised
// as a lost graphics device.
#include <filesystem>
#include <string>
#include <string_view>

namespace device_lost {

// Installs the panic hook, the terminate handler and the fatal-signal
// handlers, each chained to the one it replaces. `log_path` is where the
// entries go (the main log file).
void install_crash_log(std::filesystem::path log_path);

// What the hook does with one panic; exposed for tests. Returns true when
// the panic was a failed GPU read-back (the caller then quits).
bool is_readback_failure(std::string_view message);
std::string readback_failure_line(std::string_view location, std::string_view message);

// Appends one crash entry ("CRASH: " + text, the backtrace) to the log.
void append_crash_entry(const std::filesystem::path& log_path, std::string_view text);

}  // namespace device_lost
