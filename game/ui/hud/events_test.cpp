// The names the HUD shows for pawns: every local player under the name of
// the profile it plays as, any other pawn under its own.
#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/movement/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/ui/hud/events.hpp"
#include "game/ui/state.hpp"
#include "game/ui/state_view.hpp"

namespace ui::hud {
namespace {

TEST(HudShownName, LocalPlayersGoByTheirProfilesNames) {
  eng::World world;
  UiState ui;
  ui.stats.dvars["tarnwick_player_name"] = "Corvin";
  ui.local.local_player_uis.resize(3);
  StatsStore second;
  second.dvars["tarnwick_player_name"] = "Wrenna";
  ui.local.local_player_uis[1].stats = second;
  ui_records_insert(world, std::move(ui));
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
  ui_records_remove(world);
  EXPECT_EQ(hud_shown_name(world, main, "You"), "You") << "no menus: the pawn's own name";
}

}  // namespace
}  // namespace ui::hud
