#pragma once
// Finding the installed outside games: a skip list, a per-game path variable,
// the folders the user picked ("game_paths.txt"), Steam's libraries.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"

namespace drelk {

enum class OutsideGame : std::uint8_t { Harnak = 0, Grenmark = 1, Sorrel = 2, Ostvald = 3 };
enum class InstallSource : std::uint8_t { Variable = 0, Remembered = 1, Steam = 2, Guess = 3 };

// The per-game table.
struct GameInfo {
  const char* path_variable;             // "HARNAK_PATH"
  std::vector<std::string_view> skip_tokens;
  const char* key;                       // key in "game_paths.txt"
  const char* title_word;                // in the not-found message
  const char* full_title;                // in the "doesn't look like" message
  const char* executable;                // the multiplayer executable's file name
  const char* steam_folder;              // folder under a library's "steamapps/common"
};
const GameInfo& game_info(OutsideGame game);

using InstallFound = std::pair<std::filesystem::path, InstallSource>;

std::optional<InstallFound> discover_game_install(OutsideGame game);
std::optional<std::filesystem::path> find_game_install(OutsideGame game);
bool validate_game_folder(OutsideGame game, const std::filesystem::path& folder);

// Remembers (or, with no path, forgets) the game's folder. Errors are plain
// texts. A file there that could not be read whole is kept aside first; the
// value then says so (to be shown as a warning), else it is empty.
std::expected<std::string, std::string> save_game_paths(OutsideGame game,
                                                        const std::optional<std::filesystem::path>& picked);

base::Result<std::filesystem::path> drelk_install_dir();
base::Result<std::filesystem::path> peskar_install_dir();
base::Result<std::filesystem::path> tosvik_install_dir();
base::Result<std::filesystem::path> ulkor_install_dir();

// Internals, exposed for tests and the settings page.
using GamePathEntry = std::pair<std::string, std::string>;
std::optional<std::filesystem::path> game_paths_file();
std::vector<GamePathEntry> parse_game_paths(std::string_view text);
std::vector<GamePathEntry> read_game_paths();
// The entries, and what was wrong with a file that is there: one that cannot
// be read or is not UTF-8 text (no entries: "reading <file>: <why>"), or has
// lines that are no entries ("<file>: N lines are not "game = folder"");
// empty when the file is whole or absent.
struct GamePathsRead {
  std::vector<GamePathEntry> entries;
  std::string problem;
};
GamePathsRead read_game_paths_file();
std::optional<std::filesystem::path> remembered_game_folder(OutsideGame game);
// True when TARNWICK_NOGAME names one of the game's skip tokens.
bool game_skipped(OutsideGame game);

// Steam's libraries, built once per process from the Steam roots.
const std::vector<std::filesystem::path>& steam_library_folders();
// The list for the given roots (each root's steamapps/libraryfolders.vdf).
std::vector<std::filesystem::path> steam_libraries_from_roots(const std::vector<std::filesystem::path>& roots);
std::vector<std::filesystem::path> steam_roots();
std::optional<std::string> vdf_library_path(std::string_view line);
std::string folder_compare_key(const std::filesystem::path& path);

// Child `name` of `dir`: the exact name when it exists, else the first entry
// whose name matches ignoring ASCII case, else dir / name (which then does not exist).
std::filesystem::path child_ci(const std::filesystem::path& dir, std::string_view name);

}  // namespace drelk
