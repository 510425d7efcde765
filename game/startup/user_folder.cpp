#include "game/startup/user_folder.hpp"

#include "base/fs.hpp"
#include "base/paths.hpp"
#include "engine/core/log.hpp"
#include "base/env.hpp"
#include "game/dev/program_env.hpp"
#include "game/ui/stats.hpp"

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

RunSaves run_saves() {
  RunSaves saves;
  saves.test_switch = dev::first_test_switch();
  // A test run saves the stats all the same where TARNWICK_PROFILEDIR names
  // their folder (ui::stats_use_profile): that folder, not the per-user one.
  saves.stats = !saves.test_switch || ui::stats_use_profile();
  saves.user_folder = !saves.test_switch || (saves.stats && !base::env_text("TARNWICK_PROFILEDIR"));
  return saves;
}

std::string run_saves_note(const RunSaves& saves) {
  if (!saves.test_switch) return {};
  const std::string head = "startup: " + *saves.test_switch + " is a developer's test switch: ";
  if (!saves.stats) return head + "this run saves none of the player's progress and leaves the player files to other programs";
  return head + "this run saves only the stats";
}

UserFolderClaim claim_user_folder_for_run(const RunSaves& saves) {
  // A test run that writes none of the player's files leaves the folder
  // free, so test runs side by side on one account stay allowed.
  if (!saves.user_folder) return std::optional<base::FolderLock>();
  return claim_user_folder(base::user_data_dir());
}

}  // namespace startup
