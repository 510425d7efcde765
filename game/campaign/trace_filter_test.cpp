/*
 * Checks the trace filter against each kind of hit it tells apart, then two small helpers from
 * other modules: the labels of weapons on the ground and the membership test on number lists. The
 * tests share no state; each builds its own data.
 */
#include "game/campaign/trace_filter.hpp"

#include <gtest/gtest.h>

#include "game/combat/hitbox.hpp"
#include "game/pickups/pickup.hpp"
#include "game/ui/camos/number_list.hpp"

namespace {

TEST(TraceFilter, PassesOnlyThroughTheExcludedPawnsHitboxes) {
  eng::World world;
  const eng::Entity pawn = world.spawn();
  const eng::Entity other = world.spawn();
  const eng::Entity own_box = world.spawn(combat::Hitbox{pawn});
  const eng::Entity other_box = world.spawn(combat::Hitbox{other});
  const eng::Entity wall = world.spawn();
  // This box names the excluded pawn but is despawned before the filter runs, so it proves that a
  // dead entity stops the ray even then.
  const eng::Entity gone = world.spawn(combat::Hitbox{pawn});
  world.despawn(gone);

  auto filter = campaign::excluded_pawn_filter(world, pawn);
  EXPECT_FALSE(filter(own_box));
  EXPECT_TRUE(filter(other_box));
  EXPECT_TRUE(filter(wall));
  EXPECT_TRUE(filter(gone));
  // Without an excluded pawn even the tracing pawn's own box stops the ray.
  EXPECT_TRUE(campaign::hit_not_on_excluded_pawn(world, std::nullopt, own_box));
}

TEST(SmallRoutines, GroundWeaponLabelsAndNumberLists) {
  // Builds a pickup whose weapon record carries only a name. The label is the name, then clip and
  // reserve joined by a plus sign: 30 and 90 give "m16_mp 30+90", and zeros are printed rather
  // than left out.
  auto lying = [](const char* name, std::uint32_t clip, std::uint32_t reserve) {
    auto record = std::make_shared<weapons::WeaponStats>();
    record->name = name;
    pickups::Pickup p;
    p.weapon = record;
    p.clip = clip;
    p.reserve = reserve;
    return p;
  };
  std::vector<pickups::Pickup> ground = {lying("m16_mp", 30, 90), lying("ak47_mp", 0, 120), lying("rpg_mp", 0, 0)};
  EXPECT_EQ(pickups::ground_weapon_labels(ground),
            (std::vector<std::string>{"m16_mp 30+90", "ak47_mp 0+120", "rpg_mp 0+0"}));
  const std::vector<std::int32_t> list = {4, 7, 7};
  EXPECT_TRUE(ui::camos::number_in_list(list, 7));
  EXPECT_FALSE(ui::camos::number_in_list(list, 5));
  // An empty list holds nothing, not even zero.
  EXPECT_FALSE(ui::camos::number_in_list({}, 0));
}

}  // namespace
