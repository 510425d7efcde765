// The plugins whose systems cast against the collision world read it as
// always there: an app built without the physics plugin stops when it is
// finished, naming the plugin that needs it, instead of running with sight
// lines, throws, swings, cameras, effects and placements that silently meet
// nothing.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/bodycam/gunplay.hpp"
#include "game/bots/bots.hpp"
#include "game/campaign/campaign.hpp"
#include "game/clutter/clutter.hpp"
#include "game/combat/combat.hpp"
#include "game/cover/cover.hpp"
#include "game/explosives/explosives.hpp"
#include "game/fx/fx.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/laser/laser.hpp"
#include "game/melee/melee.hpp"
#include "game/netplay/netplay.hpp"
#include "game/perf/perf.hpp"
#include "game/pickups/pickups.hpp"
#include "game/player/player.hpp"
#include "game/probe_parallax/probe_parallax.hpp"
#include "game/scatter/scatter.hpp"
#include "game/target_practice/target_practice.hpp"
#include "game/thirdperson/thirdperson.hpp"
#include "game/vision/night_vision.hpp"
#include "game/wardrobe/wardrobe.hpp"
#include "game/weather/weather.hpp"

namespace {

// Each row starts from an empty app and adds one plugin, so the need under test has to come from
// that plugin or from what it adds itself. A plugin that stops declaring the need lets finish()
// return, the child process does not die, and its row fails.
TEST(PhysicsNeeds, APluginCastingAgainstTheWorldRefusesAnAppWithoutPhysics) {
  // In this style googletest starts the test binary again for each death check instead of only
  // forking, so threads already running in the parent cannot upset the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    // Goes into the expected pattern as it stands, so it must be the type's name as the message
    // prints it, without the namespace.
    const char* plugin;
    // add_plugin takes its plugin as a template argument, so a small function for each row turns
    // the type into something the loop can call.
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
      {"LaserPlugin", [](eng::App& a) { a.add_plugin<laser::LaserPlugin>(); }},
      {"ThirdPersonPlugin", [](eng::App& a) { a.add_plugin<thirdperson::ThirdPersonPlugin>(); }},
      {"CampaignPlugin", [](eng::App& a) { a.add_plugin<campaign::CampaignPlugin>(); }},
      {"ClutterPlugin", [](eng::App& a) { a.add_plugin<clutter::ClutterPlugin>(); }},
      {"FxPlugin", [](eng::App& a) { a.add_plugin<fx::FxPlugin>(); }},
      {"TargetPracticePlugin", [](eng::App& a) { a.add_plugin<target_practice::TargetPracticePlugin>(); }},
      {"VisionPlugin", [](eng::App& a) { a.add_plugin<vision::VisionPlugin>(); }},
      {"WardrobePlugin", [](eng::App& a) { a.add_plugin<wardrobe::WardrobePlugin>(); }},
      {"WeatherPlugin", [](eng::App& a) { a.add_plugin<weather::WeatherPlugin>(); }},
      {"ScatterPlugin", [](eng::App& a) { a.add_plugin<scatter::ScatterPlugin>(); }},
      {"ProbeParallaxPlugin", [](eng::App& a) { a.add_plugin<probe_parallax::ProbeParallaxPlugin>(); }},
      {"PerfPlugin", [](eng::App& a) { a.add_plugin<perf::PerfPlugin>(); }},
      {"PlayerPlugin", [](eng::App& a) { a.add_plugin<player::PlayerPlugin>(); }},
      {"BodycamPlugin", [](eng::App& a) { a.add_plugin<bodycam::BodycamPlugin>(); }},
  };
  for (const Case& c : cases) {
    // All rows fail at the same source line; the trace tells which plugin it was.
    SCOPED_TRACE(c.plugin);
    // The app is built inside the death statement, so it exists in the child process only. The
    // pattern is searched for in the child's error output, and its wildcards leave room for
    // namespaces. A stop over some other absent plugin does not match and fails the row too.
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
