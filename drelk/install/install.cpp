/*
 * Locates the folder of an installed outside game and keeps the player's own picks in a small text
 * file. Discovery tries the game's path variable, then the saved pick, then the Steam libraries,
 * and takes a candidate only when validate_game_folder accepts its layout, so a stale setting
 * falls through to the next source. The skip list is checked before all of these. Saving validates
 * the pick, merges it with the old entries, moves a damaged file aside and rewrites the whole
 * file. Saved picks are read afresh for each search, while the Steam list is built once per
 * process.
 */
#include "drelk/install/install.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/ascii.hpp"
#include "base/env.hpp"
#include "base/fs.hpp"
#include "base/paths.hpp"
#include "base/user_files.hpp"
#include "base/utf8.hpp"

namespace drelk {
namespace fs = std::filesystem;

namespace {

// The rows follow the numeric values of OutsideGame, because game_info indexes by them, and
// game_rank turns the same order into the order of lines in the saved file. Keys and skip tokens
// must be lower case: they are compared with text that has already been lowered.
const GameInfo kGames[4] = {
    {"HARNAK_PATH", {"harnak", "drelk"}, "harnak", "Harnak", "Harnak", "harnak_mp.exe", "Harnak"},
    {"GRENMARK_PATH", {"grenmark", "gren", "peskar"}, "grenmark", "Grenmark", "Grenmark", "grenmark_mp.exe", "Grenmark"},
    {"SORREL_PATH", {"sorrel", "tosvik"}, "sorrel", "Sorrel", "Sorrel", "sorrel_mp.exe", "Sorrel"},
    {"OSTVALD_PATH", {"ostvald", "ulkor"}, "ostvald", "Ostvald", "Ostvald", "ostvald_mp.exe", "Ostvald"},
};

// The error_code overload turns a failed query into false instead of an exception.
bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}
bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Lines split at "\n" with one "\r" before it dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The bound is <= so that text ending in a newline still yields its last, empty line: "a\r\nb\n"
  // gives "a", "b" and "". The results are views into text, which must outlive them.
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

std::string display(const fs::path& p) { return base::utf8_lossy(p.native()); }

}  // namespace

// The mask keeps the index within the four rows whatever value was cast to OutsideGame.
const GameInfo& game_info(OutsideGame game) { return kGames[static_cast<std::uint8_t>(game) & 3]; }

fs::path child_ci(const fs::path& dir, std::string_view name) {
  fs::path exact = dir / fs::path(std::string(name));
  // On a case-sensitive disk "main" and "MAIN" can both exist, so the exact spelling is tried
  // before the scan, whose order is unspecified.
  if (path_exists(exact)) return exact;
  std::error_code ec;
  // If dir is missing or can't be listed, ec is set, the loop does not run and the plain joined
  // path comes back. Callers can therefore nest calls and test just the final result.
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string fname = it->path().filename().native();
    if (base::iequals(fname, name)) return it->path();
  }
  return exact;
}

bool game_skipped(OutsideGame game) {
  auto value = base::env_text("TARNWICK_NOGAME");
  if (!value) return false;
  const auto& tokens = game_info(game).skip_tokens;
  std::string_view rest = *value;
  for (;;) {
    // With no comma left, npos makes substr take the whole remainder, and the loop ends after that
    // piece. " HARNAK ,foo" gives "harnak" and "foo"; empty pieces match nothing, since no token
    // is empty.
    std::size_t comma = rest.find(',');
    std::string piece = base::to_ascii_lower(base::trim_unicode(rest.substr(0, comma)));
    if (std::find(tokens.begin(), tokens.end(), piece) != tokens.end()) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

// Every game needs a "main" folder; what "zone" must hold differs. The tests do not exclude one
// another: a folder that passes for Grenmark also passes for Harnak, which asks for less.
bool validate_game_folder(OutsideGame game, const fs::path& folder) {
  if (!is_dir(child_ci(folder, "main"))) return false;
  fs::path zone = child_ci(folder, "zone");
  switch (game) {
    case OutsideGame::Harnak:
      return is_dir(zone);
    case OutsideGame::Grenmark:
      return is_dir(zone) && is_dir(child_ci(zone, "common"));
    case OutsideGame::Sorrel:
    case OutsideGame::Ostvald: {
      std::error_code ec;
      // Looks one level down: "zone/english/common_mp.ff" counts whatever the subfolder is called,
      // but "zone/common_mp.ff" does not, because the name is looked up inside each entry of zone.
      fs::directory_iterator it(zone, ec), end;
      if (ec) return false;
      for (; it != end; it.increment(ec)) {
        if (ec) break;
        if (path_exists(child_ci(it->path(), "common_mp.ff"))) return true;
      }
      return false;
    }
  }
  return false;
}

std::optional<fs::path> game_paths_file() {
  auto dir = base::user_data_dir();
  if (!dir) return std::nullopt;
  return *dir / "game_paths.txt";
}

std::vector<GamePathEntry> parse_game_paths(std::string_view text) {
  std::vector<GamePathEntry> out;
  for (std::string_view line : split_lines(text)) {
    std::string_view t = base::trim_unicode(line);
    if (!t.empty() && t.front() == '#') continue;
    // The first "=" splits the line, so a folder may contain one itself: "harnak = /a=b" gives
    // "/a=b".
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string key = base::to_ascii_lower(base::trim_unicode(line.substr(0, eq)));
    std::string_view value = base::trim_unicode(line.substr(eq + 1));
    while (!value.empty() && value.front() == '"') value.remove_prefix(1);
    while (!value.empty() && value.back() == '"') value.remove_suffix(1);
    // A value made of nothing but quotes is empty by now and drops the line. The key is not
    // checked: unknown, empty and repeated keys stay in file order, which lets save_game_paths
    // write back entries it does not know.
    if (value.empty()) continue;
    out.emplace_back(std::move(key), std::string(value));
  }
  return out;
}

namespace {
// Lines that are neither blank, a comment nor an entry with a value.
std::size_t game_paths_lines_not_understood(std::string_view text) {
  // Values must be stripped here just as in parse_game_paths, or the two would disagree over which
  // lines are entries. The key plays no part: "=v" counts as understood.
  std::size_t n = 0;
  for (std::string_view line : split_lines(text)) {
    std::string_view t = base::trim_unicode(line);
    if (t.empty() || t.front() == '#') continue;
    const std::size_t eq = line.find('=');
    std::string_view value =
        eq == std::string_view::npos ? std::string_view() : base::trim_unicode(line.substr(eq + 1));
    while (!value.empty() && value.front() == '"') value.remove_prefix(1);
    while (!value.empty() && value.back() == '"') value.remove_suffix(1);
    if (value.empty()) ++n;
  }
  return n;
}
}  // namespace

GamePathsRead read_game_paths_file() {
  GamePathsRead out;
  auto file = game_paths_file();
  if (!file) return out;
  // A file that cannot be used (a named pipe, one too large, one that is not
  // UTF-8 text) gives no entries, and says why; save_game_paths keeps it
  // aside before it writes.
  auto text = base::read_user_text(*file);
  if (!text) {
    out.problem = text.error().to_string();
    return out;
  }
  // The read succeeded but holds no text: the file is absent, which is no problem to report.
  if (!*text) return out;
  out.entries = parse_game_paths(**text);
  if (const std::size_t n = game_paths_lines_not_understood(**text); n > 0)
    out.problem = display(*file) + ": " + std::to_string(n) + (n == 1 ? " line is" : " lines are") +
                  " not \"game = folder\"";
  return out;
}

std::vector<GamePathEntry> read_game_paths() { return read_game_paths_file().entries; }

std::optional<fs::path> remembered_game_folder(OutsideGame game) {
  // Of repeated keys the first in the file wins. The folder comes back as saved, unchecked;
  // discover_game_install validates it.
  const std::string_view key = game_info(game).key;
  for (auto& [k, v] : read_game_paths())
    if (k == key) return fs::path(v);
  return std::nullopt;
}

std::optional<std::string> vdf_library_path(std::string_view line) {
  std::string_view t = base::trim_unicode(line);
  if (t.substr(0, 6) != "\"path\"") return std::nullopt;
  t = base::trim_unicode(t.substr(6));
  // The length check stops a lone quote from serving as both the opening and the closing one.
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') return std::nullopt;
  t = t.substr(1, t.size() - 2);
  std::string out;
  // A doubled backslash becomes one and a single one passes through, so D:\\Games in the file
  // gives D:\Games.
  for (std::size_t i = 0; i < t.size(); ++i) {
    out.push_back(t[i]);
    if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == '\\') ++i;
  }
  return out;
}

// Makes a key for comparing folders, not a path to open: "/Lib2/" becomes "\lib2", the same as for
// "/lib2".
std::string folder_compare_key(const fs::path& path) {
  std::string s = display(path);
  std::replace(s.begin(), s.end(), '/', '\\');
  while (!s.empty() && s.back() == '\\') s.pop_back();
  base::make_ascii_lower(s);
  return s;
}

// Linux has no registry: Steam's folder is one of the places a Linux client uses.
std::vector<fs::path> steam_roots() {
  std::vector<fs::path> roots;
  if (auto home = base::env_text("HOME"); home && !home->empty()) {
    roots.push_back(fs::path(*home) / ".steam" / "steam");
    roots.push_back(fs::path(*home) / ".local" / "share" / "Steam");
  }
  return roots;
}

std::vector<fs::path> steam_libraries_from_roots(const std::vector<fs::path>& roots) {
  std::vector<fs::path> list;
  std::vector<std::string> keys;
  // Keeps the first spelling of a folder and the order in which folders turn up; later spellings
  // with the same key are dropped.
  auto add = [&](const fs::path& p) {
    std::string k = folder_compare_key(p);
    if (std::find(keys.begin(), keys.end(), k) != keys.end()) return;
    keys.push_back(std::move(k));
    list.push_back(p);
  };
  for (const fs::path& root : roots) {
    // not a per-user file: the store's list of library folders in its own root
    auto text = base::read_text_file(child_ci(child_ci(root, "steamapps"), "libraryfolders.vdf"));
    // A root whose list can't be read is left out altogether, even if the folder itself exists.
    if (!text) continue;
    // Held in a named variable because the lines below are views into it.
    std::string decoded = base::utf8_lossy(*text);
    add(root);
    for (std::string_view line : split_lines(decoded))
      if (auto p = vdf_library_path(line)) add(fs::path(*p));
  }
  return list;
}

const std::vector<fs::path>& steam_library_folders() {
  // Filled on the first call, so a later change of HOME or of Steam's files is not seen by this
  // process.
  static const std::vector<fs::path> list = steam_libraries_from_roots(steam_roots());
  return list;
}

std::optional<InstallFound> discover_game_install(OutsideGame game) {
  // The skip list wins over everything, even an explicit path variable.
  if (game_skipped(game)) return std::nullopt;
  const GameInfo& info = game_info(game);
  if (const char* raw = std::getenv(info.path_variable)) {
    fs::path p(raw);
    if (validate_game_folder(game, p)) return InstallFound{p, InstallSource::Variable};
  }
  if (auto p = remembered_game_folder(game); p && validate_game_folder(game, *p))
    return InstallFound{*p, InstallSource::Remembered};
  for (const fs::path& lib : steam_library_folders()) {
    fs::path c = child_ci(child_ci(child_ci(lib, "steamapps"), "common"), info.steam_folder);
    if (validate_game_folder(game, c)) return InstallFound{c, InstallSource::Steam};
  }
  // Drive-letter guesses have no meaning on this platform.
  return std::nullopt;
}

std::optional<fs::path> find_game_install(OutsideGame game) {
  auto found = discover_game_install(game);
  if (!found) return std::nullopt;
  return std::move(found->first);
}

namespace {
// When the search fails, the saved file is read again for its problem text, which the search
// itself drops. A skipped game gets no such note, because the skip list alone explains why it is
// missing.
base::Result<fs::path> install_dir(OutsideGame game) {
  if (auto p = find_game_install(game)) return *p;
  const GameInfo& info = game_info(game);
  std::string message = std::string("could not find a ") + info.title_word + " install; pick its folder (the one with " +
                        info.executable + ") in the launcher's or Options' Game Folders, or set " + info.path_variable;
  // The folders the player picked may be what is missing: say why they were not used.
  if (!game_skipped(game))
    if (std::string problem = read_game_paths_file().problem; !problem.empty())
      message += " (the saved game folders were not all read: " + problem + ")";
  return base::fail(message);
}

// Known keys rank 1 to 4 in table order; 0 puts unknown keys ahead of them when sorted.
int game_rank(std::string_view key) {
  for (int i = 0; i < 4; ++i)
    if (key == kGames[i].key) return i + 1;
  return 0;
}
}  // namespace

base::Result<fs::path> drelk_install_dir() { return install_dir(OutsideGame::Harnak); }
base::Result<fs::path> peskar_install_dir() { return install_dir(OutsideGame::Grenmark); }
base::Result<fs::path> tosvik_install_dir() { return install_dir(OutsideGame::Sorrel); }
base::Result<fs::path> ulkor_install_dir() { return install_dir(OutsideGame::Ostvald); }

std::expected<std::string, std::string> save_game_paths(OutsideGame game, const std::optional<fs::path>& picked) {
  const GameInfo& info = game_info(game);
  std::optional<std::string> value;
  if (picked) {
    const fs::path& p = *picked;
    std::error_code ec;
    std::vector<fs::path> candidates;
    fs::path folder = p;
    bool usable = true;
    // A picked file, such as the game's executable, stands for its folder. A bare file name has no
    // parent, so no candidate is left and the pick is refused.
    if (fs::is_regular_file(p, ec)) {
      folder = p.parent_path();
      if (folder.empty()) usable = false;
    }
    if (usable) {
      // The folder is tried before its parent. Picking "h/main" saves "h": there is no
      // "h/main/main", so the first candidate fails and the second passes.
      candidates.push_back(folder);
      // "h/main/" names the folder main: its parent is "h", not "h/main".
      fs::path named = folder;
      while (named.filename().empty() && named.has_relative_path()) named = named.parent_path();
      if (named.has_parent_path() && named.parent_path() != named) candidates.push_back(named.parent_path());
    }
    for (const fs::path& c : candidates)
      if (validate_game_folder(game, c)) {
        value = display(c);
        break;
      }
    // Refused before the saved file is touched, so a bad pick changes nothing.
    if (!value)
      return std::unexpected(display(p) + " doesn't look like " + info.full_title + " (the folder with " +
                             info.executable + ", main and zone in it)");
  }
  auto file = game_paths_file();
  if (!file) return std::unexpected(std::string("no LOCALAPPDATA folder"));
  // A file that cannot be read, or has lines that are no entries, is kept
  // aside before it is replaced, as every per-user file is (base::keep_file_aside).
  std::string note;
  // A failed result means the file can't be read; a good result with no content means there is
  // none, which leaves no entries and nothing to keep aside.
  auto present = base::read_user_file(*file);
  std::vector<GamePathEntry> entries;
  if (present && *present && base::is_valid_utf8(**present)) entries = parse_game_paths(**present);
  if (!present || (*present && (!base::is_valid_utf8(**present) || game_paths_lines_not_understood(**present) > 0))) {
    auto kept = base::keep_file_aside(*file);
    // If the old file can't be kept, the save stops here instead of overwriting it.
    if (!kept) {
      const base::Error* why = kept.error().cause();
      return std::unexpected("can't keep " + display(*file) +
                             " aside: " + (why ? why->message() : kept.error().message()));
    }
    note = display(*file) + " could not be read whole; it was kept as " + display(*kept);
  }
  // Removes every entry for this game, repeated ones included; with nothing picked, this alone is
  // the forgetting.
  std::erase_if(entries, [&](const GamePathEntry& e) { return e.first == info.key; });
  if (value) entries.emplace_back(info.key, *value);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const GamePathEntry& a, const GamePathEntry& b) { return game_rank(a.first) < game_rank(b.first); });
  // The text is built anew from the entries, so comments in the old file are not carried over. The
  // leading "#" makes the parser skip this header.
  std::string text = "# Where your Wrenfall games are installed (set from the launcher or Options > Game Folders).\n";
  for (auto& [k, v] : entries) text += k + " = " + v + "\n";
  std::error_code ec;
  fs::create_directories(file->parent_path(), ec);
  if (ec) return std::unexpected("can't create " + display(file->parent_path()) + ": " + ec.message());
  // Written through a temporary name so a crash never leaves half a file.
  if (auto w = base::atomic_write_file(*file, text); !w) {
    const base::Error* why = w.error().cause();
    return std::unexpected("can't save " + display(*file) + ": " + (why ? why->message() : w.error().message()));
  }
  return note;
}

}  // namespace drelk
