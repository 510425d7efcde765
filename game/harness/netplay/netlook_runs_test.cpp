#include "game/harness/netplay/netlook_runs.hpp"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/core/access_check.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/pawn.hpp"
#include "game/match/records/objectives.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/movement.hpp"
#include "game/netplay/netplay.hpp"

namespace harness::netplay {
namespace {

TEST(NetLook, FirePulsesAndTheLookDirection) {
  struct Case {
    float distance;
    std::int64_t ms;
    bool fire;
  } cases[] = {{34, 0, true},    {34, 149, true}, {34, 150, false}, {34, 299, false}, {34, 300, true},
               {36, 0, false},   {35, 0, false},  {34, -5, true},   {std::nanf(""), 0, false}};
  for (const Case& c : cases) EXPECT_EQ(netlook_fire_pulse(c.distance, c.ms), c.fire) << c.distance << " " << c.ms;
  EXPECT_NEAR(look_yaw({0, 0, -1}), 0.0f, 1e-6f);        // straight ahead is -z
  EXPECT_NEAR(look_yaw({-1, 0, 0}), 1.5707963f, 1e-6f);  // a quarter turn left faces -x
}

// The host's drives that hold the bots (a bot in front of the friend, or
// every bot while the friend takes a flag) freeze them: a component their
// declaration must say, so the strict build orders the drive against the
// movement that reads it.
TEST(NetLook, TheHostsDrivesDeclareWhatTheyTouch) {
  for (const char* drive : {"bot", "capture"}) {
    eng::App app;
    app.add_plugin<NetLookRunsPlugin>();
    eng::World& w = app.world();
    w.insert_resource(NetLookDrive{drive});
    w.insert_resource(eng::RealTime{});
    match::Objectives objectives;
    objectives.flags.push_back(match::Flag{.label = 'B', .position = {10, 0, 0}});
    w.insert_resource(std::move(objectives));
    w.spawn(::netplay::RemotePlayer{}, eng::Transform{}, movement::ViewAngles{},
            combat::Pawn{.name = "friend", .id = 1, .team = combat::Team::Allies});
    w.spawn(movement::LocalPlayer{}, eng::Transform{}, movement::ViewAngles{},
            combat::Pawn{.name = "host", .id = 2, .team = combat::Team::Allies});
    const eng::Entity bot = w.spawn(eng::Transform{}, movement::ViewAngles{},
                                    combat::Pawn{.name = "bot", .id = 3, .team = combat::Team::Axis});
    const std::string undeclared = eng::run_alone_recorded(app, eng::Update, netlook_bring_or_kill);
    EXPECT_TRUE(w.has<movement::Frozen>(bot)) << drive << ": the drive left the bot free";
    EXPECT_TRUE(undeclared.empty()) << drive << ": the drive touches what it does not declare:" << undeclared;
  }
}

}  // namespace
}  // namespace harness::netplay
