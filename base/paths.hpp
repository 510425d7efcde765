#pragma once
#include <filesystem>
#include <optional>

namespace base {

// The per-user data folder: "tarnwick" inside LOCALAPPDATA when that is set,
// else inside XDG_DATA_HOME, else inside $HOME/.local/share (empty values
// count as unset); none when none of them is set.
std::optional<std::filesystem::path> user_data_dir();

// The per-user cache folder: "cache" inside the per-user data folder; what
// is kept there can always be made again. None without a data folder.
std::optional<std::filesystem::path> user_cache_dir();

// The running program's file (the target of /proc/self/exe); none when it
// cannot be read.
std::optional<std::filesystem::path> executable_path();

}  // namespace base
