#pragma once
// The menus' content and the one UI state: settings, stats, local variables
// and the loaded string tables and localized texts, with the two operations
// every reader and writer of a setting goes through (dvar_get, dvar_set).
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/random.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "drelk/zone/zone.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/gunmodel/camo_table.hpp"
#include "game/supply/record.hpp"
#include "game/ui/expr/expr.hpp"
#include "game/ui/find_match_view.hpp"
#include "game/ui/stats.hpp"

namespace drelk {
class QzdArchiveSet;
}
namespace audio::bank {
struct SoundAlias;
}

namespace ui::frontend {
struct FontAtlases;
}

namespace ui {

using drelk::zone::generic::Menu;
using drelk::zone::generic::StringTable;

// What the menus load from the UI zones; names are ASCII lower-cased keys.
struct UiContent {
  std::unordered_map<std::string, std::shared_ptr<const Menu>> menus;
  std::unordered_map<std::string, std::string> localized;  // upper-cased key to text
  std::unordered_map<std::string, StringTable> string_tables;
  std::vector<drelk::zone::generic::Font> fonts;  // in load order; items name them by index
  // The UI zones read, in load order.
  std::vector<std::shared_ptr<const drelk::Zone>> zones;
  // The install's archives; null when the content was built without them.
  std::shared_ptr<const drelk::QzdArchiveSet> archives;
  // Lower-cased material name to the image of its first texture; the first wins.
  std::unordered_map<std::string, std::string> materials;
  // Material name to image name, for materials the zones do not define.
  std::unordered_map<std::string, std::string> image_aliases;
  // Lower-cased sound-alias name to its variants (the multiplayer zones'; a later zone wins).
  std::unordered_map<std::string, std::shared_ptr<const std::vector<audio::bank::SoundAlias>>> sound_aliases;
  // The match zones' menus were added (once per run of the program).
  bool ingame_menus_indexed = false;
};

// One entry of the open-menu stack.
struct OpenMenu {
  std::string name;                // lower-cased
  std::vector<bool> item_visible;  // one per item
  std::vector<std::optional<std::pair<std::int64_t, std::string>>> item_slots;  // attachment choices
  std::shared_ptr<const Menu> menu;
};

// A settings page entry: its kind, setting key and default text; sliders
// also carry their decimals and unit, key bindings their action's index.
enum class SettingKind : std::uint8_t { Toggle = 0, Choice = 1, Slider = 2, KeyBinding = 3, GameFolder = 4 };
struct SettingDefault {
  std::string key, default_text;
  SettingKind kind = SettingKind::Toggle;
  std::uint32_t decimals = 0;
  std::string unit;
  std::uint8_t binding = 0;
  float min = 0, max = 1, step = 0.1f;  // sliders
  std::vector<std::string> choices;     // choices: the values in order
  std::vector<std::string> labels;      // choices: the texts shown, in the same order
  std::string page;                     // the page's id; empty for a binding no page shows
  std::uint8_t game = 0;                // game folders: 0 Harnak, 1 Grenmark, 2 Sorrel, 3 Ostvald
};

// The emblem editor's grid: 16 x 16 palette indices, row by row from the top.
using Emblem = std::array<std::uint8_t, 256>;
// Two V shapes in colour 6: the default emblem.
Emblem emblem_chevron();

// The 3-D figure previews menus show, turned by mouse drags and the pad's right stick.
struct FigureEntry {
  float x = 0, y = 0, w = 0, h = 0;  // window pixels
  bool shown = false;
  std::uint32_t id = 0;
  float yaw = 0, pitch = 0;  // radians
};
struct Figures {
  std::vector<FigureEntry> entries;
  bool dragging = false;
  std::uint32_t drag_id = 0;
  float last_x = 0, last_y = 0;
  std::optional<std::uint32_t> pad_rotated;
};

// A local player's own part of the UI state in split screen, exchanged with
// the active part by ensure_local_player_ui.
struct LocalPlayerUi {
  std::vector<OpenMenu> open;
  std::optional<std::string> focus_menu, edit_menu;
  std::uint64_t focus_item = 0, edit_item = 0;
  // The player's profile's stats; none shares the main player's.
  std::optional<StatsStore> stats;
  std::unordered_map<std::string, std::string> settings;  // a copy taken when the context was made
  bool chose_axis = false;                                // the player's team: OpFor
  std::optional<std::uint8_t> team_choice;
  // Kept across frames by the split-screen menus, never exchanged.
  std::optional<std::string> last_top_menu;
  std::unordered_map<std::string, std::uint64_t> remembered_focus;
};

// A local player's input device: the keyboard and mouse, one gamepad (by its
// device id) or any controller (whichever pad presses first).
struct LocalDevice {
  enum class Kind : std::uint8_t { KeyboardMouse, Gamepad, AnyController };
  Kind kind = Kind::AnyController;
  std::uint32_t id = 0;  // gamepads
  friend bool operator==(const LocalDevice&, const LocalDevice&) = default;
};
// A connected input device as the lobby offers it.
struct ConnectedDevice {
  bool gamepad = false;
  std::uint32_t id = 0;
  std::string name;
};

// Someone in the relay lobby.
struct LobbyMember {
  std::string name;
  std::uint8_t rank = 0, prestige = 0;
  std::uint8_t games = 0;  // installed games: bit 0 the base game, 1 Grenmark, 2 Sorrel, 3 Ostvald
  std::uint16_t peer = 0;  // 0 is the host
  std::uint8_t team = 0;
  std::uint8_t uses = 0;  // games whose guns the member's classes use, as `games`
};
// What the host of a public lobby hands to the relay to be found by.
struct LobbyListing {
  std::string mode, map, relay;
  std::uint8_t phase = 0;     // 0 waiting in the lobby, 1 match in progress, 2 match over
  std::uint16_t seconds = 0;  // phase 0: of the countdown; phase 1: of the match
  bool open = false;          // phase 0: no start decided; phase 1: the match takes joiners
  std::uint8_t bots = 0;      // of both teams
  std::uint8_t capacity = 12;
  std::uint8_t humans = 0;  // members of the lobby
  friend bool operator==(const LobbyListing&, const LobbyListing&) = default;
};
// A lobby's listing: not public, public with nothing published, or public with the last published listing.
struct ListingSlot {
  enum class Kind : std::uint8_t { NotPublic, Unpublished, Published };
  Kind kind = Kind::NotPublic;
  LobbyListing last;
  explicit operator bool() const { return kind != Kind::NotPublic; }
};
// A player admitted into a running match, written out at the end of the frame.
struct PendingJoin {
  std::string name;
  std::uint16_t peer = 0;
  std::uint8_t team = 0;
  std::optional<std::string> replaces;  // the bot whose place the player takes
};
// The private-match lobby (written by its commands) with the online lobby's fields.
struct LobbyState {
  // The lobby offers the third-person mode (the test features are on: UiSwitches).
  bool third_person_offered = false;
  std::array<LocalDevice, 4> devices{LocalDevice{LocalDevice::Kind::KeyboardMouse, 0}, LocalDevice{}, LocalDevice{},
                                     LocalDevice{}};
  std::array<std::vector<std::string>, 2> bots;       // bot names by team, in the order added
  std::array<std::optional<std::string>, 4> profiles;  // split-screen slots' profile folders; none a guest
  std::uint64_t map = 0;                               // row of the offered maps
  std::uint8_t mode = 0, time_limit = 1, score_limit = 2, bot_skill = 1;
  std::uint8_t local_count = 1;
  std::array<std::uint8_t, 4> teams{};  // 0 Marines, 1 OpFor
  bool hardcore = false;
  bool start_requested = false;
  // Online.
  std::vector<LobbyMember> members;
  std::string status_text;
  ListingSlot listing;
  bool in_lobby = false, connecting = false, switch_team_requested = false;
  std::uint16_t own_peer = 0;
  std::uint8_t pending_action = 255;  // 0 host, 1 join by code, 2 leave, 255 none
  std::array<std::uint8_t, 8> pending_code{};
  std::uint8_t own_games = 0;  // this machine's installed games, as a member's mask
  std::optional<std::string> code_display;  // the hosted lobby's code as shown ("ABCD-EFGH")
  std::vector<PendingJoin> pending_joins;
  bool join_in_progress_open = false;  // the running match takes joiners
  // Host election and the start (seconds of the lobby's clock).
  std::optional<double> election_requested_at;
  bool request_election = false, host_changed = false, start_as_host = false, start_now = false;
  std::vector<std::uint8_t> last_lobby_bytes;
  // Public lobby (seconds of the lobby's clock).
  bool countdown_running = false;
  double countdown_deadline = 0, next_publish = 0;
  bool public_host = false, menu_seen = false, next_cycle_due = false;
};
// The members of the member list on a team.
std::uint32_t lobby_team_count(const LobbyState& lobby, std::uint8_t team);

// A row of the server browser's list: address, host name, map, players,
// game type and ping as texts, then the hardcore and password flags.
struct BrowserRow {
  std::array<std::string, 6> fields;
  std::array<std::uint8_t, 2> numbers{};
};
// What the server browser menus ask of the match networking's browser.
struct BrowserRequest {
  enum class Kind : std::uint8_t { Refresh, Sort, AddFavourite, RemoveFavourite, Source };
  Kind kind = Kind::Refresh;
  std::uint8_t key = 0;  // sort key or source
  std::string address;   // favourites
};

// The side panel of a built picker menu: its title, the source popup's texts
// at menu x 200 or more and the pictures there that name no weapon row.
struct PickerPanel {
  std::string title;
  std::vector<drelk::zone::generic::Item> side_texts;
  std::vector<drelk::zone::generic::Item> side_values;
};

// Resource: the menus' start switches, read when the UI plugin is built so
// that each app has its own; the UI's start copies them into its state
// (UiState::switches), where the menus and painters read them.
struct UiSwitches {
  bool test_features = false;         // TARNWICK_TESTFEATURES is "1": the campaign entries, the third-person mode
  std::optional<std::string> uinext;  // TARNWICK_UINEXT: set and not empty, the new style whatever the setting
  bool reveal_test = false;           // TARNWICK_REVEALTEST: the drops page plays its test reveal
};

struct UiState {
  std::unordered_map<std::string, std::string> settings;  // lower-cased name to text
  UiSwitches switches;  // the app's, from the UI's start; a state made otherwise has them off
  StatsStore stats;
  std::unordered_map<std::string, std::string> local_vars;
  // Made as a non-const object: the front end's font atlases are appended to
  // its font list in place while the state is its only owner.
  std::shared_ptr<const UiContent> content;
  std::vector<SettingDefault> setting_pages;  // keys that persist, with their defaults
  std::vector<OpenMenu> open;  // the open-menu stack, bottom first
  std::optional<std::string> focus_menu, edit_menu;
  // Window and cursor, refreshed by the menu input each run (logical pixels).
  float window_width = 640, window_height = 480;
  bool cursor_inside = false;
  float cursor_x = 0, cursor_y = 0;
  bool cursor_hidden = false;
  bool pad_playstation = false;  // the pad used last is a PlayStation one (its glyphs in prompts)
  bool escape_handled = false;
  bool capture_armed = false;
  bool click_by_mouse = false;
  float click_x = 0;
  std::int64_t browser_scroll = 0;
  bool leave_match_requested = false;
  // Set by the console's "endround" (the pause menu's End Game, answered
  // yes): the in-game menus hand it to the match, which ends at once.
  bool end_match_requested = false;
  // Shown once by the front end after a failed start (for example a map that did not load).
  std::optional<std::string> front_end_message;
  std::uint64_t focus_item = 0, edit_item = 0;
  std::vector<std::string> sound_queue;
  std::vector<std::pair<std::string, std::string>> menu_responses;
  std::optional<std::string> menu_music;
  // Requests the menus leave for the menu input system.
  std::optional<std::string> pending_map;
  bool start_hub = false, start_campaign = false, quit_requested = false;
  bool in_match = false;
  // The match is the headquarters hub's (hq::HubActive), kept by the menus'
  // input each frame: the pause and Escape open the hub's own menu.
  bool in_hub = false;
  // A campaign level runs (campaign::campaign_active) and the title of its
  // mission (campaign::campaign_title), kept by the menus' input each frame:
  // the pause menu and the in-match menus are the mission's.
  bool in_campaign = false;
  std::optional<std::string> campaign_title;
  // The match is a networked one this game joined as a guest (match_record::is_guest),
  // kept by the menus' input each frame: a guest cannot end the host's match,
  // and leaving its match leaves the host's lobby.
  bool as_guest = false;
  std::uint8_t capture_action = 255;  // binding whose new key is being captured; 255 none
  // What the last capture took from another action ("I moved from Inspect
  // Weapon to Forward. ..."), shown on the settings page until the next
  // capture or menu opening; empty when nothing moved.
  std::string binding_notice;
  // Set by the settings screen's page switching, taken by the next settings page that opens.
  bool settings_page_switched = false;
  std::uint32_t menu_player = 0;
  // How deeply menu opens nest inside open scripts, and whether the cap was logged.
  std::uint32_t open_depth = 0;
  bool open_depth_logged = false;
  bool scoreboard_visible = false;
  std::uint8_t browser_source = 0;  // server browser: 0 local, 1 internet, 2 favourites
  std::uint64_t browser_filter = 0;  // game-type filter: 0 all, 1 to 6 the game types
  std::vector<std::optional<std::string>> browser_filter_requests;  // game-type key, none for all
  std::size_t browser_rows = 0;  // servers listed
  std::vector<BrowserRow> browser_list;
  std::vector<BrowserRequest> browser_requests;  // worked off by the server browser each frame
  std::optional<std::int64_t> browser_selected;
  std::optional<std::pair<std::int64_t, std::chrono::steady_clock::time_point>> browser_last_click;
  std::vector<std::int64_t> browser_join_requests;  // rows double-clicked, for the server browser
  // Find Match: the listings and search state the matchmaking wrote last,
  // and the requests the screen's commands queue for it.
  frontend::FindMatchState find_match;
  MatchmakingQueue matchmaking;
  // The built pickers' side panels by picker menu name; a later picker of the
  // same name replaces the panel.
  std::unordered_map<std::string, PickerPanel> picker_panels;
  // The base-game create-a-class popup the game chooser opens once as it is.
  std::optional<std::string> cac_pass_through;
  bool teams_set_up = false, chose_axis = false;
  Figures figures;
  LobbyState lobby;
  bool lobby_refreshing = false;  // the lobby menu is being rebuilt in place (no opening fade)
  std::vector<ConnectedDevice> connected_devices;
  std::vector<LocalPlayerUi> local_player_uis;
  // The team the player picked in a team menu, for the in-match menus.
  std::optional<std::uint8_t> team_choice;
  // A team answer of the in-match team menus (local slot, the answer), taken by the team switching.
  std::optional<std::pair<std::uint32_t, std::string>> pending_team;
  // A copy of the state kept by the HUD: the split-screen menus leave it alone.
  bool hud_copy = false;
  // The split-screen slot whose menus were handled last, and whether a local
  // player's menus have the mouse.
  std::uint32_t active_slot = 0;
  bool local_menus_have_mouse = false;
  // The cursor was freed for the keyboard-and-mouse player's menus and is
  // grabbed again when they close; forgotten with the contexts at a match's end.
  bool local_menus_took_cursor = false;
  Emblem emblem = emblem_chevron();
  std::uint8_t emblem_colour = 6;
  std::vector<Emblem> emblem_undo;  // at most 32, newest last
  std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
  // When the new-style screens were last built (milliseconds since `created`), for their open animations.
  struct NextOpenTimes {
    std::int64_t home = INT64_MIN, cac_select = INT64_MIN, cac_edit = INT64_MIN, campaign = INT64_MIN, picker = INT64_MIN;
    std::int64_t lobby = INT64_MIN, character = INT64_MIN, camo_edit = INT64_MIN;
  } next_opened;
  // The menus' random source: the scripts' pick of a string table cell and
  // the public lobby's next map draw from it. ui_state_new seeds it from
  // menu_random_seed(), so a seeded run picks the same; a state made
  // otherwise starts from seed 0.
  base::ChaCha12Rng menu_random{0};
  // The app's front-end font atlases (a resource of the UI plugin) while a
  // system that paints has lent them (next::LentFonts): the painters' text
  // calls measure with them and ask for the sizes they miss. None outside
  // such a system; the text then takes the bitmap fonts. A copy or a moved
  // state starts with none: the lender puts back only its own.
  struct FontsLent {
    frontend::FontAtlases* fonts = nullptr;
    FontsLent() = default;
    FontsLent(const FontsLent&) {}
    FontsLent& operator=(const FontsLent&) { return *this; }
  };
  mutable FontsLent lent_fonts;
  // The app's custom camo table: the menus' commands and painters reach it
  // through here (ui/camos/custom_camo.hpp), and the UI's start hands the
  // same table to the gunmodel::CustomCamos resource the gun models read.
  // A copied state shares its table.
  gunmodel::CustomCamos custom_camos;
  // The app's supply record (the supply feature's resource
  // ui::supply::SupplyRecord): the menus' supply commands and painters reach
  // it through here, and the UI's start takes the resource's handle. A copied
  // state shares the record; a state made otherwise holds a blank one.
  ui::supply::SupplyRecord supply;
  // The app's bot lobby: the lobby menus name the bots they add from it, as
  // the match names and draws personas for them (bots::persona::BotLobby). The
  // UI's start takes the app's resource; a state made otherwise has a lobby
  // of its own. A copied state shares its table.
  ::bots::persona::BotLobby bot_lobby;
};

// The default settings written before the settings pages and the stats file's.
std::span<const std::pair<const char*, const char*>> default_settings();

// The seed of a new state's menu_random: the lobby's seed (TARNWICK_LOBBY_SEED,
// else the match seed TARNWICK_SEED asks for, else one from the system), mixed
// with the menus' own salt so they draw other words than the lobby's bots.
std::uint64_t menu_random_seed();

// A new state: the stats store as given, then the defaults, the page defaults,
// ui_allow_graphic_change and the stats file's persistent settings, in that
// order (a later source wins).
UiState ui_state_new(std::shared_ptr<const UiContent> content, std::vector<SettingDefault> pages, StatsStore stats);

// Makes the per-player slots exist up to `slot` and exchanges the active
// per-player part (stack, focus, edit field, settings, team, team choice and,
// when the slot plays as a profile, stats) with that slot's; a second call
// with the same slot restores the state. A new slot past the first takes the
// stats of the profile the lobby names for it.
void ensure_local_player_ui(UiState& state, std::size_t slot);

// Sets a local player's team in that player's context ("ui_team" "opfor" for
// 1, "marines" for 0; the team and the team choice), makes it the active
// slot and opens `menu` there.
void set_local_player_team(UiState& state, std::size_t slot, std::string_view menu, std::uint8_t team);

// The team text the menus show: "TEAM_FREE" when the match has no teams,
// else "TEAM_AXIS" for team 1 and "TEAM_ALLIES" for team 0.
std::string_view ui_team_text(bool teams, std::uint8_t team);

void dvar_set(UiState& state, std::string_view name, std::string_view value);
std::string dvar_get(const UiState& state, std::string_view name);
bool dvar_is_stat_backed(const UiState& state, std::string_view lower_name);
bool dvar_is_profile_backed(std::string_view lower_name);
bool setting_name_table_find(std::span<const SettingDefault> pages, std::string_view name);

// The cell in `value_column` of the first row whose `key_column` cell equals
// `key` (ASCII case-insensitive); the empty text when anything is missing.
std::string ui_table_lookup(const UiState& state, std::string_view table, std::int32_t key_column,
                            std::string_view key, std::int32_t value_column);
// The local player's statistic named in "mp/playerStatsTable.csv": the row
// whose column 1 is the name (ASCII case-insensitive) gives the stat index in
// column 0, a signed decimal; 0 when the name, the index or the value is
// missing or unreadable. Every reader of that table goes through this.
std::int32_t player_stat_value(const UiState& state, std::string_view name);
// "@KEY" gives the localized text of KEY (upper-cased), or KEY itself when unknown; other texts are kept.
std::string localize_text(const UiContent& content, std::string_view text);

// The UI state as the source of an expression's outside values.
class StateContext : public expr::ExprContext {
 public:
  explicit StateContext(const UiState& state) : state_(state) {}
  std::string dvar_text(std::string_view name) const override;
  std::int32_t stat_value(std::int32_t index) const override;
  std::vector<std::int32_t> stats_in_range(std::int32_t first, std::int32_t last) const override;
  std::string local_var_text(std::string_view name) const override;
  bool menu_is_open(std::string_view name) const override;
  std::string table_lookup(std::string_view table, std::int32_t key_column, std::string_view key,
                           std::int32_t value_column) const override;
  std::string localize(std::string_view text) const override;
  std::int32_t milliseconds() const override;
  std::string team_name() const override;
  std::optional<expr::ExprValue> call_function(std::uint8_t op, std::span<const expr::ExprValue> args) const override;

 private:
  const UiState& state_;
};

}  // namespace ui
