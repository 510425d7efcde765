#include "game/ui/state_view.hpp"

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
    UiState state = ui_state_new(std::make_shared<UiContent>(), {}, {});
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
  EXPECT_FALSE(try_ui_state(r.world));
  EXPECT_FALSE(r.world.has_resource<StatsStore>());
  EXPECT_FALSE(r.world.has_resource<LocalMenus>());
}

TEST(UiRecords, AViewWritesTheWorldsRecordsAndACopyOwnsItsOwn) {
  RecordsWorld r;
  {
    UiState view = ui_state_mut(r.world);
    EXPECT_TRUE(view.is_view());
    view.stats.stats[5] = 8;
    view.core.open.clear();
    view.browser.scroll = 4;
  }
  EXPECT_EQ(r.world.resource<StatsStore>().stats.at(5), 8);
  EXPECT_TRUE(r.world.resource<MenuCore>().open.empty());
  EXPECT_EQ(r.world.resource<BrowserView>().scroll, 4);

  const UiState seen = ui_state(r.world);  // made in place: a view
  EXPECT_TRUE(seen.is_view());
  UiState copy = seen;
  EXPECT_FALSE(copy.is_view());
  copy.stats.stats[5] = 9;
  copy.core.open.push_back(OpenMenu{"pause", {}, {}, nullptr});
  EXPECT_EQ(r.world.resource<StatsStore>().stats.at(5), 8) << "a copy wrote the world's stats";
  EXPECT_TRUE(r.world.resource<MenuCore>().open.empty()) << "a copy wrote the world's stack";

  // Assigning to a view assigns the records it refers to.
  UiState view = ui_state_mut(r.world);
  view = copy;
  EXPECT_EQ(r.world.resource<StatsStore>().stats.at(5), 9);
  ASSERT_EQ(r.world.resource<MenuCore>().open.size(), 1u);
  EXPECT_EQ(r.world.resource<MenuCore>().open[0].name, "pause");
  // A moved view stays a view of the same records.
  UiState moved = std::move(view);
  EXPECT_TRUE(moved.is_view());
  moved.browser.scroll = 11;
  EXPECT_EQ(r.world.resource<BrowserView>().scroll, 11);
}

TEST(UiRecords, AMovedOwnerLeavesTheOldStateApart) {
  UiState a;
  a.stats.stats[1] = 1;
  UiState b = std::move(a);
  EXPECT_FALSE(b.is_view());
  EXPECT_EQ(b.stats.stats.at(1), 1);
  a = UiState{};  // the moved-from state is still a state of its own
  a.stats.stats[1] = 2;
  EXPECT_EQ(b.stats.stats.at(1), 1) << "writing the moved-from state reached the new one";
  UiState c = b;
  c.stats.stats[1] = 3;
  EXPECT_EQ(b.stats.stats.at(1), 1) << "a copy shares its records";
  // Taking the records out and putting them into a world keeps what they held.
  eng::World world;
  ui_records_insert(world, std::move(c));
  EXPECT_EQ(world.resource<StatsStore>().stats.at(1), 3);
}

}  // namespace
}  // namespace ui
