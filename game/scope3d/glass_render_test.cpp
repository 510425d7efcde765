// The scope glass drawn offscreen: the lens quad seen by the main camera
// shows what the scope camera drew into its picture this frame, and turns to
// dark glass when the scope fades out.
#include <cstring>

#include <gtest/gtest.h>

#include "engine/render/render_test_fixture.hpp"
#include "engine/render/shader.hpp"
#include "game/scope3d/scope3d.hpp"

namespace scope3d {
namespace {

using namespace eng::render;
using namespace eng::render::test;

class ScopeGlassRender : public RendererTest {
 protected:
  // A frame: the scope camera (layer 0 only) sees a quad of `colour` far ahead
  // and draws into the scope picture; the main camera (layer 1 only) sees the
  // lens quad wearing the glass with fade `fade`.
  eng::Image frame(glm::vec4 colour, float fade) {
    (void)r().shaders().add(std::string(kScopeGlassShaderPath), std::string(scope_glass_shader_source()));
    const ImageId picture = *r().create_hdr_render_target(kSize, kSize);
    const ImageId out = target();
    GlassValues v;
    v.params = {fade, 1.0f, 1.0f, 0.3f};
    v.axis = {0, 0, -1, 0};
    CustomMaterialDesc glass;
    glass.fragment_shader = std::string(kScopeGlassShaderPath);
    glass.uniform_data.resize(sizeof v);
    std::memcpy(glass.uniform_data.data(), &v, sizeof v);
    glass.textures = {picture};
    glass.cull_mode = eng::CullMode::None;
    auto lens_material = r().create_material(glass);
    EXPECT_TRUE(lens_material) << lens_material.error().to_string();
    Frame f;
    CameraView scope = camera(picture, 0.0f);
    scope.order = -2;
    scope.fov_y = 0.35f;
    scope.hdr = true;
    scope.render_layers = 1;
    CameraView main = camera(out, 2.0f);
    main.render_layers = 2;
    f.cameras = {scope, main};
    f.draws.push_back(draw(quad_, unlit(colour), glm::scale(glm::translate(glm::mat4(1), glm::vec3(0, 0, -5)), glm::vec3(10)), 1));
    f.draws.push_back(draw(quad_, lens_material ? *lens_material : MaterialId{}, glm::mat4(1), 2));
    return render(f, out);
  }
};

TEST_F(ScopeGlassRender, LensShowsTheScopeCamerasPicture) {
  // Off the reticle's lines, inside the eye's reach.
  const std::uint32_t x = kSize / 2 + 3, y = kSize / 2 - 3;
  const eng::Image green = frame({0, 1, 0, 1}, 1.0f);
  expect_rgb(green, x, y, to_srgb8({0, 1, 0}), 12, "green scene");
  const eng::Image red = frame({1, 0, 0, 1}, 1.0f);
  expect_rgb(red, x, y, to_srgb8({1, 0, 0}), 12, "red scene");
  // The reticle's thick post below the centre darkens the picture (the
  // post's edge falls half a pixel from the pixel's centre).
  const glm::ivec4 post = pixel(green, kSize / 2, kSize / 2 + 8);
  EXPECT_LT(post.g, 200) << "the post below the centre";
  // Faded out: dark glass whatever the scope camera sees.
  const eng::Image dark = frame({0, 1, 0, 1}, 0.0f);
  const glm::ivec4 d = pixel(dark, x, y);
  EXPECT_LT(d.g, 40);
  EXPECT_LT(d.r, 40);
}

}  // namespace
}  // namespace scope3d
