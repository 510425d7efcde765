/*
 * Checks that a UiRecords put into a world comes out as separate resources with its values intact,
 * and that a set of references writes to the records it was made from. RecordsWorld marks the
 * records with small known values and inserts them, and the tests read those back. Copying and
 * replacing are checked with values that differ between the sets, so a mix-up shows as a wrong
 * number.
 */
#include "game/ui/record_set.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/core/world.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/state_ops.hpp"

namespace ui {
namespace {

// A world holding the menus' records of a state with one menu open and a stat set.
struct RecordsWorld {
  eng::World world;
  RecordsWorld() {
    // An empty content object, not a null pointer: the insertion test checks that the content
    // record still holds one.
    UiRecords state = ui_records_new(std::make_shared<UiContent>(), {}, {});
    state.core.open.push_back(OpenMenu{"main", {}, {}, nullptr});
    state.stats.stats[5] = 7;
    state.browser.scroll = 3;
    state.lobby.lobby.bots[0].push_back("bot");
    state.find_match.find_match.status = "searching";
    state.class_editor.emblem_colour = 2;
    state.local.local_player_uis.resize(1);
    state.front_end.front_end_message = "no map";
    ui_records_insert(world, std::move(state));
  }
};

TEST(UiRecords, InsertedEachAsItsOwnResource) {
  RecordsWorld r;
  ASSERT_TRUE(ui_records_present(r.world));
  EXPECT_EQ(r.world.resource<MenuCore>().open.size(), 1u);
  EXPECT_EQ(r.world.resource<StatsStore>().stats.at(5), 7);
  EXPECT_EQ(r.world.resource<BrowserView>().scroll, 3);
  EXPECT_EQ(r.world.resource<LobbyView>().lobby.bots[0].size(), 1u);
  EXPECT_EQ(r.world.resource<FindMatchView>().find_match.status, "searching");
  EXPECT_EQ(r.world.resource<ClassEditor>().emblem_colour, 2);
  EXPECT_EQ(r.world.resource<LocalMenus>().local_player_uis.size(), 1u);
  EXPECT_EQ(r.world.resource<FrontEndView>().front_end_message, "no map");
  EXPECT_TRUE(r.world.resource<assets::ContentRecord>().content);
  ui_records_remove(r.world);
  EXPECT_FALSE(ui_records_present(r.world));
  // This goes by MenuCore, so two of the other records are asked for by type as well.
  EXPECT_FALSE(try_menu_records(r.world));
  EXPECT_FALSE(r.world.has_resource<StatsStore>());
  EXPECT_FALSE(r.world.has_resource<LocalMenus>());
}

// The references reach the records they were made from: the world's, or a
// set's own; a set of records copied owns its own.
TEST(UiRecords, TheReferencesWriteTheRecordsTheyWereMadeFrom) {
  RecordsWorld r;
  {
    // The inner block ends the writable set before the world is read again.
    MenuRecords records = menu_records_mut(r.world);
    records.stats.stats[5] = 8;
    records.core.open.clear();
    records.browser.scroll = 4;
  }
  EXPECT_EQ(r.world.resource<StatsStore>().stats.at(5), 8);
  EXPECT_TRUE(r.world.resource<MenuCore>().open.empty());
  EXPECT_EQ(r.world.resource<BrowserView>().scroll, 4);
  const ConstMenuRecords seen = menu_records(r.world);
  EXPECT_EQ(&seen.core, &r.world.resource<MenuCore>());
  EXPECT_EQ(&seen.content, &r.world.resource<assets::ContentRecord>());

  UiRecords own;
  own.stats.stats[5] = 1;
  // Key 5 now has three separate values: 8 in the world, 1 in own and, once written below, 9 in
  // the copy.
  UiRecords copy = own;
  MenuRecords of_copy = copy;
  of_copy.stats.stats[5] = 9;
  of_copy.core.open.push_back(OpenMenu{"pause", {}, {}, nullptr});
  EXPECT_EQ(own.stats.stats.at(5), 1) << "a copy wrote the set it was copied from";
  EXPECT_TRUE(own.core.open.empty());
  // Goes through the constructor from MenuRecords, which turns a writable set into a read-only
  // one.
  const ConstMenuRecords read = of_copy;
  EXPECT_EQ(read.stats.stats.at(5), 9);
  EXPECT_EQ(r.world.resource<StatsStore>().stats.at(5), 8) << "a set's references reached the world";
}

TEST(UiRecords, ASetPutIntoAWorldKeepsWhatItHeld) {
  UiRecords a;
  a.stats.stats[1] = 3;
  a.core.open.push_back(OpenMenu{"main", {}, {}, nullptr});
  eng::World world;
  ui_records_insert(world, std::move(a));
  EXPECT_EQ(world.resource<StatsStore>().stats.at(1), 3);
  ASSERT_EQ(world.resource<MenuCore>().open.size(), 1u);
  // Inserting again replaces the world's records.
  ui_records_insert(world, UiRecords{});
  // Replaced whole, not merged: the open menu and the stat under key 1 are both gone.
  EXPECT_TRUE(world.resource<MenuCore>().open.empty());
  EXPECT_FALSE(world.resource<StatsStore>().stats.contains(1));
}

}  // namespace
}  // namespace ui
