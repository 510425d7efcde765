// The water systems in a headless app: copies made, kept in step and
// removed, the view from below, soft edges and the shelter map.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "nimbra/modern_water/water.hpp"
#include "nimbra/modern_water/test_tunables.hpp"
#include "nimbra/tune.hpp"
#include "nimbra/weather.hpp"

namespace nimbra::modern_water {
namespace {

using test::Tunables;

// Drives the real plugin through whole frames: a test spawns marked surfaces, calls update and
// reads back the copies, materials and resources. Work done in PostUpdate becomes visible to the
// Update systems a frame later, so several tests update twice before they check. Tunables
// overrides are held in a scope where a test needs the defaults back afterwards. The fixture's
// helpers build surfaces whose box and mesh differ in height, which shows whether a copy came from
// one or the other.
class WaterApp : public ::testing::Test {
 protected:
  void SetUp() override {
    app.add_plugin<eng::TransformPlugin>();
    app.add_plugin<ModernWaterPlugin>();
  }
  eng::World& w() { return app.world(); }
  eng::Handle<eng::Mesh> add_mesh(eng::Mesh m) { return w().resource_mut<eng::Assets<eng::Mesh>>().add(std::move(m)); }
  // A sheet at y = 0 with one corner at the origin, split into two triangles along the diagonal
  // from the origin. Having no thickness, it also passes flat_mesh_qualifies.
  eng::Mesh flat_quad(float size) {
    eng::Mesh m;
    m.positions = {{0, 0, 0}, {size, 0, 0}, {size, 0, size}, {0, 0, size}};
    m.indices = std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
    return m;
  }
  // A marked surface with a 10 x 10 m box whose top is at y = 1.
  eng::Entity surface(eng::Visibility vis = eng::Visibility::Visible) {
    return w().spawn(AtmosWater{}, eng::Mesh3d{add_mesh(flat_quad(10))}, vis, eng::Transform{},
                     eng::Aabb::from_min_max({0, 0, 0}, {10, 1, 10}));
  }
  // Collected into a vector, so tests can index the copies and go on using the list after the
  // query.
  std::vector<std::pair<eng::Entity, ModernCopy>> copies() {
    std::vector<std::pair<eng::Entity, ModernCopy>> out;
    for (auto [e, c] : w().query<ModernCopy>()) out.emplace_back(e, c);
    return out;
  }
  // Neither pointer is checked, so pass only a live copy whose material has been added.
  ModernWater material_of(eng::Entity copy) {
    const auto* m = w().get<eng::ExtendedMaterial3d>(copy);
    return modern_water_of(*w().resource<eng::Assets<WaterMaterial>>().get(m->material));
  }
  eng::App app;
};

// Runs through the whole switch: replaced, unchanged on a second frame, restored, replaced again,
// and cleaned up after a surface is despawned.
TEST_F(WaterApp, SurfacesAreReplacedAndRestoredExactly) {
  // Hidden is included because a restore that simply made surfaces visible would pass with the
  // other kinds.
  const eng::Visibility kinds[] = {eng::Visibility::Inherited, eng::Visibility::Visible, eng::Visibility::Hidden};
  std::vector<eng::Entity> surfaces;
  for (eng::Visibility v : kinds) surfaces.push_back(surface(v));
  const eng::Entity cam = w().spawn(AtmosCamera{}, eng::Transform{});
  app.update();
  ASSERT_EQ(copies().size(), 3u);
  for (eng::Entity s : surfaces) EXPECT_EQ(*w().get<eng::Visibility>(s), eng::Visibility::Hidden);
  EXPECT_TRUE(w().has<eng::DepthPrepass>(cam));
  EXPECT_TRUE(w().has_resource<WaterTemplate>());
  for (const auto& [e, c] : copies()) {
    EXPECT_EQ(w().get<eng::Name>(e)->value, "atmos modern water");
    EXPECT_FALSE(c.on_mesh);
    EXPECT_TRUE(w().has<eng::NotShadowCaster>(e));
    const eng::Aabb* box = w().get<eng::Aabb>(e);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->max().y, 1.0f);  // the grid lies on the top face
  }
  app.update();
  EXPECT_EQ(copies().size(), 3u);  // one copy per surface

  {
    // The override ends with this block, so the update after it replaces the surfaces again.
    Tunables off({{"water.replace", 0}});
    app.update();
    EXPECT_TRUE(copies().empty());
    for (std::size_t i = 0; i < surfaces.size(); ++i) EXPECT_EQ(*w().get<eng::Visibility>(surfaces[i]), kinds[i]);
  }
  app.update();
  EXPECT_EQ(copies().size(), 3u);

  // Despawning the source must take its copy along while the other two stay.
  w().despawn(surfaces[0]);
  app.update();
  EXPECT_EQ(copies().size(), 2u);
}

// Puts a lake with its own material beside a river without one, so the values read from a surface
// and the fallbacks are checked in the same frame.
TEST_F(WaterApp, CopyMaterialFromTheSurface) {
  eng::StandardMaterial own;
  own.depth_bias = 5;
  const auto own_handle = w().resource_mut<eng::Assets<eng::StandardMaterial>>().add(own);
  const eng::Entity lake = surface();
  w().insert(lake, eng::MeshMaterial3d{own_handle}, WaterTint{{0.1f, 0.2f, 0.3f, 1}}, WaterDepth{-3});
  const eng::Entity river = surface();
  w().insert(river, WaterFlow{WorldVelocity{2, 1}});
  app.update();
  for (const auto& [e, c] : copies()) {
    const auto* m = w().resource<eng::Assets<WaterMaterial>>().get(w().get<eng::ExtendedMaterial3d>(e)->material);
    const ModernWater water = modern_water_of(*m);
    if (c.source == lake) {
      // The surface's bias of 5 plus 2; the river below has no material and so gets 0 plus 2.
      EXPECT_EQ(m->standard.depth_bias, 7.0f);
      EXPECT_EQ(water.tint, glm::vec4(0.1f, 0.2f, 0.3f, 1));
      // The depth of -3 was raised to zero.
      EXPECT_EQ(water.extra.x, 0.0f);
      EXPECT_EQ(water.flow, glm::vec4(0));
      EXPECT_FALSE(c.on_mesh);
    } else {
      EXPECT_EQ(m->standard.depth_bias, 2.0f);
      EXPECT_TRUE(c.on_mesh);  // a river is drawn on its own mesh
      EXPECT_EQ(water.flow, glm::vec4(2, 2, 1, 1));
      // Equal ids show that the river's copy shares the mesh and that no grid was built for it.
      EXPECT_EQ(w().get<eng::Mesh3d>(e)->mesh.id(), w().get<eng::Mesh3d>(river)->mesh.id());
    }
    EXPECT_EQ(water.waves, glm::vec4(0.3f, 1, 0.4f, 1));  // the shared look, same frame
  }
}

// Follows the handshake between the steps: the first frame checks the edges, and only the second
// makes the copy.
TEST_F(WaterApp, OwnMeshWaitsForItsSoftEdges) {
  const eng::Entity pond = surface();
  w().insert(pond, OwnMesh{});
  // The counter belongs to the process and is not reset between tests, so the test compares
  // against its value at the start.
  const std::uint32_t softened = softened_surfaces();
  // The soft-edge step runs in PostUpdate, after this frame's replacing step.
  app.update();
  EXPECT_TRUE(copies().empty());
  EXPECT_TRUE(w().has<EdgeChecked>(pond));
  ASSERT_TRUE(w().has<EdgeMesh>(pond));
  EXPECT_EQ(softened_surfaces(), softened + 1);
  app.update();
  ASSERT_EQ(copies().size(), 1u);
  const auto [copy, link] = copies()[0];
  EXPECT_TRUE(link.on_mesh);
  EXPECT_EQ(w().get<eng::Mesh3d>(copy)->mesh.id(), w().get<EdgeMesh>(pond)->mesh.id());
  const ModernWater water = material_of(copy);
  // The marker for still water on its own mesh. It has to survive copy_material_upkeep, which sets
  // the flow of other surfaces without WaterFlow to zero.
  EXPECT_EQ(water.flow, glm::vec4(5, 0, 0, 0));
  // The edge mesh alone turns the fade on; this surface has no FadeEdges.
  EXPECT_EQ(water.kind.w, 1.0f);

  // FadeEdges: checked, never an edge mesh.
  const eng::Entity faded = surface();
  w().insert(faded, OwnMesh{}, FadeEdges{});
  app.update();
  EXPECT_TRUE(w().has<EdgeChecked>(faded));
  EXPECT_FALSE(w().has<EdgeMesh>(faded));
}

// Changes components after the copy exists, so the values can arrive only through the upkeep and
// not through the spawn.
TEST_F(WaterApp, UpkeepFollowsTheSurface) {
  const eng::Entity lake = surface();
  w().insert(lake, FadeEdges{}, WaterFlow{UvVelocity{1, 0}});
  app.update();
  const eng::Entity copy = copies().at(0).first;
  EXPECT_EQ(material_of(copy).kind, glm::vec4(1, 1, 0, 1));
  // Removing the component must clear the flow in the material, not leave the last one running.
  w().remove<WaterFlow>(lake);
  w().insert(lake, WaterBody{2, 3, 4}, WaterDepth{-3});
  app.update();
  EXPECT_EQ(material_of(copy).flow, glm::vec4(0));
  EXPECT_EQ(material_of(copy).kind, glm::vec4(2, 3, 4, 1));
  EXPECT_EQ(material_of(copy).extra.x, 0.0f);

  // The copy follows a move, a turn and a mirror of its surface.
  eng::Transform moved = eng::Transform::from_xyz(3, 4, 5);
  // The negative x makes this a mirror, which split_transform has to carry through along with the
  // turn.
  moved.scale = {-1, 2, 1};
  moved.rotation = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
  *w().get_mut<eng::Transform>(lake) = moved;
  app.update();
  app.update();
  // Compares matrices because different pairs of rotation and scale can describe the same
  // placement. Two updates come first: one moves the copy after propagation, the next propagates
  // the move.
  const auto* g = w().get<eng::GlobalTransform>(copy);
  const auto* src = w().get<eng::GlobalTransform>(lake);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(g->matrix[c][r], src->matrix[c][r], 1e-5f);
}

// Checks the fog both ways: a camera that had none must end without one, and a camera with its own
// must get it back.
TEST_F(WaterApp, UnderWaterFogComesAndGoes) {
  surface();  // top at y = 1
  const eng::Entity cam = w().spawn(AtmosCamera{}, eng::Transform::from_xyz(5, -1, 5));
  app.update();
  app.update();
  EXPECT_TRUE(w().resource<Underwater>().under);
  // The camera is at y = -1 and the top of the box at y = 1, so the depth is 2.
  EXPECT_NEAR(w().resource<Underwater>().depth, 2.0f, 1e-5f);
  const auto* fog = w().get<eng::DistanceFog>(cam);
  ASSERT_TRUE(fog);
  EXPECT_EQ(fog->settings.falloff, eng::render::FogFalloff::Exponential);
  EXPECT_NEAR(fog->settings.density, 0.15f, 1e-6f);
  // The factor is about 0.852, so the expected green is near 0.230.
  const float k = std::exp(-0.16f);
  EXPECT_NEAR(fog->settings.color.g, 0.27f * k, 1e-5f);
  // Coming up removes the fog the camera never had.
  w().get_mut<eng::Transform>(cam)->translation.y = 3;
  app.update();
  app.update();
  EXPECT_FALSE(w().resource<Underwater>().under);
  EXPECT_FALSE(w().has<eng::DistanceFog>(cam));

  // A camera with its own fog gets exactly that back; switching the water off ends the state.
  eng::render::FogSettings own;
  own.density = 0.01f;
  own.color = {1, 0, 0, 1};
  // Inserted while the camera is above water, so the next dive has to save this fog and not the
  // empty state of the first one.
  w().insert(cam, eng::DistanceFog{own});
  w().get_mut<eng::Transform>(cam)->translation.y = -1;
  app.update();
  app.update();
  EXPECT_NE(w().get<eng::DistanceFog>(cam)->settings.color, own.color);
  {
    Tunables off({{"water.replace", 0}});
    // One update is enough: underwater_test reads the tunable itself and ends the state in the
    // same run.
    app.update();
    EXPECT_FALSE(w().resource<Underwater>().under);
    ASSERT_TRUE(w().has<eng::DistanceFog>(cam));
    EXPECT_EQ(w().get<eng::DistanceFog>(cam)->settings.color, own.color);
    EXPECT_EQ(w().get<eng::DistanceFog>(cam)->settings.density, own.density);
  }
}

// Puts the camera on either side of the 60 m limit of the upward ray. The river's box has no
// height, and its flow puts the copy on the mesh, so the ray decides.
TEST_F(WaterApp, RiverAboveTheCameraByRay) {
  struct Case {
    float below;
    bool under;
  } cases[] = {{59, true}, {61, false}};
  for (const Case& c : cases) {
    // A fresh app for each case keeps the river and camera of one case out of the other.
    eng::App local;
    local.add_plugin<eng::TransformPlugin>();
    local.add_plugin<ModernWaterPlugin>();
    eng::World& lw = local.world();
    auto mesh = lw.resource_mut<eng::Assets<eng::Mesh>>().add(flat_quad(10));
    lw.spawn(AtmosWater{}, eng::Mesh3d{mesh}, eng::Visibility::Visible, eng::Transform{},
             eng::Aabb::from_min_max({0, 0, 0}, {10, 0, 10}), WaterFlow{WorldVelocity{1, 0}});
    // The point (5, 5) lies on the diagonal shared by the two triangles, so the ray also has to
    // count a hit on an edge.
    lw.spawn(AtmosCamera{}, eng::Transform::from_xyz(5, -c.below, 5));
    local.update();
    local.update();
    EXPECT_EQ(lw.resource<Underwater>().under, c.under) << c.below;
    if (c.under) {
      EXPECT_NEAR(lw.resource<Underwater>().depth, c.below, 1e-4f);
    }
  }
}

// Takes the map through its states: published for the rain, withdrawn from it but kept, removed
// with the last water, and not built at all beside a host's shelter.
TEST_F(WaterApp, ShelterMapLifecycle) {
  const float none = kNoWater;
  const eng::Entity lake = surface();
  {
    // Below 0.5 the map is also offered as weather::Shelter; the default of 1 returns when the
    // block ends.
    Tunables on({{"rain.shelter", 0}});
    app.update();
    ASSERT_TRUE(w().has_resource<AutoShelter>());
    ASSERT_TRUE(w().has_resource<weather::Shelter>());
    const auto& map = w().resource<weather::Shelter>().map;
    EXPECT_EQ(map.id(), w().resource<WaterShelter>().map.id());
    const eng::Image* img = w().resource<eng::Assets<eng::Image>>().get(map);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->format, eng::ImageFormat::R32Float);
    const float* h = reinterpret_cast<const float*>(img->data.data());
    // The index is z * 512 + x. The 10 m box covers cells 0 to 19 on both axes, so cell 5, at 2.5
    // m, is inside and cell 25, at 12.5 m, is outside.
    EXPECT_FLOAT_EQ(h[5 * 512 + 5], 1.0f);
    EXPECT_EQ(h[25 * 512 + 25], none);
  }
  // Raised to 1: our Shelter goes, the map stays.
  app.update();
  EXPECT_FALSE(w().has_resource<weather::Shelter>());
  EXPECT_TRUE(w().has_resource<WaterShelter>());
  // The last copy vanishes: everything goes.
  w().despawn(lake);
  app.update();
  app.update();
  EXPECT_FALSE(w().has_resource<AutoShelter>());
  EXPECT_FALSE(w().has_resource<WaterShelter>());

  // A host's own shelter with no map of ours: left alone entirely.
  eng::App host;
  host.add_plugin<eng::TransformPlugin>();
  host.add_plugin<ModernWaterPlugin>();
  // Placed before the first update, so the shelter step finds a shelter but no AutoShelter and
  // returns before building anything.
  host.world().insert_resource(weather::Shelter{});
  auto mesh = host.world().resource_mut<eng::Assets<eng::Mesh>>().add(flat_quad(10));
  host.world().spawn(AtmosWater{}, eng::Mesh3d{mesh}, eng::Visibility::Visible, eng::Transform{},
                     eng::Aabb::from_min_max({0, 0, 0}, {10, 1, 10}));
  host.update();
  host.update();
  EXPECT_FALSE(host.world().has_resource<AutoShelter>());
  EXPECT_FALSE(host.world().has_resource<WaterShelter>());
}

// Sets each input to a value that can be recognised in the material: wave height, rain, sun and
// ambient colour.
TEST_F(WaterApp, LookReachesEveryWaterMaterial) {
  Tunables t({{"water.wave_height", 1}});
  w().resource_mut<weather::Weather>().rain = 0.5f;
  eng::DirectionalLight sun;
  sun.color = {1, 0.5f, 0.25f};
  sun.illuminance = 100;
  w().spawn(sun, AtmosSun{}, eng::Transform{});
  w().insert_resource(WaterAmbient{{0.1f, 0.2f, 0.3f}});
  surface();
  app.update();
  app.update();
  const ModernWater copy = material_of(copies().at(0).first);
  EXPECT_EQ(copy.waves.x, 1.0f);
  EXPECT_NEAR(copy.wind.z, 0.5f, 1e-6f);
  // The light's colour times its illuminance: 1, 0.5 and 0.25 times 100.
  EXPECT_EQ(copy.sun_color, glm::vec4(100, 50, 25, 0));
  // The sun has no rotation, so its z axis is the world's.
  EXPECT_EQ(copy.sun_dir, glm::vec4(0, 0, 1, 0));
  // The surface has no WaterDepth, so x is 0, and the ambient colour follows it.
  EXPECT_EQ(copy.extra, glm::vec4(0, 0.1f, 0.2f, 0.3f));
  const auto& tmpl = w().resource<WaterTemplate>();
  // The template must carry the look too, since new copies start from it.
  EXPECT_EQ(modern_water_of(*w().resource<eng::Assets<WaterMaterial>>().get(tmpl.handle)).waves.x, 1.0f);
}

}  // namespace
}  // namespace nimbra::modern_water
