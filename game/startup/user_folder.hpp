#pragma once
// One program at a time on the per-user folder. Two programs playing on one
// folder would each save what it had read at its start, and the later save
// would undo the other's progress; the second program is refused instead.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "base/user_files.hpp"

namespace startup {

// The refusal text of a second program on `folder`.
std::string user_folder_in_use_text(const std::filesystem::path& folder);

// What start-up does about the per-user folder: hold its lock for the
// program's life (none when there is no folder to guard: a test run, which
// never writes the player's files, or no per-user folder at all), or refuse
// the start with the text to show.
struct UserFolderRefused {
  std::string message;
};
using UserFolderClaim = std::variant<std::optional<base::FolderLock>, UserFolderRefused>;

// Creates the folder when missing, then takes its lock. A folder that cannot
// be created or locked (a read-only disk, a file system without locks) is no
// reason to refuse a start: the program plays unguarded and says so.
UserFolderClaim claim_user_folder(const std::optional<std::filesystem::path>& folder);

// claim_user_folder of the per-user folder for an ordinary run; nothing to
// hold in a test run.
UserFolderClaim claim_user_folder_for_run();

}  // namespace startup
