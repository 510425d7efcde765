#pragma once
// The player's stats as the menus see them: a store of numbered stats and
// persistent named settings, started from the string tables' defaults and
// the unlock mode, read from a stats file and written back to it
// (atomically) when changed; where the file comes from; and the attachment
// choice recognised in a "statsetusingtable" script.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"
#include "game/content/string_table.hpp"
#include "game/ui/assets/handle.hpp"

namespace drelk::zone::generic {
struct StringTable;
}

namespace ui {

struct StatsStore {
  std::optional<std::filesystem::path> save_path;  // none: never written
  std::map<std::int32_t, std::int32_t> stats;
  std::map<std::string, std::string> dvars;  // persistent named settings
  bool changed = false;
  // The file at the save path was there but could not be read (unreadable
  // or not UTF-8), held lines that were not understood or ended short of
  // what a save writes: the first save moves it aside (base::keep_file_aside)
  // before writing a new one.
  bool keep_old_file = false;
  // The last save failed and its warning was logged; the store stays
  // changed, so the next save tries again, without a second warning.
  bool save_failed = false;
};

// The loaded table of that name (ASCII case-insensitive), or null.
const drelk::zone::generic::StringTable* find_string_table(const UiContent& content, std::string_view name);
// Trimmed cells of a string table (content/string_table.hpp).
using content::table_cell_trimmed;
using content::table_cell_trimmed_i32;
// Whether the store's "tarnwick_unlocks" is exactly "harnak" (the base game's unlock progression).
bool stats_unlock_mode_is_harnak(const StatsStore& store);

std::int32_t stat_get(const StatsStore& store, std::int32_t index);
// Stores a persistent setting; marks the store changed only when the value differs.
void stats_set_dvar(StatsStore& store, std::string_view name, std::string_view value);

// The stats file's text: one "index value" line per stat, then one
// "dvar name value" line per persistent setting (backslash and line feed in a
// value written as \\ and \n so that every setting stays on its line).
std::string stats_file_text(const StatsStore& store);
// Reads the lines written above; lines that do not read are skipped and
// counted (the count is returned; blank lines are not counted).
std::size_t stats_file_parse(StatsStore& store, std::string_view text);
// Why a stats file's text ends short of what a save writes (empty, its last
// line unfinished, no unlock line), or null when it does not.
const char* stats_file_cut_short(std::string_view text);
// A fresh store: stat 260 = 1, the class table's and the stats table's
// defaults (when `content` has them), then the file at `read_path` (a
// missing or unreadable one counts as absent), the unlock mode
// (TARNWICK_UNLOCKS "harnak" or "all", else the file's, else "harnak" for a
// `persistent` profile, new or read without one, and "all" for a store that
// is never saved), the all-unlocked defaults outside "harnak" mode and the
// unlocks of the rank and the challenges. The store's own file cut short
// (stats_file_cut_short) is said in the log and kept aside at the next save;
// an unlock line it left unfinished is not used.
StatsStore stats_store_load(const UiContent* content, std::optional<std::filesystem::path> save_path,
                            const std::optional<std::filesystem::path>& read_path, bool persistent);
// The store of another stats file beside a persistent `current` one; none
// (and no file touched) when `current` is never saved.
std::optional<StatsStore> stats_store_for_path(const StatsStore& current, const UiContent* content,
                                               const std::filesystem::path& path);
// Writes the file when the store is marked changed and has a save path;
// clears the mark on success. A failure logs "ui: can't save stats to
// <path>: <error>" once and keeps the mark, so nothing changed is lost.
base::Result<void> stats_save_if_dirty(StatsStore& store);

// The per-user data folder the stats live in: TARNWICK_PROFILEDIR when set, else base::user_data_dir.
std::optional<std::filesystem::path> stats_data_dir();
// The active profile: the trimmed "profile.txt" of the data folder; the empty
// text (the default profile) when missing, or, with a warning said once,
// when damaged (unreadable, empty, not a safe folder name) or naming a
// profile without a stats file of its own.
std::string profile_file_path(const std::filesystem::path& data_dir);
// "profiles/<name>/stats.txt" below the data folder, or "stats.txt" there for the default profile.
std::filesystem::path profile_stats_path(const std::filesystem::path& data_dir, std::string_view profile);

// Whether the stats come from the profile: no developer test switch among the
// environment's names, or TARNWICK_PROFILEDIR set.
bool stats_use_profile();
// Where the store reads and saves: the profile's file, or with test switches
// the file of TARNWICK_STATSFILE, read only. Reading the profile's, a damaged
// profile.txt is kept aside (base::keep_file_aside) and the default profile used.
StatsStore stats_file_load(const UiContent* content, bool use_profile);

// The stat and attachment key chosen by "statsetusingtable <stat> tablelookup
// mp/attachmenttable.csv 4 <key> 9" (stat ending in 2 or 4), else none.
std::optional<std::pair<std::int32_t, std::string>> stat_set_using_table(std::string_view script);

}  // namespace ui
