#pragma once
// The campaign progress file "campaign.txt" in the per-user data folder:
// four settings named like the base game's console variables, one
// "key=value" line each. The level scripts set them while a mission runs;
// winning a mission saves them.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/error.hpp"

namespace campaign {

using Settings = std::unordered_map<std::string, std::string>;

// The keys kept in the file, in the order they are written.
inline constexpr std::array<std::string_view, 4> kProgressKeys = {"mis_01", "mis_difficulty", "mis_cheat",
                                                                  "g_gameskill"};

// TARNWICK_CAMPAIGN_PROGRESS when set, else "campaign.txt" in the per-user
// data folder; none when neither exists.
std::optional<std::filesystem::path> campaign_progress_path();

// mis_01 "0", mis_difficulty forty "0", mis_cheat "0", g_gameskill "1".
Settings campaign_progress_defaults();

// The defaults with the text's lines over them: split at line feeds (a
// carriage return before one is dropped), each "key = value" split at the
// first '=' and trimmed; unknown keys and lines without '=' are skipped, the
// last line of a key wins. `not_understood`, when given, counts the skipped
// lines that are not blank.
Settings campaign_progress_parse(std::string_view text, std::size_t* not_understood = nullptr);

// The file read: a missing file gives the defaults; a file that cannot be
// read or is not UTF-8 text is an error naming it.
base::Result<Settings> campaign_progress_read(const std::filesystem::path& path);

// The progress settings of the player's file (the defaults, with the error
// logged, when it is bad).
Settings campaign_progress_dvars();

// "key=value\n" for a key the map holds, else nothing.
std::string progress_kv_line(const Settings& settings, std::string_view key);
// The file's text: the lines of the four keys, in order.
std::string campaign_progress_text(const Settings& settings);

// Writes the file through a temporary file and a rename. A file already there
// that cannot be read as progress, or holds lines that are not understood,
// is first kept aside as every per-user store keeps one (base::keep_file_aside).
base::Result<void> campaign_progress_write(const std::filesystem::path& path, const Settings& settings);

// Saves the progress of a won mission. A developer switch in the environment
// keeps the player's own file untouched; a file named by
// TARNWICK_CAMPAIGN_PROGRESS is written all the same. Failures are logged.
void campaign_progress_save(const Settings& settings);

// Loads the progress, sets one key and saves it.
void campaign_progress_set(std::string_view key, std::string_view value);

}  // namespace campaign
