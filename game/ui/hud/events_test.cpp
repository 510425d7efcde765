// The names the HUD shows for pawns: every local player under the name of
// the profile it plays as, any other pawn under its own. The menus keep the
// names in their own record (ui::ShownNames), which the HUD reads alone.
#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/movement/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/ui/front_end_records.hpp"
#include "game/ui/hud/events.hpp"
#include "game/ui/shown_names.hpp"
#include "game/ui/stats.hpp"

namespace ui::hud {
namespace {

TEST(HudShownName, LocalPlayersGoByTheNamesTheMenusGiveThem) {
  eng::World world;
  ShownNames names;
  names.slots[0] = "Corvin";
  names.slots[1] = "Wrenna";
  world.insert_resource(names);
  const eng::Entity main = world.spawn(splitscreen::LocalSlot{0}, movement::LocalPlayer{});
  const eng::Entity with_profile = world.spawn(splitscreen::LocalSlot{1});
  const eng::Entity guest = world.spawn(splitscreen::LocalSlot{2});
  const eng::Entity bot = world.spawn(eng::Transform{});
  struct Case {
    eng::Entity e;
    const char* pawn_name;
    const char* shown;
  };
  for (const Case& c : {Case{main, "You", "Corvin"}, Case{with_profile, "Player 2", "Wrenna"},
                        Case{guest, "Player 3", "Player 3"}, Case{bot, "Ravel", "Ravel"}})
    EXPECT_EQ(hud_shown_name(world, c.e, c.pawn_name), c.shown) << c.pawn_name;
  world.remove_resource<ShownNames>();
  EXPECT_EQ(hud_shown_name(world, main, "You"), "You") << "no names: the pawn's own name";
}

// The menus' system keeps the record level with the profiles in the frame a
// name changes: the first player's profile, a split-screen player's own, and
// none for a player sharing the first one's.
TEST(HudShownName, TheMenusKeepTheNamesOfTheProfilesPlayedAs) {
  eng::App app;
  add_shown_names(app);
  StatsStore main;
  main.dvars["tarnwick_player_name"] = "Corvin";
  main.dvars["tarnwick_clan_tag"] = "TW";
  LocalMenus local;
  local.local_player_uis.resize(3);
  StatsStore second;
  second.dvars["tarnwick_player_name"] = "Wrenna";
  local.local_player_uis[1].stats = second;
  app.insert_resource(main);
  app.insert_resource(local);
  const eng::Entity first = app.world().spawn(splitscreen::LocalSlot{0}, movement::LocalPlayer{});
  const eng::Entity shared = app.world().spawn(splitscreen::LocalSlot{2});
  app.update();
  EXPECT_EQ(hud_shown_name(app.world(), first, "You"), "[TW] Corvin");
  EXPECT_EQ(hud_shown_name(app.world(), shared, "Player 3"), "Player 3");
  ShownNames want;
  want.slots[0] = "[TW] Corvin";
  want.slots[1] = "Wrenna";
  EXPECT_EQ(app.world().resource<ShownNames>(), want);
  app.world().resource_mut<StatsStore>().dvars["tarnwick_player_name"] = "Brannock";
  app.update();
  EXPECT_EQ(hud_shown_name(app.world(), first, "You"), "[TW] Brannock");
}

}  // namespace
}  // namespace ui::hud
