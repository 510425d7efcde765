#pragma once
// Per-user files that are symbolic links (a player's stats kept on another
// disk) stay links: base::atomic_write_file writes the file a link leads to,
// beside it, and keeps the link; a link leading to something other than a
// regular file (a device, a named pipe, a folder) is not written through.
// base::keep_file_aside moves the file a link to a regular file leads to, so
// the next write through the link makes it anew.
#include <filesystem>

#include "base/error.hpp"

namespace base {

// Where a write to `path` lands: `path` itself, or, while it is a symbolic
// link, the path it leads to (a relative one read from the link's folder),
// which need not exist. Only the last part of the path is followed; an error
// ("following <path>" with the system's reason) for a loop of links.
Result<std::filesystem::path> link_target(const std::filesystem::path& path);

// What a file of this `st_mode` is when it is no regular file: "a named pipe,
// not a regular file", "a device, ...", "a folder, ...", "a socket, ...".
const char* file_kind(unsigned mode);

}  // namespace base
