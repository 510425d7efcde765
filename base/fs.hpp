#pragma once
// File helpers. Files that matter are written to a temporary name beside
// them ("<name>.<process>-<n>.tmp", one per writer), flushed and renamed into
// place, and the folder is synced, so a crash leaves the old file or the new,
// never half, and two writers never share a temporary file.
//
// A file that is a symbolic link (a player's stats kept on another disk) stays
// one: the write goes to the file the link leads to, written the same way
// beside it. A link leading to something other than a regular file (a device,
// a named pipe, a folder) is not written through.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace base {

Result<void> atomic_write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
Result<void> atomic_write_file(const std::filesystem::path& path, std::string_view text);

// Where a write to `path` lands: `path` itself, or, while it is a symbolic
// link, the path it leads to (a relative one read from the link's folder),
// which need not exist. Only the last part of the path is followed; an error
// ("following <path>" with the system's reason) for a loop of links.
Result<std::filesystem::path> link_target(const std::filesystem::path& path);

// Creates a folder and its missing parents; the error reads "creating <folder>"
// with the system's reason as cause (also when a file stands in its place).
Result<void> create_folders(const std::filesystem::path& folder);

// Whole file; errors read "reading <path>" with the system's reason as cause.
Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path);
Result<std::string> read_text_file(const std::filesystem::path& path);

// True when a name taken from outside (a map key, a profile name) can safely
// become one path component: not empty, no separators, not "." or "..", no NUL.
bool is_safe_path_component(std::string_view name);

}  // namespace base
