// The 2-D overlay pass, rendered offscreen and checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/renderer.hpp"

namespace eng::render {
namespace {

// One renderer serves the whole suite, so each test destroys the images and materials it made, and
// the validation count is checked after every test rather than once at the end.
class OverlayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RendererConfig config;
    config.validation = true;
    auto r = Renderer::create(config);
    ASSERT_TRUE(r) << r.error().to_string();
    renderer_ = std::move(*r);
  }
  // Ends the renderer with the suite instead of leaving it to static destruction.
  static void TearDownTestSuite() { renderer_.reset(); }
  void TearDown() override { EXPECT_EQ(renderer_->stats().validation_errors, 0u); }
  static Renderer& r() { return *renderer_; }

  // Appends a quad as its own batch, with a the top-left and b the bottom-right corner. There are
  // no indices, so the two shared corners are stored twice: the third quad of an overlay starts at
  // vertex 12.
  static void quad(Overlay& o, glm::vec2 a, glm::vec2 b, glm::vec4 color, ImageId tex = {},
                   std::optional<glm::ivec4> scissor = {}, MaterialId material = {}) {
    const auto first = static_cast<std::uint32_t>(o.vertices.size());
    const OverlayVertex v[4] = {{a, {0, 0}, color}, {{b.x, a.y}, {1, 0}, color}, {b, {1, 1}, color},
                                {{a.x, b.y}, {0, 1}, color}};
    for (int i : {0, 1, 2, 0, 2, 3}) o.vertices.push_back(v[i]);
    o.batches.push_back({first, 6, tex, material, scissor});
  }
  // Expects four bytes a pixel and rows without padding.
  static glm::ivec4 px(const Image& img, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &img.data[(y * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Renders the frame, then reads the target back; a failure is recorded without ending the test,
  // and a failed read yields an empty image.
  Image draw(const Frame& f, ImageId target) {
    auto ok = r().render(f);
    EXPECT_TRUE(ok) << ok.error().to_string();
    auto img = r().read_target(target);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? *img : Image{};
  }

  static inline std::unique_ptr<Renderer> renderer_;
};

TEST_F(OverlayTest, QuadsDrawInOrderWithTintTextureAndScissor) {
  const ImageId target = *r().create_render_target(32, 32);
  // Left half red, right half blue.
  Image tex = Image::solid(2, 1, {255, 0, 0, 255});
  // Bytes 4 to 7 are the second texel: clearing its red and filling its blue turns it blue, with
  // alpha still 255.
  tex.data[4] = 0;
  tex.data[6] = 255;
  // Each pixel takes a single texel: column 2 samples u = 2.5 / 32 = 0.078, the red one, and
  // column 30 samples 0.953, the blue one.
  tex.sampler = ImageSampler::nearest_clamp();
  const ImageId texture = *r().create_image(tex);
  Frame f;
  Overlay o;
  o.window_target = false;
  o.target_image = target;
  o.clear_color = glm::vec4(0, 0, 0, 1);
  quad(o, {0, 0}, {16, 16}, {0, 1, 0, 1});                      // green, top-left
  quad(o, {8, 8}, {24, 24}, {1, 1, 1, 0.5f});                   // half-transparent white over it
  quad(o, {0, 24}, {32, 32}, {1, 1, 1, 1}, texture);            // textured strip at the bottom
  quad(o, {24, 0}, {32, 16}, {1, 1, 0, 1}, {}, glm::ivec4(24, 0, 8, 4));  // clipped to its top 4 rows
  f.overlays.push_back(o);
  const Image img = draw(f, target);
  EXPECT_EQ(px(img, 2, 2), glm::ivec4(0, 255, 0, 255));
  EXPECT_EQ(px(img, 30, 30), glm::ivec4(0, 0, 255, 255));
  EXPECT_EQ(px(img, 2, 30), glm::ivec4(255, 0, 0, 255));
  const glm::ivec4 mixed = px(img, 12, 12);  // white at half over green: linear 0.5 on red and blue
  // Linear 0.5 encodes to about 0.735 in sRGB, which is 188 of 255; blending the encoded bytes
  // instead would give about 128.
  EXPECT_NEAR(mixed.r, 188, 2);
  EXPECT_EQ(mixed.g, 255);
  EXPECT_EQ(px(img, 28, 2), glm::ivec4(255, 255, 0, 255));
  // Inside the yellow quad but below its scissor, which ends at row 4, so the clear colour shows.
  EXPECT_EQ(px(img, 28, 8), glm::ivec4(0, 0, 0, 255));
  r().destroy_image(texture);
  r().destroy_image(target);
}

TEST_F(OverlayTest, DrawsOverTheCameraOfItsTargetAndWithCustomMaterials) {
  const ImageId target = *r().create_render_target(16, 16);
  (void)r().shaders().add("embedded://test/stripes.frag", R"glsl(#version 460
// Test overlay material: a colour from its uniform block on even pixel columns.
#include "embedded://eng/render/overlay_io.glsl"
layout(set = 1, binding = 0) uniform Params { vec4 color; } params;
layout(set = 1, binding = 1) uniform sampler2D u_texture;
layout(location = 0) out vec4 o_color;
void main() {
  if (int(v_pixel.x) % 2 == 1) discard;
  o_color = params.color * texture(u_texture, v_uv);
}
)glsl");
  CustomMaterialDesc desc;
  desc.vertex_shader = "embedded://eng/render/overlay.vert";
  desc.fragment_shader = "embedded://test/stripes.frag";
  const glm::vec4 blue{0, 0, 1, 1};
  // The bytes must match the shader's Params block, here a single vec4 of 16 bytes.
  desc.uniform_data.resize(sizeof blue);
  std::memcpy(desc.uniform_data.data(), &blue, sizeof blue);
  // Fills the shader's one texture slot with the default id. The pure blue expected below holds
  // only if that samples as full blue and alpha.
  desc.textures = {ImageId{}};
  auto material = r().create_material(desc);
  ASSERT_TRUE(material) << material.error().to_string();

  Frame f;
  CameraView cam;
  cam.window_target = false;
  cam.target_image = target;
  cam.clear_color = glm::vec4(1, 0, 0, 1);
  f.cameras.push_back(cam);
  // No clear colour is set, so the camera's red stays wherever the overlay draws nothing.
  Overlay o;
  o.window_target = false;
  o.target_image = target;
  quad(o, {0, 0}, {16, 8}, {1, 1, 1, 1}, {}, {}, *material);
  f.overlays.push_back(o);
  const Image img = draw(f, target);
  // The centre of column 0 is at 0.5, which truncates to an even 0 and is kept; column 1, at 1.5,
  // truncates to 1 and is discarded.
  EXPECT_EQ(px(img, 0, 2), glm::ivec4(0, 0, 255, 255));
  EXPECT_EQ(px(img, 1, 2), glm::ivec4(255, 0, 0, 255));  // discarded: the camera's clear shows
  // An even column, but row 12 lies below the quad, which ends at row 8.
  EXPECT_EQ(px(img, 4, 12), glm::ivec4(255, 0, 0, 255));
  r().destroy_material(*material);
  r().destroy_image(target);
}

TEST_F(OverlayTest, ARenderTargetDrawnByOneOverlayIsSampledByTheNext) {
  const ImageId inner = *r().create_render_target(8, 8);
  const ImageId outer = *r().create_render_target(16, 16);
  Frame f;
  // Has no batches: the clear alone must turn the inner target green.
  Overlay a;
  a.window_target = false;
  a.target_image = inner;
  a.clear_color = glm::vec4(0, 1, 0, 1);
  f.overlays.push_back(a);
  Overlay b;
  b.window_target = false;
  b.target_image = outer;
  b.clear_color = glm::vec4(0, 0, 0, 1);
  quad(b, {4, 4}, {12, 12}, {1, 1, 1, 1}, inner);
  quad(b, {0, 0}, {4, 4}, {1, 1, 1, 1}, ImageId{9999});  // unknown texture: skipped
  // Pushed after the overlay that fills inner, so the texture is already drawn when this one
  // samples it.
  f.overlays.push_back(b);
  const Image img = draw(f, outer);
  EXPECT_EQ(px(img, 8, 8), glm::ivec4(0, 255, 0, 255));
  // Had the unknown id fallen back to white, this pixel would be white; black shows that the batch
  // drew nothing.
  EXPECT_EQ(px(img, 1, 1), glm::ivec4(0, 0, 0, 255));
  r().destroy_image(inner);
  r().destroy_image(outer);
}

}  // namespace
}  // namespace eng::render
