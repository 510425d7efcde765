// Camera effects as components through the render plugin: inserting one
// changes the next frame, removing it brings the plain image back.
#include <gtest/gtest.h>

#include "engine/render/post/curves.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/render_test_fixture.hpp"

namespace eng {
namespace {

// Renders one camera's image over four frames of the same world, each read back to the CPU and
// checked by its centre pixel or its bytes. The camera starts with no curve, gains one, loses it,
// then gets another beside a lit-colour copy, so the steps must keep their order.
TEST(PostComponents, InsertingAndRemovingTakesEffectTheNextFrame) {
  App app;
  app.add_plugin<TransformPlugin>();
  RenderPlugin plugin;
  plugin.validation = true;
  app.add_plugin(plugin);
  World& world = app.world();
  auto target = world.resource_mut<Assets<Image>>().add(Image::target(8, 8));
  auto quad = world.resource_mut<Assets<Mesh>>().add(Mesh::quad(4, 4));
  StandardMaterial m;
  m.base_color = {3, 1.5f, 0.5f, 1};
  // The world has no light, so only an unlit material brings its base colour through unchanged.
  m.unlit = true;
  world.spawn(Mesh3d{quad}, MeshMaterial3d{world.resource_mut<Assets<StandardMaterial>>().add(m)}, Transform{});
  Camera cam;
  cam.target = RenderTarget::to_image(target);
  cam.clear_color = ClearColorConfig::custom({0, 0, 0, 1});
  cam.hdr = true;
  const Entity camera = world.spawn(cam, Transform::from_xyz(0, 0, 2), Exposure::from_multiplier(1.0f));
  auto frame = [&] {
    app.update();
    auto img = read_render_target(world, target);
    EXPECT_TRUE(img) << img.error().to_string();
    for (const RenderError& e : world.read<RenderError>()) ADD_FAILURE() << e.message;
    return img ? *img : Image{};
  };
  auto centre = [](const Image& img) {
    // On the 8 x 8 target, pixel (4, 4) starts at byte (4 * 8 + 4) * 4 = 144.
    const std::uint8_t* p = &img.data[(4 * img.width + 4) * 4];
    return glm::ivec3(p[0], p[1], p[2]);
  };
  const Image plain = frame();
  EXPECT_EQ(centre(plain).r, 255);
  // Linear 0.5 encodes to about 0.735 in sRGB, and 0.735 * 255 is about 188.
  EXPECT_NEAR(centre(plain).b, 188, 2);  // clamped, not tone-mapped

  world.insert(camera, Tonemapping::AcesFitted);
  // The C++ curve gives the expected value, which holds the GLSL copy to it.
  const glm::ivec3 want = render::test::to_srgb8(render::tonemap(Tonemapping::AcesFitted, {3, 1.5f, 0.5f}));
  const glm::ivec3 got = centre(frame());
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 2) << c;

  world.remove<Tonemapping>(camera);
  EXPECT_EQ(frame().data, plain.data);

  // The lit colour copied for screen-space reflections keeps the HDR values.
  auto lit = world.resource_mut<Assets<Image>>().add(Image::hdr_target(8, 8));
  world.insert(camera, LitColorCopy{lit}, Tonemapping::AgX);
  frame();
  auto copy = read_render_target(world, lit);
  // A fatal check, because the next line dereferences the result.
  ASSERT_TRUE(copy) << copy.error().to_string();
  const std::uint8_t* p = &copy->data[(4 * 8 + 4) * 4];
  EXPECT_EQ(p[0], 255);  // 3.0, read back clamped
  EXPECT_NEAR(p[2], 188, 2);
  EXPECT_EQ(world.resource<const RenderStats>().validation_errors, 0u);
}

}  // namespace
}  // namespace eng
