// A guest's puppets carry the hit locations of any pawn, so that the
// guest's own shots meet them (its hit markers come from those shots).
#include <optional>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/transform.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/hitbox.hpp"
#include "game/netplay/net_match_test_support.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/puppet.hpp"
#include "game/weapons/fire.hpp"
#include "game/weapons/weapons.hpp"

namespace netplay {
namespace {

using testing_support::Game;
using testing_support::NetMatch;

TEST(Puppets, AGuestsShotMeetsTheHitLocationsOfAPuppet) {
  NetMatch m;
  Game& guest = *m.guests[0];
  m.frames(20);
  eng::World& g = guest.world();
  std::optional<eng::Entity> puppet;
  for (auto [e, p] : g.query<const Puppet>()) puppet = e;
  ASSERT_TRUE(puppet) << "the guest shows no puppet of the host's pawn";
  int boxes = 0;
  for (auto [e, box] : g.query<const combat::Hitbox>()) boxes += box.pawn == *puppet;
  EXPECT_EQ(boxes, 5);

  // Posed as the combat step poses every pawn's, a shot from 5 m away at
  // the puppet's chest meets one of its hit locations.
  guest.app.add_systems(eng::Update, combat::pose_hit_locations);
  m.frames(1);
  const glm::vec3 at = g.get<eng::Transform>(*puppet)->translation + glm::vec3(0, 1.1f, 0);
  const glm::vec3 from = at + glm::vec3(5, 0, 0);
  const auto hit = weapons::world_shot_scene(g)->trace(guest.me, from, glm::normalize(at - from), 50.0f, {});
  ASSERT_TRUE(hit);
  EXPECT_TRUE(hit->hitbox) << "the shot met entity " << hit->entity.to_bits() << " (puppet " << puppet->to_bits() << ", "
                           << (g.has<combat::Hitbox>(hit->entity) ? "a hit box" : "no hit box") << ") at " << hit->distance;
  EXPECT_EQ(hit->pawn, *puppet);
}

}  // namespace
}  // namespace netplay
