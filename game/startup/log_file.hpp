#pragma once
// The game's log file: the previous run's log is kept beside it, a file that
// cannot be opened is said on standard error, and a start refused for a bad
// command-line value is logged as an error (not as a crash).
#include <filesystem>
#include <string_view>

namespace startup {

// "tarnwick.old.log" in the folder of `log_path`.
std::filesystem::path previous_log_path(const std::filesystem::path& log_path);

// Moves the last run's log to previous_log_path (replacing the one before).
// Returns true when this run's log may be appended to (nothing is left at
// `log_path`), false when the old file stayed and must be emptied instead.
bool keep_previous_log(const std::filesystem::path& log_path);

// Adds the log file as the log's extra layer. When it cannot be opened, one
// line on standard error says so and the game logs to the console alone.
void open_log_file_layer(const std::filesystem::path& log_path, bool append);

// Writes a refused start to the log file as an error line, not to the console
// (the caller has written the message there).
void log_refused_start(const std::filesystem::path& log_path, bool append, std::string_view message);

}  // namespace startup
