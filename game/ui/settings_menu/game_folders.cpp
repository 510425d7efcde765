/*
 * Lets the player choose the install folder of one of four outside games and reports where each
 * install is found. `folder_picker_spawn` claims the single dialog slot and starts
 * `folder_pick_job` on a detached thread, which asks, saves, records a message, empties the status
 * cache and frees the slot last. The row texts read this shared state through accessors that
 * return copies made under a lock, so drawing the menu does not wait for the dialog.
 */
#include "game/ui/settings_menu/game_folders.hpp"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "base/process.hpp"
#include "base/utf8.hpp"
#include "engine/core/log.hpp"

namespace ui::settings_menu {
namespace {

using Clock = std::chrono::steady_clock;

// An empty `checked` means no look has been made yet, while an empty `found` entry after a look
// means that game was not found. One time covers all four games, so they are refreshed together.
struct InstallStatusCache {
  std::optional<Clock::time_point> checked;
  std::optional<drelk::InstallFound> found[4];
};

// Three records, each behind its own lock; nothing takes two at once.
std::mutex picker_lock, last_lock, cache_lock;
std::optional<std::uint8_t> picker_open;
std::optional<FolderPick> last_pick;
InstallStatusCache cache;

// The mask keeps the index within the four games for any value: 5 & 3 is 1.
const drelk::GameInfo& info_of(std::uint8_t game) { return drelk::game_info(GAME_FOLDER_GAMES[game & 3]); }

}  // namespace

std::string folder_dialog_title(std::uint8_t game) {
  const drelk::GameInfo& info = info_of(game);
  return fmt::format("Choose the {} folder (the one with {})", info.full_title, info.executable);
}

std::optional<std::filesystem::path> folder_from_dialog_output(std::string_view out) {
  const std::string text = base::utf8_lossy(out);
  // `folder` is a view into `text`, so the converted string needs a name that outlives it.
  const std::string_view folder = base::trim_ascii(text);
  if (folder.empty()) return std::nullopt;
  return std::filesystem::path(std::string(folder));
}

std::optional<std::filesystem::path> pick_game_folder_dialog(std::uint8_t game) {
  const std::string title = folder_dialog_title(game);
  // Each desktop's own folder chooser, tried in turn until one starts; one
  // that starts and fails or is cancelled is the answer.
  const std::vector<std::string> choosers[] = {
      {"zenity", "--file-selection", "--directory", "--title=" + title},
      {"kdialog", "--title", title, "--getexistingdirectory", "."},
  };
  for (const auto& argv : choosers) {
    const auto run = base::run_capture(argv);
    // No result means the program did not start, so the next chooser gets its turn. A non-zero
    // exit code ends the search instead, or a cancelled dialog would be followed by a second one.
    if (!run) continue;
    if (run->exit_code != 0) return std::nullopt;
    return folder_from_dialog_output(run->out);
  }
  return std::nullopt;
}

void folder_pick_job(std::uint8_t game, const FolderDialog& dialog) {
  const std::optional<std::filesystem::path> folder = dialog(game);
  std::string message;
  if (!folder) {
    message = "No folder chosen.";
  } else if (auto saved = drelk::save_game_paths(GAME_FOLDER_GAMES[game & 3], *folder); saved) {
    message = "Saved. Restart the game to load it.";
    // A successful save can still return text; it goes to the log only, and the player's message
    // stays "Saved."
    if (!saved->empty()) eng::log::warn("game folders: {}", *saved);
  } else {
    message = "Not saved: " + saved.error() + ".";
  }
  eng::log::info("game folders: {}: {}", info_of(game).full_title, message);
  {
    std::lock_guard l(last_lock);
    last_pick = FolderPick{game, message};
  }
  // The slot is freed only after the save, the message and this reset. Whoever sees the dialog
  // closed therefore finds the new message and gets a status checked after the save.
  game_folder_status_forget();
  std::lock_guard l(picker_lock);
  picker_open.reset();
}

bool folder_picker_spawn(std::uint8_t game, FolderDialog dialog) {
  if (game > 3) return false;
  {
    std::lock_guard l(picker_lock);
    // Test and claim happen under one lock, so two callers cannot both find the slot free.
    if (picker_open) return false;
    picker_open = game;
  }
  // The thread outlives this call, so it owns its copy of the dialog. Anything the dialog holds by
  // reference must last until the pick ends.
  std::thread([game, dialog = std::move(dialog)] { folder_pick_job(game, dialog); }).detach();
  return true;
}

std::optional<std::uint8_t> folder_picker_open() {
  std::lock_guard l(picker_lock);
  return picker_open;
}

std::optional<FolderPick> last_folder_pick() {
  std::lock_guard l(last_lock);
  return last_pick;
}

void forget_last_folder_pick() {
  std::lock_guard l(last_lock);
  last_pick.reset();
}

std::optional<drelk::InstallFound> game_folder_status(std::uint8_t game) {
  if (game > 3) return std::nullopt;
  std::lock_guard l(cache_lock);
  const Clock::time_point now = Clock::now();
  // A look at 0 s still answers at 0.5 s; a request at 1.2 s checks all four again. The lock is
  // held meanwhile, so other callers wait for the result.
  if (!cache.checked || now - *cache.checked > std::chrono::seconds(1)) {
    for (std::size_t g = 0; g < 4; ++g) cache.found[g] = drelk::discover_game_install(GAME_FOLDER_GAMES[g]);
    cache.checked = now;
  }
  return cache.found[game];
}

void game_folder_status_forget() {
  std::lock_guard l(cache_lock);
  cache = InstallStatusCache{};
}

std::string game_folder_status_text(std::uint8_t game) {
  if (folder_picker_open() == game) return "Choosing...";
  const auto found = game_folder_status(game);
  if (!found) return "Not found";
  switch (found->second) {
    case drelk::InstallSource::Remembered: return "Your folder";
    case drelk::InstallSource::Steam: return "Found in Steam";
    case drelk::InstallSource::Guess: return "Found";
    case drelk::InstallSource::Variable: break;
  }
  return std::string("Set by ") + info_of(game).path_variable;
}

std::string game_folder_help(std::uint8_t game, std::string_view help) {
  std::string sentence;
  // The last pick's message takes precedence over the found folder, but only on its own game's
  // row. Since one pick is kept, choosing for another game brings this row back to its status.
  if (auto last = last_folder_pick(); last && last->game == game) {
    sentence = last->message;
  } else if (auto found = game_folder_status(game); !found) {
    sentence = fmt::format("Not found. Select to choose its folder (the one with {}).", info_of(game).executable);
  } else {
    sentence = fmt::format("In {}. Select to choose another folder.", found->first.string());
  }
  return std::string(help) + " " + sentence;
}

}  // namespace ui::settings_menu
