// Per-view draw counts: instanced runs of one mesh and material, masked and
// blended draws, the prepass and the shadow maps drawn for a camera.
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render {
namespace {

using namespace test;

// A sun with shadows in 256 x 256 cascades.
void add_shadowed_sun(Frame& f) {
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = glm::normalize(glm::vec3(0, -1, -1));
  sun.shadows = true;
  f.lights.push_back(sun);
  f.directional_shadow_map_size = 256;
}

TEST_F(RendererTest, ViewStatsCountEachPassOfEachView) {
  ImageId t = target();
  const MeshId cube = *r().create_mesh(Mesh::cuboid(0.2f, 0.2f, 0.2f));
  const MaterialId red = unlit({1, 0, 0, 1});
  const MaterialId green = unlit_own_image({0, 1, 0, 1});  // its own image: no batch with red
  const MaterialId masked = unlit({0, 0, 1, 1}, AlphaMode::mask(0.5f));
  const MaterialId blended = unlit({1, 1, 1, 0.5f}, AlphaMode::blend());
  Frame f;
  CameraView cam = camera(t, 4.0f);
  f.cameras.push_back(cam);
  auto at = [](float x, float y) { return glm::translate(glm::mat4(1), glm::vec3(x, y, 0)); };
  // Three quads of one material: one instanced call; a cube in the same
  // material and a quad in another: two more calls.
  for (float x : {-0.6f, 0.0f, 0.6f}) f.draws.push_back(draw(quad_, red, at(x, 0.0f)));
  f.draws.push_back(draw(cube, red, at(0.0f, 0.6f)));
  f.draws.push_back(draw(quad_, green, at(0.0f, -0.6f)));
  for (float x : {-0.3f, 0.3f}) f.draws.push_back(draw(quad_, masked, at(x, 0.3f)));
  f.draws.push_back(draw(quad_, blended, at(0.0f, 0.0f)));
  f.draws.push_back(draw(quad_, blended, at(0.3f, 0.0f)));

  // Off by default: no views are counted.
  (void)render(f, t);
  EXPECT_TRUE(r().stats().views.empty());

  r().set_view_stats(true);
  (void)render(f, t);
  ASSERT_EQ(r().stats().views.size(), 1u);
  const ViewDraws& v = r().stats().views[0];
  EXPECT_EQ(v.camera, 0u);
  EXPECT_EQ(v.camera_order, 0);
  EXPECT_FALSE(v.shadow);
  EXPECT_EQ(v.size, glm::uvec2(kSize, kSize));
  EXPECT_EQ(v.format, "Rgba8UnormSrgb");
  using P = DrawPass;
  ASSERT_TRUE(v.passes[std::size_t(P::Opaque)]);
  EXPECT_EQ(*v.passes[std::size_t(P::Opaque)], (PassDraws{3, 5, 0}));
  ASSERT_TRUE(v.passes[std::size_t(P::Alpha)]);
  EXPECT_EQ(*v.passes[std::size_t(P::Alpha)], (PassDraws{1, 2, 0}));
  EXPECT_FALSE(v.passes[std::size_t(P::Shadow)]);
  EXPECT_FALSE(v.passes[std::size_t(P::Prepass)]) << "no prepass asked for";
  EXPECT_EQ(v.transparent, 2u);
  EXPECT_EQ(v.materials, 2u);
  EXPECT_EQ(v.meshes, 2u);
  EXPECT_EQ(v.lightmaps, 1u) << "no lightmap counts once";
  EXPECT_GE(v.pipelines, 1u);

  // A prepass counts its opaque and masked draws; a shadowed sun adds its
  // cascades as shadow views of the camera, each drawing the casters.
  f.cameras[0].depth_prepass = true;
  add_shadowed_sun(f);
  f.draws[4].casts_shadows = false;
  (void)render(f, t);
  const auto& views = r().stats().views;
  ASSERT_GE(views.size(), 2u);
  EXPECT_EQ(views[0].passes[std::size_t(P::Prepass)], (PassDraws{3, 5, 0}));
  EXPECT_EQ(views[0].passes[std::size_t(P::PrepassAlpha)], (PassDraws{1, 2, 0}));
  std::uint32_t most = 0;
  for (std::size_t i = 1; i < views.size(); ++i) {
    EXPECT_TRUE(views[i].shadow);
    EXPECT_TRUE(views[i].directional);
    EXPECT_FALSE(views[i].camera_order);
    EXPECT_EQ(views[i].size, glm::uvec2(256, 256));
    ASSERT_TRUE(views[i].passes[std::size_t(P::Shadow)]);
    EXPECT_FALSE(views[i].passes[std::size_t(P::Opaque)]);
    // Casters by mesh: the quads (red and masked) in one call, the cube in another.
    const PassDraws& s = *views[i].passes[std::size_t(P::Shadow)];
    EXPECT_LE(s.sets, 2u);
    EXPECT_EQ(s.unbatchable, 0u);
    most = std::max(most, s.bins);
  }
  EXPECT_EQ(most, 6u) << "the nearest cascade holds every caster but the one that casts none";
  r().set_view_stats(false);
  EXPECT_TRUE(r().stats().views.empty());
  r().destroy_mesh(cube);
  for (MaterialId m : {red, green, masked, blended}) r().destroy_material(m);
  r().destroy_image(t);
}

// A camera that sees no draw (a gun camera before the gun is out) draws no
// shadow maps of its own; the camera that sees the casters does, and the
// empty one draws them again once something is in its view.
TEST_F(RendererTest, ACameraSeeingNothingDrawsNoShadowMaps) {
  ImageId t = target();
  const MaterialId red = unlit({1, 0, 0, 1});
  Frame f;
  CameraView world_cam = camera(t, 4.0f);
  CameraView gun_cam = camera(t, 4.0f);
  gun_cam.order = 1;
  gun_cam.clear_color.reset();
  gun_cam.render_layers = 2;
  f.cameras = {world_cam, gun_cam};
  f.draws.push_back(draw(quad_, red));
  add_shadowed_sun(f);
  r().set_view_stats(true);
  auto shadow_views_of = [&](std::uint32_t camera) {
    std::size_t n = 0;
    for (const ViewDraws& v : r().stats().views) n += v.shadow && v.camera == camera ? 1 : 0;
    return n;
  };
  (void)render(f, t);
  EXPECT_GE(shadow_views_of(0), 1u);
  EXPECT_EQ(shadow_views_of(1), 0u) << "the gun camera sees nothing to shadow";
  f.draws.push_back(draw(quad_, red, glm::translate(glm::mat4(1), glm::vec3(0.3f, 0, 0)), 2));
  (void)render(f, t);
  EXPECT_GE(shadow_views_of(1), 1u) << "something in its view: its shadow maps again";
  r().set_view_stats(false);
  r().destroy_material(red);
  r().destroy_image(t);
}

}  // namespace
}  // namespace eng::render
