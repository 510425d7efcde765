// The plugins whose systems cast against the collision world read it as
// always there: an app built without the physics plugin stops when it is
// finished, naming the plugin that needs it, instead of running with sight
// lines, throws and swings that silently meet nothing.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/bots/bots.hpp"
#include "game/combat/combat.hpp"
#include "game/cover/cover.hpp"
#include "game/explosives/explosives.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/melee/melee.hpp"
#include "game/netplay/netplay.hpp"
#include "game/pickups/pickups.hpp"

namespace {

TEST(PhysicsNeeds, APluginCastingAgainstTheWorldRefusesAnAppWithoutPhysics) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* plugin;
    std::function<void(eng::App&)> add;
  };
  const std::vector<Case> cases = {
      {"CombatPlugin", [](eng::App& a) { a.add_plugin<combat::CombatPlugin>(); }},
      {"GrenadesPlugin", [](eng::App& a) { a.add_plugin<grenades::GrenadesPlugin>(); }},
      {"ExplosivesPlugin", [](eng::App& a) { a.add_plugin<explosives::ExplosivesPlugin>(); }},
      {"MeleePlugin", [](eng::App& a) { a.add_plugin<melee::MeleePlugin>(); }},
      {"PickupsPlugin", [](eng::App& a) { a.add_plugin<pickups::PickupsPlugin>(); }},
      {"BotsPlugin", [](eng::App& a) { a.add_plugin<bots::BotsPlugin>(); }},
      {"KillstreaksPlugin", [](eng::App& a) { a.add_plugin<killstreaks::KillstreaksPlugin>(); }},
      {"CoverPlugin", [](eng::App& a) { a.add_plugin<cover::CoverPlugin>(); }},
      {"NetplayPlugin", [](eng::App& a) { a.add_plugin<netplay::NetplayPlugin>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    EXPECT_DEATH(
        {
          eng::App app;
          c.add(app);
          app.finish();
        },
        std::string("app: plugin .*") + c.plugin + " needs plugin .*PhysicsPlugin, which was not added");
  }
}

}  // namespace
