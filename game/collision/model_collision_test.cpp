#include "game/collision/model_collision.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/brush_collision.hpp"
#include "game/collision/collision.hpp"
#include "game/state/current_map.hpp"
#include "game/world/layout_removal.hpp"
#include "tools/sample_install/collision.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace collision {
namespace {

// The component a script brush model's colliders get in these tests.
struct ScriptPart {
  std::uint64_t submodel = 0;
};

class ModelCollision : public ::testing::Test {
 protected:
  void SetUp() override {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<eng::physics::PhysicsPlugin>();
    auto read = drelk::drelk_read_zone(sample_install::map_zone_image());
    ASSERT_TRUE(read) << read.error().to_string();
    zone = *std::move(read);
    for (const auto& a : zone.assets)
      if (const auto* c = drelk::asset_if<drelk::ClipMapAsset>(&a.value)) clip = *c;
    state::set_current_map("mp_no_layout_here");
  }
  void apply() {
    app.world().apply_commands();
    app.update();
  }
  std::optional<eng::physics::RayHit> ray(glm::vec3 from, glm::vec3 to, std::uint32_t mask) {
    const glm::vec3 a = to_engine(from), d = to_engine(to) - a;
    return app.world().resource<eng::physics::SpatialQuery>().cast_ray(
        {a, glm::normalize(d), glm::length(d), true}, eng::physics::QueryFilter::layers(mask));
  }
  std::uint32_t memberships(eng::Entity e) { return app.world().get<eng::physics::CollisionLayers>(e)->memberships; }

  eng::App app;
  drelk::Zone zone;
  drelk::ClipMapAsset clip;
};

TEST_F(ModelCollision, SampleBrushModelStandsAtItsPlacement) {
  auto commands = app.world().commands();
  // The platform's entity moved 1 m along engine x; sub-model 9 does not exist.
  const BrushModelPlacement placements[] = {{1, {1, 0, 0}, {1, 0, 0, 0}}, {9, {}, {1, 0, 0, 0}}};
  const BrushModelCounts counts = build_brush_model_collision(
      commands, clip, placements, {1}, [](eng::EntityCommands& e, std::uint64_t sub) { e.insert(ScriptPart{sub}); });
  apply();
  EXPECT_EQ(counts.colliders, 2u);  // the platform's brush and its triangles
  EXPECT_EQ(counts.placements, 2u);
  const float shift = 1.0f / 0.0254f;
  auto hit = ray({-224 + shift, -224, 100}, {-224 + shift, -224, -100}, bits(Layer::World));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 76 * 0.0254f, 1e-4f);
  ASSERT_TRUE(app.world().get<ScriptPart>(hit->entity));
  EXPECT_EQ(app.world().get<ScriptPart>(hit->entity)->submodel, 1u);
  std::size_t tagged = 0;
  for ([[maybe_unused]] auto [e, part] : app.world().query<const ScriptPart>()) ++tagged;
  EXPECT_EQ(tagged, 2u);
  // The script moves its parts: each is a kinematic body, which marks ride.
  const auto& spatial = app.world().resource<eng::physics::SpatialQuery>();
  EXPECT_EQ(spatial.world().kind(hit->entity), eng::physics::BodyKind::Kinematic);
  // Not where the model stands in the map file.
  EXPECT_FALSE(ray({-224, -224, 100}, {-224, -224, 1}, bits(Layer::World)));
}

TEST_F(ModelCollision, BrushModelClassesAndTheWorldSubModel) {
  drelk::ClipMapAsset c;
  auto box = [](float x, std::int32_t contents) {
    drelk::ClipBrush b;
    b.mins = {x, 0, 0};
    b.maxs = {x + 10, 10, 10};
    b.contents = contents;
    b.axial_materials = {-1, -1, -1, -1, -1, -1};
    return b;
  };
  c.brushes = {box(0, 0x10000), box(100, 0x2000), box(200, 0x1)};
  // Node 0 (the world) reaches brush 2; node 1, a leaf of sub-model 1,
  // reaches brushes 0 and 1; node 2 is an inner node over nodes 3 and 4,
  // both leaves of brush 0 (handled twice).
  c.leaf_brush_nodes = {{{2}, {}, 1}, {{0, 1}, {}, 2}, {{}, {1, 2}, 0}, {{0}, {}, 1}, {{0}, {}, 1}};
  c.submodels = {{{}, {}, 0, 0, 0, 0}, {{}, {}, 0, 1, 0, 0}, {{}, {}, 0, 2, 0, 0}};
  auto commands = app.world().commands();
  const BrushModelPlacement placements[] = {{1, {}, {1, 0, 0, 0}}, {0, {0, 0, 1}, {1, 0, 0, 0}}, {2, {}, {1, 0, 0, 0}}};
  const BrushModelCounts counts = build_brush_model_collision(commands, c, placements, {});
  apply();
  EXPECT_EQ(counts.colliders, 4u);  // player clip; the world brush; brush 0 twice
  auto clipped = ray({5, 5, 50}, {5, 5, -50}, 0xFFFFFFFFu);
  ASSERT_TRUE(clipped);
  EXPECT_EQ(memberships(clipped->entity), bits(Layer::PlayerClip));
  EXPECT_FALSE(ray({105, 5, 50}, {105, 5, -50}, 0xFFFFFFFFu));  // shot clip gets none
  // The world's own brush, placed 1 m along engine +z (outside-game -y).
  const float south = 1.0f / 0.0254f;
  EXPECT_FALSE(ray({205, 5, 50}, {205, 5, -50}, 0xFFFFFFFFu));
  auto world = ray({205, 5 - south, 50}, {205, 5 - south, -50}, 0xFFFFFFFFu);
  ASSERT_TRUE(world);
  EXPECT_EQ(memberships(world->entity), bits(Layer::World));
  EXPECT_NEAR(world->distance, 40 * 0.0254f, 1e-4f);
}

TEST_F(ModelCollision, SampleStaticModelsAreForBulletsAndSightOnly) {
  auto commands = app.world().commands();
  const StaticModelCounts counts = build_static_model_collision(commands, zone, clip, {});
  apply();
  EXPECT_EQ(counts.solid, 1u);
  EXPECT_EQ(counts.foliage, 1u);
  EXPECT_EQ(counts.triangles, 2u);
  EXPECT_EQ(counts.boxes, 1u);
  // The sandbags: a box from y = 136 to 152 inches at x = 288.
  auto bags = ray({288, 0, 16}, {288, 300, 16}, 0xFFFFFFFFu);
  ASSERT_TRUE(bags);
  EXPECT_NEAR(bags->distance, 136 * 0.0254f, 1e-4f);
  EXPECT_EQ(memberships(bags->entity), bits(Layer::ShotClip));
  EXPECT_EQ(app.world().get<Surfaces>(bags->entity)->faces, (std::array<std::uint8_t, 6>{5, 5, 5, 5, 5, 5}));
  const auto* pos = app.world().get<eng::physics::Position>(bags->entity);
  ASSERT_TRUE(pos);
  EXPECT_LT(glm::length(pos->value - to_engine({288, 144, 16})), 1e-4f);
  // The shrub: foliage triangles in the plane y = 384.
  auto shrub = ray({386, 300, 10}, {386, 500, 10}, 0xFFFFFFFFu);
  ASSERT_TRUE(shrub);
  EXPECT_NEAR(shrub->distance, 84 * 0.0254f, 1e-4f);
  EXPECT_EQ(memberships(shrub->entity), bits(Layer::SightBlock));
  EXPECT_EQ(app.world().get<Surfaces>(shrub->entity)->faces[0], 8);
  // Movement never sees them.
  EXPECT_FALSE(ray({288, 0, 16}, {288, 300, 16}, bits(Layer::World) | bits(Layer::PlayerClip)));
}

TEST_F(ModelCollision, TheLayoutRemovesAStaticModelsCollision) {
  const auto dir = std::filesystem::temp_directory_path() / ("tarnwick-model-layouts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "mp_hidden_bags.txt") << "@hide:" << sample_install::kSandbagsModel << " 289 144 0 0 0 0 1 1\n";
  ::setenv("TARNWICK_MAPLAYOUT_DIR", dir.c_str(), 1);
  state::set_current_map("mp_hidden_bags");
  const world::LayoutRemovals removals = world::map_layout_removals(nullptr, false);
  auto commands = app.world().commands();
  const StaticModelCounts counts = build_static_model_collision(
      commands, zone, clip, [&](std::string_view model, const std::array<float, 3>& origin) {
        return world::layout_removes_model(removals, model, origin);
      });
  ::unsetenv("TARNWICK_MAPLAYOUT_DIR");
  state::set_current_map("");
  std::filesystem::remove_all(dir);
  apply();
  EXPECT_EQ(counts.solid, 0u);
  EXPECT_EQ(counts.foliage, 1u);
  EXPECT_EQ(counts.boxes, 0u);
}

// A zone of one model and a clip map placing it, scaled by 2 and turned a
// quarter about z.
struct OneModel {
  drelk::Zone zone;
  drelk::ClipMapAsset clip;
};
OneModel one_model(std::int32_t contents, std::vector<drelk::CollSurface> surfaces) {
  OneModel m;
  drelk::XModelAsset model;
  model.name = "m";
  model.contents = contents;
  model.coll_surfs = std::move(surfaces);
  m.zone.assets.push_back({3, model});
  drelk::ClipStaticModel s;
  s.model.index = 0;
  s.origin = {1000, 0, 0};
  // Axis rows forward = +y, left = -x, up = +z, each divided by the scale 2.
  s.inv_scaled_axis = {0, 0.5f, 0, -0.5f, 0, 0, 0, 0, 0.5f};
  m.clip.static_models = {s};
  return m;
}

TEST_F(ModelCollision, StaticModelSurfacesByContentsAndShape) {
  struct Case {
    std::int32_t model_contents;
    drelk::CollSurface surface;
    std::optional<Layer> layer;  // none: no collider
    std::uint8_t byte;
    bool counted;
  };
  const drelk::Vec3f lo = {-5, -10, 0}, hi = {5, 10, 4};
  const Case cases[] = {
      {0x3, {{}, lo, hi, 0, 0}, Layer::ShotClip, 0, true},            // 0x3 is solid
      {0x1, {{}, lo, hi, 0x2, 0}, Layer::SightBlock, 8, true},        // foliage surface of a solid model
      {0x1, {{}, lo, hi, 0, 9 << 20}, Layer::ShotClip, 9, true},      // glass
      {0x1, {{}, lo, hi, 0, 29 << 20}, Layer::ShotClip, 0, true},     // 29 is no surface: "default"
      {0x2, {{}, lo, hi, 0, 0}, Layer::SightBlock, 8, true},
      {0x1, {{}, lo, {5, 10, 0}, 0, 0}, std::nullopt, 0, true},       // zero thickness
      {0x1, {{}, lo, {5, 10, 0.01f}, 0, 0}, Layer::ShotClip, 0, true},  // thin but positive
      {0x0, {{}, lo, hi, 0x1, 0}, std::nullopt, 0, false},            // the model has no collision
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    eng::App local;
    local.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    local.add_plugin<eng::TransformPlugin>();
    local.add_plugin<eng::physics::PhysicsPlugin>();
    OneModel m = one_model(c.model_contents, {c.surface});
    auto commands = local.world().commands();
    const StaticModelCounts counts = build_static_model_collision(commands, m.zone, m.clip, {});
    local.world().apply_commands();
    local.update();
    EXPECT_EQ(counts.solid + counts.foliage, c.counted ? 1u : 0u);
    // Placed: the box is 20 x 10 inches turned and doubled, 40 along x and
    // 20 along y around (1000, 0); from above its top lies at z = 8 (or 0.02).
    const glm::vec3 a = to_engine({1015, 5, 50}), d = to_engine({1015, 5, -50}) - a;
    auto hit = local.world().resource<eng::physics::SpatialQuery>().cast_ray(
        {a, glm::normalize(d), glm::length(d), true}, eng::physics::QueryFilter::layers(0xFFFFFFFFu));
    ASSERT_EQ(hit.has_value(), c.layer.has_value());
    if (!hit) continue;
    EXPECT_EQ(local.world().get<eng::physics::CollisionLayers>(hit->entity)->memberships, bits(*c.layer));
    EXPECT_EQ(local.world().get<Surfaces>(hit->entity)->faces[3], c.byte);
    const float top = (c.surface.maxs[2] - c.surface.mins[2]) * 2;
    EXPECT_NEAR(hit->distance, (50 - top) * 0.0254f, 1e-4f);
  }
}

}  // namespace
}  // namespace collision
