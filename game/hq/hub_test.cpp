// The hub's spawn switch, spawn point, exposure easing and stations.
#include "game/hq/hub.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/access_check.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/hq/reveal/reveal.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/combat/pawn.hpp"
#include "game/movement/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/state/match_config.hpp"
#include "game/hq/stations.hpp"
#include "game/wardrobe/wardrobe.hpp"

namespace hq {
namespace {

TEST(HubSpawn, SwitchValues) {
  struct Case {
    const char* text;
    std::optional<HubSpawn> want;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {" 100 , 200,30 ,  90 ", HubSpawn{100, 200, 30, 90}},
      {"100,200,x,30,90", HubSpawn{100, 200, 30, 90}},  // the piece that is not a number is skipped
      {"100,200,30", std::nullopt},
      {"1,2,3,4,5", std::nullopt},
      {"-1.5,2e1,0,-90", HubSpawn{-1.5f, 20, 0, -90}},
      {"1,2,3,4abc", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = parse_hub_spawn(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
    if (!got) continue;
    EXPECT_FLOAT_EQ(got->x, c.want->x) << c.text;
    EXPECT_FLOAT_EQ(got->y, c.want->y) << c.text;
    EXPECT_FLOAT_EQ(got->z, c.want->z) << c.text;
    EXPECT_FLOAT_EQ(got->yaw, c.want->yaw) << c.text;
  }
}

TEST(HubSpawn, BuiltInAndGivenPoints) {
  const auto [at, yaw] = hub_spawn_point(std::nullopt);
  EXPECT_NEAR(at.x, -1.016f, 1e-5);
  EXPECT_NEAR(at.y, 0.4064f, 1e-5);
  EXPECT_NEAR(at.z, 26.416f, 1e-4);
  EXPECT_NEAR(yaw, 0.94247776f, 1e-6);
  const auto [at2, yaw2] = hub_spawn_point(HubSpawn{100, 200, 30, 90});
  EXPECT_NEAR(at2.x, 2.54f, 1e-5);
  EXPECT_NEAR(at2.y, 0.762f, 1e-5);
  EXPECT_NEAR(at2.z, -5.08f, 1e-5);
  EXPECT_NEAR(yaw2, 0.0f, 1e-6);
}

TEST(HubSpawn, MatchHasNoLimits) {
  const auto config = hub_match_config();
  EXPECT_TRUE(config.friendly_bots.empty() && config.enemy_bots.empty());
  EXPECT_TRUE(std::isinf(config.time_limit));
  EXPECT_EQ(config.score_limit, 4294967295u);
  EXPECT_FLOAT_EQ(config.bot_skill, 0.5f);
  EXPECT_FALSE(config.hardcore);
  EXPECT_EQ(config.mode, 0);
}

TEST(HubExposure, EasesWithAQuarterSecondTimeConstant) {
  // Under a roof from open sky: after 0.25 s the gap has shrunk by 1/e.
  float x = -0.75f;
  for (int i = 0; i < 25; ++i) x = exposure_step(x, 0, 0.01f);
  EXPECT_NEAR(x, -0.75f * std::exp(-1.0f), 1e-4);
  EXPECT_FLOAT_EQ(exposure_step(-0.75f, -0.75f, 1), -0.75f);
}

TEST(HubStations, ReachAndNearest) {
  struct Case {
    float x, y;
    std::optional<std::int32_t> want;
  };
  const Case cases[] = {
      {-350, -900, 2},    // stations 1 (93.9) and 2 (79.6) in reach: the nearer
      {-400, -1000, 1},   // station 0 is 110.9 away, just out of its 110
      {-40, -1040, std::nullopt},  // the hub spawn
      {3198, -790, 5},
      {560, -110, 6},     // the second weapon rack
      {-508, -915, 0},    // exactly on station 0's radius
  };
  for (const Case& c : cases) EXPECT_EQ(station_in_reach({c.x, c.y}), c.want) << c.x << " " << c.y;
  EXPECT_STREQ(hub_stations_table()[5].script, hub_stations_table()[6].script);
  EXPECT_EQ(nearest_station(1, 93.9f, {-350, -900}), 2);
}

// The supply-drop reveal's camera has the last word on the first view: it
// runs after the wardrobe has placed the third-person camera, which would
// otherwise push the reveal's pose back over the shoulder.
TEST(HubReveal, TheRevealCameraComesAfterTheThirdPersonCamera) {
  for (const bool hub_first : {true, false}) {
    eng::App app;
    app.add_plugin<eng::physics::PhysicsPlugin>();
    if (hub_first) app.add_plugin<HqPlugin>();
    app.add_plugin<wardrobe::WardrobePlugin>();
    if (!hub_first) app.add_plugin<HqPlugin>();
    const std::vector<std::string> names = app.schedule(eng::PostUpdate).order_names();
    auto at = [&](std::string_view system) {
      return std::find_if(names.begin(), names.end(), [&](const std::string& n) { return n.find(system) != std::string::npos; });
    };
    const auto reveal = at("hq::reveal::reveal_camera"), third = at("wardrobe::camera::place_third_person_camera");
    ASSERT_NE(reveal, names.end());
    ASSERT_NE(third, names.end());
    EXPECT_GT(reveal - names.begin(), third - names.begin()) << (hub_first ? "hub added first" : "wardrobe added first");
  }
}

// The reveal's camera pose, in the phases that show the crate, moves the
// first slot's camera: a write its declaration says, so the strict build
// orders it against the other writers and readers of the camera.
TEST(HubReveal, TheRevealCameraDeclaresWhatItTouches) {
  eng::App app;
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin<HqPlugin>();
  eng::World& w = app.world();
  w.resource_mut<reveal::RevealShown>().phase = 3;
  reveal::Drop drop;
  drop.rest = {0, 0, -3};
  drop.phase_started_at = -0.5f;  // half a second into the pose's ease
  w.insert_resource(std::move(drop));
  const eng::Entity camera = w.spawn(splitscreen::SlotCamera{0}, eng::Transform{});
  const std::string undeclared = eng::run_alone_recorded(app, eng::PostUpdate, reveal::reveal_camera);
  EXPECT_NE(w.get<eng::Transform>(camera)->translation, glm::vec3(0)) << "the reveal left the camera alone";
  EXPECT_TRUE(undeclared.empty()) << "the reveal's camera touches what it does not declare:" << undeclared;
}

// Every local player's pawn is held above any damage in the hub, split-screen
// slots 2 to 4 as well as the first; the HUD then reads 100 (30 in hardcore).
TEST(HubHealth, EveryLocalPlayerIsGuardedAndRestored) {
  eng::World w;
  const eng::Entity first = w.spawn(combat::Health{}, splitscreen::LocalSlot{0}, movement::LocalPlayer{});
  const eng::Entity second = w.spawn(combat::Health{}, splitscreen::LocalSlot{1});
  const eng::Entity bot = w.spawn(combat::Health{});
  hub_health_guard(w);
  EXPECT_EQ(w.get<combat::Health>(first)->hp, 1'000'000.0f);
  EXPECT_EQ(w.get<combat::Health>(second)->hp, 1'000'000.0f);
  EXPECT_EQ(w.get<combat::Health>(bot)->hp, 100.0f);
  state::MatchConfig hardcore;
  hardcore.hardcore = true;
  w.insert_resource(hardcore);
  hub_health_restore(w);
  EXPECT_EQ(w.get<combat::Health>(first)->hp, 30.0f);
  EXPECT_EQ(w.get<combat::Health>(second)->hp, 30.0f);
}

// A pad's use button (its west face button) works the hub as the activate
// key does: one press raises the latch once, holding it sets the held flag.
TEST(HubUse, APadsUseButtonPressesAndHolds) {
  eng::World w;
  splitscreen::PlayerInput pad;
  pad.device = 0;  // an Xbox-style pad
  const eng::Entity player = w.spawn(splitscreen::LocalSlot{0}, pad);
  auto frame = [&](bool west) {
    w.get_mut<splitscreen::PlayerInput>(player)->pad_west_held = west;
    hub_use_input(w);
    const bool pressed = std::exchange(w.init_resource<HubUsePress>().pressed, false);
    return std::pair{pressed, w.init_resource<HubUseHeld>().on};
  };
  EXPECT_EQ(frame(true), std::pair(true, true)) << "the press";
  EXPECT_EQ(frame(true), std::pair(false, true)) << "still held: no second press";
  EXPECT_EQ(frame(false), std::pair(false, false));
  // The right bumper presses G, the call-in key the prompt names: a hold, no use press.
  w.get_mut<splitscreen::PlayerInput>(player)->hub_hold_held = true;
  EXPECT_EQ(frame(false), std::pair(false, true)) << "the call-in key held";
  w.get_mut<splitscreen::PlayerInput>(player)->hub_hold_held = false;
  EXPECT_EQ(frame(true), std::pair(true, true)) << "pressed again";
  w.init_resource<HubArmed>().on = true;
  EXPECT_EQ(frame(true), std::pair(false, false)) << "armed: nothing held";
}

}  // namespace
}  // namespace hq
