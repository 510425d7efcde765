// Our sweeps and rays against Bullet's own world queries on the same
// uneven triangle ground: both must find the same hits at the same places.
#include <array>
#include <cmath>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include "engine/physics/collision_world.hpp"

namespace eng::physics {
namespace {

// Cells per side: 17 by 17 vertices and 16 * 16 * 2 = 512 triangles.
constexpr int kGrid = 16;

float ground(float x, float z) { return 0.8f * std::sin(x * 0.7f) * std::cos(z * 0.5f); }

TEST(BulletAgreement, CapsuleSweepsAndRaysOverUnevenGround) {
  std::vector<glm::vec3> v;
  std::vector<std::array<std::uint32_t, 3>> t;
  for (int z = 0; z <= kGrid; ++z)
    for (int x = 0; x <= kGrid; ++x) v.emplace_back(x, ground(x, z), z);
  // Vertices lie row by row with 17 to a row, so at(2, 1) is 1 * 17 + 2 = 19.
  auto at = [](int x, int z) { return std::uint32_t(z * (kGrid + 1) + x); };
  for (int z = 0; z < kGrid; ++z)
    for (int x = 0; x < kGrid; ++x) {
      // Both triangles of a cell are wound so that their normals point up, towards the side the
      // casts start from.
      t.push_back({at(x, z), at(x, z + 1), at(x + 1, z)});
      t.push_back({at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
    }
  CollisionWorld ours;
  ASSERT_TRUE(ours.add(Entity{1, 0}, BodyDesc{*Shape::triangle_mesh(v, t), Pose{}, {0x2, 0}}).has_value());

  // Bullet's mesh keeps pointers into these two arrays instead of copying them, so they must
  // outlive the shape and stay unresized.
  std::vector<btScalar> verts;
  std::vector<int> idx;
  for (auto& p : v) verts.insert(verts.end(), {p.x, p.y, p.z});
  for (auto& tri : t) idx.insert(idx.end(), {int(tri[0]), int(tri[1]), int(tri[2])});
  btTriangleIndexVertexArray mesh(int(t.size()), idx.data(), 3 * sizeof(int), int(v.size()), verts.data(),
                                  3 * sizeof(btScalar));
  btBvhTriangleMeshShape shape(&mesh, true, true);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld raw(&dispatcher, &broadphase, &config);
  btCollisionObject object;
  object.setCollisionShape(&shape);
  raw.addCollisionObject(&object);
  btCapsuleShape capsule(0.381f, 1.016f);
  Shape our_capsule = Shape::capsule(0.381f, 1.016f);

  // A fixed seed and integer arithmetic give the same 300 cases on every run.
  std::uint32_t seed = 99;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  int hits = 0;
  for (int i = 0; i < 300; ++i) {
    // Starts lie between 3 and 13 on both axes. With casts 3 long, no path can leave the 0 to 16
    // grid.
    float x = 3 + next() * (kGrid - 6), z = 3 + next() * (kGrid - 6);
    glm::vec3 o(x, ground(x, z) + 1.5f + next(), z);
    // Drawn one by one: the order of a call's arguments differs between compilers.
    const float dz = next() * 2 - 1, dy = -next() * 1.5f, dx = next() * 2 - 1;
    glm::vec3 d = glm::normalize(glm::vec3(dx, dy, dz));
    float len = 3.0f;
    glm::vec3 e = o + d * len;

    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(btVector3(o.x, o.y, o.z));
    to.setOrigin(btVector3(e.x, e.y, e.z));
    btCollisionWorld::ClosestConvexResultCallback cast_cb(from.getOrigin(), to.getOrigin());
    raw.convexSweepTest(&capsule, from, to, cast_cb);
    auto mine = ours.cast_shape(our_capsule, Pose{o, {}}, d, len, CastMode::IgnoreStartContacts,
                                QueryFilter::layers(0x2));
    ASSERT_EQ(mine.has_value(), cast_cb.hasHit()) << "cast " << i;
    // The accepted gap to Bullet's distance is 0.5 mm plus or minus 1.5 mm, so ours may be from 1
    // mm shorter to 2 mm longer.
    if (mine) {
      ++hits;
      // Bullet's own sweep stops up to 1 mm short of the contact.
      EXPECT_NEAR(mine->distance, cast_cb.m_closestHitFraction * len + 0.0005f, 1.5e-3f) << "cast " << i;
      glm::vec3 n(cast_cb.m_hitNormalWorld.x(), cast_cb.m_hitNormalWorld.y(), cast_cb.m_hitNormalWorld.z());
      // A dot product above 0.99 allows the normals to differ by about 8 degrees.
      EXPECT_GT(glm::dot(mine->normal_hit, glm::normalize(n)), 0.99f) << "cast " << i;
    }

    btCollisionWorld::ClosestRayResultCallback ray_cb(from.getOrigin(), to.getOrigin());
    raw.rayTest(from.getOrigin(), to.getOrigin(), ray_cb);
    auto ray = ours.cast_ray(Ray{o, d, len}, QueryFilter::layers(0x2));
    ASSERT_EQ(ray.has_value(), ray_cb.hasHit()) << "ray " << i;
    if (ray) {
      EXPECT_NEAR(ray->distance, ray_cb.m_closestHitFraction * len, 1e-4f) << "ray " << i;
    }
  }
  // Agreement on misses alone would also satisfy the loop, so enough sweeps must really hit.
  EXPECT_GT(hits, 50);
}

}  // namespace
}  // namespace eng::physics
