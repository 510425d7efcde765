// The prepass: normals and motion vectors into HDR targets, depth laid down
// before the main pass, a material extension's own prepass stage, and the
// prepass depth as blended materials read it.
#include <cstring>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/blocks.hpp"
#include "engine/render/render_test_fixture.hpp"

namespace eng::render {
namespace {

using namespace test;

class PrepassTest : public RendererTest {
 protected:
  ImageId hdr_target() {
    auto t = r().create_hdr_render_target(kSize, kSize);
    EXPECT_TRUE(t) << t.error().to_string();
    return *t;
  }
  Image read(ImageId id) {
    auto img = r().read_target(id);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? *img : Image{};
  }
};

TEST_F(PrepassTest, NormalsAndMotionOfAMovingTurnedQuad) {
  ImageId t = target(), normals = hdr_target(), motion = hdr_target();
  Frame f;
  CameraView cam = camera(t, 4.0f);
  cam.normal_prepass_target = normals;
  cam.motion_prepass_target = motion;
  f.cameras.push_back(cam);
  // Turned about y so its normal is (0.6, 0, 0.8); moved 0.5 to the right since last frame.
  const glm::mat4 turned = glm::rotate(glm::mat4(1), std::atan2(0.6f, 0.8f), glm::vec3(0, 1, 0));
  DrawItem d = draw(quad_, unlit({1, 0, 0, 1}), turned);
  d.previous_world_from_local = glm::translate(glm::mat4(1), glm::vec3(-0.5f, 0, 0)) * turned;
  f.draws.push_back(d);
  const Image colour = render(f, t);
  expect_rgb(colour, kSize / 2, kSize / 2, {255, 0, 0}, 0, "the main pass still draws");
  const Image n = read(normals);
  expect_rgb(n, kSize / 2, kSize / 2, to_srgb8({0.6f, 0, 0.8f}), 2, "normal");
  EXPECT_EQ(pixel(n, kSize / 2, kSize / 2).a, 255);
  EXPECT_EQ(pixel(n, 0, 0), glm::ivec4(0, 0, 0, 0)) << "nothing drawn there";
  // 0.5 to the right at distance 4 under 45 degrees: 0.5 / (2 * 4 tan 22.5) of the target's width.
  const float du = 0.5f / (2 * 4.0f * std::tan(0.7853982f / 2));
  // The depth rides in z: 4 m away with the planes at 0.1 and 1000 m.
  const float near = cam.near, far = cam.far;
  const float depth = (far / (near - far) * -4.0f + near * far / (near - far)) / 4.0f;
  expect_rgb(read(motion), kSize / 2, kSize / 2, to_srgb8({du, 0, depth}), 2, "motion");
  EXPECT_EQ(pixel(read(motion), 0, 0), glm::ivec4(0, 0, 0, 0)) << "no depth where nothing was drawn";

  // A camera that moved instead: a still quad moves the other way on screen.
  f.draws[0].previous_world_from_local.reset();
  f.cameras[0].previous_world_from_view = glm::translate(glm::mat4(1), glm::vec3(0.5f, 0, 4.0f));
  render(f, t);
  expect_rgb(read(motion), kSize / 2, kSize / 2, to_srgb8({du, 0, depth}), 2, "camera moved left");
  r().destroy_image(motion);
  r().destroy_image(normals);
  r().destroy_image(t);
}

TEST_F(PrepassTest, DepthPrepassLeavesTheImageAsItWas) {
  ImageId t = target();
  Frame f;
  f.cameras.push_back(camera(t, 4.0f));
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = glm::normalize(glm::vec3(0.2f, -0.3f, -1));
  sun.intensity = 2;
  f.lights.push_back(sun);
  StandardMaterialDesc lit;
  lit.params.base_color = {0.7f, 0.5f, 0.3f, 1};
  MaterialId m = material(lit);
  // Two overlapping quads, the nearer one first.
  f.draws.push_back(draw(quad_, m, glm::translate(glm::mat4(1), glm::vec3(0.3f, 0.2f, 0.5f))));
  f.draws.push_back(draw(quad_, m, glm::rotate(glm::mat4(1), 0.4f, glm::vec3(0, 1, 0))));
  const Image without = render(f, t);
  f.cameras[0].depth_prepass = true;
  const Image with = render(f, t);
  for (std::uint32_t y = 0; y < kSize; y += 3)
    for (std::uint32_t x = 0; x < kSize; x += 3) {
      const glm::ivec4 w = pixel(without, x, y);
      expect_rgb(with, x, y, {w.r, w.g, w.b}, 1, "same with a depth prepass");
    }
  r().destroy_image(t);
}

TEST_F(PrepassTest, ExtensionWritesItsOwnPrepassNormal) {
  ASSERT_TRUE(r().shaders().add("embedded://test/flat_up_prepass.frag", R"glsl(#version 460
// Test extension prepass: reproduces a surface whose normal is always +y.
#include "embedded://eng/render/standard_material.glsl"
#include "embedded://eng/render/prepass_io.glsl"
layout(set = 2, binding = 0, std140) uniform Extension { vec4 up; } ext;
void main() {
  out_normal = vec4(ext.up.xyz, 1.0);
  out_motion = vec4(prepass_motion(), 0.0, 1.0);
}
)glsl"));
  ASSERT_TRUE(r().shaders().add("embedded://test/plain_world.frag", R"glsl(#version 460
// Test extension: reproduces the standard material unchanged.
#include "embedded://eng/render/standard_material.glsl"
layout(set = 2, binding = 0, std140) uniform Extension { vec4 up; } ext;
layout(location = 0) out vec4 out_color;
void main() {
  vec4 base = standard_base_color(v_uv0);
  StandardInput s = standard_input(base, v_uv0);
  out_color = standard_output(s, vec4(standard_lighting(s), base.a));
}
)glsl"));
  ImageId t = target(), normals = hdr_target();
  ExtendedMaterialDesc d;
  d.standard.params.unlit = true;
  d.fragment_shader = "embedded://test/plain_world.frag";
  d.prepass_fragment_shader = "embedded://test/flat_up_prepass.frag";
  const glm::vec4 up{0, 1, 0, 0};
  d.uniform_data.resize(sizeof up);
  std::memcpy(d.uniform_data.data(), &up, sizeof up);
  auto m = r().create_material(d);
  ASSERT_TRUE(m) << m.error().to_string();
  Frame f;
  CameraView cam = camera(t, 4.0f);
  cam.normal_prepass_target = normals;
  f.cameras.push_back(cam);
  f.draws.push_back(draw(quad_, *m));
  render(f, t);
  expect_rgb(read(normals), kSize / 2, kSize / 2, {0, 255, 0}, 0, "the extension's normal");
  // Without its own stage the standard prepass writes the quad's normal.
  d.prepass_fragment_shader.clear();
  auto plain = r().create_material(d);
  ASSERT_TRUE(plain);
  f.draws[0].material = *plain;
  render(f, t);
  expect_rgb(read(normals), kSize / 2, kSize / 2, {0, 0, 255}, 0, "standard prepass");
  r().destroy_material(*m);
  r().destroy_material(*plain);
  r().destroy_image(normals);
  r().destroy_image(t);
}

// A blended quad 3 m in front of the camera over a small opaque one 5 m
// away. Its material writes what it reads of the prepass depth: red 1 when
// the camera gives it one; green the scene's distance / 10 there (1 where
// nothing was drawn); blue its own distance / 10. A single-sampled camera
// gives it the depth whether or not it asked for a prepass, a multisampled
// one the first sample of the prepass it asked for; a camera that sees no
// such material draws no prepass for it.
TEST_F(PrepassTest, BlendedMaterialsReadThePrepassDepth) {
  ASSERT_TRUE(r().shaders().add("embedded://test/reads_depth.frag", R"glsl(// Test material: reproduces what a
// blended surface sees of the prepass depth behind it.
#version 460
#include "embedded://eng/render/view.glsl"
#include "embedded://eng/render/mesh_io.glsl"
#include "embedded://eng/render/prepass_depth.glsl"
layout(location = 0) out vec4 o;
void main() {
  float scene = prepass_depth_at(gl_FragCoord.xy);
  float g = !has_prepass_depth() ? 0.0 : prepass_depth_empty(scene) ? 1.0 : view_distance_at_depth(scene) / 10.0;
  o = vec4(has_prepass_depth() ? 1.0 : 0.0, g, view_distance_at_depth(gl_FragCoord.z) / 10.0, 1.0);
}
)glsl"));
  CustomMaterialDesc d;
  d.fragment_shader = "embedded://test/reads_depth.frag";
  d.alpha_mode = AlphaMode::blend();
  auto reads = r().create_material(d);
  ASSERT_TRUE(reads) << reads.error().to_string();
  const MaterialId wall = unlit({1, 1, 1, 1});

  struct Case {
    const char* what;
    bool prepass;
    std::uint32_t samples;
    float ortho_height;
    std::optional<Viewport> viewport;
    bool given;
  };
  const Case cases[] = {
      {"no prepass asked: the material's own", false, 1, 0.0f, std::nullopt, true},
      {"depth prepass", true, 1, 0.0f, std::nullopt, true},
      {"orthographic", true, 1, 3.5f, std::nullopt, true},
      {"a viewport's depth range", true, 1, 0.0f, Viewport{{0, 0}, {kSize, kSize}, 0.25f, 0.75f}, true},
      {"multisampled prepass", true, 4, 0.0f, std::nullopt, true},
      {"multisampled, no prepass asked", false, 4, 0.0f, std::nullopt, false},
  };
  ImageId t = target();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f;
    CameraView cam = camera(t, 4.0f);
    cam.depth_prepass = c.prepass;
    cam.msaa_samples = c.samples;
    cam.ortho_height = c.ortho_height;
    cam.viewport = c.viewport;
    f.cameras.push_back(cam);
    f.draws.push_back(draw(quad_, wall, glm::translate(glm::mat4(1), glm::vec3(0, 0, -1)) *
                                            glm::scale(glm::mat4(1), glm::vec3(0.5f))));
    f.draws.push_back(draw(quad_, *reads, glm::translate(glm::mat4(1), glm::vec3(0, 0, 1))));
    const Image img = render(f, t);
    const glm::ivec3 off = to_srgb8({0, 0, 0.3f});
    expect_rgb(img, kSize / 2, kSize / 2, c.given ? to_srgb8({1, 0.5f, 0.3f}) : off, 2, "over the opaque quad");
    expect_rgb(img, kSize / 2 + 6, kSize / 2, c.given ? to_srgb8({1, 1, 0.3f}) : off, 2, "over nothing");
  }
  // The reading quad on layer 2: a camera of layer 1 sees only the wall and
  // draws no prepass; given layer 2 as well, it draws one.
  r().set_view_stats(true);
  for (const std::uint64_t layers : {1ull, 3ull}) {
    Frame f;
    CameraView cam = camera(t, 4.0f);
    cam.render_layers = layers;
    f.cameras.push_back(cam);
    f.draws.push_back(draw(
        quad_, wall, glm::translate(glm::mat4(1), glm::vec3(0, 0, -1)) * glm::scale(glm::mat4(1), glm::vec3(0.5f))));
    f.draws.push_back(draw(quad_, *reads, glm::translate(glm::mat4(1), glm::vec3(0, 0, 1)), 2));
    const Image img = render(f, t);
    ASSERT_EQ(r().stats().views.size(), 1u);
    EXPECT_EQ(r().stats().views[0].passes[std::size_t(DrawPass::Prepass)].has_value(), layers == 3) << layers;
    if (layers == 3) expect_rgb(img, kSize / 2, kSize / 2, to_srgb8({1, 0.5f, 0.3f}), 2, "seen with its depth");
  }
  r().set_view_stats(false);
  r().destroy_material(*reads);
  r().destroy_image(t);
}

}  // namespace
}  // namespace eng::render
