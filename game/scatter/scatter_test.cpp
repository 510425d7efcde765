// The scatter's rules over small collision fixtures: where puddles, strips,
// debris and strays go, that a map is dressed the same way every time, and
// the decal masks and the puddles' weather rule.
#include "game/scatter/scatter.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"

namespace scatter {
namespace {

namespace ph = eng::physics;

TEST(ScatterDecals, MasksHaveTheirShapes) {
  auto alpha = [](const eng::Image& img, int i, int j) { return img.data[(std::size_t(i) * 64 + j) * 4 + 3]; };
  for (const DecalKind kind : {DecalKind::Puddle, DecalKind::Grime, DecalKind::Rust}) {
    const eng::Image img = scatter_decal_image(kind);
    ASSERT_EQ(img.width, 64u);
    ASSERT_EQ(img.data.size(), 64u * 64 * 4);
    EXPECT_EQ(img.data[0], 255);  // white colour channels
    EXPECT_EQ(alpha(img, 0, 0), 0) << int(kind);  // every mask is clear in the corners
    EXPECT_EQ(scatter_decal_image(kind).data, img.data);
  }
  const eng::Image puddle = scatter_decal_image(DecalKind::Puddle);
  EXPECT_EQ(alpha(puddle, 32, 32), 255);  // a solid blob in the middle
  EXPECT_EQ(alpha(puddle, 32, 63), 0);
  // Grime is a band that fades towards the +t side.
  const eng::Image grime = scatter_decal_image(DecalKind::Grime);
  EXPECT_GT(alpha(grime, 32, 2), 100);
  EXPECT_EQ(alpha(grime, 32, 63), 0);
  // Rust is a noisy spot: some of its disc is bare.
  const eng::Image rust = scatter_decal_image(DecalKind::Rust);
  int bare = 0, solid = 0;
  for (int i = 24; i < 40; ++i)
    for (int j = 24; j < 40; ++j) (alpha(rust, i, j) == 0 ? bare : solid) += 1;
  EXPECT_GT(bare, 0);
  EXPECT_GT(solid, 0);
}

TEST(ScatterPuddles, ShownUnlessAnActiveWeatherIsDry) {
  struct Case {
    bool active;
    float wetness;
    bool forced, want;
  } cases[] = {{false, 0, false, true}, {true, 0.15f, false, false}, {true, 0.16f, false, true},
               {true, 0.0f, true, true}};
  for (const Case& c : cases) EXPECT_EQ(puddles_shown(c.active, c.wetness, c.forced), c.want);
}

TEST(ScatterBounds, ModelBoxesInMetresGrownAndEmptyOnesDropped) {
  const auto b = scatter_model_bounds({-10, -20, 0}, {10, 20, 40}, {100, 0, 0}, glm::quat(1, 0, 0, 0), 1.0f);
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->min.x, 90 * 0.0254f - 0.05f, 1e-5);
  EXPECT_NEAR(b->max.y, 40 * 0.0254f + 0.05f, 1e-5);   // game z is up
  EXPECT_NEAR(b->min.z, -20 * 0.0254f - 0.05f, 1e-5);  // game y becomes -z
  EXPECT_FALSE(scatter_model_bounds({0, 0, 0}, {0, 1, 1}, {}, glm::quat(1, 0, 0, 0), 1.0f));
  EXPECT_FALSE(scatter_model_bounds({0, 2, 0}, {1, 1, 1}, {}, glm::quat(1, 0, 0, 0), 1.0f));
}

// A collision world built from boxes (engine metres, centre and half size).
class ScatterWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<ph::PhysicsPlugin>();
  }
  void box(glm::vec3 centre, glm::vec3 half, std::uint32_t layer = 0x2) {
    app.world().spawn(eng::Transform::from_xyz(centre.x, centre.y, centre.z), ph::Collider{ph::Shape::box(half)},
                      ph::CollisionLayers{layer, 0});
  }
  void tilted(glm::vec3 centre, glm::vec3 half, float radians) {
    eng::Transform tf = eng::Transform::from_xyz(centre.x, centre.y, centre.z);
    tf.rotation = glm::angleAxis(radians, glm::vec3(0, 0, 1));
    app.world().spawn(tf, ph::Collider{ph::Shape::box(half)}, ph::CollisionLayers{0x2, 0});
  }
  const ph::SpatialQuery& spatial() {
    app.update();
    return app.world().resource<const ph::SpatialQuery>();
  }
  // A floor of four slabs with a 1.8 m square dip, 5 cm deep, around (cx, cz).
  void floor_with_dip(float cx, float cz) {
    const float h = 0.9f, big = 30;
    box({cx, -0.5f, cz - h - big}, {big + h, 0.5f, big});  // south
    box({cx, -0.5f, cz + h + big}, {big + h, 0.5f, big});  // north
    box({cx - h - big / 2, -0.5f, cz}, {big / 2, 0.5f, h});
    box({cx + h + big / 2, -0.5f, cz}, {big / 2, 0.5f, h});
    box({cx, -0.55f, cz}, {h, 0.5f, h});  // the dip's bottom
  }
  eng::App app;
};

TEST_F(ScatterWorld, SurfaceHitsNeedALevelFloorInTheBandAndHeadroom) {
  box({0, -0.5f, 0}, {4, 0.5f, 4});
  box({10, -0.5f, 0}, {4, 0.5f, 4});
  box({10, 1.0f, 0}, {4, 0.1f, 4});          // a shelf 0.9 m over the floor: no headroom
  tilted({20, -0.5f, 0}, {4, 0.5f, 4}, 0.3f);  // normal y 0.955: only the puddle map takes it
  box({30, -5.0f, 0}, {4, 0.5f, 4});          // far below the spawn band
  const glm::vec3 lo{-1, 0, -1}, hi{31, 0, 1};
  const auto& s = spatial();
  struct Case {
    MapKind map;
    float x;
    std::size_t hits;
  } cases[] = {
      {MapKind::Puddles, 0, 1}, {MapKind::Puddles, 10, 1},  // the shelf's top is a candidate, the floor is not
      {MapKind::Puddles, 20, 1}, {MapKind::Dressed, 20, 0}, {MapKind::Puddles, 30, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scatter_surface_hits(c.map, c.x, 0, lo, hi, s).size(), c.hits) << c.x << " " << int(c.map);
  const auto shelf = scatter_surface_hits(MapKind::Puddles, 10, 0, lo, hi, s);
  ASSERT_EQ(shelf.size(), 1u);
  EXPECT_NEAR(shelf[0].point.y, 1.1f, 1e-4);
}

TEST_F(ScatterWorld, SpotsAreTakenByOccupiedBoxesAndColliders) {
  box({0, -0.5f, 0}, {10, 0.5f, 10});
  box({5, 0.5f, 0}, {0.2f, 0.5f, 0.2f});
  const Box occupied[] = {{{-3.2f, 0, -1}, {-2.9f, 1, 1}}};
  const auto& s = spatial();
  EXPECT_TRUE(scatter_spot_free({0, 0, 0}, 0.3f, occupied, s));    // the floor itself does not count
  EXPECT_FALSE(scatter_spot_free({4.6f, 0, 0}, 0.3f, occupied, s));  // a post within reach
  EXPECT_FALSE(scatter_spot_free({-2.7f, 0, 0}, 0.3f, occupied, s));
  EXPECT_TRUE(scatter_spot_free({-2.6f, 0, 0}, 0.3f, occupied, s));  // touching is not overlapping
}

TEST_F(ScatterWorld, PuddlesLieInDipsApartAndClearOfSpawnsAndRoofs) {
  floor_with_dip(0, 0);
  floor_with_dip(0, 12);
  floor_with_dip(12, 0);
  box({12, 3.0f, 0}, {2, 0.1f, 2});  // a roof over the third dip
  const glm::vec3 spawns[] = {{-6, 0, -6}, {16, 0, 16}, {0, 0, 16}};
  const auto& s = spatial();
  const Plan plan = scatter_plan(MapKind::Puddles, spawns, {}, {}, s);
  EXPECT_EQ(plan.puddles, plan.placed.size());
  EXPECT_EQ(plan.debris + plan.strips + plan.strays, 0u);
  std::set<int> dips;
  for (const Placement& p : plan.placed) {
    ASSERT_EQ(p.what, Placement::What::Puddle);
    EXPECT_NEAR(p.position.y, -0.05f + 0.012f, 1e-4);  // only in the dips, just above their bottom
    const bool in_a = std::abs(p.position.x) < 0.9f && std::abs(p.position.z) < 0.9f;
    const bool in_b = std::abs(p.position.x) < 0.9f && std::abs(p.position.z - 12) < 0.9f;
    EXPECT_TRUE(in_a || in_b) << p.position.x << " " << p.position.z;  // never under the roof
    dips.insert(in_a ? 0 : 1);
    EXPECT_GE(p.scale.x, 1.2f);
    EXPECT_LE(p.scale.x, 3.0f);
    EXPECT_LE(p.scale.z, p.scale.x);
    for (const Placement& q : plan.placed)
      if (&q != &p) {
        EXPECT_GE(glm::distance(p.position, q.position), 2.2f);
      }
  }
  EXPECT_EQ(dips.size(), 2u);
  // A spawn point in a dip keeps it dry.
  const glm::vec3 near_spawns[] = {{-6, 0, -6}, {16, 0, 16}, {0.5f, 0, 12}};
  for (const Placement& p : scatter_plan(MapKind::Puddles, near_spawns, {}, {}, s).placed)
    EXPECT_GT(std::hypot(p.position.x - 0.5f, p.position.z - 12), 3.0f);
}

TEST_F(ScatterWorld, TheDressedMapIsTheSameEveryTimeAndKeepsItsBounds) {
  // A yard 20 m across with walls, a covered lean-to and a crate.
  box({0, -0.5f, 0}, {10, 0.5f, 10});
  box({0, 2, 10.2f}, {10, 2, 0.2f});
  box({0, 2, -10.2f}, {10, 2, 0.2f});
  box({10.2f, 2, 0}, {0.2f, 2, 10});
  box({-10.2f, 2, 0}, {0.2f, 2, 10});
  box({-7, 3.5f, -7}, {3, 0.1f, 3});
  box({4, 0.4f, 4}, {0.4f, 0.4f, 0.4f});
  const glm::vec3 spawns[] = {{-6, 0, 6}, {6, 0, -6}};
  const KindInfo kinds[] = {{1, false}, {2, false}, {5, true}, {6, false}, {4, true}};
  const auto& s = spatial();
  const Plan a = scatter_plan(MapKind::Dressed, spawns, {}, kinds, s);
  const Plan b = scatter_plan(MapKind::Dressed, spawns, {}, kinds, s);
  EXPECT_EQ(a.placed, b.placed);
  // The yard gets every kind of detail: corner and wall debris, strips, puddles under the lean-to and strays.
  EXPECT_GT(a.debris, 0u);
  EXPECT_GT(a.strips, 0u);
  EXPECT_GT(a.puddles, 0u);
  EXPECT_GT(a.strays, 0u);
  EXPECT_EQ(a.debris + a.strips + a.puddles + a.strays, a.placed.size());
  for (const Placement& p : a.placed) {
    EXPECT_LT(std::abs(p.position.x), 10.0f);
    EXPECT_LT(std::abs(p.position.z), 10.0f);
    if (p.what == Placement::What::Stray) {
      EXPECT_LT(p.kind, 3u);  // one of the first three kinds
    }
    if (p.what == Placement::What::Debris || p.what == Placement::What::Stray) {
      EXPECT_LT(p.kind, std::size(kinds));
    }
    for (const glm::vec3& sp : spawns)
      EXPECT_FALSE(std::hypot(sp.x - p.position.x, sp.z - p.position.z) < 2.5f && p.what == Placement::What::Puddle);
  }
  std::size_t models = 0;
  for (const Placement& p : a.placed)
    models += p.what == Placement::What::Debris || p.what == Placement::What::Stray;
  EXPECT_EQ(models, a.debris + a.strays);
  // Without kinds only strips and puddles are placed.
  const Plan bare = scatter_plan(MapKind::Dressed, spawns, {}, {}, s);
  EXPECT_EQ(bare.debris + bare.strays, 0u);
  EXPECT_EQ(bare.strips + bare.puddles, bare.placed.size());
}

TEST_F(ScatterWorld, NothingWithoutSpawnPointsOrOnASlope) {
  tilted({0, -0.5f, 0}, {12, 0.5f, 12}, 0.3f);
  const glm::vec3 spawns[] = {{-6, 0, 6}, {6, 0, -6}};
  const auto& s = spatial();
  EXPECT_TRUE(scatter_plan(MapKind::Dressed, {}, {}, {}, s).placed.empty());
  EXPECT_TRUE(scatter_plan(MapKind::Dressed, spawns, {}, {}, s).placed.empty());
}

TEST(ScatterMaps, OnlyTheTwoNamedMapsAreDressed) {
  EXPECT_EQ(scatter_map_kind(kPuddleMap), MapKind::Puddles);
  EXPECT_EQ(scatter_map_kind(kDressedMap), MapKind::Dressed);
  EXPECT_FALSE(scatter_map_kind("mp_drillyard"));
  EXPECT_FALSE(scatter_map_kind(""));
}

}  // namespace
}  // namespace scatter
