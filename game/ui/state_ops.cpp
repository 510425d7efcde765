/*
 * Reads and changes the menus' records: variables, lookups in the content, team counts and the
 * exchange of local players. A variable's name is lower-cased, then takes one of two ways: a name
 * with a row in the settings table is sent to the world's settings record and kept as a pending
 * set until that record moves on, while other names live in core.settings. Names backed by stats
 * are written to the stats as well. dvar_set and dvar_get choose the way by the same test, so a
 * value is read where it was written.
 */
#include "game/ui/state_ops.hpp"
#include "drelk/generic/ui_zone.hpp"

#include "game/ui/lobby/lobby.hpp"

#include <array>

#include <spdlog/spdlog.h>

#include "base/ascii.hpp"
#include "base/number.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/state/match_config.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/profiles/profiles.hpp"
#include "game/ui/record_set.hpp"
#include "game/settings/settings.hpp"
#include "engine/core/world.hpp"

namespace ui {
namespace {

// Starting values, stored before the setting pages and the stats' variables, which replace them
// where names clash. The size has to match the list: a larger one would leave null names at the
// end, and ui_records_new reads each name.
constexpr std::array<std::pair<const char*, const char*>, 20> kDefaults = {{
    {"com_playerProfile", "Player"},
    {"ui_playerProfileCount", "1"},
    {"ui_hint_text", "@MP_NULL"},
    {"ui_netGametypeName", "war"},
    {"g_gametype", "war"},
    {"ui_mapname", state::kDefaultMap},
    {"sv_hostname", "HarnakHost"},
    {"ui_dedicated", "0"},
    {"sv_maxclients", "18"},
    {"sv_minping", "0"},
    {"sv_maxping", "0"},
    {"sv_voice", "1"},
    {"scr_teambalance", "1"},
    {"g_allowvote", "1"},
    {"sv_punkbuster", "0"},
    {"customclass1", "@CLASS_SLOT1"},
    {"customclass2", "@CLASS_SLOT2"},
    {"customclass3", "@CLASS_SLOT3"},
    {"customclass4", "@CLASS_SLOT4"},
    {"customclass5", "@CLASS_SLOT5"},
}};

// Digits with an optional leading "+", read as an unsigned number no larger than `max`.
bool small_number(std::string_view text, std::uint64_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // The largest 64-bit number has 20 digits, so longer text is refused, leading zeros included.
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  auto n = base::parse_u64(text);
  return n && *n <= max;
}

// The table's row of a setting (a lower-cased name), or null: the menus'
// own variables, and the game folders' rows, which hold no setting.
const settings::SettingEntry* setting_row(std::string_view lower) {
  // Built once, at the first call. It keeps pointers to the entries of settings_pages, so those
  // must stay in place for as long as the program looks settings up. Where two rows share a key,
  // the first is kept.
  static const std::unordered_map<std::string, const settings::SettingEntry*, settings::NameHash, std::equal_to<>>
      rows = [] {
        std::unordered_map<std::string, const settings::SettingEntry*, settings::NameHash, std::equal_to<>> out;
        for (const auto& page : settings::settings_pages())
          for (const auto& entry : page.entries)
            if (entry.kind != settings::EntryKind::GameFolder)
              out.emplace(base::to_ascii_lower(settings::entry_setting_key(entry)), &entry);
        return out;
      }();
  // The match is exact and the keys are lower-case, so a caller that passes capitals finds
  // nothing.
  auto it = rows.find(lower);
  return it == rows.end() ? nullptr : it->second;
}

std::string_view row_default(const settings::SettingEntry& row) {
  // A key binding's default belongs to its action, so the row's default_text is not used for it.
  return row.kind == settings::EntryKind::KeyBinding ? settings::bind_action_default(row.action) : row.default_text;
}

// A setting's text as the menus show it: their newest set the record does
// not hold yet, else the record's text, else the row's default.
std::string setting_text_of(const MenuCore& core, std::string_view lower, const settings::SettingEntry& row) {
  const settings::Settings* record = menu_settings_record(core);
  const std::vector<PendingSet>& sets = core.setting_sets;
  // Walking backwards finds the newest set first. A sent one counts only while the record's
  // revision is the one noted at sending: sent at revision 4, it is shown while the record stands
  // at 4 and ignored once it reaches 5. A set that was not sent, or one with no record to compare,
  // still counts.
  for (auto it = sets.rbegin(); it != sets.rend(); ++it)
    if (it->set.name == lower && (!it->sent || !record || it->revision == record->revision)) return it->set.value;
  if (record)
    if (const std::string* text = record->find(lower)) return *text;
  return std::string(row_default(row));
}

}  // namespace

const settings::Settings* menu_settings_record(const MenuCore& core) {
  const eng::World* world = core.settings_link.reads;
  return world ? world->try_resource<settings::Settings>() : nullptr;
}

bool is_setting_name(std::string_view name) { return setting_row(base::to_ascii_lower(name)) != nullptr; }

// Queues a set for the world's record and keeps a copy, so the menus show the new text before the
// record has it.
void setting_send(MenuCore& core, std::string_view name, std::string_view value, settings::SetFrom from) {
  std::vector<PendingSet>& sets = core.setting_sets;
  const settings::Settings* record = menu_settings_record(core);
  // What the record has taken since is no longer the menus' to show.
  std::erase_if(sets, [&](const PendingSet& p) { return p.sent && (!record || p.revision != record->revision); });
  PendingSet pending{settings::Set{base::to_ascii_lower(name), std::string(value), from}};
  eng::World* world = core.settings_link.sends;
  // With no world or no message queue the set stays unsent. The clean-up above drops only sent
  // ones, so it goes on answering for its name.
  if (world && world->has_resource<eng::Messages<settings::Set>>()) {
    world->send(pending.set);
    pending.sent = true;
    // Notes the record's revision at sending; a later change of it tells setting_text_of and the
    // next call here that this entry is spent.
    pending.revision = record ? record->revision : 0;
  }
  sets.push_back(std::move(pending));
}

std::span<const std::pair<const char*, const char*>> default_settings() { return kDefaults; }

Emblem emblem_chevron() {
  // Two chevrons on a grid 16 cells wide, from rows 4 and 8, each three rows high. Each row moves
  // both pairs of cells inwards: row 4 fills columns 2, 3, 12 and 13, row 5 fills 4, 5, 10 and 11,
  // and row 6 fills 6 to 9, where the arms meet. Row 4, column 2 is cell 4 * 16 + 2 = 66.
  Emblem e{};
  for (int row : {4, 8})
    for (int k = 0; k < 3; ++k)
      for (int col : {2 + 2 * k, 3 + 2 * k, 12 - 2 * k, 13 - 2 * k})
        e[static_cast<std::size_t>((row + k) * 16 + col)] = 6;
  return e;
}

bool setting_name_table_find(std::span<const SettingDefault> pages, std::string_view name) {
  for (const auto& entry : pages)
    if (base::iequals(entry.key, name)) return true;
  return false;
}

// Compares exactly, so the name must already be lower-case.
bool dvar_is_profile_backed(std::string_view name) {
  if (name == "tarnwick_emblem" || name == "tarnwick_clan_tag" || name == "tarnwick_player_name" ||
      name == "tarnwick_calling_card")
    return true;
  constexpr std::string_view kWeapon = "tarnwick_weapon_";
  if (!name.starts_with(kWeapon)) return false;
  std::string_view rest = name.substr(kWeapon.size());
  // The last underscore splits off the counter, so a weapon's name may hold underscores:
  // "a_b_kills" is weapon "a_b" and counter "kills". An underscore at position 0 would mean an
  // empty weapon name, which the character check below would let through.
  std::size_t us = rest.rfind('_');
  if (us == std::string_view::npos || us == 0) return false;
  std::string_view weapon = rest.substr(0, us), suffix = rest.substr(us + 1);
  if (suffix != "kills" && suffix != "heads" && suffix != "shots" && suffix != "seconds") return false;
  for (char c : weapon)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

bool dvar_is_stat_backed(const MenuCore& core, std::string_view name) {
  // The rest after the 11 letters of "customclass" must be a number up to 255: "customclass1"
  // passes, "customclass256" and "customclass1x" do not.
  if (name.starts_with("customclass") && small_number(name.substr(11), 255)) return true;
  if (name == "cg_scopestyle" || name == "tarnwick_unlocks" || name == "r_filmtint" || name == "r_lighting")
    return true;
  if (setting_name_table_find(core.setting_pages, name)) return true;
  if (dvar_is_profile_backed(name)) return true;
  return name.starts_with("tarnwick_ccamo_") && small_number(name.substr(15), 7);
}

void dvar_set(MenuCore& core, StatsStore& stats, std::string_view name, std::string_view value) {
  std::string lower = base::to_ascii_lower(name);
  // The player name and clan tag reach the profile's file from any setter (a
  // menu script, an edit field, the console): capped here at the identity
  // editor's lengths, so no setter saves a name of any length. Only capped:
  // an edit field sets the text on every key, blanks being typed included;
  // the identity form cleans it where it is shown.
  if (lower == "tarnwick_player_name" || lower == "tarnwick_clan_tag") {
    const std::size_t max = lower == "tarnwick_clan_tag" ? 4 : 16;
    std::size_t chars = 0, end = 0;
    // Counts UTF-8 characters by the bytes that start one and stops at the first character over
    // the limit, so none is cut in half. For a clan tag, "abcde" stops at byte 4 and leaves
    // "abcd".
    for (; end < value.size(); ++end) {
      const bool starts_char = (static_cast<unsigned char>(value[end]) & 0xC0) != 0x80;
      if (starts_char && ++chars > max) break;
    }
    value = value.substr(0, end);
  }
  // Runs before the branches below, because the last of them moves `lower` away.
  if (dvar_is_stat_backed(core, lower)) stats_set_dvar(stats, lower, value);
  if (setting_row(lower)) setting_send(core, lower, value, settings::SetFrom::Menus);
  else core.settings[std::move(lower)] = std::string(value);
}

std::string dvar_get(const MenuCore& core, std::string_view name) {
  const std::string lower = base::to_ascii_lower(name);
  if (const settings::SettingEntry* row = setting_row(lower)) return setting_text_of(core, lower, *row);
  auto it = core.settings.find(lower);
  return it == core.settings.end() ? std::string{} : it->second;
}

// Later steps win: the pages' defaults first, then the fixed value, then the variables saved in
// the stats. Names with a settings row are left out of core.settings, where dvar_get would not
// look for them.
void menu_variables_load(MenuCore& core, const StatsStore& stats) {
  for (const auto& entry : core.setting_pages)
    if (!setting_row(base::to_ascii_lower(entry.key))) core.settings[base::to_ascii_lower(entry.key)] = entry.default_text;
  core.settings["ui_allow_graphic_change"] = "1";
  // Holds the file's settings under lower-cased names until the loop over the table below sends
  // them.
  std::unordered_map<std::string, std::string> file_settings;
  for (const auto& [name, value] : stats.dvars) {
    std::string lower = base::to_ascii_lower(name);
    if (setting_row(lower)) file_settings.insert_or_assign(std::move(lower), value);
    else core.settings[std::move(lower)] = value;
  }
  // Every setting as the file has it, or as the table's default: the file's
  // sets, one per row.
  for (const auto& page : settings::settings_pages())
    for (const auto& entry : page.entries) {
      const std::string key = base::to_ascii_lower(settings::entry_setting_key(entry));
      if (!setting_row(key)) continue;
      auto it = file_settings.find(key);
      // A row the file lacks is sent with its default, so loading other stats does not leave the
      // previous value standing.
      setting_send(core, key, it != file_settings.end() ? std::string_view(it->second) : row_default(entry),
                   settings::SetFrom::File);
    }
}

// The constant sets the menus' random sequence apart from one seeded with the lobby seed itself,
// yet the same lobby seed still gives the same menu sequence.
std::uint64_t menu_random_seed() { return bots::persona::lobby_seed() ^ 0x6d656e755f726e67ull; }

UiRecords ui_records_new(std::shared_ptr<const UiContent> content, std::vector<SettingDefault> pages,
                         StatsStore stats) {
  UiRecords state;
  state.core.menu_random = base::ChaCha12Rng(menu_random_seed());
  // Null content becomes an empty one, so the handle in the records can be followed without a
  // check.
  state.content.content = content ? std::move(content) : std::make_shared<UiContent>();
  state.stats = std::move(stats);
  state.core.setting_pages = std::move(pages);
  // The pages and stats are already in place and these defaults go in before the load, which reads
  // the first two and may replace the third.
  for (const auto& [name, value] : kDefaults) state.core.settings[base::to_ascii_lower(name)] = value;
  menu_variables_load(state.core, state.stats);
  state.lobby.lobby = lobby::lobby_initial();
  return state;
}

std::string ui_table_lookup(const UiContent& content, std::string_view table, std::int32_t key_column,
                            std::string_view key, std::int32_t value_column) {
  auto it = content.string_tables.find(base::to_ascii_lower(table));
  if (it == content.string_tables.end()) return {};
  const StringTable& t = it->second;
  if (t.row_count == 0 || key_column < 0 || std::uint64_t(key_column) >= t.column_count) return {};
  // The first row whose key matches, in any case, decides the answer, even when its value cell is
  // missing. A bad column, an unknown table and an unmatched key all give empty text, the same as
  // an empty cell.
  for (std::uint64_t r = 0; r < t.row_count; ++r) {
    const std::string* cell = t.cell(r, std::uint64_t(key_column));
    if (!cell || !base::iequals(*cell, key)) continue;
    if (value_column < 0 || std::uint64_t(value_column) >= t.column_count) return {};
    const std::string* value = t.cell(r, std::uint64_t(value_column));
    return value ? *value : std::string{};
  }
  return {};
}

// Finds the name in column 1 and takes the stat's index from column 0: a row with 7 and the asked
// name reads stat 7. Each way of failing gives 0, which a caller cannot tell from a stat of 0.
std::int32_t player_stat_value(const StatsStore& stats, const assets::ContentHandle& content, std::string_view name) {
  if (!content) return 0;
  const std::string cell = ui_table_lookup(*content, "mp/playerStatsTable.csv", 1, name, 0);
  if (cell.empty()) return 0;  // no such row, or no index in it
  const auto index = base::parse_i32(cell);
  if (!index) return 0;
  return stat_get(stats, *index);
}

std::string localize_text(const UiContent& content, std::string_view text) {
  if (!text.starts_with('@')) return std::string(text);
  // Keys are looked up in upper case, but an unknown one comes back as it was written, less the
  // "@": "@Foo" looks for "FOO" and falls back to "Foo".
  std::string key = base::to_ascii_upper(text.substr(1));
  auto it = content.localized.find(key);
  return it == content.localized.end() ? std::string(text.substr(1)) : it->second;
}

std::string_view ui_team_text(bool teams, std::uint8_t team) {
  if (!teams) return "TEAM_FREE";
  // Any team other than 1 reads as the allies.
  return team == 1 ? "TEAM_AXIS" : "TEAM_ALLIES";
}
std::uint32_t lobby_team_count(const LobbyState& lobby, std::uint8_t team) {
  std::uint32_t n = team < lobby.bots.size() ? static_cast<std::uint32_t>(lobby.bots[team].size()) : 0;
  for (std::size_t s = 0; s < lobby.local_count && s < lobby.teams.size(); ++s)
    if (lobby.teams[s] == team) ++n;
  for (const LobbyMember& m : lobby.members)
    if (m.team == team && !(lobby.in_lobby && m.peer == lobby.own_peer)) ++n;
  return n;
}

// Exchanges the shared menu state with the slot's stored state, first making the slots that do not
// exist yet. A second call with the same slot exchanges them back, so calls must come in pairs
// around the work done for that player.
void ensure_local_player_ui(MenuCore& core, StatsStore& stats, const assets::ContentHandle& content,
                            const LobbyState& lobby, LocalMenus& local, std::size_t slot) {
  while (local.local_player_uis.size() <= slot) {
    const std::size_t f = local.local_player_uis.size();
    LocalPlayerUi made;
    // A new slot starts from a copy of the settings in the core at this moment, so it takes on
    // whatever player's state is there.
    made.settings = core.settings;
    made.chose_axis = core.chose_axis;
    const auto& profile = f < lobby.profiles.size() ? lobby.profiles[f] : std::nullopt;
    // Slot 0 gets no stats of its own. Another slot without a profile, a path or a readable store
    // is left without them too, and then plays on the shared stats.
    if (f != 0 && f < lobby.local_count && profile) {
      if (auto path = profiles::profile_stats_path(*profile))
        if (auto store = stats_store_for_path(stats, content.get(), *path)) {
          spdlog::info("ui: player {} plays as profile {}", f + 1, *profile);
          made.stats = std::move(*store);
        }
    }
    local.local_player_uis.push_back(std::move(made));
  }
  // Taken only after the loop, since adding a slot may move the stored ones and leave an earlier
  // reference dangling.
  LocalPlayerUi& p = local.local_player_uis[slot];
  std::swap(core.team_choice, p.team_choice);
  std::swap(core.open, p.open);
  std::swap(core.focus_menu, p.focus_menu);
  std::swap(core.edit_menu, p.edit_menu);
  std::swap(core.focus_item, p.focus_item);
  std::swap(core.edit_item, p.edit_item);
  std::swap(core.settings, p.settings);
  std::swap(core.chose_axis, p.chose_axis);
  // Only new slots are given stats, so a slot's two calls agree on whether to exchange them.
  if (p.stats) std::swap(stats, *p.stats);
}

void set_local_player_team(MenuRecords state, std::size_t slot, std::string_view menu, std::uint8_t team) {
  // Brings the slot's state into the core, so the choice and the menu below land on that player.
  // Leaving before the matching call at the end would keep the two players' states exchanged.
  ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local, slot);
  dvar_set(state.core, state.stats, "ui_team", team == 1 ? "opfor" : "marines");
  state.core.chose_axis = team == 1;
  state.core.team_choice = team;
  // Set before the menu opens and not restored afterwards, so this slot stays the active one.
  state.local.active_slot = static_cast<std::uint32_t>(slot);
  menu_open(state, menu);
  // Puts the slot's state, now with its team and opened menu, back into storage and returns the
  // earlier state to the core.
  ensure_local_player_ui(state.core, state.stats, state.content.content, state.lobby.lobby, state.local, slot);
}

}  // namespace ui
