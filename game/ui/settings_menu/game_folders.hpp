#pragma once
// The Game Folders page: where each outside game's install was found, and a
// folder dialog (run on a thread of its own, so the menus keep drawing) that
// saves the player's choice for the next start.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "drelk/install/install.hpp"

namespace ui::settings_menu {

// The games of the page's rows, by the game index of the game-folder entries.
inline constexpr drelk::OutsideGame GAME_FOLDER_GAMES[4] = {drelk::OutsideGame::Harnak, drelk::OutsideGame::Grenmark,
                                                            drelk::OutsideGame::Sorrel, drelk::OutsideGame::Ostvald};

// Asks the player for a game's folder; blocks until the choice is made.
using FolderDialog = std::function<std::optional<std::filesystem::path>(std::uint8_t game)>;

// The system folder dialog: the first of the desktop's folder-choosing
// programs that can be started, given the game's title and executable in
// its title. nullopt when none starts, it fails or the player cancels.
std::optional<std::filesystem::path> pick_game_folder_dialog(std::uint8_t game);
// The dialog's title for a game.
std::string folder_dialog_title(std::uint8_t game);
// A dialog program's output as a folder: trimmed, invalid UTF-8 replaced;
// nullopt when empty.
std::optional<std::filesystem::path> folder_from_dialog_output(std::string_view out);

// Starts `folder_pick_job` on a detached thread unless a dialog is open
// (then it does nothing). Returns whether it started one.
bool folder_picker_spawn(std::uint8_t game, FolderDialog dialog = pick_game_folder_dialog);
// The pick: asks, saves, logs "game folders: {title}: {message}", keeps the
// message for the row's help line, empties the status cache and closes.
void folder_pick_job(std::uint8_t game, const FolderDialog& dialog);

// The game whose dialog is open.
std::optional<std::uint8_t> folder_picker_open();
struct FolderPick {
  std::uint8_t game = 0;
  std::string message;
};
std::optional<FolderPick> last_folder_pick();
// Forgets the last pick, as in a fresh start of the program.
void last_folder_pick_forget();

// Where the game's install was found and how, checked again at most once a
// second (and at once after a pick).
std::optional<drelk::InstallFound> game_folder_status(std::uint8_t game);
// Empties the status cache: the next request checks all four games again.
void game_folder_status_forget();
// The row's short status: "Choosing...", "Not found", "Your folder", ...
std::string game_folder_status_text(std::uint8_t game);
// The row's help line: its help text, a blank and the folder's status sentence.
std::string game_folder_help(std::uint8_t game, std::string_view help);

}  // namespace ui::settings_menu
