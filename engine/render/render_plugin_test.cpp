// The render plugin driven through an app: extraction from the world, asset
// queues, visibility and layers, screenshots. Offscreen only.
#include "engine/render/render_plugin.hpp"

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/fs.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/world.hpp"

namespace eng {
namespace {

class RenderPluginTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(world().resource<const RenderStats>().validation_errors, 0u); }
  void SetUp() override {
    app.add_plugin<TransformPlugin>();
    RenderPlugin plugin;
    plugin.validation = true;
    app.add_plugin(plugin);
    auto& assets = world().resource<RenderAssets>();
    target = assets.add_render_target({32, 32});
    quad = assets.add_mesh(Mesh::quad(2, 2));
    Camera cam;
    cam.target = RenderTarget::to_image(target);
    cam.clear_color = ClearColorConfig::custom({0, 0, 0, 1});
    camera = world().spawn(cam, Transform::from_xyz(0, 0, 2), Exposure{-std::log2(1.2f)});  // exposure 1
  }
  World& world() { return app.world(); }
  MaterialId unlit(glm::vec4 c) {
    StandardMaterial m;
    m.params.base_color = c;
    m.params.unlit = true;
    return world().resource<RenderAssets>().add_material(m);
  }
  Image frame() {
    app.update();
    auto img = read_render_target(world(), target);
    EXPECT_TRUE(img) << img.error().to_string();
    for (const RenderError& e : world().read<RenderError>()) ADD_FAILURE() << e.message;
    return img ? *img : Image{};
  }
  static glm::ivec4 centre(const Image& img) {
    const std::uint8_t* p = &img.data[(16 * 32 + 16) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  App app;
  ImageId target;
  MeshId quad;
  Entity camera;
};

TEST_F(RenderPluginTest, LitQuadFromEntities) {
  StandardMaterial m;
  m.params.base_color = {0.5f, 0.5f, 0.5f, 1};
  m.params.perceptual_roughness = 1.0f;
  world().spawn(Mesh3d{quad}, MeshMaterial3d{world().resource<RenderAssets>().add_material(m)});
  // Forward is -z: shining straight at the quad.
  world().spawn(DirectionalLight{{1, 1, 1}, 3.14159265f}, Transform{});
  world().resource<AmbientLight>().brightness = 0;
  Image img = frame();
  // (0.96 * 0.5 + 0.01) linear is 186 in sRGB.
  EXPECT_NEAR(centre(img).r, 186, 2);
  EXPECT_EQ(world().resource<const RenderStats>().draws, 1u);
  EXPECT_FALSE(world().resource<const RenderStats>().device.empty());
}

TEST_F(RenderPluginTest, HiddenEntitiesAndOtherLayersAreNotDrawn) {
  MaterialId red = unlit({1, 0, 0, 1});
  Entity parent = world().spawn(Transform{}, Visibility::Hidden);
  Entity child = world().spawn(Mesh3d{quad}, MeshMaterial3d{red}, ChildOf{parent});
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 0, 255));
  *world().get<Visibility>(parent) = Visibility::Inherited;
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 0, 0, 255));
  world().insert(child, RenderLayers::layer(3));
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 0, 255));
  world().insert(camera, RenderLayers::layer(0).with(3));
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 0, 0, 255));
  world().get<Camera>(camera)->is_active = false;
  app.update();  // an inactive camera leaves the target as it was
  EXPECT_EQ(world().resource<const RenderStats>().draws, 0u);
}

TEST_F(RenderPluginTest, MaterialAndImageUpdatesShowNextFrame) {
  auto& assets = world().resource<RenderAssets>();
  ImageId tex = assets.add_image(Image::solid(1, 1, {0, 255, 0, 255}));
  StandardMaterial m;
  m.params.unlit = true;
  m.base_color_texture = tex;
  MaterialId mat = assets.add_material(m);
  world().spawn(Mesh3d{quad}, MeshMaterial3d{mat});
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 255, 0, 255));
  world().resource<RenderAssets>().set_image(tex, Image::solid(1, 1, {0, 0, 255, 255}));
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 255, 255));
  StandardMaterial changed = *world().resource<RenderAssets>().standard_material(mat);
  changed.params.base_color = {0, 0, 0.5f, 1};
  world().resource<RenderAssets>().set_material(mat, changed);
  EXPECT_NEAR(centre(frame()).b, 187, 1);
  world().resource<RenderAssets>().remove_material(mat);
  EXPECT_EQ(centre(frame()), glm::ivec4(0, 0, 0, 255));
}

TEST_F(RenderPluginTest, ScreenshotRequestWritesAPng) {
  world().get<Camera>(camera)->clear_color = ClearColorConfig::custom({1, 0, 1, 1});
  const auto path = std::filesystem::temp_directory_path() / "tarnwick_plugin_shot.png";
  world().send(ScreenshotRequest{path, target});
  world().send(ScreenshotRequest{"/nonexistent-folder/shot.png", target});
  app.update();
  std::vector<ScreenshotSaved> saved;
  for (const ScreenshotSaved& s : world().read<ScreenshotSaved>()) saved.push_back(s);
  ASSERT_EQ(saved.size(), 2u);
  int captured = 0;
  for (const ScreenshotCaptured& c : world().read<ScreenshotCaptured>()) {
    ++captured;
    EXPECT_EQ(c.image.width, 32u);
  }
  EXPECT_EQ(captured, 2);  // the image comes even when the file cannot be written
  EXPECT_TRUE(saved[0].ok) << saved[0].error;
  EXPECT_FALSE(saved[1].ok);
  auto bytes = base::read_file(path);
  ASSERT_TRUE(bytes);
  auto img = decode_png(*bytes);
  ASSERT_TRUE(img);
  EXPECT_EQ(centre(*img), glm::ivec4(255, 0, 255, 255));
  std::filesystem::remove(path);
}

TEST_F(RenderPluginTest, WorldToViewportMatchesWhatIsDrawn) {
  // A small quad at (0.5, 0.5, 0) seen by the camera at (0, 0, 2): the
  // projected centre is where the pixels are.
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 1, 1, 1})},
                Transform::from_xyz(0.5f, 0.5f, 0).with_scale(glm::vec3(0.05f)));
  Image img = frame();
  const Camera& cam = *world().get<const Camera>(camera);
  const GlobalTransform& gt = *world().get<const GlobalTransform>(camera);
  const PerspectiveProjection& proj = *world().get<const PerspectiveProjection>(camera);
  auto p = world_to_viewport(cam, gt, proj, {32, 32}, {0.5f, 0.5f, 0});
  ASSERT_TRUE(p);
  const auto x = std::uint32_t(p->x), y = std::uint32_t(p->y);
  EXPECT_EQ(img.data[(y * 32 + x) * 4], 255);
  EXPECT_GT(p->x, 16.0f);
  EXPECT_LT(p->y, 16.0f);  // up in the world is up on the screen
  EXPECT_FALSE(world_to_viewport(cam, gt, proj, {32, 32}, {0, 0, 5}));  // behind the camera
  Camera half = cam;
  half.viewport = render::Viewport{{16, 0}, {16, 32}};
  auto q = world_to_viewport(half, gt, proj, {32, 32}, {0, 0, 0});
  ASSERT_TRUE(q);
  EXPECT_FLOAT_EQ(q->x, 24.0f);
  EXPECT_FLOAT_EQ(q->y, 16.0f);
}

TEST_F(RenderPluginTest, BadAssetsReportErrorsAndKeepRendering) {
  Mesh bad;
  world().resource<RenderAssets>().add_mesh(bad);
  app.update();
  int errors = 0;
  for ([[maybe_unused]] const RenderError& e : world().read<RenderError>()) ++errors;
  EXPECT_EQ(errors, 1);
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 1, 1, 1})});
  EXPECT_EQ(centre(frame()), glm::ivec4(255, 255, 255, 255));
}

TEST_F(RenderPluginTest, DestroyedDeviceGoesToTheErrorHandlerOnce) {
  std::vector<render::RenderErrorKind> seen;
  world().insert_resource(RenderErrorHandler{[&](World&, const RenderError& e) {
    seen.push_back(e.kind);
    return RenderErrorAnswer::StopRendering;
  }});
  world().spawn(Mesh3d{quad}, MeshMaterial3d{unlit({1, 1, 1, 1})});
  app.update();
  EXPECT_TRUE(seen.empty());
  destroy_render_device(world());
  app.update();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], render::RenderErrorKind::DeviceLost);
  EXPECT_EQ(render::render_error_kind_name(seen[0]), "DeviceLost");
  app.update();  // stopped: nothing more is drawn or reported
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_FALSE(read_render_target(world(), target));
}

}  // namespace
}  // namespace eng

#include "engine/window/window.hpp"

namespace eng {
namespace {

// Needs a display (for example Xvfb); skips without one.
TEST(RenderPluginWindow, DrawsToTheWindowSwapchain) {
  if (!display_available()) GTEST_SKIP() << "no display";
  App app;
  app.add_plugin<TransformPlugin>();
  WindowPlugin window;
  window.primary_window->size = {64, 48};
  app.add_plugin(window);
  RenderPlugin render;
  render.validation = true;
  app.add_plugin(render);
  World& w = app.world();
  Camera cam;
  cam.clear_color = ClearColorConfig::custom({0, 1, 0, 1});
  w.spawn(cam, Transform::from_xyz(0, 0, 2));
  const auto path = std::filesystem::temp_directory_path() / "tarnwick_window_shot.png";
  for (int i = 0; i < 3; ++i) app.update();
  w.send(ScreenshotRequest{path, ImageId{}});
  app.update();
  for (const RenderError& e : w.read<RenderError>()) ADD_FAILURE() << e.message;
  bool ok = false;
  for (const ScreenshotSaved& s : w.read<ScreenshotSaved>()) ok = s.ok;
  ASSERT_TRUE(ok);
  auto img = decode_png(*base::read_file(path));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 64u);
  EXPECT_EQ(img->data[1], 255);
  std::filesystem::remove(path);
  // Resizing the window rebuilds the swapchain.
  for (auto [e, win] : w.query<Window>(With<PrimaryWindow>{})) win.size = {80, 60};
  for (int i = 0; i < 3; ++i) app.update();
  for (const RenderError& e : w.read<RenderError>()) ADD_FAILURE() << e.message;
  EXPECT_EQ(w.resource<const RenderStats>().validation_errors, 0u);
}

}  // namespace
}  // namespace eng
