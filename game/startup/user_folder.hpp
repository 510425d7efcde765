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

// What this run saves of the player's files, from its environment. A run
// with a test switch set (dev::first_test_switch) is a test run: it saves
// none of them, except the stats where TARNWICK_PROFILEDIR names their
// folder. A player's settings change nothing here.
struct RunSaves {
  std::optional<std::string> test_switch;  // the first one set
  bool stats = true;                       // the stats are saved
  bool user_folder = true;                 // something is saved into the per-user folder
};
RunSaves run_saves();
// The line that says, once at start, that a test run does not save
// (everything or all but the stats); empty for an ordinary run.
std::string run_saves_note(const RunSaves& saves);

// claim_user_folder of the per-user folder for a run that saves into it;
// nothing to hold in one that does not.
UserFolderClaim claim_user_folder_for_run(const RunSaves& saves);

}  // namespace startup
