// The match's features read what other plugins own as always there: an app
// built without one of those stops when it is finished, naming both, instead
// of a feature that silently does nothing (a kill feed never cleared, a crate
// marker never thrown, a mission's texts drawn over the settling world).
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/bots/bots.hpp"
#include "game/campaign/campaign.hpp"
#include "game/combat/combat.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/match/match.hpp"
#include "game/settle/settle.hpp"
#include "game/weapons/weapons.hpp"

namespace {

TEST(PluginNeeds, AMatchFeatureRefusesAnAppWithoutThePluginItReadsFrom) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* plugin;
    const char* missing;
    std::function<void(eng::App&)> add;  // everything the plugin needs but the missing one
  };
  const std::vector<Case> cases = {
      {"MatchPlugin", "CombatPlugin", [](eng::App& a) { a.add_plugin<match::MatchPlugin>(); }},
      {"BotsPlugin", "CombatPlugin",
       [](eng::App& a) {
         a.add_plugin<eng::physics::PhysicsPlugin>();
         a.add_plugin<weapons::WeaponsPlugin>();
         a.add_plugin<bots::BotsPlugin>();
       }},
      {"BotsPlugin", "WeaponsPlugin",
       [](eng::App& a) {
         a.add_plugin<eng::physics::PhysicsPlugin>();
         a.add_plugin<combat::CombatPlugin>();
         a.add_plugin<bots::BotsPlugin>();
       }},
      {"KillstreaksPlugin", "GrenadesPlugin",
       [](eng::App& a) {
         a.add_plugin<eng::physics::PhysicsPlugin>();
         a.add_plugin<audio::SfxPlugin>();
         a.add_plugin<killstreaks::KillstreaksPlugin>();
       }},
      {"CampaignPlugin", "SettlePlugin",
       [](eng::App& a) {
         a.add_plugin<eng::physics::PhysicsPlugin>();
         a.add_plugin<audio::SfxPlugin>();
         a.add_plugin<grenades::GrenadesPlugin>();
         a.add_plugin<campaign::CampaignPlugin>();
       }},
      {"CampaignPlugin", "GrenadesPlugin",
       [](eng::App& a) {
         a.add_plugin<eng::physics::PhysicsPlugin>();
         a.add_plugin<audio::SfxPlugin>();
         a.add_plugin<settle::SettlePlugin>();
         a.add_plugin<campaign::CampaignPlugin>();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plugin) + " without " + c.missing);
    EXPECT_DEATH(
        {
          eng::App app;
          c.add(app);
          app.finish();
        },
        std::string("app: plugin .*") + c.plugin + " needs plugin .*" + c.missing + ", which was not added");
  }
}

}  // namespace
