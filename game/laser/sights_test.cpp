// The lit and night-vision states of a pawn's laser.
#include "game/laser/sights.hpp"

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"
#include "game/laser/laser.hpp"
#include "game/laser/ray.hpp"
#include "game/weapons/state.hpp"

namespace laser {
namespace {

TEST(LaserSights, LitAndNightVisionMode) {
  using NV = std::optional<NightVisionRecord>;
  struct Case {
    const char* name;
    // Filled by position in the order dead, spec, scoped, bot_night_vision, night_vision, now, so
    // a field added to or moved in SightInputs shifts the values of the rows below.
    SightInputs in;
    SightState want;
  };
  // The clock stands at 5 s in each case. A switch at 4.95 is 0.05 s old, inside the 0.1 s window,
  // so the state before it still counts: just switched on reads as off, just switched off as on.
  // For switches at 0 or 1 the record's own flag decides.
  const std::vector<Case> cases = {
      {"no laser", {false, "m4:acog", false, false, NV{{0, true}}, 5}, {false, false}},
      {"lit, no night vision", {false, "m4:irlaser", false, false, std::nullopt, 5}, {true, false}},
      {"dead", {true, "m4:irlaser", false, true, std::nullopt, 5}, {false, false}},
      {"alternate weapon in hand", {false, std::nullopt, false, false, NV{{0, true}}, 5}, {false, false}},
      {"bot with night vision", {false, "m4:irlaser", false, true, std::nullopt, 5}, {true, true}},
      {"bot, scoped", {false, "m4:irlaser", true, true, std::nullopt, 5}, {true, false}},
      {"night vision on", {false, "m4:irlaser", false, false, NV{{1, true}}, 5}, {true, true}},
      {"just switched on", {false, "m4:irlaser", false, false, NV{{4.95f, true}}, 5}, {true, false}},
      {"just switched off", {false, "m4:irlaser", false, false, NV{{4.95f, false}}, 5}, {true, true}},
      {"off", {false, "m4:irlaser", false, false, NV{{1, false}}, 5}, {true, false}},
      {"scoped", {false, "m4:irlaser", true, false, NV{{1, true}}, 5}, {true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(laser_sight_state(c.in), c.want) << c.name;
}


// The fire system aims by the laser through its own marks: the pawn carries
// weapons::LaserAimMode exactly while it carries LaserMode, and
// weapons::LaserBeam holds the latest LaserRay while it has one.
TEST(LaserPlugin, TheFireSystemSeesTheModeAndTheRay) {
  eng::App app;
  app.add_plugin<LaserPlugin>();
  eng::World& w = app.world();
  const eng::Entity pawn = w.spawn(eng::Transform{});
  w.insert(pawn, LaserMode{});
  w.insert(pawn, LaserRay{{1, 2, 3}, {0, 0, -1}});
  // No frame is run in this test: the marks have to follow from the inserts as soon as the queued
  // commands are applied.
  w.apply_commands();
  EXPECT_TRUE(w.has<weapons::LaserAimMode>(pawn));
  ASSERT_TRUE(w.has<weapons::LaserBeam>(pawn));
  // Inserting over a ray that is already there must refresh the beam too, or the fire system would
  // keep the first origin and direction.
  w.insert(pawn, LaserRay{{4, 5, 6}, {1, 0, 0}});
  w.apply_commands();
  EXPECT_EQ(w.get<weapons::LaserBeam>(pawn)->origin, glm::vec3(4, 5, 6));
  EXPECT_EQ(w.get<weapons::LaserBeam>(pawn)->direction, glm::vec3(1, 0, 0));
  w.remove<LaserMode>(pawn);
  w.remove<LaserRay>(pawn);
  w.apply_commands();
  EXPECT_FALSE(w.has<weapons::LaserAimMode>(pawn));
  EXPECT_FALSE(w.has<weapons::LaserBeam>(pawn));
}

}  // namespace
}  // namespace laser
