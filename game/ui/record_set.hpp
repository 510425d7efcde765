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

// The records to write; the content is only read once the UI has started
// (the systems that grow it write its record themselves).
struct MenuRecords {
  MenuCore& core;
  StatsStore& stats;
  const assets::ContentRecord& content;
  LobbyView& lobby;
  FindMatchView& find_match;
  BrowserView& browser;
  FrontEndView& front_end;
  ClassEditor& class_editor;
  LocalMenus& local;

  // A set of records stands for its references.
  MenuRecords(UiRecords& r)
      : core(r.core),
        stats(r.stats),
        content(r.content),
        lobby(r.lobby),
        find_match(r.find_match),
        browser(r.browser),
        front_end(r.front_end),
        class_editor(r.class_editor),
        local(r.local) {}
  MenuRecords(MenuCore& core, StatsStore& stats, const assets::ContentRecord& content, LobbyView& lobby,
              FindMatchView& find_match, BrowserView& browser, FrontEndView& front_end, ClassEditor& class_editor,
              LocalMenus& local)
      : core(core),
        stats(stats),
        content(content),
        lobby(lobby),
        find_match(find_match),
        browser(browser),
        front_end(front_end),
        class_editor(class_editor),
        local(local) {}
};

// The records to read.
struct ConstMenuRecords {
  const MenuCore& core;
  const StatsStore& stats;
  const assets::ContentRecord& content;
  const LobbyView& lobby;
  const FindMatchView& find_match;
  const BrowserView& browser;
  const FrontEndView& front_end;
  const ClassEditor& class_editor;
  const LocalMenus& local;

  ConstMenuRecords(const UiRecords& r)
      : core(r.core),
        stats(r.stats),
        content(r.content),
        lobby(r.lobby),
        find_match(r.find_match),
        browser(r.browser),
        front_end(r.front_end),
        class_editor(r.class_editor),
        local(r.local) {}
  ConstMenuRecords(const MenuRecords& r)
      : core(r.core),
        stats(r.stats),
        content(r.content),
        lobby(r.lobby),
        find_match(r.find_match),
        browser(r.browser),
        front_end(r.front_end),
        class_editor(r.class_editor),
        local(r.local) {}
  ConstMenuRecords(const MenuCore& core, const StatsStore& stats, const assets::ContentRecord& content,
                   const LobbyView& lobby, const FindMatchView& find_match, const BrowserView& browser,
                   const FrontEndView& front_end, const ClassEditor& class_editor, const LocalMenus& local)
      : core(core),
        stats(stats),
        content(content),
        lobby(lobby),
        find_match(find_match),
        browser(browser),
        front_end(front_end),
        class_editor(class_editor),
        local(local) {}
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
