/*
 * Lays out a square grid of rooms as boxes in a collision world, with y pointing up and the
 * floor's top at y = 0. BoxMap turns corners into centred bodies and numbers them; generate_rooms
 * places floor, walls, platforms and stairs through it, then hands the shared world on, so the
 * world outlives the builder.
 */
#include "testing/nav/generated_map.hpp"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace testing::nav {

namespace ph = eng::physics;

BoxMap::BoxMap() : world_(std::make_shared<ph::CollisionWorld>()) {}

ph::BodyEntity BoxMap::box(glm::vec3 lo, glm::vec3 hi, std::uint32_t layers) {
  // The shape takes half extents around the body's position: corners 0 and 8 on an axis become
  // half extent 4 at position 4.
  ph::BodyDesc d;
  d.shape = ph::Shape::box((hi - lo) * 0.5f);
  d.pose.position = (hi + lo) * 0.5f;
  d.layers = {layers, 0};
  const ph::BodyEntity e{next_++, 0};
  (void)world_->add(e, d);
  return e;
}

ph::BodyEntity BoxMap::tilted_box(glm::vec3 centre, glm::vec3 half, float radians, std::uint32_t layers) {
  ph::BodyDesc d;
  d.shape = ph::Shape::box(half);
  d.pose.position = centre;
  d.pose.rotation = glm::angleAxis(radians, glm::vec3(0.0f, 0.0f, 1.0f));
  d.layers = {layers, 0};
  const ph::BodyEntity e{next_++, 0};
  (void)world_->add(e, d);
  return e;
}

GeneratedMap generate_rooms(int rooms, float room) {
  BoxMap m;
  const float size = float(rooms) * room;
  const float wall = 0.2f, height = 3.0f, door = 1.6f;
  m.box({0.0f, -0.5f, 0.0f}, {size, 0.0f, size});
  // Outer walls.
  m.box({-wall, 0.0f, 0.0f}, {0.0f, height, size});
  m.box({size, 0.0f, 0.0f}, {size + wall, height, size});
  m.box({0.0f, 0.0f, -wall}, {size, height, 0.0f});
  m.box({0.0f, 0.0f, size}, {size, height, size + wall});
  // Inner walls with a doorway in the middle of every room's side.
  for (int i = 1; i < rooms; ++i) {
    const float at = float(i) * room;
    for (int j = 0; j < rooms; ++j) {
      const float a = float(j) * room, mid = a + room / 2.0f;
      // Two pieces per side leave the doorway between them: with 8 m rooms the first wall spans 0
      // to 3.2 and 4.8 to 8. Rooms must be wider than the 1.6 m door, or the pieces have no width.
      m.box({at - wall / 2, 0.0f, a}, {at + wall / 2, height, mid - door / 2});
      m.box({at - wall / 2, 0.0f, mid + door / 2}, {at + wall / 2, height, a + room});
      m.box({a, 0.0f, at - wall / 2}, {mid - door / 2, height, at + wall / 2});
      m.box({mid + door / 2, 0.0f, at - wall / 2}, {a + room, height, at + wall / 2});
    }
  }
  // Platforms with stairs in every third room.
  constexpr float kStep = 12.0f * 0.0254f;
  for (int rx = 0; rx < rooms; ++rx)
    for (int rz = 0; rz < rooms; ++rz) {
      // Rooms are numbered row by row: a 3 x 3 grid gets platforms at numbers 1, 4 and 7, a single
      // room none.
      if ((rx * rooms + rz) % 3 != 1) continue;
      const float x0 = float(rx) * room + room * 0.55f, z0 = float(rz) * room + room * 0.55f;
      const float x1 = float(rx) * room + room * 0.85f, z1 = float(rz) * room + room * 0.85f;
      m.box({x0, 0.0f, z0}, {x1, 4.0f * kStep, z1});
      for (int s = 0; s < 4; ++s) {
        const float w = 0.6f;
        // Steps climb towards +x: the first starts 2.4 m before the platform, and the last touches
        // it at the same height, 4 * kStep.
        m.box({x0 - w * float(4 - s), 0.0f, z0}, {x0 - w * float(3 - s), float(s + 1) * kStep, z0 + 1.2f});
      }
    }
  GeneratedMap out;
  out.world = m.shared();
  const float c = room * 0.3f, f = size - room * 0.3f;
  out.spawns = {{c, 0.2f, c}, {f, 0.2f, f}, {c, 0.2f, f}, {f, 0.2f, c}};
  out.min = {0.0f, 0.0f, 0.0f};
  out.max = {size, height, size};
  return out;
}

}  // namespace testing::nav
