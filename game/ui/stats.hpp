#pragma once
// The player's stats as the menus see them: a store of numbered stats and
// persistent named settings read from a stats file and written back to it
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

namespace ui {

struct StatsStore {
  std::optional<std::filesystem::path> save_path;  // none: never written
  std::map<std::int32_t, std::int32_t> stats;
  std::map<std::string, std::string> dvars;  // persistent named settings
  bool changed = false;
};

std::int32_t stat_get(const StatsStore& store, std::int32_t index);
// Stores a persistent setting; marks the store changed only when the value differs.
void stats_set_dvar(StatsStore& store, std::string_view name, std::string_view value);

// The stats file's text: one "index value" line per stat, then one
// "dvar name value" line per persistent setting (backslash and line feed in a
// value written as \\ and \n so that every setting stays on its line).
std::string stats_file_text(const StatsStore& store);
// Reads the lines written above; lines that do not read are skipped.
void stats_file_parse(StatsStore& store, std::string_view text);
// A fresh store reading `read_path` (a missing file leaves it empty) and saving to `save_path`.
StatsStore stats_store_load(std::optional<std::filesystem::path> save_path,
                            const std::optional<std::filesystem::path>& read_path);
// Writes the file when the store is marked changed and has a save path; clears the mark on success.
base::Result<void> stats_save_if_dirty(StatsStore& store);

// The per-user data folder the stats live in: TARNWICK_PROFILEDIR when set, else base::user_data_dir.
std::optional<std::filesystem::path> stats_data_dir();
// The active profile: the trimmed "profile.txt" of the data folder; the empty
// text (the default profile) when missing, empty, not a safe folder name or
// without a stats file of its own.
std::string profile_file_path(const std::filesystem::path& data_dir);
// "profiles/<name>/stats.txt" below the data folder, or "stats.txt" there for the default profile.
std::filesystem::path profile_stats_path(const std::filesystem::path& data_dir, std::string_view profile);

// Whether the stats come from the profile: no developer test switch among the
// environment's names, or TARNWICK_PROFILEDIR set.
bool stats_use_profile();
// Where the store reads and saves: the profile's file, or with test switches
// the file of TARNWICK_STATSFILE, read only.
StatsStore stats_file_load(bool use_profile);

// The stat and attachment key chosen by "statsetusingtable <stat> tablelookup
// mp/attachmenttable.csv 4 <key> 9" (stat ending in 2 or 4), else none.
std::optional<std::pair<std::int32_t, std::string>> stat_set_using_table(std::string_view script);

}  // namespace ui
