// Bots and weapons on the ground: the weapon an empty-handed bot takes, the
// dropped weapon a bot low on cartridges walks to, and the system's turn to
// the weapon and press of the pickup input.
#include "game/bots/ground_weapons.hpp"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/combat/combat.hpp"
#include "game/movement/mover.hpp"
#include "game/pickups/pickups.hpp"
#include "game/weapons/state.hpp"

namespace bots {
namespace {

// Each call makes a new stats object, and weapons count as the same kind only if they share one.
// Tests must therefore reuse the pointer for a second gun of that kind.
std::shared_ptr<weapons::WeaponStats> gun(std::uint32_t clip, std::uint32_t max_ammo) {
  auto w = std::make_shared<weapons::WeaponStats>();
  w->clip_size = clip;
  w->max_ammo = max_ammo;
  return w;
}

// Takes the weapon by value and moves it in, so a caller can pass a shared pointer and go on using
// its own.
pickups::Pickup lying(weapons::WeaponRef w, std::uint32_t clip, std::uint32_t reserve) {
  pickups::Pickup p;
  p.weapon = std::move(w);
  p.clip = clip;
  p.reserve = reserve;
  return p;
}

// A loadout of one slot holding `w`, idle.
loadout::Loadout kit_of(weapons::WeaponRef w) {
  loadout::Loadout k;
  // The stats, weapons and stored lists must keep the same length, here one entry for the single
  // slot.
  k.stats = {std::move(w)};
  k.weapons.resize(1);
  k.stored.resize(1);
  return k;
}

// Pins both sides of the limit: 21 is taken as cartridges, while 4 is taken as magazines of 30 and
// gives 120. A maximum of 0 gives 0 by way of the product.
TEST(BotGroundWeapons, MaxReserveCountsMagazinesBelow21) {
  EXPECT_EQ(weapon_max_reserve(*gun(30, 180)), 180u);
  EXPECT_EQ(weapon_max_reserve(*gun(30, 21)), 21u);
  EXPECT_EQ(weapon_max_reserve(*gun(30, 4)), 120u);
  EXPECT_EQ(weapon_max_reserve(*gun(30, 0)), 0u);
}

TEST(BotGroundWeapons, WhichWeaponAnEmptyHandedBotTakes) {
  const auto mine = gun(30, 180), other = gun(20, 120), third = gun(8, 40);
  const pickups::Pickup same = lying(mine, 30, 60), new_gun = lying(other, 20, 40), far_gun = lying(third, 8, 8);
  const glm::vec3 eye(0, 1.5f, 0);
  // A wall at x = 1.5 hides what lies beyond it.
  const loadout::RayBlocked wall = [](glm::vec3 from, glm::vec3 dir, float len) {
    // Blocks a ray only if it starts left of the wall, heads right and is long enough. From the
    // eye to a gun at (2, 0, 0) the direction has x = 0.8, so the wall is met after 1.5 / 0.8 =
    // 1.875 of the 2.5 m.
    return dir.x > 0 && 1.5f > from.x && (1.5f - from.x) / dir.x <= len;
  };
  struct Case {
    const char* what;
    std::vector<GroundWeapon> ground;
    bool switching;
    std::optional<glm::vec3> want;
  };
  const eng::Entity a{1, 0}, b{2, 0}, c{3, 0};
  // Distances count from the eye at 1.5 m, not from the feet: a gun at z = 1 is 1.80 m away, and
  // the one at z = 3 is 3.35 m away and out of reach. The gun behind the wall is 2.5 m off, the
  // same as the one accepted in the last case, so only the wall can rule it out.
  const std::vector<Case> cases = {
      {"a new gun at the feet", {{a, &new_gun, {0, 0, 1}}}, false, glm::vec3(0, 0, 1)},
      {"only the kind it holds", {{a, &same, {0, 0, 1}}}, false, std::nullopt},
      {"the nearer of two", {{a, &far_gun, {0, 0, -2.5f}}, {b, &new_gun, {0, 0, 1}}}, false, glm::vec3(0, 0, 1)},
      {"equal distance keeps the first", {{a, &far_gun, {0, 0, -1}}, {b, &new_gun, {0, 0, 1}}}, false,
       glm::vec3(0, 0, -1)},
      {"out of reach", {{a, &new_gun, {0, 0, 3.0f}}}, false, std::nullopt},
      {"behind a wall", {{a, &new_gun, {2.0f, 0, 0}}}, false, std::nullopt},
      {"while switching weapons", {{a, &new_gun, {0, 0, 1}}}, true, std::nullopt},
      {"nothing on the ground", {}, false, std::nullopt},
      {"the held kind is skipped for another", {{c, &same, {0, 0, 0.5f}}, {a, &new_gun, {0, 0, 2}}}, false,
       glm::vec3(0, 0, 2)},
  };
  for (const Case& k : cases) {
    loadout::Loadout kit = kit_of(mine);
    // The bot holds the same gun and the new one lies just as near as in the first case, so the
    // switch phase alone must make the result empty.
    if (k.switching) kit.switch_phase = loadout::kPhaseSwitching;
    weapons::WeaponState live;
    live.stats = mine;
    const auto held = loadout::loadout_held_weapons(kit, live);
    EXPECT_EQ(bot_pick_ground_weapon(eye, held, kit, wall, k.ground), k.want) << k.what;
  }
}

TEST(BotGroundWeapons, WhichDroppedWeaponGivesCartridges) {
  const auto mine = gun(30, 180), other = gun(20, 120);
  // The names tell what lies on the ground: full has 30 cartridges between clip and reserve, empty
  // has none, and foreign has some but for a gun the bot does not hold.
  const pickups::Pickup full = lying(mine, 10, 20), empty = lying(mine, 0, 0), foreign = lying(other, 20, 40);
  const eng::Entity a{1, 0}, b{2, 0};
  struct Case {
    const char* what;
    std::uint32_t reserve;
    std::vector<GroundWeapon> ground;
    std::optional<glm::vec3> want;
  };
  // The limits are those of the code: 31 m is just past the search distance of 30.48, and 180 is
  // the full reserve of a gun with a max_ammo of 180. In the last case the farther gun comes
  // first, so list order alone would give the wrong answer.
  const std::vector<Case> cases = {
      {"a dropped gun of its kind", 10, {{a, &full, {10, 0, 0}}}, glm::vec3(10, 0, 0)},
      {"one with nothing left", 10, {{a, &empty, {10, 0, 0}}}, std::nullopt},
      {"another kind", 10, {{a, &foreign, {10, 0, 0}}}, std::nullopt},
      {"too far", 10, {{a, &full, {31, 0, 0}}}, std::nullopt},
      {"reserve already full", 180, {{a, &full, {10, 0, 0}}}, std::nullopt},
      {"the nearer", 10, {{a, &full, {20, 0, 0}}, {b, &full, {0, 0, 5}}}, glm::vec3(0, 0, 5)},
  };
  for (const Case& k : cases) {
    loadout::Loadout kit = kit_of(mine);
    weapons::WeaponState live;
    live.stats = mine;
    // The reserve is set on the live state and not in the kit, so the search sees it only through
    // the list that loadout_held_weapons builds from both.
    live.reserve = k.reserve;
    const auto held = loadout::loadout_held_weapons(kit, live);
    EXPECT_EQ(bot_nearest_ammo_pickup(glm::vec3(0.0f), held, k.ground), k.want) << k.what;
  }
}

// An app with bots_use_ground_weapons as the one system it adds, so an update shows what that
// system does to the bots. Bots and drops must be spawned before the update that is to see them.
struct World {
  eng::App app;
  // Shared by the bots and the drops, so dropping mine lays down the kind each bot holds, and
  // other a kind none of them holds.
  std::shared_ptr<weapons::WeaponStats> mine = gun(30, 180), other = gun(20, 120);
  World() {
    // An empty collision world: nothing stands between a bot and a gun.
    app.init_resource<eng::physics::SpatialQuery>();
    app.add_systems(eng::Update, bots_use_ground_weapons);
  }
  eng::Entity bot(Behaviour b, std::uint32_t clip, std::uint32_t reserve, std::optional<glm::vec3> destination = {}) {
    Bot brain;
    brain.behaviour = b;
    brain.destination = destination;
    // Three made-up entries, there only so that a test can tell a cleared route from an untouched
    // one.
    brain.route = {1, 2, 3};
    weapons::WeaponState live;
    live.stats = mine;
    live.clip = clip;
    live.reserve = reserve;
    movement::Mover mover;
    // With the bot at the origin this puts the eye at (0, 1.5, 0), from which the expected view
    // angles are worked out.
    mover.eye_height = 1.5f;
    return app.world().spawn(brain, eng::Transform::from_xyz(0, 0, 0), mover, live, kit_of(mine),
                             movement::ViewAngles{}, pickups::PickupInput{});
  }
  void drop(weapons::WeaponRef w, glm::vec3 at, std::uint32_t clip, std::uint32_t reserve) {
    app.world().spawn(lying(std::move(w), clip, reserve), eng::Transform::from_xyz(at.x, at.y, at.z));
  }
};

TEST(BotGroundWeapons, AnEmptyBotTurnsToTheWeaponAndPressesPickup) {
  World w;
  const eng::Entity empty = w.bot(Behaviour::Hunt, 0, 0);
  // The same empty gun in the same place, so its behaviour is the only thing that can keep this
  // bot from turning and pressing.
  const eng::Entity fighting = w.bot(Behaviour::Engage, 0, 0);
  // From the eye the gun lies at (1, -1, 0), one metre across and one down, so the yaw is -pi/2
  // and the pitch -45 degrees.
  w.drop(w.other, {1.0f, 0.5f, 0.0f}, 20, 40);
  w.app.update();
  const eng::World& world = w.app.world();
  EXPECT_TRUE(world.get<pickups::PickupInput>(empty)->pressed);
  const auto* view = world.get<movement::ViewAngles>(empty);
  EXPECT_NEAR(view->yaw, std::atan2(-1.0f, 0.0f), 1e-5f);  // +x
  EXPECT_NEAR(view->pitch, -std::atan(1.0f), 1e-5f);       // one metre down over one across
  EXPECT_FALSE(world.get<pickups::PickupInput>(fighting)->pressed);
  EXPECT_EQ(*world.get<movement::ViewAngles>(fighting), movement::ViewAngles{});
}

TEST(BotGroundWeapons, ALowBotWalksToCartridgesUnlessAlreadyGoingThere) {
  World w;
  // One cartridge short of a clip of 30, the largest reserve that still sends the bot off. The
  // next bot has exactly 30 and must stay without a destination.
  const eng::Entity low = w.bot(Behaviour::Hunt, 30, 29);
  const eng::Entity exactly_one_clip = w.bot(Behaviour::Hunt, 30, 30);
  // Its goal is 1 m from the dropped gun, inside the 1.2192 m that counts as the same place. The
  // destination and all three route entries must survive although the reserve is 0.
  const eng::Entity near_goal = w.bot(Behaviour::Hunt, 30, 0, glm::vec3(10.0f, 0.0f, 1.0f));
  const eng::Entity empty = w.bot(Behaviour::Hold, 0, 0);
  // Ten metres off and of the kind the bots hold: good for cartridges, but nothing the empty bot
  // could pick up in exchange.
  w.drop(w.mine, {10.0f, 0.0f, 0.0f}, 5, 5);
  w.app.update();
  const eng::World& world = w.app.world();
  EXPECT_EQ(world.get<Bot>(low)->destination, glm::vec3(10.0f, 0.0f, 0.0f));
  EXPECT_TRUE(world.get<Bot>(low)->route.empty());
  EXPECT_FALSE(world.get<Bot>(exactly_one_clip)->destination);
  EXPECT_EQ(world.get<Bot>(near_goal)->destination, glm::vec3(10.0f, 0.0f, 1.0f));
  EXPECT_EQ(world.get<Bot>(near_goal)->route.size(), 3u);
  // Nothing in reach to swap for, so the empty bot walks to the cartridges.
  EXPECT_EQ(world.get<Bot>(empty)->destination, glm::vec3(10.0f, 0.0f, 0.0f));
  // The empty bot must fall through from the failed pickup to the walk without leaving a press
  // behind.
  EXPECT_FALSE(world.get<pickups::PickupInput>(empty)->pressed);
}

}  // namespace
}  // namespace bots
