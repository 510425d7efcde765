// Drawing on the render thread, one frame behind the main world, gives each
// frame the picture drawing within the update gives: two apps run the same
// edits of a lit, shadowed scene, one on the render thread, and every
// frame's read-back is equal byte for byte.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"

namespace eng {
namespace {

// Each scene owns a complete app whose camera draws into a 64 x 64 image, and keeps the handles
// and entities that later edits need. The test builds two that differ in one plugin flag, then
// walks a table of edits. For each step it applies the edit to both worlds, runs one update on
// each and compares the two images. Edits reach their targets through the scene passed in, so
// neither world uses the other's entities or handles. The app is declared first and therefore
// destroyed last, after the handles.
struct Scene {
  App app;
  Handle<Image> target;
  Handle<Mesh> box, other_box;
  Handle<StandardMaterial> grey, red;
  Entity camera, mover, lamp;

  explicit Scene(bool render_thread) {
    app.add_plugin<TransformPlugin>();
    RenderPlugin plugin;
    // Turned on in both apps, since the test ends by reading their validation error counts.
    plugin.validation = true;
    plugin.render_thread = render_thread;
    app.add_plugin(plugin);
    World& w = app.world();
    target = w.resource_mut<Assets<Image>>().add(Image::target(64, 64));
    box = w.resource_mut<Assets<Mesh>>().add(Mesh::cuboid(0.6f, 0.6f, 0.6f));
    other_box = w.resource_mut<Assets<Mesh>>().add(Mesh::cuboid(0.3f, 1.0f, 0.3f));
    StandardMaterial m;
    m.base_color = {0.8f, 0.8f, 0.8f, 1};
    m.perceptual_roughness = 0.9f;
    grey = w.resource_mut<Assets<StandardMaterial>>().add(m);
    // The same description is reused, so red keeps the 0.9 roughness set for grey and differs in
    // colour alone.
    m.base_color = {0.9f, 0.2f, 0.1f, 1};
    red = w.resource_mut<Assets<StandardMaterial>>().add(m);
    Camera cam;
    cam.target = RenderTarget::to_image(target);
    cam.clear_color = ClearColorConfig::custom({0.1f, 0.1f, 0.1f, 1});
    camera = w.spawn(cam, Transform::from_xyz(0, 3, 5).looking_at({0, 0, 0}), Exposure::from_multiplier(1.0f));
    w.spawn(Mesh3d{w.resource_mut<Assets<Mesh>>().add(Mesh::cuboid(6, 0.1f, 6))}, MeshMaterial3d{grey},
            Transform::from_xyz(0, -0.05f, 0));
    mover = w.spawn(Mesh3d{box}, MeshMaterial3d{red}, Transform::from_xyz(-1, 0.3f, 0));
    DirectionalLight sun{.color = {1, 1, 1}, .illuminance = 3.0f, .soft_shadow_size = std::nullopt};
    sun.shadows_enabled = true;
    w.spawn(sun, Transform::from_xyz(0, 0, 0).looking_at({0.4f, -1, -0.3f}));
    w.resource_mut<DirectionalLightShadowMap>().size = 256;
    lamp = w.spawn(PointLight{{1, 0.8f, 0.6f}, 8000.0f, 6.0f}, Transform::from_xyz(1, 1.5f, 1));
  }
  // Advances the app by exactly one update per call, so both scenes must be asked equally often to
  // stay in step. A failed read-back is recorded and yields an empty image, which the caller's
  // size check then rejects.
  Image picture() {
    app.update();
    auto img = read_render_target(app.world(), target);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? *img : Image{};
  }
};

TEST(RenderThreadPictures, EveryFrameEqualsTheOneDrawnWithinTheUpdate) {
  Scene within(false), threaded(true);
  struct Step {
    const char* what;
    std::function<void(Scene&)> edit;
  };
  // The edits accumulate: each starts from the world the previous ones left. The moving box is the
  // red material's sole user, so the material change must come before its despawn to show in the
  // picture.
  const std::vector<Step> steps = {
      {"first frame", [](Scene&) {}},
      {"unchanged", [](Scene&) {}},
      {"a box moved", [](Scene& s) { s.app.world().get_mut<Transform>(s.mover)->translation = {0.5f, 0.3f, 0.5f}; }},
      {"a box spawned",
       [](Scene& s) {
         s.app.world().spawn(Mesh3d{s.other_box}, MeshMaterial3d{s.grey}, Transform::from_xyz(-1, 0.5f, -1));
       }},
      {"a box took another mesh", [](Scene& s) { s.app.world().insert(s.mover, Mesh3d{s.other_box}); }},
      {"a new mesh asset drawn",
       [](Scene& s) {
         // The mesh is added and put to use in the same step, so its first frame as an asset is
         // also the first that draws it.
         auto mesh = s.app.world().resource_mut<Assets<Mesh>>().add(Mesh::cuboid(0.2f, 0.2f, 1.2f));
         s.app.world().insert(s.mover, Mesh3d{mesh});
       }},
      {"a material changed",
       [](Scene& s) { s.app.world().resource_mut<Assets<StandardMaterial>>().get_mut(s.red)->base_color = {0.1f, 0.3f, 0.9f, 1}; }},
      {"the lamp moved", [](Scene& s) { s.app.world().get_mut<Transform>(s.lamp)->translation = {-1, 1, 1.5f}; }},
      {"the camera moved",
       [](Scene& s) { *s.app.world().get_mut<Transform>(s.camera) = Transform::from_xyz(2, 3, 4).looking_at({0, 0, 0}); }},
      {"the box despawned", [](Scene& s) { s.app.world().despawn(s.mover); }},
  };
  for (const Step& step : steps) {
    step.edit(within);
    step.edit(threaded);
    const Image a = within.picture(), b = threaded.picture();
    // 64 x 64 pixels of 4 bytes make 16384. Without this, two failed read-backs would both be
    // empty and count as equal; the next check keeps the byte loop within b.
    ASSERT_EQ(a.data.size(), 64u * 64u * 4u) << step.what;
    ASSERT_EQ(b.data.size(), a.data.size()) << step.what;
    std::size_t differ = 0;
    // Each unequal pair adds 1, so a failure reports how many bytes differ, and later steps still
    // run.
    for (std::size_t i = 0; i < a.data.size(); ++i) differ += a.data[i] != b.data[i];
    EXPECT_EQ(differ, 0u) << step.what;
  }
  // Matching pictures could still hide errors common to both apps, so each count must be zero as
  // well.
  EXPECT_EQ(within.app.world().resource<const RenderStats>().validation_errors, 0u);
  EXPECT_EQ(threaded.app.world().resource<const RenderStats>().validation_errors, 0u);
}

}  // namespace
}  // namespace eng
