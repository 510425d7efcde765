// The laser's reach stops at the first surface of its layers and passes the
// pawn's own hit locations; the attachment test and the end brightness.
#include "game/laser/ray.hpp"

#include <gtest/gtest.h>

#include "engine/physics/plugin.hpp"

namespace laser {
namespace {

using namespace eng::physics;

TEST(LaserRay, StopsAtTheFirstSurface) {
  SpatialQuery spatial;
  eng::World world;
  const eng::Entity pawn = world.spawn(), other_pawn = world.spawn();
  const eng::Entity own_box = world.spawn(), wall = world.spawn(), far_wall = world.spawn(), ghost = world.spawn(),
                    enemy_box = world.spawn();
  auto add = [&](eng::Entity e, float x, std::uint32_t layer) {
    BodyDesc d;
    d.shape = Shape::box({0.1f, 1, 1});
    d.pose.position = {x, 0, 0};
    d.layers.memberships = layer;
    ASSERT_TRUE(spatial.world().add(e, d));
  };
  add(own_box, 0.5f, 8);    // the pawn's own hit location (layer 3)
  add(ghost, 1.5f, 1);      // a layer the laser does not see
  add(wall, 3.0f, 2);       // layer 1
  add(far_wall, 6.0f, 32);  // layer 5
  add(enemy_box, 2.0f, 8);
  auto owner = [&](eng::Entity e) -> std::optional<eng::Entity> {
    if (e == own_box) return pawn;
    if (e == enemy_box) return other_pawn;
    return std::nullopt;
  };
  struct Case {
    glm::vec3 origin, direction;
    eng::Entity shooter;
    float length;
    bool hit;
  };
  const std::vector<Case> cases = {
      // own box skipped, the enemy's hit location stops the beam
      {{0, 0, 0}, {1, 0, 0}, pawn, 1.9f, true},
      // from the other pawn's side: its own box is passed, the first wall stops it
      {{1.95f, 0, 0}, {1, 0, 0}, other_pawn, 0.95f, true},
      {{3.5f, 0, 0}, {1, 0, 0}, pawn, 2.4f, true},
      // nothing ahead: the full range
      {{7.0f, 0, 0}, {1, 0, 0}, pawn, kLaserRange, false},
      {{0, 0, 0}, {0, 1, 0}, pawn, kLaserRange, false},
  };
  for (const Case& c : cases) {
    LaserReach r = laser_reach(spatial, c.origin, c.direction, c.shooter, owner);
    EXPECT_EQ(r.hit, c.hit) << c.origin.x;
    EXPECT_NEAR(r.length, c.length, 1e-3f) << c.origin.x;
  }
}

TEST(LaserRay, EndBrightness) {
  EXPECT_NEAR(laser_end_brightness(0.5f, 0.5f), 1.0f - 0.5f / 38.1f, 1e-6f);
  EXPECT_EQ(laser_end_brightness(30.0f, 0.5f), 0.5f);
  EXPECT_EQ(laser_end_brightness(kLaserRange, 0.5f), 0.5f);
}

TEST(LaserRay, InfraredLaserAttachment) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"m4:irlaser", true},  {"m4:acog+irlaser", true}, {"m4:silencer++irlaser", true}, {"m4", false},
      {"m4:", false},        {"m4:IRLaser", false},     {"m4:irlaser2", false},         {"m4: irlaser", false},
      {"irlaser", false},    {"m4:acog:irlaser", false},
  };
  for (const auto& [spec, want] : cases) EXPECT_EQ(loadout::weapon_has_irlaser(spec), want) << spec;
  EXPECT_EQ(lasergun_tune("no_such_key_here", 4.25f), 4.25f);
}

}  // namespace
}  // namespace laser
