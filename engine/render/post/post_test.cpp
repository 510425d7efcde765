// Camera effects drawn offscreen: tone-mapping curves and colour grading
// against their formulas, dither, and the chain under viewports and when
// effects come and go.
#include <gtest/gtest.h>

#include "engine/render/post/curves.hpp"
#include "engine/render/render_test_fixture.hpp"

namespace eng::render::test {
namespace {

class PostTest : public RendererTest {
 protected:
  // A full-screen unlit quad of HDR radiance `c` seen by a camera with `post`.
  Image flat(glm::vec3 c, const PostEffects& post, ImageId t) {
    Frame f;
    CameraView cam = camera(t);
    cam.hdr = true;
    cam.post = post;
    f.cameras = {cam};
    f.draws = {draw(quad_, unlit(glm::vec4(c, 1)), glm::scale(glm::mat4(1), glm::vec3(4)))};
    return render(f, t);
  }
};

TEST_F(PostTest, TonemappingCurvesFollowTheirFormulas) {
  const Tonemapping curves[] = {Tonemapping::None,       Tonemapping::Reinhard, Tonemapping::ReinhardLuminance,
                                Tonemapping::AcesFitted, Tonemapping::AgX,      Tonemapping::TonyMcMapface};
  const glm::vec3 inputs[] = {{0.18f, 0.18f, 0.18f}, {1.0f, 0.5f, 0.25f}, {4.0f, 2.0f, 0.5f}, {20.0f, 20.0f, 20.0f}};
  const ImageId t = target(8, 8);
  for (Tonemapping curve : curves)
    for (glm::vec3 in : inputs) {
      PostEffects post;
      post.tonemapping = curve;
      const Image img = flat(in, post, t);
      const std::string what = "curve " + std::to_string(int(curve)) + " input " + std::to_string(in.r);
      expect_rgb(img, 4, 4, to_srgb8(tonemap(curve, in)), 2, what.c_str());
    }
}

TEST_F(PostTest, CurvesCompressHighlightsAndKeepBlack) {
  // What the curves are for: black stays black, brighter stays brighter,
  // and nothing past white.
  for (Tonemapping curve : {Tonemapping::AcesFitted, Tonemapping::AgX, Tonemapping::TonyMcMapface}) {
    EXPECT_LT(luminance(tonemap(curve, glm::vec3(0))), 0.002f) << int(curve);
    float previous = -1;
    for (float x : {0.05f, 0.18f, 1.0f, 4.0f, 16.0f, 100.0f}) {
      const float l = luminance(tonemap(curve, glm::vec3(x)));
      if (x <= 4.0f)
        EXPECT_GT(l, previous) << int(curve) << " at " << x;
      else
        EXPECT_GE(l, previous) << int(curve) << " at " << x;
      EXPECT_LE(l, 1.0f);
      previous = l;
    }
  }
}

TEST_F(PostTest, ColorGradingFollowsItsFormula) {
  struct Case {
    const char* what;
    ColorGrading grading;
    glm::vec3 input;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, auto edit, glm::vec3 in = {0.3f, 0.2f, 0.1f}) {
    ColorGrading g;
    edit(g);
    cases.push_back({what, g, in});
  };
  add("neutral", [](ColorGrading&) {});
  add("exposure", [](ColorGrading& g) { g.global.exposure = 1.0f; });
  add("temperature and tint", [](ColorGrading& g) {
    g.global.temperature = 0.5f;
    g.global.tint = -0.4f;
  });
  add("hue", [](ColorGrading& g) { g.global.hue = 1.0f; });
  add("post saturation", [](ColorGrading& g) { g.global.post_saturation = 0.85f; });
  add("midtones contrast", [](ColorGrading& g) { g.midtones.contrast = 1.12f; }, {0.4f, 0.35f, 0.3f});
  add("shadows", [](ColorGrading& g) {
    g.shadows.saturation = 0.8f;
    g.shadows.gamma = 1.45f;
    g.shadows.gain = 0.7f;
    g.shadows.lift = 0.02f;
  }, {0.08f, 0.05f, 0.03f});
  add("highlights", [](ColorGrading& g) {
    g.highlights.saturation = 1.3f;
    g.highlights.gain = 0.8f;
  }, {0.9f, 0.8f, 0.5f});
  const ImageId t = target(8, 8);
  for (const Case& c : cases)
    for (Tonemapping curve : {Tonemapping::None, Tonemapping::AgX}) {
      PostEffects post;
      post.tonemapping = curve;
      post.color_grading = c.grading;
      const Image img = flat(c.input, post, t);
      expect_rgb(img, 4, 4, to_srgb8(tonemap_pass(&curve, &c.grading, c.input)), 2, c.what);
    }
  // The formula does what its names say.
  ColorGrading neutral;
  EXPECT_NEAR(grade_before_tonemap(neutral, {0.3f, 0.2f, 0.1f}).g, 0.2f, 1e-5f);
  ColorGrading brighter;
  brighter.global.exposure = 1.0f;
  EXPECT_NEAR(grade_before_tonemap(brighter, {0.3f, 0.2f, 0.1f}).r, 0.6f, 1e-5f);
  ColorGrading warmer;
  warmer.global.temperature = 0.5f;
  const glm::vec3 w = grade_before_tonemap(warmer, {0.5f, 0.5f, 0.5f});
  EXPECT_GT(w.r, w.b);
}

TEST_F(PostTest, DebandDitherStaysWithinAStep) {
  const ImageId t = target(16, 16);
  PostEffects plain;
  plain.tonemapping = Tonemapping::None;
  PostEffects dithered = plain;
  dithered.deband_dither = DebandDither::Enabled;
  const Image a = flat({0.2f, 0.2f, 0.2f}, plain, t);
  const Image b = flat({0.2f, 0.2f, 0.2f}, dithered, t);
  int differing = 0;
  for (std::size_t i = 0; i < a.data.size(); ++i) {
    EXPECT_LE(std::abs(int(a.data[i]) - int(b.data[i])), 1) << i;
    differing += a.data[i] != b.data[i];
  }
  EXPECT_GT(differing, 0);
}

TEST_F(PostTest, EffectsFollowTheCameraFromFrameToFrameAndKeepToItsViewport) {
  // Two split-screen views of one target; only the left carries effects.
  const ImageId t = target(16, 8);
  const MaterialId bright = unlit({4, 2, 0.5f, 1});
  Frame f;
  CameraView left = camera(t), right = camera(t);
  left.viewport = Viewport{{0, 0}, {8, 8}};
  right.viewport = Viewport{{8, 0}, {8, 8}};
  right.order = 1;
  f.cameras = {left, right};
  f.draws = {draw(quad_, bright, glm::scale(glm::mat4(1), glm::vec3(4)))};
  const Image plain = render(f, t);
  expect_rgb(plain, 2, 4, {255, 255, 188}, 2, "plain left");

  f.cameras[0].post.tonemapping = Tonemapping::AgX;
  f.cameras[0].post.color_grading = ColorGrading{};
  const Image graded = render(f, t);
  const Tonemapping agx = Tonemapping::AgX;
  const ColorGrading neutral;
  expect_rgb(graded, 2, 4, to_srgb8(tonemap_pass(&agx, &neutral, {4, 2, 0.5f})), 2, "left tone-mapped");
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 8; x < 16; ++x) EXPECT_EQ(pixel(graded, x, y), pixel(plain, x, y)) << x << "," << y;

  f.cameras[0].post = {};
  EXPECT_EQ(render(f, t).data, plain.data) << "removing the effects restores the plain image";
}

}  // namespace
}  // namespace eng::render::test
