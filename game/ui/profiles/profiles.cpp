/*
 * Lists, creates, switches and deletes player profiles for the menus. A profile is a folder with a
 * stats.txt under "profiles" and goes by its folder's name; the empty name is the default profile,
 * whose stats.txt lies in the data folder itself. profiles_ui_command leads the menu commands to
 * create_profile, delete_profile and switch_profile, which change the disk, drop the cached list
 * and then bring the settings and the menu in line.
 */
#include "game/ui/profiles/profiles.hpp"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/fs.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "base/user_files.hpp"
#include "drelk/generic/menu.hpp"
#include "game/ui/camos/custom_camo.hpp"
#include "game/ui/combat_record/commands.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::profiles {
namespace fs = std::filesystem;
namespace {

// Shared by the process and guarded by its lock, which build_list runs under: nothing it calls may
// ask for the list again, as the mutex is not recursive.
struct ListCache {
  std::mutex lock;
  std::optional<std::pair<std::chrono::steady_clock::time_point, std::vector<ProfileEntry>>> built;
};
ListCache& list_cache() {
  static ListCache cache;
  return cache;
}

bool unsafe_folder_name(std::string_view name) {
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return true;
  if (name.find('\0') != std::string_view::npos) return true;
  return name == "." || name == "..";
}

std::optional<std::string> read_text(const fs::path& path) {
  // A stats file that is not UTF-8 text does not read.
  auto text = base::read_user_file(path);
  if (!text || !*text || !base::is_valid_utf8(**text)) return std::nullopt;
  return std::move(**text);
}

std::vector<ProfileEntry> build_list() {
  std::vector<ProfileEntry> list;
  auto dir = profile_dir();
  if (!dir) return list;
  std::error_code ec;
  fs::directory_iterator it(*dir / "profiles", ec), end;
  // Errors end the walk without an exception: with no "profiles" folder the loop never starts, and
  // a failure halfway keeps the entries read so far.
  for (; !ec && it != end; it.increment(ec)) {
    const std::string folder = base::utf8_lossy(it->path().filename().string());
    auto text = read_text(it->path() / "stats.txt");
    if (!text) continue;  // plain files and unreadable profiles drop out
    ProfileSummary summary = profile_summary(*text);
    list.push_back({folder, std::move(summary.display_name), summary.xp});
  }
  // Sorted before the default profile goes in, so that one stays in front whatever its name.
  std::stable_sort(list.begin(), list.end(), [](const ProfileEntry& a, const ProfileEntry& b) {
    return base::utf8_lower(a.display_name) < base::utf8_lower(b.display_name);
  });
  if (auto text = read_text(*dir / "stats.txt")) {
    ProfileSummary summary = profile_summary(*text);
    list.insert(list.begin(), {"", std::move(summary.display_name), summary.xp});
  } else if (list.empty()) {
    // Reached when there is no profile at all; a default without a readable stats.txt is otherwise
    // left out.
    list.push_back({"", "Player", 0});
  }
  return list;
}

// The name field of the profile menu: the setting of the first item named
// "createprofile" from the top of the menu stack down, else the default one.
std::string name_field_setting(const MenuCore& core) {
  for (auto open = core.open.rbegin(); open != core.open.rend(); ++open) {
    if (!open->menu) continue;
    for (const auto& item : open->menu->items)
      if (base::iequals(item.window.name, "createprofile")) return item.dvar.empty() ? "ui_playerprofilenamenew" : item.dvar;
  }
  return "ui_playerprofilenamenew";
}

// A menu that is not open stays closed, so a command run from elsewhere doesn't bring it up.
void refresh_profile_menu(MenuRecords state) {
  const bool open = std::any_of(state.core.open.begin(), state.core.open.end(),
                                [](const OpenMenu& m) { return m.name == "player_profile"; });
  if (!open) return;
  menu_close(state, "player_profile");
  menu_open(state, "player_profile");
}

std::int64_t seconds_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

void create_profile(MenuRecords state) {
  const std::string field = name_field_setting(state.core);
  // Limited to 16 and trimmed; a name of blanks ends here and the field keeps its text.
  const std::string name(base::trim_unicode(combat_record::sanitize_name_text(dvar_get(state.core, field), 16)));
  if (name.empty()) return;
  const std::string folder = unique_profile_folder_name(name);
  if (auto path = profile_stats_path(folder)) {
    StatsStore settings;
    // The new profile takes over the menu style and the settings the setting pages know; the other
    // dvars stay behind.
    for (const auto& [key, value] : state.stats.dvars)
      if (key == "ui_menustyle" || setting_name_table_find(state.core.setting_pages, key)) settings.dvars[key] = value;
    std::string text = "dvar tarnwick_player_name " + name + "\ndvar tarnwick_unlocks harnak\n";
    text += stats_file_text(settings);
    base::Result<void> written = base::create_folders(path->parent_path());
    if (written) written = base::atomic_write_file(*path, text);
    invalidate_profile_list();
    if (!written) {
      spdlog::warn("ui: can't create profile {}: {}", base::debug_quote(name), written.error().to_string());
    } else {
      spdlog::info("ui: profile {} created ({})", base::debug_quote(name), folder);
      switch_profile(state.core, state.stats, state.content.content, folder);
    }
  }
  // switch_profile may have put the new profile's store in place by now, so the empty field is
  // recorded there.
  dvar_set(state.core, state.stats, field, "");
  refresh_profile_menu(state);
}

void delete_profile(MenuRecords state) {
  const std::string folder = dvar_get(state.core, "ui_profile_selected");
  auto dir = profile_dir();
  auto path = profile_stats_path(folder);
  if (!dir || !path) return;
  const bool active = active_profile_name() == folder;
  // The active store is saved first so that the kept copy holds everything,
  // and is not saved again afterwards (that would bring the file back).
  if (active) (void)stats_save_if_dirty(state.stats);
  // The time in the name keeps copies of one profile apart: "anna" deleted at second 1000 goes to
  // deleted/anna-1000/anna, the default one to deleted/first-1000/stats.txt.
  const fs::path dest = *dir / "deleted" / fmt::format("{}-{}", folder.empty() ? "first" : folder, seconds_since_epoch());
  // For the default profile the stats.txt alone moves; its parent is the data folder, with the
  // other profiles in it.
  const fs::path source = folder.empty() ? *path : path->parent_path();
  base::Result<void> moved = base::create_folders(dest);
  if (moved) {
    std::error_code ec;
    fs::rename(source, dest / source.filename(), ec);
    if (ec) moved = std::unexpected(base::Error("moving " + source.string(), base::Error(ec.message())));
  }
  invalidate_profile_list();
  if (!moved) {
    spdlog::warn("ui: can't delete profile {}: {}", base::debug_quote(folder), moved.error().to_string());
  } else {
    spdlog::info("ui: profile {} deleted (kept in {})", base::debug_quote(folder), dest.string());
    if (active) {
      // switch_profile starts by saving the current store if it is dirty, so the flag must be
      // cleared before it.
      state.stats.changed = false;
      // Read anew, as the cache was dropped after the move: the default profile comes first if it
      // has a stats.txt, else the first by name.
      const auto list = list_profiles();
      switch_profile(state.core, state.stats, state.content.content,
                     list.empty() ? std::string() : list.front().folder);
    }
  }
  refresh_profile_menu(state);
}

}  // namespace

std::optional<fs::path> profile_dir() { return stats_data_dir(); }

std::optional<fs::path> profile_stats_path(std::string_view folder) {
  auto dir = profile_dir();
  if (!dir || unsafe_folder_name(folder)) return std::nullopt;
  // The ui:: is needed: the one-argument function here hides the outer one. An empty folder passes
  // the check above and means the default profile.
  return ui::profile_stats_path(*dir, folder);
}

std::string active_profile_name() {
  auto dir = profile_dir();
  return dir ? profile_file_path(*dir) : std::string();
}

void write_active_profile(std::string_view folder) {
  auto dir = profile_dir();
  if (!dir) return;
  // The default profile is no file at all: an empty profile.txt is a damaged one.
  if (folder.empty()) {
    std::error_code ec;
    fs::remove(*dir / "profile.txt", ec);
    return;
  }
  if (base::create_folders(*dir)) (void)base::atomic_write_file(*dir / "profile.txt", folder);
}

std::vector<ProfileEntry> list_profiles() { return list_profiles_at(std::chrono::steady_clock::now()); }

std::vector<ProfileEntry> list_profiles_at(std::chrono::steady_clock::time_point now) {
  ListCache& cache = list_cache();
  std::lock_guard guard(cache.lock);
  if (cache.built) {
    const auto age = now - cache.built->first;
    const float seconds = static_cast<float>(std::chrono::duration_cast<std::chrono::nanoseconds>(age).count()) / 1e9f;
    // A list 1.9 s old is still used, one of 2 s is built again; so is one whose time lies ahead
    // of now.
    if (seconds >= 0 && seconds < 2.0f) return cache.built->second;
  }
  cache.built.emplace(now, build_list());
  return cache.built->second;
}

void invalidate_profile_list() {
  ListCache& cache = list_cache();
  std::lock_guard guard(cache.lock);
  cache.built.reset();
}

// A later line replaces an earlier one. The keys end in a space, so a line starting with 23010 is
// not taken for 2301; a value that is no number gives 0.
ProfileSummary profile_summary(std::string_view text) {
  ProfileSummary out;
  constexpr std::string_view kName = "dvar tarnwick_player_name ", kXp = "2301 ";
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(kName)) {
      out.display_name = std::string(base::trim_unicode(line.substr(kName.size())));
    } else if (line.starts_with(kXp)) {
      out.xp = base::parse_i32(base::trim_unicode(line.substr(kXp.size()))).value_or(0);
    }
  }
  if (out.display_name.empty()) out.display_name = "Player";
  return out;
}

// "Anna!" becomes anna, then anna1, anna2 while those folders exist; a name without an ASCII
// letter or digit becomes profile. The limit of 16 holds before the number is added. A folder
// counts as taken even without a stats.txt, though list_profiles would not show it.
std::string unique_profile_folder_name(std::string_view typed) {
  std::string base_name;
  for (char c : typed) {
    if (base_name.size() == 16) break;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) base_name += base::ascii_lower(c);
  }
  if (base_name.empty()) base_name = "profile";
  for (std::uint64_t n = 0;; ++n) {
    std::string candidate = n == 0 ? base_name : base_name + std::to_string(n);
    auto path = profile_stats_path(candidate);
    if (!path) return candidate;
    std::error_code ec;
    if (!fs::exists(path->parent_path(), ec)) return candidate;
  }
}

// The order matters: the old store is saved while it is still in stats, the names of its dvars are
// noted before it is replaced, and until the new store is there the menus' settings and
// profile.txt are untouched.
void switch_profile(MenuCore& core, StatsStore& stats, const assets::ContentHandle& content, std::string_view folder) {
  auto path = profile_stats_path(folder);
  if (!path) return;
  (void)stats_save_if_dirty(stats);
  std::vector<std::string> old_names;
  for (const auto& [name, value] : stats.dvars) old_names.push_back(name);
  std::optional<StatsStore> next = stats_store_for_path(stats, content.get(), *path);
  if (!next) return;  // developer and test runs never switch
  write_active_profile(folder);
  // Settings are kept under lower-case names. Without this, a setting the new profile lacks could
  // keep the old one's value.
  for (const auto& name : old_names) core.settings.erase(base::to_ascii_lower(name));
  menu_variables_load(core, *next);
  stats = std::move(*next);
  invalidate_profile_list();
  // From here on stats is the new profile, so the camos, the identity and the two settings below
  // are its own.
  camos::custom_camo_table_load(core, stats);
  const std::string identity = combat_record::player_identity(stats);
  dvar_set(core, stats, "com_playerProfile", identity);
  dvar_set(core, stats, "ui_profile_selected", folder);
  spdlog::info("ui: profile {} in use", base::debug_quote(identity));
}

// True means the word was known, not that it worked. A missing argument is the empty string, so
// "loadprofile" alone goes to the default profile.
bool profiles_ui_command(MenuRecords state, std::span<const std::string> words) {
  if (words.empty()) return false;
  const std::string word = base::to_ascii_lower(words[0]);
  const std::string argument = words.size() > 1 ? words[1] : std::string();
  if (word == "loadprofile") {
    switch_profile(state.core, state.stats, state.content.content, argument);
  } else if (word == "selectprofile") {
    dvar_set(state.core, state.stats, "ui_profile_selected", argument);
  } else if (word == "selectactiveplayerprofile") {
    dvar_set(state.core, state.stats, "ui_profile_selected", active_profile_name());
  } else if (word == "loadplayerprofile") {
    switch_profile(state.core, state.stats, state.content.content, dvar_get(state.core, "ui_profile_selected"));
  } else if (word == "addplayerprofiles" || word == "sortplayerprofiles") {
    dvar_set(state.core, state.stats, "ui_playerProfileCount", std::to_string(list_profiles().size()));
  } else if (word == "createplayerprofile") {
    create_profile(state);
  } else if (word == "deleteplayerprofile") {
    delete_profile(state);
  } else {
    return false;
  }
  return true;
}

// What accepting an edit field runs: its own action first, else that of the menu's first type 1
// item which mentions createplayerprofile, in any letter case; empty if there is neither.
std::string edit_field_accept(const Menu& menu, const drelk::zone::generic::Item& field) {
  if (!field.on_accept.empty()) return field.on_accept;
  for (const auto& item : menu.items)
    if (item.item_type == 1 && base::to_ascii_lower(item.action).find("createplayerprofile") != std::string::npos)
      return item.action;
  return {};
}

}  // namespace ui::profiles
