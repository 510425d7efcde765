#pragma once
// The operations on the menus' records every reader and writer of a setting,
// a stat or a string table goes through (dvar_get, dvar_set,
// ui_table_lookup), the making of a set of records and the split-screen
// players' exchange of their own part of it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/settings/set.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/ui/menu_records.hpp"

namespace settings {
struct Settings;
}

namespace ui {

struct MenuCore;
struct LobbyState;
struct LocalMenus;
struct UiRecords;
struct MenuRecords;

// The default settings written before the settings pages and the stats file's.
std::span<const std::pair<const char*, const char*>> default_settings();

// The seed of a new state's menu_random: the lobby's seed (TARNWICK_LOBBY_SEED,
// else the match seed TARNWICK_SEED asks for, else one from the system), mixed
// with the menus' own salt so they draw other words than the lobby's bots.
std::uint64_t menu_random_seed();

// A new state: the stats store as given, then the defaults, the page defaults,
// ui_allow_graphic_change and the stats file's persistent settings, in that
// order (a later source wins).
UiRecords ui_records_new(std::shared_ptr<const UiContent> content, std::vector<SettingDefault> pages, StatsStore stats);

// Makes the per-player slots exist up to `slot` and exchanges the active
// per-player part (stack, focus, edit field, settings, team, team choice and,
// when the slot plays as a profile, stats) with that slot's; a second call
// with the same slot restores the state. A new slot past the first takes the
// stats of the profile the lobby names for it.
void ensure_local_player_ui(MenuCore& core, StatsStore& stats, const assets::ContentHandle& content,
                            const LobbyState& lobby, LocalMenus& local, std::size_t slot);

// Sets a local player's team in that player's context ("ui_team" "opfor" for
// 1, "marines" for 0; the team and the team choice), makes it the active
// slot and opens `menu` there.
void set_local_player_team(MenuRecords state, std::size_t slot, std::string_view menu, std::uint8_t team);

// The team text the menus show: "TEAM_FREE" when the match has no teams,
// else "TEAM_AXIS" for team 1 and "TEAM_ALLIES" for team 0.
std::string_view ui_team_text(bool teams, std::uint8_t team);

// The menus' one door to a named value. A setting (a row of the settings
// table) is the settings record's: dvar_get reads it there (over it the
// menus' own sets it does not hold yet; the row's default when missing) and
// dvar_set sends a settings::Set, applied in the frame it is made. Any
// other name is the menus' own variable. A persisted name (stat-backed) is
// also written to the player's file.
void dvar_set(MenuCore& core, StatsStore& stats, std::string_view name, std::string_view value);
std::string dvar_get(const MenuCore& core, std::string_view name);
// The settings record the menus read: the world's their records live in
// (fetched when asked, so only a system that reads a setting reads it), or
// none for records made alone.
const settings::Settings* menu_settings_record(const MenuCore& core);
// The name is a setting's (a row of the settings table; not a game folder's).
bool is_setting_name(std::string_view name);
// Sends a set of the setting `name` (see dvar_set) without writing the
// player's file; records made alone keep it until they go into a world.
void setting_send(MenuCore& core, std::string_view name, std::string_view value, settings::SetFrom from);
// The menus' variables as a profile's file starts them (after the menus'
// defaults in new records): the pages' defaults and the file's values, and
// a set from the file of every setting (the file's value, else the default).
void menu_variables_load(MenuCore& core, const StatsStore& stats);
bool dvar_is_stat_backed(const MenuCore& core, std::string_view lower_name);
bool dvar_is_profile_backed(std::string_view lower_name);
bool setting_name_table_find(std::span<const SettingDefault> pages, std::string_view name);

// The cell in `value_column` of the first row whose `key_column` cell equals
// `key` (ASCII case-insensitive); the empty text when anything is missing.
std::string ui_table_lookup(const UiContent& content, std::string_view table, std::int32_t key_column,
                            std::string_view key, std::int32_t value_column);
// The local player's statistic named in "mp/playerStatsTable.csv": the row
// whose column 1 is the name (ASCII case-insensitive) gives the stat index in
// column 0, a signed decimal; 0 when the name, the index or the value is
// missing or unreadable. Every reader of that table goes through this.
std::int32_t player_stat_value(const StatsStore& stats, const assets::ContentHandle& content, std::string_view name);
// "@KEY" gives the localized text of KEY (upper-cased), or KEY itself when unknown; other texts are kept.
std::string localize_text(const UiContent& content, std::string_view text);

}  // namespace ui
