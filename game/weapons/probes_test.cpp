/*
 * Checks the orientation and probe functions, then the layout of the offhand icons. Lambdas that
 * report no hit or a fixed distance stand for the ray tests, so the results rest on arithmetic and
 * tie rules alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/weapons/offhand_icons.hpp"
#include "game/weapons/probes.hpp"

namespace weapons {
namespace {

// Compares rotated axes and not quaternions, since q and -q are the same rotation.
void expect_axis(glm::quat q, glm::vec3 local, glm::vec3 want) {
  const glm::vec3 got = q * local;
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(LookRotation, Directions) {
  expect_axis(look_rotation({0, 0, -1}), {1, 0, 0}, {1, 0, 0});
  expect_axis(look_rotation({0, 0, -1}), {0, 1, 0}, {0, 1, 0});
  expect_axis(look_rotation({0, 0, 0}), {0, 0, -1}, {0, 0, -1});  // nothing to face: the identity
  expect_axis(look_rotation({0, 1, 0}), {0, 0, -1}, {0, 1, 0});  // straight up
  expect_axis(look_rotation({0, 1, 0}), {1, 0, 0}, {0, 0, -1});  // with the fixed right
  expect_axis(look_rotation({2, 0, 0}), {0, 0, -1}, {1, 0, 0});
  expect_axis(look_rotation({2, 0, 0}), {0, 1, 0}, {0, 1, 0});
}

TEST(TargetProbes, OpenSpaceAndTies) {
  // A cap of 5 makes each ray 6 long, and a ray without a hit counts as that full length.
  Probe open{{0, 0, 0}, [](glm::vec3, glm::vec3, float) { return std::optional<float>(); }, 0.0f, 5.0f};
  auto best = target_open_heading(open, 0, 16, {0.0f, 0.0f});
  EXPECT_NEAR(best.first, 15 * 2 * std::acos(-1.0f) / 16, 1e-5f);  // ties go to the later heading
  EXPECT_FLOAT_EQ(best.second, 6.0f);
  // An empty range probes nothing and hands back the starting pair.
  EXPECT_EQ(target_open_heading(open, 3, 3, {1.0f, 2.0f}), (std::pair<float, float>{1.0f, 2.0f}));

  Probe walled{{0, 0, 0}, [](glm::vec3, glm::vec3, float) { return std::optional<float>(2.0f); }, 0.0f, 5.0f};
  // The zero vector scores 0 and drops out; the outer two tie at 2, and the later one wins.
  const std::vector<glm::vec3> dirs = {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
  auto d = target_open_direction(walled, dirs, {{0, 0, 0}, 0.0f});
  EXPECT_EQ(d.first, glm::vec3(0, 0, 1));
  EXPECT_FLOAT_EQ(d.second, 2.0f);
}

TEST(OffhandIcons, Layout) {
  EXPECT_EQ(grenade_hud_icon("frag grenade"), std::nullopt);
  EXPECT_EQ(grenade_hud_icon("Smoke Grenade"), "hud_us_smokegrenade");

  WeaponStats held;
  held.ammo_counter_clip = 2;
  WeaponStats c4;
  c4.kill_icon = "hud_icon_c4";
  using K = OffhandItem::Kind;
  auto row = offhand_icons(held, {2, 0, 255}, &c4, 0);
  ASSERT_EQ(row.size(), 4u);
  EXPECT_EQ(row[0], (OffhandItem{K::Image, "hud_us_grenade", -102, -26, 22, 0.8f}));
  // The second grenade stands one icon width further left: -102 - 22 = -124.
  EXPECT_EQ(row[1].x, -124);
  EXPECT_EQ(row[2], (OffhandItem{K::Text, "0", -132, -6, 14.4f, 0.75f}));
  EXPECT_EQ(row[3], (OffhandItem{K::Image, "hud_icon_c4", -166, -26, 22, 0.3f}));  // none left: dimmed

  held.ammo_counter_clip = 0;
  held.clip_size = 100;
  EXPECT_EQ(ammo_counter_width(held), 90);
  // The middle count is 3, but its kind is 255; below, the kind 1 with a count of 2 gives two
  // icons.
  auto specials = offhand_icons(held, {0, 3, 255}, nullptr, 0);  // a count without a kind draws nothing
  EXPECT_TRUE(specials.empty());
  auto flashes = offhand_icons(held, {0, 2, 1}, nullptr, 0);
  ASSERT_EQ(flashes.size(), 2u);
  EXPECT_EQ(flashes[0].content, "hud_us_flashgrenade");
  EXPECT_EQ(grenade_screenshot_name(3, "thrown"), "grenade_3_thrown.png");
}

}  // namespace
}  // namespace weapons
