#include "game/collision/brush_collision.hpp"

#include <algorithm>
#include <unordered_set>
#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "drelk/zone/zone.hpp"
#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/collision.hpp"
#include "game/terrain/surfaces.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace collision {
namespace {

using drelk::ClipBrush;
using drelk::ClipMapAsset;

// A collision world in an app, fed through the command queue as the map load does.
class CollisionApp : public ::testing::Test {
 protected:
  void SetUp() override {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
  }
  BrushCollisionCounts build(const ClipMapAsset& clip, const SorrelGlass& glass = {}) {
    auto commands = app.world().commands();
    BrushCollisionCounts counts = build_brush_collision(commands, clip, glass);
    app.world().apply_commands();
    app.update();
    return counts;
  }
  // A ray between two points in inches (outside-game axes), against `mask`.
  std::optional<eng::physics::RayHit> ray(glm::vec3 from, glm::vec3 to, std::uint32_t mask = 0x2A) {
    const glm::vec3 a = to_engine(from), d = to_engine(to) - a;
    return app.world().resource<eng::physics::SpatialQuery>().cast_ray(
        {a, glm::normalize(d), glm::length(d), true}, eng::physics::QueryFilter::layers(mask));
  }
  template <class C>
  std::size_t count() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto [e, c] : app.world().query<const C>()) ++n;
    return n;
  }
  std::optional<std::uint32_t> memberships(eng::Entity e) {
    const auto* l = app.world().get<eng::physics::CollisionLayers>(e);
    if (!l) return std::nullopt;
    return l->memberships;
  }

  eng::App app;
};

ClipMapAsset sample_clip_map() {
  auto zone = drelk::drelk_read_zone(sample_install::map_zone_image());
  EXPECT_TRUE(zone) << zone.error().to_string();
  for (const auto& a : zone->assets)
    if (const auto* clip = asset_if<ClipMapAsset>(&a.value)) return *clip;
  ADD_FAILURE() << "the sample map has no clip map";
  return {};
}

ClipBrush box_brush(glm::vec3 mins, glm::vec3 maxs, std::int32_t contents = 1) {
  ClipBrush b;
  b.mins = {mins.x, mins.y, mins.z};
  b.maxs = {maxs.x, maxs.y, maxs.z};
  b.contents = contents;
  b.axial_materials = {-1, -1, -1, -1, -1, -1};
  return b;
}

TEST_F(CollisionApp, SampleMapAnswersRaysOntoTheFloorAndIntoAWall) {
  const ClipMapAsset clip = sample_clip_map();
  const BrushCollisionCounts counts = build(clip);
  // Floor, four walls, the box, the ladder and the movement course's step,
  // two ramps and low wall, the hub's five floors and seven station desks;
  // the ceiling is player clip; the brush model belongs to its entity.
  EXPECT_EQ(counts.solid, 23u);
  EXPECT_EQ(counts.player_clip, 1u);
  EXPECT_EQ(counts.other_skipped, 1u);
  EXPECT_EQ(counts.mantles, 1u);
  EXPECT_EQ(counts.triangle_meshes, 1u);

  // Straight down from 100 inches above the origin: the concrete floor's top.
  auto floor = ray({0, 0, 100}, {0, 0, -100});
  ASSERT_TRUE(floor);
  EXPECT_NEAR(floor->distance, 100 * 0.0254f, 1e-4f);
  EXPECT_EQ(memberships(floor->entity), bits(Layer::World));
  const auto* floor_faces = app.world().get<Surfaces>(floor->entity);
  ASSERT_TRUE(floor_faces);
  EXPECT_EQ(surface_name_for_hit(*floor_faces, floor->normal), "concrete");

  // East along the yard at head height: the east wall's inner face at x = 480.
  auto wall = ray({0, 0, 64}, {700, 0, 64});
  ASSERT_TRUE(wall);
  EXPECT_NEAR(wall->distance, 480 * 0.0254f, 1e-4f);
  EXPECT_NEAR(glm::dot(wall->normal, glm::vec3(-1, 0, 0)), 1.0f, 1e-4f);
  const auto* wall_faces = app.world().get<Surfaces>(wall->entity);
  ASSERT_TRUE(wall_faces);
  EXPECT_EQ(surface_name_for_hit(*wall_faces, wall->normal), "brick");

  // Over the brush model's platform the world collision has a hole (its
  // brushes and triangles wait for the brush model's own colliders).
  auto platform = ray({-224, -224, 100}, {-224, -224, -100});
  ASSERT_TRUE(platform);
  EXPECT_NEAR(platform->distance, 100 * 0.0254f, 1e-4f);

  // The ladder is marked; the ceiling is seen only by player-clip queries.
  auto ladder = ray({0, 0, 64}, {-700, 0, 64});
  ASSERT_TRUE(ladder);
  EXPECT_NEAR(ladder->distance, 472 * 0.0254f, 1e-4f);
  EXPECT_TRUE(app.world().has<Ladder>(ladder->entity));
  EXPECT_FALSE(ray({0, 0, 100}, {0, 0, 300}));
  auto ceiling = ray({0, 0, 100}, {0, 0, 300}, bits(Layer::PlayerClip));
  ASSERT_TRUE(ceiling);
  EXPECT_NEAR(ceiling->distance, 92 * 0.0254f, 1e-4f);

  // Planes are recorded for every brush collider, in engine axes and metres.
  const auto& planes = app.world().resource<BrushPlanes>().planes;
  EXPECT_GE(planes.size(), 12u);
  ASSERT_TRUE(planes.contains(floor->entity));
  const auto& fp = planes.at(floor->entity);
  ASSERT_EQ(fp.size(), 6u);
  EXPECT_EQ(fp[4], glm::vec4(0, 1, 0, 0));                    // +z: top at 0 inches
  EXPECT_EQ(fp[2], glm::vec4(0, 0, -1, 512 * 0.0254f));       // +y becomes -z
}

TEST_F(CollisionApp, RaysFromSeveralThreadsAgreeWithOneThread) {
  // Movement and bullets ask from parallel tasks: the answers must not change.
  build(sample_clip_map());
  const auto& spatial = app.world().resource<eng::physics::SpatialQuery>();
  std::vector<eng::physics::Ray> rays;
  std::uint32_t seed = 5;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 2000; ++i)
    rays.push_back({to_engine({(next() * 2 - 1) * 500, (next() * 2 - 1) * 500, next() * 150}),
                    glm::normalize(glm::vec3(next() * 2 - 1, next() * 2 - 1.2f, next() * 2 - 1)), 40.0f, true});
  const auto filter = eng::physics::QueryFilter::layers(0xFFFFFFFFu);
  std::vector<std::optional<eng::physics::RayHit>> serial;
  for (const auto& r : rays) serial.push_back(spatial.cast_ray(r, filter));
  std::vector<std::size_t> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int pass = 0; pass < 3; ++pass)
        for (std::size_t i = 0; i < rays.size(); ++i) {
          auto h = spatial.cast_ray(rays[i], filter);
          if (h.has_value() != serial[i].has_value() || (h && (h->entity != serial[i]->entity ||
                                                              h->distance != serial[i]->distance)))
            ++mismatches[t];
        }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches, (std::vector<std::size_t>{0, 0, 0, 0}));
}

TEST(BrushCorners, ABoxHasItsEightCorners) {
  const ClipBrush box = box_brush({-8, -4, 0}, {8, 4, 2});
  const auto corners = brush_vertices({}, box);
  ASSERT_EQ(corners.size(), 8u);
  for (const glm::vec3& c : corners) {
    EXPECT_TRUE(c.x == -8 || c.x == 8) << c.x;
    EXPECT_TRUE(c.y == -4 || c.y == 4) << c.y;
    EXPECT_TRUE(c.z == 0 || c.z == 2) << c.z;
  }
  // A side plane that cuts one edge off adds two corners and removes one.
  std::vector<drelk::ClipPlane> planes = {{{0.70710678f, 0.70710678f, 0}, 0.70710678f * 11.0f}};
  ClipBrush cut = box;
  cut.side_planes = {0, 7};  // index 7 lies past the plane list and is skipped
  cut.side_materials = {0, 0};
  const auto cut_corners = brush_vertices(planes, cut);
  EXPECT_EQ(cut_corners.size(), 10u);
  EXPECT_EQ(brush_planes(planes, cut).size(), 7u);
}

TEST(BrushCorners, DamagedBrushesStayCheapAndGiveNoHull) {
  // Thousands of sides (here all repeating one bound) are cut at the cap, so
  // the corner search stays bounded; the corners are still the box's.
  std::vector<drelk::ClipPlane> planes = {{{0, 0, 1}, 2}};
  ClipBrush many = box_brush({0, 0, 0}, {4, 4, 2});
  many.side_planes.assign(5000, 0);
  many.side_materials.assign(5000, 0);
  EXPECT_EQ(brush_planes(planes, many).size(), kMaxBrushPlanes);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(brush_vertices(planes, many).size(), 8u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  // No volume: a flat brush has four corners, an inverted one none.
  EXPECT_EQ(brush_vertices({}, box_brush({0, 0, 0}, {4, 4, 0})).size(), 4u);
  EXPECT_TRUE(brush_vertices({}, box_brush({0, 0, 0}, {-4, 4, 4})).empty());
}

TEST_F(CollisionApp, BrushClassesAndWhatEachGets) {
  ClipMapAsset clip;
  clip.materials = {{"a", 5 << 20, 1}, {"ladder", (13 << 20) | 0x8, 1}, {"over", 0x4000000, 0}};
  struct Case {
    std::int32_t contents;
    std::optional<Layer> layer;  // none: no collider
    bool mantle;
  };
  const Case cases[] = {
      {0x1, Layer::World, false},
      {0x10, Layer::World, false},             // glass
      {0x10001, Layer::World, false},          // solid wins over player clip
      {0x10000, Layer::PlayerClip, false},
      {0x2000, Layer::ShotClip, false},
      {0x1000, Layer::SightBlock, false},
      {0x2, Layer::SightBlock, false},         // foliage alone blocks sight
      {0x1000001, Layer::Mantle, true},        // mantle and solid: only the mantle
      {0x4, std::nullopt, false},              // nothing handled
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const float x = 100.0f * float(i);
    clip.brushes.push_back(box_brush({x, 0, 0}, {x + 10, 10, 10}, cases[i].contents));
  }
  // A ladder brush and a climb-over mantle.
  ClipBrush ladder = box_brush({-100, 0, 0}, {-90, 10, 10});
  ladder.side_materials = {0, 1};
  clip.brushes.push_back(ladder);
  ClipBrush over = box_brush({-200, 0, 0}, {-190, 10, 10}, 0x1000000);
  over.axial_materials[2] = 2;
  clip.brushes.push_back(over);

  const BrushCollisionCounts counts = build(clip);
  EXPECT_EQ(counts.solid, 4u);
  EXPECT_EQ(counts.player_clip, 1u);
  EXPECT_EQ(counts.shot_clip, 1u);
  EXPECT_EQ(counts.sight_blocking, 2u);
  EXPECT_EQ(counts.other_skipped, 1u);
  EXPECT_EQ(counts.mantles, 2u);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const float x = 100.0f * float(i) + 5;
    auto hit = ray({x, 5, 50}, {x, 5, -50}, 0xFFFFFFFFu);
    if (!cases[i].layer) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(memberships(hit->entity), bits(*cases[i].layer));
    EXPECT_EQ(app.world().has<MantleSurface>(hit->entity), cases[i].mantle);
    EXPECT_EQ(app.world().has<Surfaces>(hit->entity), !cases[i].mantle);
  }
  auto l = ray({-95, 5, 50}, {-95, 5, -50}, 0xFFFFFFFFu);
  ASSERT_TRUE(l);
  EXPECT_TRUE(app.world().has<Ladder>(l->entity));
  auto o = ray({-195, 5, 50}, {-195, 5, -50}, 0xFFFFFFFFu);
  ASSERT_TRUE(o);
  ASSERT_TRUE(app.world().get<MantleSurface>(o->entity));
  EXPECT_TRUE(app.world().get<MantleSurface>(o->entity)->over);
  EXPECT_EQ(count<Ladder>(), 1u);
  EXPECT_EQ(app.world().resource<BrushPlanes>().planes.size(), 8u);
}

TEST_F(CollisionApp, AFlatBrushCountsInItsClassButGetsNoCollider) {
  ClipMapAsset clip;
  clip.brushes.push_back(box_brush({0, 0, 0}, {10, 10, 0}));
  const BrushCollisionCounts counts = build(clip);
  EXPECT_EQ(counts.solid, 1u);
  EXPECT_EQ(count<eng::physics::Collider>(), 0u);
  EXPECT_TRUE(app.world().resource<BrushPlanes>().planes.empty());
}

TEST(BrushSurfaces, AxialFacesFallBackToTheFirstSideOrToDefault) {
  ClipMapAsset clip;
  clip.materials = {{"metal", 13 << 20, 1}, {"wood", 21 << 20, 1}, {"none", 30 << 20, 1}};
  ClipBrush b = box_brush({0, 0, 0}, {1, 1, 1});
  b.side_materials = {1, 0};
  b.axial_materials = {-1, 0, 7, 2, 1, -1};
  EXPECT_EQ(brush_surfaces(clip, b).faces, (std::array<std::uint8_t, 6>{21, 13, 0, 30, 21, 21}));
  // No side material (or one past the list): the fallback is 0.
  b.side_materials = {};
  EXPECT_EQ(brush_surfaces(clip, b).faces[0], 0);
  b.side_materials = {9};
  EXPECT_EQ(brush_surfaces(clip, b).faces[5], 0);
}

TEST(SurfaceNames, HitNormalsPickTheFaceOfTheirLargestAxis) {
  Surfaces s;
  s.faces = {1, 2, 3, 4, 5, 30};  // -x, -y, -z, +x, +y, +z (outside-game axes)
  struct Case {
    glm::vec3 engine_normal;
    std::string_view name;
  };
  const Case cases[] = {
      {{1, 0, 0}, "cloth"},            // +x
      {{-1, 0, 0}, "bark"},            // -x
      {{0, 0, -1}, "concrete"},        // engine -z is +y
      {{0, 0, 1}, "brick"},            // -y
      {{0, -1, 0}, "carpet"},          // -z
      {{0, 1, 0}, "default"},          // +z holds 30: no such surface
      {{0.6f, 0, -0.6f}, "concrete"},  // x and y tie: y wins
      {{-0.5f, 0.5f, 0}, "default"},   // x and z tie: z wins (+z)
      {{0, -0.5f, 0.5f}, "carpet"},    // y and z tie: z wins (-z)
      {{0.7f, 0.1f, 0}, "cloth"},
  };
  for (const Case& c : cases) EXPECT_EQ(surface_name_for_hit(s, c.engine_normal), c.name) << c.engine_normal.x << " "
                                                                                          << c.engine_normal.y << " "
                                                                                          << c.engine_normal.z;
}

// A clip map with a patch of two triangles at z = 0 (world) and one at z = 20
// reached only from sub-model 1.
ClipMapAsset triangles_map() {
  ClipMapAsset clip;
  clip.verts = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 20}, {100, 0, 20}, {100, 100, 20}};
  clip.tri_indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 0, 1, 7};  // the last names a vertex past the list
  clip.materials = {{"solid", 0, 1}, {"shot", 0, 0x2000}, {"none", 0, 0}};
  clip.partitions = {{0, 1}, {1, 1}, {2, 1}, {3, 1}};
  clip.aabb_trees = {{{}, {}, 0, 2, 1}, {{}, {}, 1, 0, 0}, {{}, {}, 2, 0, 1}, {{}, {}, 0, 0, 2}};
  clip.submodels = {{{}, {}, 0, -1, 0, 1}, {{}, {}, 0, -1, 3, 1}};
  return clip;
}

TEST(Triangles, SubModelTreesAndTheWorldList) {
  const ClipMapAsset clip = triangles_map();
  auto zero = submodel_triangles(clip, 0);
  std::sort(zero.begin(), zero.end());
  EXPECT_EQ(zero, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(submodel_triangles(clip, 1), (std::vector<std::uint32_t>{2}));
  EXPECT_TRUE(submodel_triangles(clip, 2).empty());
  EXPECT_EQ(submodel_triangle_set(clip), (std::unordered_set<std::uint32_t>{2}));
  const auto world = collect_world_triangles(clip, submodel_triangle_set(clip));
  EXPECT_EQ(world, (std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}, {0, 2, 3}}));

  // A tree whose nodes name each other ends.
  ClipMapAsset loop = clip;
  loop.aabb_trees = {{{}, {}, 0, 2, 0}, {{}, {}, 0, 2, 0}};
  EXPECT_TRUE(submodel_triangles(loop, 0).empty());
}

TEST_F(CollisionApp, HarnakMapsGetOneWorldTriangleMesh) {
  const BrushCollisionCounts counts = build(triangles_map());
  EXPECT_EQ(counts.triangle_meshes, 1u);
  auto hit = ray({50, 25, 50}, {50, 25, -50});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 50 * 0.0254f, 1e-4f);
  EXPECT_EQ(memberships(hit->entity), bits(Layer::World));
  EXPECT_FALSE(app.world().has<Surfaces>(hit->entity));
}

TEST_F(CollisionApp, SequelMapsSortTrianglesByTheirLeafContents) {
  // On a sequel map each triangle takes its leaf's contents: a triangle of
  // content 0 is dropped, and without player-clip triangles no such mesh is made.
  ClipMapAsset clip = triangles_map();
  clip.submodels.resize(1);
  clip.aabb_trees[1].material_index = 0;  // triangle 0: solid
  clip.aabb_trees[2].material_index = 1;  // triangle 1: shot clip
  clip.aabb_trees[3].material_index = 2;  // triangle 2 (z = 20, over triangle 0): content 0
  const BrushCollisionCounts counts = build(clip, SorrelGlass{true, {}});
  EXPECT_EQ(counts.triangle_meshes, 2u);
  auto solid = ray({75, 25, 50}, {75, 25, -50}, 0xFFFFFFFFu);
  ASSERT_TRUE(solid);
  EXPECT_EQ(memberships(solid->entity), bits(Layer::World));
  EXPECT_NEAR(solid->distance, 50 * 0.0254f, 1e-4f);  // not the dropped one at z = 20
  auto shot = ray({25, 75, 50}, {25, 75, -50}, 0xFFFFFFFFu);
  ASSERT_TRUE(shot);
  EXPECT_EQ(memberships(shot->entity), bits(Layer::ShotClip));
  EXPECT_NEAR(shot->distance, 50 * 0.0254f, 1e-4f);
}

TEST_F(CollisionApp, SequelGlassNearAPaneIsLeftOut) {
  ClipMapAsset clip;
  clip.brushes.push_back(box_brush({0, 0, 0}, {10, 1, 10}, 0x10));
  clip.brushes.push_back(box_brush({100, 0, 0}, {110, 1, 10}, 0x10));
  const SorrelGlass glass{true, {{5, 2.9f, 5}, {200, 0, 0}}};
  EXPECT_TRUE(near_sorrel_glass_pane(glass, clip.brushes[0].mins, clip.brushes[0].maxs));
  EXPECT_FALSE(near_sorrel_glass_pane(glass, clip.brushes[1].mins, clip.brushes[1].maxs));
  EXPECT_FALSE(near_sorrel_glass_pane({false, glass.centres}, clip.brushes[0].mins, clip.brushes[0].maxs));
  const BrushCollisionCounts counts = build(clip, glass);
  EXPECT_EQ(counts.solid, 1u);
  EXPECT_EQ(counts.other_skipped, 1u);
}

TEST_F(CollisionApp, TheSameGlassOnAHarnakMapIsSolid) {
  ClipMapAsset clip;
  clip.brushes.push_back(box_brush({0, 0, 0}, {10, 1, 10}, 0x10));
  const BrushCollisionCounts counts = build(clip, SorrelGlass{false, {{5, 0.5f, 5}}});
  EXPECT_EQ(counts.solid, 1u);
  EXPECT_EQ(counts.other_skipped, 0u);
}

}  // namespace
}  // namespace collision
