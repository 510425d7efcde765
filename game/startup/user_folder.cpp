#include "game/startup/user_folder.hpp"

#include "base/fs.hpp"
#include "base/paths.hpp"
#include "engine/core/log.hpp"
#include "game/dev/program_env.hpp"

namespace startup {

std::string user_folder_in_use_text(const std::filesystem::path& folder) {
  return "Tarnwick is already running with the player files in " + folder.string() +
         "; close it before starting another, or the two would overwrite each other's progress.";
}

UserFolderClaim claim_user_folder(const std::optional<std::filesystem::path>& folder) {
  if (!folder) return std::optional<base::FolderLock>();
  // Logged before the log file opens: the file gets these lines when it does.
  if (auto made = base::create_folders(*folder); !made) {
    eng::log::warn("startup: {}; another program on the same player files is not prevented", made.error().to_string());
    return std::optional<base::FolderLock>();
  }
  auto lock = base::lock_folder(*folder);
  if (!lock) {
    eng::log::warn("startup: {}; another program on the same player files is not prevented", lock.error().to_string());
    return std::optional<base::FolderLock>();
  }
  if (!lock->has_value()) return UserFolderRefused{user_folder_in_use_text(*folder)};
  return std::move(*lock);
}

UserFolderClaim claim_user_folder_for_run() {
  // A test run (a program variable set) writes none of the player's files,
  // so test runs side by side on one account stay allowed.
  if (dev::program_env_vars()) return std::optional<base::FolderLock>();
  return claim_user_folder(base::user_data_dir());
}

}  // namespace startup
