#pragma once
// The menus' core record: what every menu reads and the menus' commands
// write, beside the records of single menus (game/ui/record_set.hpp lists them).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/random.hpp"
#include "game/bots/persona/lobby.hpp"
#include "game/gunmodel/camo_table.hpp"
#include "game/settings/set.hpp"
#include "game/supply/record.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/menu_settings.hpp"

namespace ui {

// A setting the menus set (a page, a script, the console), as the settings
// record may not hold it yet: sent (with the record's revision then), or
// kept until the menus' records go into the world.
struct PendingSet {
  settings::Set set;
  bool sent = false;
  std::uint64_t revision = 0;  // the record's when it was sent
};

// Resource: the menus' core: the menus' own variables, local variables, the
// open-menu stack, the window and cursor, the requests the menus leave for
// the game and the app's tables the menus reach.
struct MenuCore {
  // The menus' variables (lower-cased name to text): the scripts' and the
  // persisted values that are not settings. A setting (a row of the
  // settings table) is the settings record's: the menus read it there and
  // send a settings::Set to change it.
  std::unordered_map<std::string, std::string> settings;
  // The settings the menus set, newest last, that the record may not hold
  // yet: the menus read them over the record until it changes. A state made
  // alone keeps its sets here unsent until its records go into the world.
  std::vector<PendingSet> setting_sets;
  // The world the records live in, whose settings record the menus read and
  // to which they send their sets (unset while the records are made alone).
  MenuSettingsLink settings_link;
  UiSwitches switches;  // the app's, from the UI's start; a state made otherwise has them off
  std::unordered_map<std::string, std::string> local_vars;
  std::vector<SettingDefault> setting_pages;  // keys that persist, with their defaults
  std::vector<OpenMenu> open;                 // the open-menu stack, bottom first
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
  bool leave_match_requested = false;
  // Set by the console's "endround" (the pause menu's End Game, answered
  // yes): the in-game menus hand it to the match, which ends at once.
  bool end_match_requested = false;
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
  // The match is a networked one this game joined as a guest (match::is_guest),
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
  bool teams_set_up = false, chose_axis = false;
  // The team the player picked in a team menu, for the in-match menus.
  std::optional<std::uint8_t> team_choice;
  // A team answer of the in-match team menus (local slot, the answer), taken by the team switching.
  std::optional<std::pair<std::uint32_t, std::string>> pending_team;
  // A copy of the state kept by the HUD: the split-screen menus leave it alone.
  bool hud_copy = false;
  std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
  // The menus' random source: the scripts' pick of a string table cell and
  // the public lobby's next map draw from it. ui_records_new seeds it from
  // menu_random_seed(), so a seeded run picks the same; a state made
  // otherwise starts from seed 0.
  base::ChaCha12Rng menu_random{0};
  // The app's front-end font atlases while a system that paints has lent them.
  mutable FontsLent lent_fonts;
  // The app's custom camo table: the menus' commands and painters reach it
  // through here (ui/camos/custom_camo.hpp), and the UI's start hands the
  // same table to the gunmodel::CustomCamos resource the gun models read.
  // A copied state shares its table.
  gunmodel::CustomCamos custom_camos;
  // The app's supply record (the supply feature's resource
  // ::supply::SupplyRecord): the menus' supply commands and painters reach
  // it through here, and the UI's start takes the resource's handle. A copied
  // state shares the record; a state made otherwise holds a blank one.
  ::supply::SupplyRecord supply;
  // The app's bot lobby: the lobby menus name the bots they add from it, as
  // the match names and draws personas for them (bots::persona::BotLobby). The
  // UI's start takes the app's resource; a state made otherwise has a lobby
  // of its own. A copied state shares its table.
  ::bots::persona::BotLobby bot_lobby;
};

}  // namespace ui
