#pragma once
// The offscreen render-test fixture: one renderer (validation layers on when
// installed) shared by a test suite, small targets, unlit materials, a camera
// looking at the origin, and pixel checks. Every test ends with no
// validation errors.
#include <algorithm>
#include <cmath>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/render/renderer.hpp"

namespace eng::render::test {

inline constexpr std::uint32_t kSize = 32;

inline float srgb_encode(float linear) {
  linear = std::clamp(linear, 0.0f, 1.0f);
  return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}
inline glm::ivec3 to_srgb8(glm::vec3 linear) {
  return {int(std::lround(srgb_encode(linear.r) * 255)), int(std::lround(srgb_encode(linear.g) * 255)),
          int(std::lround(srgb_encode(linear.b) * 255))};
}

class RendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RendererConfig config;
    config.validation = true;  // used when the layers are installed
    auto r = Renderer::create(config);
    ASSERT_TRUE(r) << r.error().to_string();
    renderer_ = std::move(*r);
    quad_ = *renderer_->create_mesh(Mesh::quad(2, 2));
  }
  static void TearDownTestSuite() { renderer_.reset(); }
  void TearDown() override { EXPECT_EQ(renderer_->stats().validation_errors, 0u); }

  static Renderer& r() { return *renderer_; }

  ImageId target(std::uint32_t w = kSize, std::uint32_t h = kSize) {
    auto t = r().create_render_target(w, h);
    EXPECT_TRUE(t) << t.error().to_string();
    return *t;
  }
  MaterialId material(StandardMaterialDesc desc) {
    auto m = r().create_material(desc);
    EXPECT_TRUE(m) << m.error().to_string();
    return *m;
  }
  MaterialId unlit(glm::vec4 color, AlphaMode alpha = {}) {
    StandardMaterialDesc d;
    d.params.base_color = color;
    d.params.unlit = true;
    d.params.alpha_mode = alpha;
    return material(d);
  }
  // An unlit material drawing the same colour through an image of its own
  // (plain white), so it batches with no material of another image.
  MaterialId unlit_own_image(glm::vec4 color) {
    StandardMaterialDesc d;
    d.params.base_color = color;
    d.params.unlit = true;
    auto white = r().create_image(Image::solid(1, 1, {255, 255, 255, 255}, ImageFormat::Rgba8Unorm));
    EXPECT_TRUE(white) << white.error().to_string();
    if (white) d.base_color_texture = *white;
    return material(d);
  }
  // A camera at (0, 0, distance) looking down -z at the image.
  static CameraView camera(ImageId image, float distance = 2.0f) {
    CameraView c;
    c.window_target = false;
    c.target_image = image;
    c.world_from_view = glm::translate(glm::mat4(1), glm::vec3(0, 0, distance));
    c.clear_color = glm::vec4(0, 0, 0, 1);
    return c;
  }
  static DrawItem draw(MeshId mesh, MaterialId m, glm::mat4 at = glm::mat4(1), std::uint64_t layers = 1) {
    DrawItem d;
    d.mesh = mesh;
    d.material = m;
    d.world_from_local = at;
    d.render_layers = layers;
    return d;
  }
  Image render(const Frame& f, ImageId t) {
    auto ok = r().render(f);
    EXPECT_TRUE(ok) << ok.error().to_string();
    auto img = r().read_target(t);
    EXPECT_TRUE(img) << img.error().to_string();
    return img ? *img : Image{};
  }
  static glm::ivec4 pixel(const Image& img, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &img.data[(std::size_t(y) * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  static void expect_rgb(const Image& img, std::uint32_t x, std::uint32_t y, glm::ivec3 want, int tolerance = 2,
                         const char* what = "") {
    const glm::ivec4 got = pixel(img, x, y);
    EXPECT_NEAR(got.r, want.r, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tolerance) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tolerance) << what << " at " << x << "," << y;
  }

  static inline std::unique_ptr<Renderer> renderer_;
  static inline MeshId quad_;
};

}  // namespace eng::render::test
