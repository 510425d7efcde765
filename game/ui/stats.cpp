#include "game/ui/stats.hpp"

#include "engine/core/log.hpp"

#include <mutex>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "base/utf8.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/dev/program_env.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/challenges/challenges.hpp"
#include "game/ui/script.hpp"

namespace ui {
namespace {

using drelk::zone::generic::StringTable;

// A cell that the table's grid holds; null past its columns or values.
const std::string* grid_cell(const StringTable& table, std::uint64_t row, std::uint64_t column) {
  if (column >= table.column_count) return nullptr;
  return table.cell(row, column);
}

// The class table's defaults into the store, then the stats table's, which
// are also the unlock defaults returned.
std::vector<std::pair<std::int32_t, std::int32_t>> table_defaults(const UiContent& content, StatsStore& store) {
  if (const StringTable* classes = find_string_table(content, "mp/classtable.csv"))
    for (std::uint64_t r = 0; r < classes->row_count; ++r) {
      auto index = table_cell_trimmed_i32(*classes, r, 1), value = table_cell_trimmed_i32(*classes, r, 5);
      if (index && value) store.stats[*index] = *value;
    }
  std::vector<std::pair<std::int32_t, std::int32_t>> unlocks;
  if (const StringTable* items = find_string_table(content, "mp/statstable.csv"))
    for (std::uint64_t r = 0; r < items->row_count; ++r) {
      const std::string* marked = grid_cell(*items, r, 3);
      auto index = table_cell_trimmed_i32(*items, r, 1);
      if (!marked || marked->empty() || !index) continue;
      const std::int32_t value = *index < 3000 ? 1 : *index < 3400 ? 0x1F3F : 0xFFEFFFF;
      store.stats[*index] = value;
      unlocks.emplace_back(*index, value);
    }
  return unlocks;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// The first two pieces of a line split at runs of blanks.
std::pair<std::string_view, std::string_view> first_two_pieces(std::string_view line) {
  std::string_view pieces[2];
  std::size_t i = 0;
  for (auto& piece : pieces) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    piece = line.substr(start, i - start);
  }
  return {pieces[0], pieces[1]};
}

std::string escape_value(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

std::string unescape_value(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size() && (v[i + 1] == '\\' || v[i + 1] == 'n')) {
      out.push_back(v[i + 1] == 'n' ? '\n' : '\\');
      ++i;
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

// The text after the last line feed: a line a save never leaves unfinished.
std::string_view unfinished_line(std::string_view text) {
  const std::size_t nl = text.rfind('\n');
  return nl == std::string_view::npos ? text : text.substr(nl + 1);
}

}  // namespace

const char* stats_file_cut_short(std::string_view text) {
  // A save always writes stat 260 and the unlock mode, each line ending in a
  // line feed: a file without them lost its end (a disk that filled up, a
  // crash of the machine while the file was written, a cut copy).
  if (base::trim_ascii(text).empty()) return "it is empty";
  if (!unfinished_line(text).empty()) return "it ends inside a line";
  bool unlock_line = false;
  for (std::size_t at = 0; at < text.size() && !unlock_line;) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    unlock_line = text.substr(at, nl - at).starts_with("dvar tarnwick_unlocks ");
    at = nl + 1;
  }
  if (!unlock_line) return "it ends before its unlock line";
  return nullptr;
}

std::int32_t stat_get(const StatsStore& store, std::int32_t index) {
  auto it = store.stats.find(index);
  return it == store.stats.end() ? 0 : it->second;
}

void stats_set_dvar(StatsStore& store, std::string_view name, std::string_view value) {
  auto it = store.dvars.find(std::string(name));
  if (it != store.dvars.end() && it->second == value) return;
  store.dvars[std::string(name)] = std::string(value);
  store.changed = true;
}

std::string stats_file_text(const StatsStore& store) {
  std::string out;
  for (const auto& [index, value] : store.stats) out += std::to_string(index) + " " + std::to_string(value) + "\n";
  for (const auto& [name, value] : store.dvars) out += "dvar " + name + " " + escape_value(value) + "\n";
  return out;
}

std::size_t stats_file_parse(StatsStore& store, std::string_view text) {
  std::size_t not_understood = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("dvar ")) {
      std::string_view rest = line.substr(5);
      std::size_t sp = rest.find(' ');
      std::string_view name = rest.substr(0, sp);
      // A name without the blank that ends it is not a setting line.
      if (name.empty() || sp == std::string_view::npos) {
        ++not_understood;
        continue;
      }
      std::string_view value = rest.substr(sp + 1);
      store.dvars[base::to_ascii_lower(name)] = unescape_value(value);
      continue;
    }
    auto [first, second] = first_two_pieces(line);
    auto index = base::parse_i32(first);
    auto value = base::parse_i32(second);
    if (index && value) store.stats[*index] = *value;
    else if (!first.empty()) ++not_understood;
  }
  return not_understood;
}

const StringTable* find_string_table(const UiContent& content, std::string_view name) {
  auto it = content.string_tables.find(base::to_ascii_lower(name));
  return it == content.string_tables.end() ? nullptr : &it->second;
}

bool stats_unlock_mode_is_harnak(const StatsStore& store) {
  auto it = store.dvars.find("tarnwick_unlocks");
  return it != store.dvars.end() && it->second == "harnak";
}

StatsStore stats_store_load(const UiContent* content, std::optional<std::filesystem::path> save_path,
                            const std::optional<std::filesystem::path>& read_path, bool persistent) {
  StatsStore store;
  store.stats[260] = 1;
  std::vector<std::pair<std::int32_t, std::int32_t>> unlock_defaults;
  if (content) unlock_defaults = table_defaults(*content, store);
  bool read = false;
  if (read_path) {
    // A file that cannot be read, that holds lines this store does not
    // understand, or that ends short of what a save writes, is kept aside by
    // the first save (base::keep_file_aside).
    const bool own_file = save_path && *save_path == *read_path;
    const char* kept_note = own_file ? "; the file is kept aside at the next save" : "";
    auto text = base::read_user_file(*read_path);
    if (text && *text && base::is_valid_utf8(**text)) {
      const std::size_t not_understood = stats_file_parse(store, **text);
      read = true;
      if (not_understood > 0) {
        eng::log::warn("ui: {} lines of the stats file {} were not understood{}", not_understood, read_path->string(),
                     kept_note);
        if (own_file) store.keep_old_file = true;
      }
      if (own_file)
        if (const char* why = stats_file_cut_short(**text)) {
          // What was read is used; the unlocks follow the player's progress
          // rather than a mode the missing lines may have held.
          if (unfinished_line(**text).starts_with("dvar tarnwick_unlocks")) store.dvars.erase("tarnwick_unlocks");
          eng::log::warn("ui: the stats file {} is damaged ({}); what it holds is used, the unlocks follow the "
                       "progression{}",
                       read_path->string(), why, kept_note);
          store.keep_old_file = true;
        }
    } else if (!text || *text) {
      eng::log::warn("ui: can't read the stats file {} ({}); starting from the defaults{}", read_path->string(),
                   text ? std::string("not UTF-8 text") : text.error().to_string(), kept_note);
      if (own_file) store.keep_old_file = true;
    }
  }
  store.save_path = std::move(save_path);
  store.changed = false;

  // A profile's file read without its unlock line (one cut short, or written
  // by hand) follows the progression: only the line itself unlocks everything.
  // A store that is never saved (developer and test runs) has everything
  // unlocked unless its file says otherwise.
  std::string mode;
  auto env = base::env_text("TARNWICK_UNLOCKS");
  auto file_mode = store.dvars.find("tarnwick_unlocks");
  if (env && (*env == "harnak" || *env == "all"))
    mode = *env;
  else if (read && file_mode != store.dvars.end())
    mode = file_mode->second;
  else
    mode = persistent ? "harnak" : "all";
  stats_set_dvar(store, "tarnwick_unlocks", mode);
  if (mode != "harnak")
    for (auto [index, value] : unlock_defaults) {
      auto [it, added] = store.stats.try_emplace(index, value);
      const std::int32_t want = value | (it->second & 0x10000);
      if (added || it->second != want) {
        it->second = want;
        store.changed = true;
      }
    }
  if (content) challenges::apply_unlocks(store, *content);
  eng::log::info("ui: unlocks: {}", mode);
  return store;
}

std::optional<StatsStore> stats_store_for_path(const StatsStore& current, const UiContent* content,
                                               const std::filesystem::path& path) {
  if (!current.save_path) return std::nullopt;
  return stats_store_load(content, path, path, true);
}

base::Result<void> stats_save_if_dirty(StatsStore& store) {
  if (!store.changed) return {};
  if (!store.save_path) {
    store.changed = false;
    return {};
  }
  const std::filesystem::path& path = *store.save_path;
  auto failed = [&](const base::Error& e) -> base::Result<void> {
    if (!store.save_failed) eng::log::warn("ui: can't save stats to {}: {}", path.string(), e.to_string());
    store.save_failed = true;
    return std::unexpected(e);
  };
  if (path.has_parent_path())
    if (auto made = base::create_folders(path.parent_path()); !made) return failed(made.error());
  if (store.keep_old_file) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      auto aside = base::keep_file_aside(path);
      if (!aside) return failed(aside.error());
      eng::log::warn("ui: the old stats file was kept as {}", aside->string());
    }
    store.keep_old_file = false;
  }
  if (auto written = base::atomic_write_file(path, stats_file_text(store)); !written) return failed(written.error());
  store.changed = false;
  store.save_failed = false;
  return {};
}

std::optional<std::filesystem::path> stats_data_dir() {
  if (auto dir = base::env_text("TARNWICK_PROFILEDIR"); dir && !dir->empty()) return std::filesystem::path(*dir);
  return base::user_data_dir();
}

namespace {
// The menus ask for the active profile while they paint: a warning about the
// same file is written once, not every frame.
void warn_profile_once(const std::string& text) {
  static std::mutex m;
  static std::string last;
  std::lock_guard lock(m);
  if (text == last) return;
  last = text;
  eng::log::warn("{}", text);
}
}  // namespace

namespace {
// What profile.txt says: the active profile's name, and whether the file is
// damaged (unreadable, empty, or naming no folder). The program writes a
// profile's folder name there, and removes the file for the default profile.
struct ProfileFile {
  std::string name;
  bool damaged = false;
};

ProfileFile read_profile_file(const std::filesystem::path& data_dir) {
  const auto path = data_dir / "profile.txt";
  auto text = base::read_user_file(path);
  if (!text) {
    warn_profile_once("ui: " + text.error().to_string() + "; the default profile is used");
    return {{}, true};
  }
  if (!*text) return {};
  std::string name(base::trim_ascii(**text));
  // A name from the file becomes a folder: refuse separators and dot names.
  // An empty file, one holding more than one name, bytes that are no text,
  // or a name that is no folder name was not written by a profile switch:
  // said, and the default profile used.
  if (name.empty() || !base::is_valid_utf8(name) || !base::is_safe_path_component(name) ||
      name.find_first_of("\n\r") != std::string::npos) {
    warn_profile_once("ui: " + path.string() + " is damaged (it names no profile folder: " +
                      base::debug_quote(base::utf8_lossy(name)) + "); the default profile is used");
    return {{}, true};
  }
  std::error_code ec;
  if (!std::filesystem::exists(profile_stats_path(data_dir, name), ec)) {
    warn_profile_once("ui: " + path.string() + " names the profile " + base::debug_quote(name) +
                      ", which has no stats file; the default profile is used");
    return {};
  }
  return {name, false};
}
}  // namespace

std::string profile_file_path(const std::filesystem::path& data_dir) { return read_profile_file(data_dir).name; }

std::filesystem::path profile_stats_path(const std::filesystem::path& data_dir, std::string_view profile) {
  if (profile.empty()) return data_dir / "stats.txt";
  return data_dir / "profiles" / std::string(profile) / "stats.txt";
}

bool stats_use_profile() {
  if (base::env_text("TARNWICK_PROFILEDIR")) return true;
  for (const auto& [name, value] : base::env_all())
    if (name.starts_with("TARNWICK_") && name != "TARNWICK_UNLOCKS" && !dev::env_var_is_benign(name))
      return false;
  return true;
}

StatsStore stats_file_load(const UiContent* content, bool use_profile) {
  auto dir = stats_data_dir();
  if (use_profile && dir) {
    const ProfileFile active = read_profile_file(*dir);
    // A damaged profile.txt is kept aside for the player, as a damaged stats
    // file is, and the default profile is the active one until a switch.
    if (active.damaged) {
      const auto file = *dir / "profile.txt";
      if (auto kept = base::keep_file_aside(file))
        eng::log::warn("ui: the damaged {} is kept as {}", file.string(), kept->string());
      else
        eng::log::warn("ui: {}", kept.error().to_string());
    }
    auto path = profile_stats_path(*dir, active.name);
    return stats_store_load(content, path, path, true);
  }
  std::optional<std::filesystem::path> read;
  if (auto file = base::env_text("TARNWICK_STATSFILE")) read = std::filesystem::path(*file);
  return stats_store_load(content, std::nullopt, read, false);
}

std::optional<std::pair<std::int32_t, std::string>> stat_set_using_table(std::string_view script) {
  auto tokens = menu_script_tokenize(script);
  std::size_t i = 0;
  for (; i < tokens.size(); ++i)
    if (auto* t = std::get_if<ScriptText>(&tokens[i]); t && base::iequals(t->text, "statsetusingtable")) break;
  if (i == tokens.size()) return std::nullopt;
  std::vector<std::string_view> words{"statsetusingtable"};
  for (++i; i < tokens.size(); ++i) {
    if (auto* p = std::get_if<ScriptPunct>(&tokens[i])) {
      if (p->sign == ';') break;
      continue;
    }
    words.push_back(std::get<ScriptText>(tokens[i]).text);
  }
  if (words.size() < 7) return std::nullopt;
  if (!base::iequals(words[2], "tablelookup") || !base::iequals(words[3], "mp/attachmenttable.csv")) return std::nullopt;
  if (words[4] != "4" || words[6] != "9") return std::nullopt;
  auto stat = base::parse_i32(words[1]);
  if (!stat) return std::nullopt;
  const std::int32_t last = *stat % 10 < 0 ? -(*stat % 10) : *stat % 10;  // no negation of the smallest integer
  if (last != 2 && last != 4) return std::nullopt;
  return std::pair{*stat, std::string(words[5])};
}

}  // namespace ui
