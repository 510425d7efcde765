/*
 * Runs the radar over one fixed set of five pawns while the match rules, viewer and fallback team
 * change from case to case.
 */
#include "game/combat/radar.hpp"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"

namespace combat {
namespace {

TEST(Radar, ShowsTheOtherSideUnlessJammed) {
  eng::World world;
  auto pawn = [&](std::uint32_t id, Team team, float x) {
    // Each pawn's x equals its id, so the expected lists of x values name the pawns.
    return world.spawn(Pawn{"p", 0, 0, 0, id, team}, eng::Transform::from_xyz(x, 0, 0));
  };
  const eng::Entity me = pawn(1, Team::Allies, 1);
  pawn(2, Team::Allies, 2);
  pawn(3, Team::Axis, 3);
  const eng::Entity jammer = pawn(4, Team::Axis, 4);
  pawn(5, Team::Axis, 5);
  world.insert(jammer, LoadoutFacts{{"specialty_gpsjammer"}, std::nullopt});
  // This pawn has a loadout without the jammer and must still show up for the spectator.
  world.insert(me, LoadoutFacts{{"specialty_fraggrenade"}, std::nullopt});
  const Pawn& viewer = *world.get<Pawn>(me);
  struct Case {
    const char* what;
    std::uint8_t mode;
    const Pawn* viewer;
    Team fallback;
    std::vector<float> xs;
  };
  const Case cases[] = {
      {"team mates never show", 0, &viewer, Team::Allies, {3, 5}},
      {"free-for-all shows everyone else", 1, &viewer, Team::Allies, {2, 3, 5}},
      {"a spectator sees the team it is not on", 0, nullptr, Team::Axis, {1, 2}},
  };
  for (const Case& c : cases) {
    // Replaces the rules of the case before, so the pawns need not be spawned again.
    world.insert_resource(MatchRules{c.mode, false});
    std::vector<float> got;
    for (const RadarContact& r : radar_contacts(world, c.viewer, c.fallback, 7.5f)) {
      got.push_back(r.position.x);
      EXPECT_EQ(r.stamp, 7.5f);
    }
    // Sorting keeps the check independent of the order in which the query visits pawns.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.xs) << c.what;
  }
}

}  // namespace
}  // namespace combat
