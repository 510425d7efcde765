#pragma once
// The crash log: every panic, uncaught exception and fatal signal is
// appended to "tarnwick.log" with a backtrace, then handed on to the
// handler that was installed before. A failed GPU read-back is recognised
// as a lost graphics device. Running out of memory is no crash: it ends the
// program with one line and exit status 1.
#include <filesystem>
#include <string>
#include <string_view>

namespace device_lost {

// Installs the panic hook, the terminate handler, the fatal-signal handlers
// (each chained to the one it replaces) and the out-of-memory end.
// `log_path` is where the entries go (the main log file).
void install_crash_log(std::filesystem::path log_path);

// The one out-of-memory end of the program: every failed allocation through
// operator new (the allocator calls it before any std::bad_alloc could be
// thrown), and a bad_alloc or a thread the system could not start that
// reached the terminate handler, ends here. It writes kOutOfMemoryLine to
// the log file and standard error without allocating, and ends the process
// with status 1; another thread that runs out meanwhile waits for that end.
inline constexpr std::string_view kOutOfMemoryLine =
    "startup: out of memory: a memory request was refused (a memory limit such as ulimit -v, or a full system); the "
    "game has to close";
[[noreturn]] void end_out_of_memory();

// What the hook does with one panic; exposed for tests. Returns true when
// the panic was a failed GPU read-back (the caller then quits).
bool is_readback_failure(std::string_view message);
std::string readback_failure_line(std::string_view location, std::string_view message);

// Appends one crash entry ("CRASH: " + text, the backtrace) to the log.
void append_crash_entry(const std::filesystem::path& log_path, std::string_view text);

}  // namespace device_lost
