#pragma once
// File helpers. Files that matter are written to a temporary name beside
// them ("<name>.<process>-<n>.tmp", one per writer), flushed and renamed into
// place, and the folder is synced, so a crash leaves the old file or the new,
// never half, and two writers never share a temporary file.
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
