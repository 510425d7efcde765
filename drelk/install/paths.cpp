/*
 * Builds file lists and paths below an install folder given by the caller, going down one path
 * part at a time through child_ci. Map, zone and language names are checked with safe_name before
 * they are joined to a folder. Folder walks use std::error_code: list_archives reports a folder it
 * cannot open as an error, while drelk_list_usermaps and drelk_list_zone_fastfiles give an empty
 * list. For tosvik, the install language decides the folder order in tosvik_zone_paths, and
 * tosvik_zone_path takes the first hit.
 */
#include "drelk/install/paths.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/ascii.hpp"
#include "base/fs.hpp"
#include "base/utf8.hpp"
#include "drelk/install/install.hpp"

namespace drelk {
namespace fs = std::filesystem;

namespace {

// A missing path or a failed status query counts as "not a regular file", since the error_code
// overload returns false and does not throw.
bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Only the text after the last dot counts, so "a.b.QZD" matches. A name that is nothing but ".qzd"
// has its dot at 0 and is refused.
bool has_archive_extension(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  return base::iequals(std::string_view(name).substr(dot + 1), "qzd");
}

// Directory iteration has no fixed order, so sorting by name bytes makes the result repeatable and
// independent of the locale.
void sort_paths(PathList& list) {
  std::sort(list.begin(), list.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
}

// A map or zone name taken from outside becomes a file name only when it
// cannot leave the folder it is joined to.
bool safe_name(std::string_view name) { return base::is_safe_path_component(name); }

}  // namespace

base::Result<PathList> list_archives(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return base::fail(base::Error("listing " + base::utf8_lossy(folder.native()), base::Error(ec.message())));
  PathList out;
  for (; it != end; it.increment(ec)) {
    // An error in the middle of the walk ends it, and the entries found so far are still returned.
    if (ec) break;
    if (has_archive_extension(it->path().filename().native())) out.push_back(it->path());
  }
  sort_paths(out);
  return out;
}

fs::path drelk_main_dir(const fs::path& install) { return child_ci(install, "main"); }

base::Result<PathList> drelk_list_main_archives(const fs::path& install) { return list_archives(drelk_main_dir(install)); }

std::vector<std::string> drelk_list_usermaps(const fs::path& install) {
  std::vector<std::string> out;
  fs::path usermaps = child_ci(install, "usermaps");
  std::error_code ec;
  fs::directory_iterator it(usermaps, ec), end;
  if (ec) return out;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().native();
    if (!base::is_valid_utf8(name)) continue;
    // A folder "foo" counts as a map only if it holds "foo.ff"; a plain file in usermaps fails the
    // same test.
    if (is_regular(it->path() / (name + ".ff"))) out.push_back(std::move(name));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// An empty map name is allowed and lists the usermaps folder itself. A refused name or a folder
// that cannot be listed gives an empty list, so drelk_map_archives still succeeds for a map with
// no folder of its own.
PathList drelk_list_usermap_archives(const fs::path& install, std::string_view map) {
  if (!map.empty() && !safe_name(map)) return {};
  auto list = list_archives(child_ci(install, "usermaps") / std::string(map));
  return list ? std::move(*list) : PathList{};
}

// The main archives come first and the map's own follow; each group is sorted by itself, not the
// whole. Only a failure to list "main" is returned as an error.
base::Result<PathList> drelk_map_archives(const fs::path& install, std::string_view map) {
  PathList out = TW_TRY(drelk_list_main_archives(install));
  PathList own = drelk_list_usermap_archives(install, map);
  out.insert(out.end(), own.begin(), own.end());
  return out;
}

fs::path drelk_map_fastfile_path(const fs::path& install, std::string_view map) {
  std::string file = std::string(map) + ".ff";
  fs::path english = child_ci(child_ci(install, "zone"), "english");
  // A name with a separator or ".." would reach outside the install: it gets
  // a path that cannot exist there, so the open fails with the path named.
  if (!safe_name(file)) return english / "invalid map name";
  fs::path p1 = child_ci(english, file);
  if (is_regular(p1)) return p1;
  // A "_load" fastfile lives in the folder of its base map: "foo_load" is looked up as
  // usermaps/foo/foo_load.ff. The name "_load" alone leaves an empty folder, and the file is then
  // looked up directly in usermaps.
  std::string_view folder = map;
  if (map.size() >= 5 && map.ends_with("_load")) folder.remove_suffix(5);
  // The folder needs its own check because it differs from the name tested above: ".._load" is cut
  // down to "..".
  if (folder.empty() || safe_name(folder)) {
    fs::path usermaps = child_ci(install, "usermaps");
    fs::path p2 = child_ci(folder.empty() ? usermaps : child_ci(usermaps, folder), file);
    if (is_regular(p2)) return p2;
  }
  // With no hit in either place the zone/english path is returned, so the caller must expect that
  // it may not exist.
  return p1;
}

PathList drelk_list_zone_fastfiles(const fs::path& install) {
  const fs::path english = child_ci(child_ci(install, "zone"), "english");
  std::error_code ec;
  fs::directory_iterator it(english, ec), end;
  PathList out;
  if (ec) return out;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    // The size test keeps out a file named just ".ff", which has no zone name.
    if (name.size() > 3 && base::iequals(std::string_view(name).substr(name.size() - 3), ".ff") && is_regular(it->path()))
      out.push_back(it->path());
  }
  sort_paths(out);
  return out;
}

base::Result<PathList> tosvik_list_main_archives(const fs::path& install) { return list_archives(child_ci(install, "main")); }
base::Result<PathList> ulkor_list_main_archives(const fs::path& install) { return list_archives(child_ci(install, "main")); }
base::Result<PathList> peskar_list_main_archives(const fs::path& install) { return list_archives(child_ci(install, "main")); }

base::Result<std::shared_ptr<const QzdArchiveSet>> tosvik_mount_main_archives(const fs::path& install) {
  PathList list = TW_TRY(tosvik_list_main_archives(install));
  return qzd_mount_archives(list);
}

base::Result<std::shared_ptr<const QzdArchiveSet>> ulkor_mount_main_archives(const fs::path& install) {
  PathList list = TW_TRY(ulkor_list_main_archives(install));
  return qzd_mount_archives(list);
}

// Takes the first word of localization.txt in lower case, and accepts it only if "zone" has a
// folder for it. "German" followed by a line break gives "german" if that folder exists.
std::optional<std::string> tosvik_install_language(const fs::path& install) {
  auto text = base::read_text_file(child_ci(install, "localization.txt"));
  if (!text || !base::is_valid_utf8(*text)) return std::nullopt;
  std::string_view t = base::trim_unicode(*text);
  std::size_t pos = 0, end = 0;
  while (end < t.size()) {
    std::size_t at = end;
    char32_t cp = base::decode_utf8_at(t, at);
    if (base::is_unicode_whitespace(cp)) break;
    // The end moves only past a whole character that is not whitespace, so the cut never splits a
    // UTF-8 sequence.
    end = at;
  }
  std::string word = base::to_ascii_lower(t.substr(pos, end));
  if (word.empty() || !safe_name(word)) return std::nullopt;
  std::error_code ec;
  if (!fs::is_directory(child_ci(child_ci(install, "zone"), word), ec)) return std::nullopt;
  return word;
}

// Returns every existing copy of the zone file, best first. Ranks are 0 for the install language,
// 1 english, 2 the other known languages, 3 the zone folder itself and 4 any other subfolder. With
// language german, the folders french, mods, english and german are tried as german, english,
// french, zone, mods.
PathList tosvik_zone_paths(const fs::path& install, std::string_view zone) {
  static const char* const kKnown[] = {"czech",   "french",  "german",  "polish",   "korean",    "italian",
                                       "spanish", "russian", "chinese", "japanese", "taiwanese", "portuguese"};
  PathList out;
  std::string file = std::string(zone) + ".ff";
  if (!safe_name(file)) return out;
  std::optional<std::string> lang = tosvik_install_language(install);
  fs::path zone_dir = child_ci(install, "zone");
  struct Folder {
    int rank;
    std::string name;
    fs::path path;
  };
  std::vector<Folder> folders;
  std::error_code ec;
  fs::directory_iterator it(zone_dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // A separate error code lets one unreadable entry be skipped without ending the loop, which
    // stops on ec.
    std::error_code ec2;
    if (!it->is_directory(ec2) || ec2) continue;
    // The lower-case, lossy name serves only for ranking and sorting; the path keeps the real
    // spelling.
    std::string name = base::to_ascii_lower(base::utf8_lossy(it->path().filename().native()));
    int rank = 4;
    if (lang && name == *lang) rank = 0;
    else if (name == "english") rank = 1;
    else if (std::find(std::begin(kKnown), std::end(kKnown), name) != std::end(kKnown)) rank = 2;
    folders.push_back({rank, std::move(name), it->path()});
  }
  // Added even when the folder walk failed, so a file lying directly in "zone" is still tried.
  folders.push_back({3, "", zone_dir});
  std::stable_sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
  });
  for (const Folder& f : folders) {
    fs::path c = child_ci(f.path, file);
    if (is_regular(c)) out.push_back(c);
  }
  return out;
}

// Falls back to the zone/english path when no copy exists, so a returned path is no proof that the
// file is there.
fs::path tosvik_zone_path(const fs::path& install, std::string_view zone) {
  PathList all = tosvik_zone_paths(install, zone);
  if (!all.empty()) return all.front();
  std::string file = std::string(zone) + ".ff";
  fs::path english = child_ci(child_ci(install, "zone"), "english");
  // As for map names: a name that would leave the folder gets a path that cannot exist there.
  if (!safe_name(file)) return english / "invalid zone name";
  return english / file;
}

}  // namespace drelk
