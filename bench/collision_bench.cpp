// Capsule casts and ray casts against a static world of about 100k
// triangles, through eng::physics and through Bullet's own world queries on
// the same mesh, in the same run.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include "engine/physics/collision_world.hpp"

namespace {

using namespace eng::physics;

// Builds one rolling height field, hands it to both engines and times the same fixed lists of
// queries through each. The terrain, both worlds and the queries sit in one shared fixture, made
// on first use. Each benchmark walks its list round and round and reports the share of queries
// that hit; shares that differ between the engines would mean the times do not compare like with
// like.
constexpr int kGrid = 224;  // 224 x 224 quads: 100352 triangles
constexpr float kCell = 1.0f;
// The centre height is the radius plus half the segment, 0.381 + 1.016 / 2 = 0.889, so a capsule
// centred that far above level ground just touches it.
constexpr float kRadius = 0.381f, kSegment = 1.016f, kCentre = 0.889f;

float height(float x, float z) { return 1.5f * std::sin(x * 0.21f) * std::cos(z * 0.17f) + 0.4f * std::sin(x * 1.3f + z); }

struct Terrain {
  std::vector<glm::vec3> vertices;
  std::vector<std::array<std::uint32_t, 3>> triangles;
  Terrain() {
    for (int z = 0; z <= kGrid; ++z)
      for (int x = 0; x <= kGrid; ++x) vertices.emplace_back(x * kCell, height(x * kCell, z * kCell), z * kCell);
    // A row holds kGrid + 1 = 225 vertices, one more than its quads, so corner (1, 1) has index
    // 226.
    auto at = [](int x, int z) { return static_cast<std::uint32_t>(z * (kGrid + 1) + x); };
    for (int z = 0; z < kGrid; ++z)
      for (int x = 0; x < kGrid; ++x) {
        triangles.push_back({at(x, z), at(x, z + 1), at(x + 1, z)});
        triangles.push_back({at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
      }
  }
};

struct Query {
  glm::vec3 origin;
  glm::vec3 dir;
  float length;
};

// The seed starts afresh at each call, so both engines and every run get the same list. The count
// must stay a power of two, because the benchmarks wrap their index with & 4095.
std::vector<Query> make_queries(bool casts) {
  std::vector<Query> out;
  std::uint32_t seed = 7;
  auto next = [&] {
    // The top 24 bits fit a float exactly, which keeps the result below 1. From seed 7 the first
    // step gives 1025555898, which becomes about 0.239 and puts the first x near 58.7.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 4096; ++i) {
    // Starts keep 10 units off the edges, within [10, 214), so the short sweeps stay over the
    // mesh; a ray of 60 can still run off it and miss.
    float x = 10 + next() * (kGrid - 20), z = 10 + next() * (kGrid - 20);
    if (casts) {
      // Movement-like sweeps: a step's worth of travel, sideways and down.
      glm::vec3 o(x, height(x, z) + kCentre + 0.05f + next() * 0.5f, z);
      glm::vec3 d = glm::normalize(glm::vec3(next() * 2 - 1, -next(), next() * 2 - 1));
      out.push_back({o, d, 0.5f + next() * 1.5f});
    } else {
      glm::vec3 o(x, height(x, z) + 1.5f, z);
      glm::vec3 d = glm::normalize(glm::vec3(next() * 2 - 1, -0.05f - next() * 0.5f, next() * 2 - 1));
      out.push_back({o, d, 60.0f});
    }
  }
  return out;
}

// Bullet keeps pointers into indices and verts instead of copying them, so neither vector may grow
// or shrink once the mesh is made. The dispatcher, broadphase and world take the members declared
// above them, so that order matters.
struct Fixture {
  Terrain terrain;
  CollisionWorld ours;
  // Bullet's own world over the same mesh.
  std::vector<int> indices;
  std::vector<btScalar> verts;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld raw{&dispatcher, &broadphase, &config};
  btCollisionObject object;
  btCapsuleShape capsule{kRadius, kSegment};
  Shape our_capsule = Shape::capsule(kRadius, kSegment);
  std::vector<Query> rays = make_queries(false);
  std::vector<Query> casts = make_queries(true);

  Fixture() {
    (void)ours.add(eng::Entity{1, 0}, BodyDesc{*Shape::triangle_mesh(terrain.vertices, terrain.triangles), Pose{}, {0x2, 0}});
    for (const auto& v : terrain.vertices) verts.insert(verts.end(), {v.x, v.y, v.z});
    for (const auto& t : terrain.triangles)
      indices.insert(indices.end(), {int(t[0]), int(t[1]), int(t[2])});
    mesh = std::make_unique<btTriangleIndexVertexArray>(int(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                                        int(terrain.vertices.size()), verts.data(),
                                                        3 * sizeof(btScalar));
    shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true, true);
    object.setCollisionShape(shape.get());
    // Bullet tests the filter both ways: the object's group 0x2 must be in the query's mask, and
    // the query's own group must be in the object's mask, which -1 grants to any group.
    raw.addCollisionObject(&object, 0x2, -1);
  }
};

// The static is built once even when several threads arrive together, and the benchmarks call this
// before their timed loops.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_RayOurs(benchmark::State& state) {
  Fixture& f = fixture();
  auto filter = QueryFilter::layers(0x2);
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Query& q = f.rays[i++ & 4095];
    auto h = f.ours.cast_ray(Ray{q.origin, q.dir, q.length, true}, filter);
    hits += h.has_value();
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations());
  // Each thread counts its own hits and iterations, so the shares are averaged over the threads;
  // summed, four threads would report up to 4.
  state.counters["hit_share"] = benchmark::Counter(double(hits) / double(state.iterations()), benchmark::Counter::kAvgThreads);
}

void BM_RayBullet(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Query& q = f.rays[i++ & 4095];
    btVector3 from(q.origin.x, q.origin.y, q.origin.z);
    glm::vec3 e = q.origin + q.dir * q.length;
    btVector3 to(e.x, e.y, e.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_collisionFilterMask = 0x2;
    f.raw.rayTest(from, to, cb);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = benchmark::Counter(double(hits) / double(state.iterations()), benchmark::Counter::kAvgThreads);
}

void BM_CapsuleCastOurs(benchmark::State& state) {
  Fixture& f = fixture();
  auto filter = QueryFilter::layers(0x2);
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Query& q = f.casts[i++ & 4095];
    // A start may be as little as 0.05 above standing height, and on a steep slope the capsule can
    // already touch the ground there.
    auto h = f.ours.cast_shape(f.our_capsule, Pose{q.origin, {}}, q.dir, q.length, CastMode::IgnoreStartContacts,
                               filter);
    hits += h.has_value();
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = benchmark::Counter(double(hits) / double(state.iterations()), benchmark::Counter::kAvgThreads);
}

void BM_CapsuleCastBullet(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Query& q = f.casts[i++ & 4095];
    btTransform from, to;
    // A btTransform starts uninitialised; the identity also keeps the capsule upright, along
    // Bullet's y axis.
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(btVector3(q.origin.x, q.origin.y, q.origin.z));
    glm::vec3 e = q.origin + q.dir * q.length;
    to.setOrigin(btVector3(e.x, e.y, e.z));
    btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
    cb.m_collisionFilterMask = 0x2;
    f.raw.convexSweepTest(&f.capsule, from, to, cb);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_share"] = benchmark::Counter(double(hits) / double(state.iterations()), benchmark::Counter::kAvgThreads);
}

BENCHMARK(BM_RayOurs);
BENCHMARK(BM_RayBullet);
BENCHMARK(BM_CapsuleCastOurs);
BENCHMARK(BM_CapsuleCastBullet);
// Ours from several threads at once, as the movement step issues them.
BENCHMARK(BM_RayOurs)->Threads(4)->UseRealTime();
// Wall-clock time shows what the threads achieve together, where the CPU time used by default
// would hide waiting between them.
BENCHMARK(BM_CapsuleCastOurs)->Threads(4)->UseRealTime();

}  // namespace
