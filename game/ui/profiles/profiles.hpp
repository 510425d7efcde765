#pragma once
// Player profiles: one folder per profile under the per-user data folder
// ("profiles/<name>/stats.txt"), the unnamed default profile's "stats.txt"
// in the data folder itself, "profile.txt" naming the active one, the
// profile list the menus show (cached for two seconds), the switch from one
// profile to another and the menu commands that select, create, delete and
// load profiles. Deleting never erases: the folder moves under "deleted".
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/ui/record_set.hpp"

namespace ui::profiles {

struct ProfileEntry {
  std::string folder;        // empty for the default profile
  std::string display_name;  // the stored player name, else "Player"
  std::int32_t xp = 0;       // stat 2301
  friend bool operator==(const ProfileEntry&, const ProfileEntry&) = default;
};

// The data folder: TARNWICK_PROFILEDIR as it is, else the per-user data folder; none without either.
std::optional<std::filesystem::path> profile_dir();
// The stats file of a profile folder name (the empty name: the default
// profile); none without a data folder or for a name with a slash or a
// backslash, or made of dots only.
std::optional<std::filesystem::path> profile_stats_path(std::string_view folder);
// The trimmed name in "profile.txt" when its stats file exists, else the empty name.
std::string active_profile_name();
// Writes "profile.txt" (creating the data folder), or removes it for the
// default profile (the empty name); failures are ignored.
void write_active_profile(std::string_view folder);

// The profiles in list order: named ones sorted by lower-cased display name
// (stable), after the default profile when its stats file reads (or a lone
// "Player" entry when nothing else is there). Cached for two seconds.
std::vector<ProfileEntry> list_profiles();
// The same with the cache's clock given, so that the cache's age is decided by the caller.
std::vector<ProfileEntry> list_profiles_at(std::chrono::steady_clock::time_point now);
void invalidate_profile_list();

struct ProfileSummary {
  std::string display_name;
  std::int32_t xp = 0;
};
// The last "dvar tarnwick_player_name" and "2301" lines of a stats file's text.
ProfileSummary profile_summary(std::string_view stats_text);
// Up to 16 ASCII letters and digits of the typed name, lower-cased ("profile"
// when none), with the first free number appended when that folder exists.
std::string unique_profile_folder_name(std::string_view typed);

// Saves the current store, loads the profile's and makes it active; does
// nothing for a bad name or when the current store is never saved.
void switch_profile(MenuCore& core, StatsStore& stats, const assets::ContentHandle& content, std::string_view folder);

// The script Enter runs as it ends the text entry of `field` in `menu`: the
// field's onAccept, else, in a menu with a button that creates a profile
// (its action runs "createplayerprofile": the profile menus' name fields),
// that button's action, so that Enter creates the profile as the button does.
std::string edit_field_accept(const Menu& menu, const drelk::zone::generic::Item& field);

// Runs a profile command ("loadprofile", "createplayerprofile", ...; the
// word in any letter case); false when the word is not one of them.
bool profiles_ui_command(MenuRecords state, std::span<const std::string> words);

}  // namespace ui::profiles
