/*
 * Tests the rain map in three stages: the cell, slot and offset arithmetic alone, the filling with
 * a made-up roof in place of ray casts, and the whole system in an app with physics. The checks of
 * the second test depend on their order, since each relies on the cells stored by the fill_step
 * calls before it. The last test also reads the image back through slot_of, so the texel layout is
 * checked along with the heights.
 */
#include "game/weather/occlusion.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/task.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/player/main_camera.hpp"

namespace weather::occlusion {
namespace {

TEST(RainMap, CellsSlotsAndOrder) {
  // The negative cases tell floor from truncation: -0.01 doubles to -0.02 and must give -1, or the
  // cells on both sides of zero would merge.
  struct Case {
    float v;
    std::int32_t cell;
  } cells[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {-0.01f, -1}, {-0.5f, -1}, {-0.51f, -2},
               {std::numeric_limits<float>::quiet_NaN(), 0}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}};
  for (const Case& c : cells) EXPECT_EQ(cell_of(c.v), c.cell) << c.v;
  EXPECT_EQ(slot_of(0, 0), 0u);
  EXPECT_EQ(slot_of(-1, 0), 127u);
  EXPECT_EQ(slot_of(0, -1), 127u * 128u);
  EXPECT_EQ(slot_of(128, 129), slot_of(0, 1));

  const auto order = cast_order();
  ASSERT_EQ(order.size(), kSlots);
  EXPECT_EQ(order[0], glm::ivec2(0, 0));
  // Equal distances keep the generation order: dz ascending, then dx.
  EXPECT_EQ(order[1], glm::ivec2(0, -1));
  EXPECT_EQ(order[2], glm::ivec2(-1, 0));
  EXPECT_EQ(order[3], glm::ivec2(1, 0));
  EXPECT_EQ(order[4], glm::ivec2(0, 1));
  for (std::size_t i = 1; i < order.size(); ++i)
    ASSERT_LE(order[i - 1].x * order[i - 1].x + order[i - 1].y * order[i - 1].y,
              order[i].x * order[i].x + order[i].y * order[i].y);
  // Offsets stop at 63 on the positive side, so this corner alone is farthest, at squared distance
  // 8192.
  EXPECT_EQ(order.back(), glm::ivec2(-64, -64));
}

// A roof 3 m over the cells x 0..1 (x 0 to 1 m), the ground at 0 elsewhere,
// the camera at 1.6 m.
TEST(RainMap, FillsInRingsAndAnswersShelter) {
  RainMap map;
  map.order = cast_order();
  // Casts get cell centres, so cells 0 and 1 ask at 0.25 and 0.75 and both land under the roof.
  auto cast = [](float x, float) { return x >= 0 && x < 1 ? 3.0f : 0.0f; };
  const glm::vec3 cam{0.2f, 1.6f, 0.2f};
  EXPECT_FALSE(open_to_rain(&map, cam)) << "never cast counts as sheltered";
  EXPECT_EQ(fill_step(map, cam, cast), kCastsPerFrame);
  EXPECT_TRUE(map.dirty);
  EXPECT_FALSE(open_to_rain(&map, cam)) << "under the roof";
  EXPECT_TRUE(open_to_rain(&map, {-0.2f, 1.6f, 0.2f}));
  EXPECT_TRUE(open_to_rain(&map, {0.2f, 3.5f, 0.2f})) << "on the roof";
  EXPECT_FALSE(open_to_rain(&map, {0.2f, 2.7f, 0.2f})) << "exactly 0.3 m under it is sheltered";
  // The first 384 cells form a disc of about 11 cells, or 5.5 m, in radius; 20 m is cell 40.
  EXPECT_FALSE(open_to_rain(&map, {20.0f, 1.6f, 0.0f})) << "not reached yet";
  // Starts at 1 for the call above. The 16384 slots take 42 full calls of 384 and one of 256; the
  // call that returns 0 is not counted.
  int frames = 1;
  while (fill_step(map, cam, cast) > 0) ++frames;
  EXPECT_EQ(frames, 43);
  EXPECT_TRUE(open_to_rain(&map, {-31.9f, 1.6f, -31.9f}));
  // 64 m on: every slot now holds a cell of the old place.
  const glm::vec3 moved = cam + glm::vec3(64, 0, 0);
  // x is 63.8 here, cell 127, whose slot still holds cell -1, so the lookup gives null and the
  // point counts as sheltered.
  EXPECT_FALSE(open_to_rain(&map, moved + glm::vec3(-0.4f, 0, 0)));
  EXPECT_EQ(fill_step(map, moved, cast), kCastsPerFrame);
  EXPECT_TRUE(open_to_rain(&map, moved + glm::vec3(-0.4f, 0, 0)));
  EXPECT_FALSE(open_to_rain(nullptr, cam));
}

// The system against real collision: a roof box above the camera shelters
// it; a step away the rain falls to the floor.
TEST(RainMap, CastsAgainstTheWorld) {
  eng::App app;
  app.add_plugin<eng::TaskPoolPlugin>();
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_systems(eng::Update, update_rain_map);
  eng::World& w = app.world();
  w.init_resource<eng::Assets<eng::Image>>();
  // Boxes take half extents: this one has its top at 0, and the roof after it spans 3.8 to 4.2.
  w.spawn(eng::Transform::from_xyz(0, -0.5f, 0), eng::physics::Collider{eng::physics::Shape::box({50, 0.5f, 50})},
          eng::physics::CollisionLayers{0x2, 0});
  w.spawn(eng::Transform::from_xyz(0, 4.0f, 0), eng::physics::Collider{eng::physics::Shape::box({2, 0.2f, 2})},
          eng::physics::CollisionLayers{0x4, 0});
  // A layer the rain ignores.
  w.spawn(eng::Transform::from_xyz(10, 4.0f, 0), eng::physics::Collider{eng::physics::Shape::box({2, 0.2f, 2})},
          eng::physics::CollisionLayers{0x8, 0});
  w.spawn(eng::Transform::from_xyz(0.3f, 1.6f, 0.3f), player::MainCamera{});
  // One update builds the map and 43 fill it, so 50 leave a few to spare.
  for (int i = 0; i < 50; ++i) app.update();
  const RainMap* map = w.try_resource<RainMap>();
  ASSERT_NE(map, nullptr);
  EXPECT_FALSE(open_to_rain(map, {0.3f, 1.6f, 0.3f}));
  const RainCell* under = map->cell(0, 0);
  ASSERT_NE(under, nullptr);
  EXPECT_NEAR(under->height, 4.2f, 1e-3f);
  EXPECT_TRUE(open_to_rain(map, {5.0f, 1.6f, 0.3f}));
  // Cell 10 has its centre at 5.25, past the roof's edge at 2.
  EXPECT_NEAR(map->cell(10, 0)->height, 0.0f, 1e-3f);
  EXPECT_TRUE(open_to_rain(map, {10.0f, 1.6f, 0.3f})) << "layer 8 does not stop rain";
  // The image mirrors the slots for the rain shader.
  const eng::Image* image = w.resource<eng::Assets<eng::Image>>().get(map->image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->format, eng::ImageFormat::R32Float);
  ASSERT_EQ(image->data.size(), std::size_t(kSlots) * 4);
  ASSERT_TRUE(image->validate());
  auto texel = [&](std::int32_t cx, std::int32_t cz) {
    float h;
    std::memcpy(&h, image->data.data() + 4 * slot_of(cx, cz), 4);
    return h;
  };
  EXPECT_NEAR(texel(0, 0), 4.2f, 1e-3f);
  EXPECT_NEAR(texel(10, 0), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace weather::occlusion
