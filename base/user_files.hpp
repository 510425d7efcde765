#pragma once
// Reading files from outside the program (installs, per-user files) with a
// missing file told apart from one that cannot be read; the rule every
// per-user store follows for a file it could not read whole; and the
// clean-up of temporary files that killed runs leave behind.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace base {

// The whole file, none when it is not there, or the error of one that is
// there and cannot be read (no permission, a folder in its place, a read
// error of the disk), reading "reading <path>" with the system's reason as
// cause, as base::read_file's do.
Result<std::optional<std::vector<std::uint8_t>>> read_file_if_present(const std::filesystem::path& path);
Result<std::optional<std::string>> read_text_file_if_present(const std::filesystem::path& path);

// The rule every per-user store (stats, supply drops, campaign progress,
// tuning, the balancing rating) follows for its file: a file that is there
// but cannot be read, or that holds lines the store did not understand, is
// never replaced silently. The store starts from what it could read, warns,
// and before its first save moves the old file aside with keep_file_aside.
//
// Renames `path` to the first free name of "<name>.unreadable",
// "<name>.unreadable.1", ... and returns that name; errors read "keeping
// <path> aside as <name>" with the system's reason.
Result<std::filesystem::path> keep_file_aside(const std::filesystem::path& path);

// Removes the temporary files of writes ("<name>.<pid>-<n>.tmp", as
// base::atomic_write_file and the match recordings name them) in `folder`
// and its sub-folders (to `depth` levels) whose writing process has ended:
// a killed run leaves its temporary file behind, and no one will ever
// rename it. Files of running processes and of this one stay. Returns the
// files removed.
std::vector<std::filesystem::path> remove_stale_temp_files(const std::filesystem::path& folder, int depth = 3);
// The process id in a temporary file's name, none for other names.
std::optional<long> temp_file_writer(const std::filesystem::path& path);

}  // namespace base
