// God rays drawn offscreen: streaks past an occluder's edge in the sun's
// colour, none deep in its shadow, and nothing at a strength of 0.
#include <gtest/gtest.h>

#include "engine/render/render_test_fixture.hpp"

namespace eng::render::test {
namespace {

class GodRaysTest : public RendererTest {};

TEST_F(GodRaysTest, RaysStreamPastAnOccludersEdgeAndNotIntoItsShadow) {
  // A black board over the left half of a grey sky, the sun just right of
  // its edge: the board's pixels beside the edge catch the rays, those far
  // from it (whose line to the sun crosses only the board) stay black.
  const ImageId t = target(32, 32);
  Frame f;
  CameraView cam = camera(t, 0.0f);
  cam.clear_color = glm::vec4(0.5f, 0.5f, 0.5f, 1);
  cam.post.tonemapping = Tonemapping::None;
  f.cameras = {cam};
  f.draws = {draw(quad_, unlit({0, 0, 0, 1}),
                  glm::translate(glm::mat4(1), glm::vec3(-10, 0, -5)) * glm::scale(glm::mat4(1), glm::vec3(10, 10, 1)))};
  const Image plain = render(f, t);
  ASSERT_EQ(pixel(plain, 14, 16).r, 0);
  ASSERT_GT(pixel(plain, 17, 16).r, 150);
  GodRays rays;
  rays.sun_uv = {0.6f, 0.5f};
  rays.strength = 1.0f;
  rays.color = {1.0f, 0.5f, 0.25f};
  f.cameras[0].post.god_rays = rays;
  const Image lit = render(f, t);
  const glm::ivec4 edge = pixel(lit, 14, 16);
  EXPECT_GT(edge.r, 40) << "no rays past the edge";
  EXPECT_GT(edge.r, edge.g + 10) << "the rays take the sun's colour";
  EXPECT_GT(edge.g, edge.b);
  EXPECT_LE(pixel(lit, 2, 16).r, 2) << "rays deep in the board's shadow";
  EXPECT_GT(pixel(lit, 20, 16).r, pixel(plain, 20, 16).r) << "the sky around the sun brightens";
  f.cameras[0].post.god_rays->strength = 0.0f;
  EXPECT_EQ(render(f, t).data, plain.data) << "strength 0 draws nothing";
  f.cameras[0].post.god_rays.reset();
  EXPECT_EQ(render(f, t).data, plain.data);
}

}  // namespace
}  // namespace eng::render::test
