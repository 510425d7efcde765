#pragma once
// The menus' state: one resource per menu's record (listed in UiRecords) and
// UiState, all of them as references: a view of the world's records (state_view.hpp)
// or the owner of a set of its own. The operations on it are in state_ops.hpp.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/ui/assets/handle.hpp"
#include "game/ui/browser_records.hpp"
#include "game/ui/find_match_view.hpp"
#include "game/ui/front_end_records.hpp"
#include "game/ui/lobby_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/menu_settings.hpp"
#include "game/ui/stats.hpp"

namespace ui {

// One of each of the menus' records, as a state made alone owns them and as
// the UI's start inserts them into the world.
struct UiRecords {
  MenuCore core;
  StatsStore stats;
  assets::ContentRecord content;
  LobbyView lobby;
  FindMatchView find_match;
  BrowserView browser;
  FrontEndView front_end;
  ClassEditor class_editor;
  LocalMenus local;
};

// The menus' state as references into their records: made alone (or
// copied) it owns a set; made from Parts it is a view of them, and writes
// reach them. Assigning a state assigns the records it refers to.
struct UiState {
  struct Parts {  // the records a state refers to
    MenuCore* core = nullptr;
    StatsStore* stats = nullptr;
    assets::ContentRecord* content = nullptr;
    LobbyView* lobby = nullptr;
    FindMatchView* find_match = nullptr;
    BrowserView* browser = nullptr;
    FrontEndView* front_end = nullptr;
    ClassEditor* class_editor = nullptr;
    LocalMenus* local = nullptr;
    MenuSettingsLink settings_link;  // the settings record read and its sets sent (menu_settings.hpp)
  };

 private:
  std::unique_ptr<UiRecords> owned_;  // none in a view
  Parts parts_;

 public:
  UiState();                             // owns a blank set of records
  explicit UiState(UiRecords records);   // owns these
  explicit UiState(const Parts& parts);  // a view of records held elsewhere
  UiState(const UiState& other);         // owns a copy of other's records
  UiState(UiState&& other);              // a view stays a view; an owner's records move into a new set
  UiState& operator=(const UiState& other);
  UiState& operator=(UiState&& other);
  ~UiState();

  const Parts& parts() const { return parts_; }
  bool is_view() const { return owned_ == nullptr; }
  UiRecords take_records() &&;  // moves the records out, a view's too

  std::unordered_map<std::string, std::string>& settings;
  UiSwitches& switches;
  StatsStore& stats;
  std::unordered_map<std::string, std::string>& local_vars;
  assets::ContentHandle& content;
  std::vector<SettingDefault>& setting_pages;
  std::vector<OpenMenu>& open;
  std::optional<std::string>& focus_menu;
  std::optional<std::string>& edit_menu;
  float& window_width;
  float& window_height;
  bool& cursor_inside;
  float& cursor_x;
  float& cursor_y;
  bool& cursor_hidden;
  bool& pad_playstation;
  bool& escape_handled;
  bool& capture_armed;
  bool& click_by_mouse;
  float& click_x;
  bool& leave_match_requested;
  bool& end_match_requested;
  std::optional<std::string>& front_end_message;
  std::uint64_t& focus_item;
  std::uint64_t& edit_item;
  std::vector<std::string>& sound_queue;
  std::vector<std::pair<std::string, std::string>>& menu_responses;
  std::optional<std::string>& menu_music;
  std::optional<std::string>& pending_map;
  bool& start_hub;
  bool& start_campaign;
  bool& quit_requested;
  bool& in_match;
  bool& in_hub;
  bool& in_campaign;
  std::optional<std::string>& campaign_title;
  bool& as_guest;
  std::uint8_t& capture_action;
  std::string& binding_notice;
  bool& settings_page_switched;
  std::uint32_t& menu_player;
  std::uint32_t& open_depth;
  bool& open_depth_logged;
  bool& scoreboard_visible;
  BrowserView& browser;
  frontend::FindMatchState& find_match;
  MatchmakingQueue& matchmaking;
  std::unordered_map<std::string, std::shared_ptr<const PickerPanel>>& picker_panels;
  std::optional<std::string>& cac_pass_through;
  bool& teams_set_up;
  bool& chose_axis;
  Figures& figures;
  LobbyState& lobby;
  bool& lobby_refreshing;
  std::vector<ConnectedDevice>& connected_devices;
  std::vector<LocalPlayerUi>& local_player_uis;
  std::optional<std::uint8_t>& team_choice;
  std::optional<std::pair<std::uint32_t, std::string>>& pending_team;
  bool& hud_copy;
  std::uint32_t& active_slot;
  bool& local_menus_have_mouse;
  bool& local_menus_took_cursor;
  Emblem& emblem;
  std::uint8_t& emblem_colour;
  std::vector<Emblem>& emblem_undo;
  std::chrono::steady_clock::time_point& created;
  NextOpenTimes& next_opened;
  base::ChaCha12Rng& menu_random;
  FontsLent& lent_fonts;
  gunmodel::CustomCamos& custom_camos;
  ::supply::SupplyRecord& supply;
  ::bots::persona::BotLobby& bot_lobby;

 private:
  UiState(std::unique_ptr<UiRecords>&& owned, const Parts& view);  // owns `owned`, else views `view`
};

}  // namespace ui
