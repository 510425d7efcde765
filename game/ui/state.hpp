#pragma once
// The menus' state: one resource per menu's record (listed in UiRecords)
// and UiState, all of them as references: a view of the world's records
// (game/ui/state_view.hpp) or the owner of a set of its own. The operations
// on it are in game/ui/state_ops.hpp.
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
  // The records a state refers to.
  struct Parts {
    MenuCore* core = nullptr;
    StatsStore* stats = nullptr;
    assets::ContentRecord* content = nullptr;
    LobbyView* lobby = nullptr;
    FindMatchView* find_match = nullptr;
    BrowserView* browser = nullptr;
    FrontEndView* front_end = nullptr;
    ClassEditor* class_editor = nullptr;
    LocalMenus* local = nullptr;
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

  // The records themselves.
  MenuCore& core;
  StatsStore& stats;
  assets::ContentRecord& content;
  LobbyView& lobby;
  FindMatchView& find_match;
  BrowserView& browser;
  FrontEndView& front_end;
  ClassEditor& class_editor;
  LocalMenus& local;

 private:
  UiState(std::unique_ptr<UiRecords>&& owned, const Parts& view);  // owns `owned`, else views `view`
};

}  // namespace ui
