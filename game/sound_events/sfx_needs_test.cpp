// The features that queue sounds write the sound queue as always there: an
// app built without the queue's plugin stops when it is finished, naming the
// plugin that needs it, instead of running with shots, blasts, streaks and
// announcer lines that are silently never heard.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/campaign/campaign.hpp"
#include "game/clutter/clutter.hpp"
#include "game/explosives/explosives.hpp"
#include "game/fx/fx.hpp"
#include "game/glass/glass.hpp"
#include "game/grenades/grenades.hpp"
#include "game/hq/hub.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/melee/melee.hpp"
#include "game/modes/dom.hpp"
#include "game/modes/koth.hpp"
#include "game/modes/objectives.hpp"
#include "game/modes/sab.hpp"
#include "game/modes/sd.hpp"
#include "game/netplay/netplay.hpp"
#include "game/perks/perks.hpp"
#include "game/pickups/pickups.hpp"
#include "game/vision/night_vision.hpp"
#include "game/weather/weather.hpp"

namespace {

struct Case {
  const char* plugin;
  std::function<void(eng::App&)> add;
};

template <class P>
Case row(const char* name) {
  return {name, [](eng::App& a) { a.add_plugin<P>(); }};
}

const std::vector<Case>& cases() {
  static const std::vector<Case> list = {
      row<campaign::CampaignPlugin>("CampaignPlugin"),
      row<clutter::ClutterPlugin>("ClutterPlugin"),
      row<explosives::ExplosivesPlugin>("ExplosivesPlugin"),
      row<fx::FxPlugin>("FxPlugin"),
      row<glass::GlassPlugin>("GlassPlugin"),
      row<grenades::GrenadesPlugin>("GrenadesPlugin"),
      row<hq::HqPlugin>("HqPlugin"),
      row<killcam::KillcamPlugin>("KillcamPlugin"),
      row<killstreaks::KillstreaksPlugin>("KillstreaksPlugin"),
      row<melee::MeleePlugin>("MeleePlugin"),
      row<modes::ModesPlugin>("ModesPlugin"),
      row<modes::sd::SdPlugin>("SdPlugin"),
      row<modes::dom::DomPlugin>("DomPlugin"),
      row<modes::sab::SabPlugin>("SabPlugin"),
      row<modes::koth::KothPlugin>("KothPlugin"),
      row<netplay::NetReceivePlugin>("NetReceivePlugin"),
      row<perks::PerksPlugin>("PerksPlugin"),
      row<pickups::PickupsPlugin>("PickupsPlugin"),
      row<vision::VisionPlugin>("VisionPlugin"),
      row<weather::WeatherPlugin>("WeatherPlugin"),
  };
  return list;
}

TEST(SfxNeeds, AFeatureQueueingSoundsRefusesAnAppWithoutTheQueue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.plugin);
    EXPECT_DEATH(
        {
          eng::App app;
          // The plugins that also cast against the world find the physics.
          app.add_plugin<eng::physics::PhysicsPlugin>();
          c.add(app);
          app.finish();
        },
        std::string("app: plugin .*") + c.plugin + " needs plugin .*SfxPlugin, which was not added");
  }
}

// The game's sound brings the queue with it, and a test app that adds the
// queue alone ahead of it does not get a second one.
TEST(SfxNeeds, TheAudioPluginBringsTheQueueOnce) {
  for (const bool queue_first : {false, true}) {
    SCOPED_TRACE(queue_first ? "queue added first" : "audio alone");
    eng::App app;
    if (queue_first) app.add_plugin<audio::SfxPlugin>();
    audio::AudioPlugin sound;
    sound.silent = false;
    app.add_plugin(sound);
    EXPECT_TRUE(app.has_plugin<audio::SfxPlugin>());
    EXPECT_TRUE(app.world().has_resource<audio::Sfx>());
  }
}

}  // namespace
