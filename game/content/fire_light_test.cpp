/*
 * Checks fire light positions for a fixed point, a live entity, a despawned one and one without a
 * transform, then the id filter.
 */
#include "game/content/fire_light.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"

namespace content {
namespace {

TEST(FireLight, PointsOfFixedAndAttachedSources) {
  eng::World world;
  // The world transform is handed over at spawn, as nothing in this test derives it from the local
  // one.
  const eng::Entity torch = world.spawn(eng::Transform::from_xyz(1, 2, 3), eng::GlobalTransform::from(eng::Transform::from_xyz(1, 2, 3)));
  auto p = fire_light_point(world, {torch, 7});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->first, glm::vec3(1, 2, 3));
  EXPECT_EQ(p->second, 7u);
  auto fixed = fire_light_point(world, {glm::vec3(4, 5, 6), 9});
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->first, glm::vec3(4, 5, 6));

  world.despawn(torch);
  EXPECT_FALSE(fire_light_point(world, {torch, 7}));
  // The slot reused by a new entity has a new generation.
  const eng::Entity reused = world.spawn(eng::GlobalTransform{});
  // Tells something only if the world gave the same index out again, hence the condition.
  if (reused.index == torch.index) {
    EXPECT_FALSE(fire_light_point(world, {torch, 7}));
  }
  // Alive but without a world transform, which also gives no point.
  const eng::Entity bare = world.spawn_empty();
  EXPECT_FALSE(fire_light_point(world, {bare, 1}));
}

TEST(FireLight, IdFilter) {
  const std::vector<std::uint32_t> none, some = {3, 4};
  // 55 is refused even when the excluded list is empty.
  EXPECT_FALSE(id_not_excluded(none, 55));
  EXPECT_TRUE(id_not_excluded(none, 54));
  EXPECT_FALSE(id_not_excluded(some, 4));
  EXPECT_TRUE(id_not_excluded(some, 5));
}

}  // namespace
}  // namespace content
