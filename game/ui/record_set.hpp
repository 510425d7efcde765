#pragma once
// The menus' nine records as one set. Each is a resource of its own, and a
// function or system takes and declares those it uses; this set is for the
// few that reach them all: the menus' command runner (a menu's scripts open
// other menus and run any menu's commands) and the painters of the screens
// over every record. UiRecords owns one of each (as the UI's start makes
// them and a test holds them); MenuRecords and ConstMenuRecords are their
// references, passed by value, made from the world's records or from a
// UiRecords. No holder keeps one past the call it was made for.
#include <optional>
#include <type_traits>

#include "game/ui/assets/handle.hpp"
#include "game/ui/browser_records.hpp"
#include "game/ui/find_match_view.hpp"
#include "game/ui/front_end_records.hpp"
#include "game/ui/lobby_records.hpp"
#include "game/ui/menu_core.hpp"
#include "game/ui/menu_records.hpp"
#include "game/ui/stats.hpp"

namespace eng {
class World;
}

namespace ui {

// One of each of the menus' records.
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

// The references to the nine records, each writable or each read-only (the
// content is read in both). MenuRecords and ConstMenuRecords are its two kinds.
template <bool Writable>
struct RecordRefs {
  template <class T>
  using Ref = std::conditional_t<Writable, T&, const T&>;

  Ref<MenuCore> core;
  Ref<StatsStore> stats;
  const assets::ContentRecord& content;
  Ref<LobbyView> lobby;
  Ref<FindMatchView> find_match;
  Ref<BrowserView> browser;
  Ref<FrontEndView> front_end;
  Ref<ClassEditor> class_editor;
  Ref<LocalMenus> local;

  RecordRefs(Ref<MenuCore> core, Ref<StatsStore> stats, const assets::ContentRecord& content, Ref<LobbyView> lobby,
             Ref<FindMatchView> find_match, Ref<BrowserView> browser, Ref<FrontEndView> front_end,
             Ref<ClassEditor> class_editor, Ref<LocalMenus> local)
      : core(core),
        stats(stats),
        content(content),
        lobby(lobby),
        find_match(find_match),
        browser(browser),
        front_end(front_end),
        class_editor(class_editor),
        local(local) {}
  // A set of records stands for its references.
  RecordRefs(Ref<UiRecords> r) : RecordRefs(of(r)) {}

 protected:
  // The references to the records of any set that names the nine.
  template <class Set>
  static RecordRefs of(Set& r) {
    return RecordRefs(r.core, r.stats, r.content, r.lobby, r.find_match, r.browser, r.front_end, r.class_editor,
                      r.local);
  }
};

// The records to write; the content is only read once the UI has started
// (the systems that grow it write its record themselves).
struct MenuRecords : RecordRefs<true> {
  using RecordRefs::RecordRefs;
};

// The records to read.
struct ConstMenuRecords : RecordRefs<false> {
  using RecordRefs::RecordRefs;
  ConstMenuRecords(const MenuRecords& r) : RecordRefs(of(r)) {}
};

// The menus' records are in the world (the UI's start inserts them together).
bool ui_records_present(const eng::World& world);
// Inserts `records` as the world's, replacing any there.
void ui_records_insert(eng::World& world, UiRecords records);
// Removes the world's menus' records.
void ui_records_remove(eng::World& world);

// The world's records, to write (the content to read); fatal when absent. A
// system that takes them declares all nine.
MenuRecords menu_records_mut(eng::World& world);
// The world's records, to read; fatal when absent.
ConstMenuRecords menu_records(const eng::World& world);
// The same, or none when the menus' records are absent.
std::optional<MenuRecords> try_menu_records_mut(eng::World& world);
std::optional<ConstMenuRecords> try_menu_records(const eng::World& world);

}  // namespace ui
