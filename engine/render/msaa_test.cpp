// Multisampled cameras drawn offscreen: soft edges that keep the shape's
// area, the prepass and ambient occlusion reading the resolved depth and
// normals, a camera drawing over another, and 1 sample giving back the
// single-sampled picture.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render::test {
namespace {

// Pixels that are neither black nor full red.
int partial_pixels(const Image& img) {
  int n = 0;
  for (std::size_t i = 0; i < img.data.size(); i += 4) n += img.data[i] > 4 && img.data[i] < 251;
  return n;
}
// The summed linear red of a picture: the area a white shape covers.
double coverage(const Image& img) {
  double sum = 0;
  for (std::size_t i = 0; i < img.data.size(); i += 4) sum += std::pow((img.data[i] / 255.0 + 0.055) / 1.055, 2.4);
  return sum;
}

class MsaaTest : public RendererTest {
 protected:
  // A white square turned on black, seen straight on.
  Frame turned_square(ImageId t, bool through_effects) {
    Frame f;
    CameraView cam = camera(t);
    if (through_effects) cam.post.tonemapping = Tonemapping::None;
    f.cameras = {cam};
    f.draws = {draw(quad_, unlit({1, 1, 1, 1}),
                    glm::rotate(glm::mat4(1), 0.3f, glm::vec3(0, 0, 1)) * glm::scale(glm::mat4(1), glm::vec3(0.5f)))};
    return f;
  }
};

TEST_F(MsaaTest, SamplesSoftenAHardTriangleEdgeAndKeepItsArea) {
  const ImageId t = target(32, 32);
  for (bool through_effects : {false, true}) {
    Frame f = turned_square(t, through_effects);
    const Image hard = render(f, t);
    EXPECT_EQ(partial_pixels(hard), 0) << "one sample: every pixel in or out";
    for (std::uint32_t samples : {2u, 4u, 8u}) {
      f.cameras[0].msaa_samples = samples;
      const Image soft = render(f, t);
      const std::string what = std::to_string(samples) + " samples" + (through_effects ? " through the effects" : "");
      EXPECT_GT(partial_pixels(soft), 20) << what;
      EXPECT_NEAR(coverage(soft), coverage(hard), coverage(hard) * 0.05) << what;
      expect_rgb(soft, 16, 16, {255, 255, 255}, 0, what.c_str());
      expect_rgb(soft, 1, 1, {0, 0, 0}, 0, what.c_str());
    }
    f.cameras[0].msaa_samples = 1;
    EXPECT_EQ(render(f, t).data, hard.data) << "back to one sample";
  }
}

TEST_F(MsaaTest, PrepassAndAmbientOcclusionReadTheResolvedImages) {
  // The floor-and-wall crease of the occlusion test, multisampled with a
  // depth prepass: the crease still darkens and the open floor matches the
  // single-sampled picture.
  const ImageId t = target(32, 32);
  const MaterialId grey = unlit({0.5f, 0.5f, 0.5f, 1});
  Frame f;
  CameraView cam = camera(t, 0.0f);
  cam.world_from_view = glm::inverse(glm::lookAt(glm::vec3(0, 1.2f, 2.5f), glm::vec3(0, 0.3f, 0), glm::vec3(0, 1, 0)));
  cam.post.tonemapping = Tonemapping::None;
  cam.post.ssao = ScreenSpaceAmbientOcclusion{};
  cam.depth_prepass = true;
  f.cameras = {cam};
  const glm::mat4 floor = glm::rotate(glm::mat4(1), -1.5707964f, glm::vec3(1, 0, 0)) * glm::scale(glm::mat4(1), glm::vec3(3));
  const glm::mat4 wall = glm::translate(glm::mat4(1), glm::vec3(0, 0, -0.5f)) * glm::scale(glm::mat4(1), glm::vec3(3));
  f.draws = {draw(quad_, grey, floor), draw(quad_, grey, wall)};
  const Image single = render(f, t);
  f.cameras[0].msaa_samples = 4;
  const Image multi = render(f, t);
  f.cameras[0].post.ssao.reset();
  const Image open = render(f, t);
  int darkest = 255;
  for (std::uint32_t y = 0; y < 32; ++y) darkest = std::min(darkest, pixel(multi, 16, y).r);
  EXPECT_LT(darkest, pixel(open, 16, 16).r - 20) << "the crease is darkened";
  for (std::uint32_t y : {2u, 31u}) expect_rgb(multi, 16, y, glm::ivec3(pixel(single, 16, y)), 6, "open surface");
}

TEST_F(MsaaTest, CameraDrawingOverAnotherKeepsWhatIsUnder) {
  // A multisampled camera that does not clear draws a square over the
  // picture of the camera before it.
  const ImageId t = target(32, 32);
  Frame f;
  CameraView world = camera(t);
  world.clear_color = glm::vec4(0.2f, 0, 0, 1);
  world.msaa_samples = 4;
  CameraView over = camera(t);
  over.order = 1;
  over.clear_color.reset();
  over.render_layers = 2;
  over.msaa_samples = 4;
  f.cameras = {world, over};
  f.draws = {draw(quad_, unlit({0, 0, 1, 1}), glm::translate(glm::mat4(1), glm::vec3(-0.6f, 0, 0)) *
                                                  glm::scale(glm::mat4(1), glm::vec3(0.3f))),
             draw(quad_, unlit({1, 1, 1, 1}),
                  glm::rotate(glm::mat4(1), 0.3f, glm::vec3(0, 0, 1)) * glm::scale(glm::mat4(1), glm::vec3(0.3f)), 2)};
  const Image img = render(f, t);
  expect_rgb(img, 1, 1, to_srgb8({0.2f, 0, 0}), 1, "the first camera's clear colour");
  expect_rgb(img, 16, 16, {255, 255, 255}, 0, "the second camera's square");
  int blue = 0, soft = 0;
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 32; ++x) {
      blue += pixel(img, x, y).b == 255 && pixel(img, x, y).r < 130;
      const int r = pixel(img, x, y).r;
      soft += r > to_srgb8({0.2f, 0, 0}).r + 4 && r < 251 && pixel(img, x, y).b > 4;
    }
  EXPECT_GT(blue, 10) << "the first camera's square is kept";
  EXPECT_GT(soft, 10) << "the second camera's edges are soft";
}

}  // namespace
}  // namespace eng::render::test
