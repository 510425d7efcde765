// Camera effects drawn offscreen: tone-mapping curves and colour grading
// against their formulas, dither, and the chain under viewports and when
// effects come and go.
#include <gtest/gtest.h>

#include "engine/render/post/curves.hpp"
#include "engine/render/render_test_fixture.hpp"

namespace eng::render::test {
namespace {

// Pixels of a picture that are neither black nor white (of red).
int partial_pixels(const Image& img) {
  int n = 0;
  for (std::size_t i = 0; i < img.data.size(); i += 4) n += img.data[i] > 10 && img.data[i] < 245;
  return n;
}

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

TEST_F(PostTest, BloomSpreadsABrightPoint) {
  const ImageId t = target(32, 32);
  Frame f;
  CameraView cam = camera(t);
  cam.hdr = true;
  cam.post.tonemapping = Tonemapping::None;
  f.cameras = {cam};
  // A small quad of radiance 40 at the centre, black around it.
  f.draws = {draw(quad_, unlit({40, 40, 40, 1}), glm::scale(glm::mat4(1), glm::vec3(0.08f)))};
  const Image plain = render(f, t);
  EXPECT_EQ(pixel(plain, 16, 16).r, 255);
  EXPECT_EQ(pixel(plain, 16, 22).r, 0);
  for (BloomCompositeMode mode : {BloomCompositeMode::EnergyConserving, BloomCompositeMode::Additive}) {
    Bloom bloom;
    bloom.composite_mode = mode;
    f.cameras[0].post.bloom = bloom;
    const Image bloomed = render(f, t);
    // Light reaches pixels around the point, fading with distance; far corners stay darker.
    const int near = pixel(bloomed, 16, 20).r, farther = pixel(bloomed, 16, 26).r;
    EXPECT_GT(near, 0) << int(mode);
    EXPECT_GE(near, farther) << int(mode);
    EXPECT_LT(pixel(bloomed, 0, 0).r, near) << int(mode);
  }
  // A threshold above the point's radiance leaves nothing to bloom.
  Bloom high;
  high.prefilter.threshold = 100.0f;
  high.composite_mode = BloomCompositeMode::Additive;
  f.cameras[0].post.bloom = high;
  EXPECT_EQ(pixel(render(f, t), 16, 22).r, 0);
  f.cameras[0].post.bloom.reset();
  EXPECT_EQ(render(f, t).data, plain.data);
}

TEST_F(PostTest, AutoExposureConvergesOverFrames) {
  const ImageId t = target(16, 16);
  Frame f;
  f.delta_seconds = 0.25f;
  CameraView cam = camera(t);
  cam.hdr = true;
  cam.post.tonemapping = Tonemapping::None;
  cam.post.auto_exposure = AutoExposure{};
  f.cameras = {cam};
  const MaterialId dim = unlit({0.18f, 0.18f, 0.18f, 1});
  const MaterialId bright = unlit({4, 4, 4, 1});
  f.draws = {draw(quad_, dim, glm::scale(glm::mat4(1), glm::vec3(4)))};
  // A scene of middle grey needs no correction: the first frame takes the target at once.
  const int grey = to_srgb8(glm::vec3(0.18f)).r;
  EXPECT_NEAR(pixel(render(f, t), 8, 8).r, grey, 3);
  // The scene brightens 22 times: the picture jumps, then darkens back towards grey frame by frame.
  f.draws[0].material = bright;
  int previous = pixel(render(f, t), 8, 8).r;
  EXPECT_GT(previous, grey + 40);
  for (int i = 0; i < 40; ++i) {
    const int now = pixel(render(f, t), 8, 8).r;
    EXPECT_LE(now, previous) << "frame " << i;
    previous = now;
  }
  EXPECT_NEAR(previous, grey, 3);
  // A compensation curve of +1 EV everywhere settles one stop brighter.
  f.cameras[0].post.auto_exposure->compensation_curve = {{-8, 1}, {8, 1}};
  for (int i = 0; i < 40; ++i) previous = pixel(render(f, t), 8, 8).r;
  EXPECT_NEAR(previous, to_srgb8(glm::vec3(0.36f)).r, 3);
}

TEST_F(PostTest, AntiAliasingSoftensAHardEdge) {
  // A quad turned a little, so its edges step across the pixels.
  const ImageId t = target(32, 32);
  Frame f;
  CameraView cam = camera(t);
  cam.post.tonemapping = Tonemapping::None;
  f.cameras = {cam};
  f.draws = {draw(quad_, unlit({1, 1, 1, 1}),
                  glm::rotate(glm::mat4(1), 0.3f, glm::vec3(0, 0, 1)) * glm::scale(glm::mat4(1), glm::vec3(0.6f)))};
  auto partial = partial_pixels;
  const Image hard = render(f, t);
  const int hard_partial = partial(hard);
  f.cameras[0].post.fxaa = Fxaa{};
  const Image fxaa = render(f, t);
  EXPECT_GT(partial(fxaa), hard_partial + 10) << "FXAA";
  f.cameras[0].post.fxaa.reset();
  EXPECT_EQ(render(f, t).data, hard.data);
}

TEST_F(PostTest, DepthOfFieldBlursFarPixelsButNotTheFocusPlane) {
  // A white quad covering the left half of the view, at the focal distance
  // or ten times farther (and ten times larger, so it looks the same).
  const ImageId t = target(32, 32);
  const MaterialId white = unlit({1, 1, 1, 1});
  auto scene = [&](float distance, std::optional<DepthOfField> dof) {
    Frame f;
    CameraView cam = camera(t, 0.0f);
    cam.far = 100.0f;
    cam.post.depth_of_field = dof;
    cam.post.tonemapping = Tonemapping::None;
    f.cameras = {cam};
    const float s = distance;
    f.draws = {draw(quad_, white,
                    glm::translate(glm::mat4(1), glm::vec3(-0.5f * s, 0, -distance)) *
                        glm::scale(glm::mat4(1), glm::vec3(0.5f * s, s, 1)))};
    return render(f, t);
  };
  const Image sharp_near = scene(2.0f, std::nullopt), sharp_far = scene(20.0f, std::nullopt);
  const int hard = partial_pixels(sharp_near);
  EXPECT_LE(std::abs(partial_pixels(sharp_far) - hard), 4);
  for (DepthOfFieldMode mode : {DepthOfFieldMode::Gaussian, DepthOfFieldMode::Bokeh}) {
    DepthOfField dof;
    dof.mode = mode;
    dof.focal_distance = 2.0f;
    dof.aperture_f_stops = 0.05f;
    EXPECT_LE(partial_pixels(scene(2.0f, dof)), hard + 2) << "the focus plane stays sharp, mode " << int(mode);
    EXPECT_GT(partial_pixels(scene(20.0f, dof)), hard + 20) << "far pixels blur, mode " << int(mode);
    // Past the maximum depth nothing blurs more than at it: here the focus plane.
    dof.max_depth = 2.0f;
    EXPECT_LE(partial_pixels(scene(20.0f, dof)), hard + 2) << int(mode);
  }
}

TEST_F(PostTest, MotionBlurSmearsAMovingQuadAlongItsMotion) {
  const ImageId t = target(32, 32);
  Frame f;
  CameraView cam = camera(t);
  cam.post.tonemapping = Tonemapping::None;
  f.cameras = {cam};
  DrawItem moving = draw(quad_, unlit({1, 1, 1, 1}), glm::scale(glm::mat4(1), glm::vec3(0.4f)));
  moving.previous_world_from_local = glm::translate(glm::mat4(1), glm::vec3(-0.4f, 0, 0)) * moving.world_from_local;
  f.draws = {moving};
  const Image still = render(f, t);
  f.cameras[0].post.motion_blur = MotionBlur{1.0f, 4};
  const Image blurred = render(f, t);
  // The horizontal edges smear; a row through the quad gains grey pixels left and right.
  int grey = 0;
  for (std::uint32_t x = 0; x < 32; ++x) grey += pixel(blurred, x, 16).r > 10 && pixel(blurred, x, 16).r < 245;
  EXPECT_GE(grey, 4);
  int vertical_grey = 0;
  for (std::uint32_t y = 0; y < 32; ++y) vertical_grey += pixel(blurred, 16, y).r > 10 && pixel(blurred, 16, y).r < 245;
  EXPECT_LE(vertical_grey, 2) << "nothing moves vertically";
  f.cameras[0].post.motion_blur.reset();
  EXPECT_EQ(render(f, t).data, still.data);
}

TEST_F(PostTest, LensEffectsChangeThePictureWhereTheyShould) {
  // A white picture with a black cross through the centre.
  const ImageId t = target(32, 32);
  Frame f;
  CameraView cam = camera(t);
  cam.clear_color = glm::vec4(1, 1, 1, 1);
  cam.post.tonemapping = Tonemapping::None;
  f.cameras = {cam};
  const MaterialId black = unlit({0, 0, 0, 1});
  f.draws = {draw(quad_, black, glm::scale(glm::mat4(1), glm::vec3(0.06f, 2, 1))),
             draw(quad_, black, glm::scale(glm::mat4(1), glm::vec3(2, 0.06f, 1)))};
  const Image plain = render(f, t);
  ASSERT_EQ(pixel(plain, 2, 2).r, 255);

  Vignette vignette;
  vignette.intensity = 1.0f;
  f.cameras[0].post.vignette = vignette;
  Image img = render(f, t);
  EXPECT_LT(pixel(img, 1, 1).r, 120) << "vignette darkens the corners";
  EXPECT_GT(pixel(img, 10, 10).r, 240) << "and leaves the middle";
  f.cameras[0].post.vignette.reset();

  ChromaticAberration ca;
  ca.intensity = 0.2f;
  f.cameras[0].post.chromatic_aberration = ca;
  img = render(f, t);
  // The fringe shows across the edges of a black square out towards a corner.
  f.draws.push_back(draw(quad_, black, glm::translate(glm::mat4(1), glm::vec3(0.55f, 0.55f, 0)) *
                                           glm::scale(glm::mat4(1), glm::vec3(0.2f))));
  img = render(f, t);
  bool fringe = false;
  for (std::uint32_t y = 0; y < 14; ++y)
    for (std::uint32_t x = 18; x < 32; ++x) fringe |= std::abs(pixel(img, x, y).r - pixel(img, x, y).b) > 20;
  EXPECT_TRUE(fringe) << "a colour fringe across the square's edges";
  f.draws.pop_back();
  img = render(f, t);
  for (std::uint32_t at : {12u, 19u}) expect_rgb(img, at, at, {255, 255, 255}, 3, "no fringe near the centre");
  f.cameras[0].post.chromatic_aberration.reset();

  LensDistortion lens;
  lens.intensity = 0.5f;
  f.cameras[0].post.lens_distortion = lens;
  img = render(f, t);
  EXPECT_EQ(pixel(img, 0, 0).r, 0) << "barrel distortion pulls black in at the corners";
  EXPECT_LT(pixel(img, 15, 15).r, 60) << "the centre stays where it was";
  f.cameras[0].post.lens_distortion.reset();

  f.cameras[0].post.film_grain = FilmGrain{0.3f, 0.0f, 1.0f};
  const Image grain = render(f, t);
  EXPECT_NE(grain.data, plain.data);
  EXPECT_NE(render(f, t).data, grain.data) << "the grain changes every frame";
  f.cameras[0].post.film_grain.reset();

  f.cameras[0].post.cas = ContrastAdaptiveSharpening{};
  img = render(f, t);
  EXPECT_EQ(pixel(img, 2, 2).r, 255) << "flat areas are not sharpened";
  f.cameras[0].post.cas.reset();
  EXPECT_EQ(render(f, t).data, plain.data);
}

TEST_F(PostTest, SmaaPresetsSoftenAHardEdge) {
  const ImageId t = target(32, 32);
  Frame f;
  CameraView cam = camera(t);
  cam.post.tonemapping = Tonemapping::None;
  f.cameras = {cam};
  f.draws = {draw(quad_, unlit({1, 1, 1, 1}),
                  glm::rotate(glm::mat4(1), 0.3f, glm::vec3(0, 0, 1)) * glm::scale(glm::mat4(1), glm::vec3(0.6f)))};
  const Image hard = render(f, t);
  const int hard_partial = partial_pixels(hard);
  for (SmaaPreset preset : {SmaaPreset::Low, SmaaPreset::Medium, SmaaPreset::High, SmaaPreset::Ultra}) {
    f.cameras[0].post.smaa = Smaa{preset};
    const Image smooth = render(f, t);
    EXPECT_GT(partial_pixels(smooth), hard_partial + 10) << int(preset);
    // Away from the edges nothing changes.
    EXPECT_EQ(pixel(smooth, 16, 16), pixel(hard, 16, 16));
    EXPECT_EQ(pixel(smooth, 1, 1), pixel(hard, 1, 1));
  }
  f.cameras[0].post.smaa.reset();
  EXPECT_EQ(render(f, t).data, hard.data);
}

TEST_F(PostTest, TemporalAntiAliasingConvergesOnAStillScene) {
  const ImageId t = target(32, 32);
  Frame f;
  CameraView cam = camera(t);
  cam.post.tonemapping = Tonemapping::None;
  cam.post.taa = TemporalAntiAliasing{};
  f.cameras = {cam};
  f.draws = {draw(quad_, unlit({1, 1, 1, 1}),
                  glm::rotate(glm::mat4(1), 0.3f, glm::vec3(0, 0, 1)) * glm::scale(glm::mat4(1), glm::vec3(0.6f)))};
  auto difference = [](const Image& a, const Image& b) {
    long sum = 0;
    for (std::size_t i = 0; i < a.data.size(); ++i) sum += std::abs(int(a.data[i]) - int(b.data[i]));
    return sum;
  };
  // Over a whole jitter cycle, frames drawn without history change by the
  // full aliasing from one to the next; with the history they settle.
  auto cycle_change = [&](bool reset) {
    f.cameras[0].post.taa->reset = reset;
    long sum = 0;
    Image previous = render(f, t);
    for (int i = 0; i < 8; ++i) {
      Image next = render(f, t);
      sum += difference(previous, next);
      previous = std::move(next);
    }
    return sum;
  };
  const Image first = [&] {
    f.cameras[0].post.taa->reset = true;
    return render(f, t);
  }();
  const long raw = cycle_change(true);
  f.cameras[0].post.taa->reset = false;
  Image last;
  for (int i = 0; i < 24; ++i) last = render(f, t);
  const long settled = cycle_change(false);
  last = render(f, t);
  EXPECT_GT(raw, 0);
  EXPECT_LT(settled * 3, raw) << "frame to frame the picture settles";
  EXPECT_GT(partial_pixels(last), partial_pixels(first) + 10) << "the edges are resolved over the frames";
  expect_rgb(last, 16, 16, {255, 255, 255}, 1, "inside");
  expect_rgb(last, 1, 1, {0, 0, 0}, 1, "outside");
  // A reset starts over from this frame alone.
  f.cameras[0].post.taa->reset = true;
  EXPECT_LE(partial_pixels(render(f, t)), partial_pixels(first) + 2);
}

TEST_F(PostTest, LitColourIsCopiedBeforeTheEffects) {
  const ImageId t = target(8, 8);
  auto copy = r().create_hdr_render_target(8, 8);
  ASSERT_TRUE(copy);
  Frame f;
  CameraView cam = camera(t);
  cam.post.tonemapping = Tonemapping::AgX;
  cam.post.lit_copy_target = copy->value;
  f.cameras = {cam};
  f.draws = {draw(quad_, unlit({0.5f, 0.25f, 0.125f, 1}), glm::scale(glm::mat4(1), glm::vec3(4)))};
  const Image shown = render(f, t);
  auto lit = r().read_target(*copy);
  ASSERT_TRUE(lit);
  expect_rgb(*lit, 4, 4, to_srgb8({0.5f, 0.25f, 0.125f}), 2, "the copy holds the lit colour");
  expect_rgb(shown, 4, 4, to_srgb8(tonemap(Tonemapping::AgX, {0.5f, 0.25f, 0.125f})), 2, "the target is tone-mapped");
}

TEST_F(PostTest, AmbientOcclusionDarkensCornersNotOpenSurfaces) {
  // A floor meeting a wall, seen from the front and above: the crease is
  // occluded, the floor far from the wall is not.
  const ImageId t = target(32, 32);
  const MaterialId grey = unlit({0.5f, 0.5f, 0.5f, 1});
  Frame f;
  CameraView cam = camera(t, 0.0f);
  cam.world_from_view = glm::inverse(glm::lookAt(glm::vec3(0, 1.2f, 2.5f), glm::vec3(0, 0.3f, 0), glm::vec3(0, 1, 0)));
  cam.post.tonemapping = Tonemapping::None;
  f.cameras = {cam};
  const glm::mat4 floor = glm::rotate(glm::mat4(1), -1.5707964f, glm::vec3(1, 0, 0)) * glm::scale(glm::mat4(1), glm::vec3(3));
  const glm::mat4 wall = glm::translate(glm::mat4(1), glm::vec3(0, 0, -0.5f)) * glm::scale(glm::mat4(1), glm::vec3(3));
  f.draws = {draw(quad_, grey, floor), draw(quad_, grey, wall)};
  const Image plain = render(f, t);
  f.cameras[0].post.ssao = ScreenSpaceAmbientOcclusion{};
  const Image occluded = render(f, t);
  // Find the crease: the row where the floor meets the wall, in the middle column.
  int darkest = 255, darkest_row = -1;
  for (std::uint32_t y = 0; y < 32; ++y)
    if (pixel(occluded, 16, y).r < darkest) {
      darkest = pixel(occluded, 16, y).r;
      darkest_row = int(y);
    }
  EXPECT_LT(darkest, pixel(plain, 16, std::uint32_t(darkest_row)).r - 20) << "the crease is darkened";
  EXPECT_NEAR(pixel(occluded, 16, 31).r, pixel(plain, 16, 31).r, 6) << "the open floor near the camera is not";
  // A power above one deepens the crease; the least visibility bounds it,
  // and at one leaves the picture as without occlusion.
  ScreenSpaceAmbientOcclusion shaped;
  shaped.power = 2.5f;
  f.cameras[0].post.ssao = shaped;
  EXPECT_LT(pixel(render(f, t), 16, std::uint32_t(darkest_row)).r, darkest - 5) << "the power deepens the crease";
  shaped.min_visibility = 1.0f;
  f.cameras[0].post.ssao = shaped;
  EXPECT_EQ(render(f, t).data, plain.data) << "full least visibility darkens nothing";
  f.cameras[0].post.ssao.reset();
  EXPECT_EQ(render(f, t).data, plain.data);
}

TEST_F(PostTest, ContactShadowsDarkenTheFloorBesideABlockTowardsTheSun) {
  // A low sun from behind a block standing on the floor: the floor just in
  // front of the block (towards the camera) is in the block's contact
  // shadow, the floor far from it is not; without a sun nothing changes.
  const ImageId t = target(32, 32);
  const MaterialId grey = unlit({0.5f, 0.5f, 0.5f, 1});
  Frame f;
  CameraView cam = camera(t, 0.0f);
  cam.world_from_view = glm::inverse(glm::lookAt(glm::vec3(0, 1.5f, 2.0f), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0)));
  cam.post.tonemapping = Tonemapping::None;
  f.cameras = {cam};
  const glm::mat4 floor = glm::rotate(glm::mat4(1), -1.5707964f, glm::vec3(1, 0, 0)) * glm::scale(glm::mat4(1), glm::vec3(4));
  // A wall 0.3 m high standing across the floor at z = -0.2.
  const glm::mat4 block = glm::translate(glm::mat4(1), glm::vec3(0, 0.15f, -0.2f)) * glm::scale(glm::mat4(1), glm::vec3(2, 0.3f, 1));
  f.draws = {draw(quad_, grey, floor), draw(quad_, grey, block)};
  LightData sun;
  sun.kind = LightKind::Directional;
  sun.direction = glm::normalize(glm::vec3(0, -0.5f, 1));  // shining towards the camera
  sun.intensity = 0.0f;  // unlit materials: only the effect changes the picture
  f.lights = {sun};
  const Image plain = render(f, t);
  f.cameras[0].post.contact_shadows = ContactShadows{16, 0.3f, 0.5f, 0.6f};
  const Image shadowed = render(f, t);
  // Down the middle column: the block's shaded face and the floor at its foot.
  int darker = 0;
  for (std::uint32_t y = 0; y < 32; ++y) darker += pixel(shadowed, 16, y).r + 20 < pixel(plain, 16, y).r;
  EXPECT_GT(darker, 0) << "no floor pixel in the block's contact shadow";
  EXPECT_NEAR(pixel(shadowed, 16, 31).r, pixel(plain, 16, 31).r, 4) << "the floor near the camera is open";
  EXPECT_NEAR(pixel(shadowed, 16, 2).r, pixel(plain, 16, 2).r, 4) << "the far floor behind the block is lit";
  f.lights[0].contact_shadows = true;
  EXPECT_EQ(render(f, t).data, plain.data) << "a sun whose contact shadows the materials apply is left to them";
  f.lights.clear();
  EXPECT_EQ(render(f, t).data, plain.data) << "without a sun the pass does not run";
}

TEST_F(PostTest, RenderScaleDrawsLessAndStretchesItBack) {
  // A white disc-like quad turned on black at half scale: the picture still
  // covers the whole target, the shape where it was, its edges soft.
  const ImageId t = target(32, 32);
  Frame f;
  CameraView cam = camera(t);
  cam.post.tonemapping = Tonemapping::None;
  f.cameras = {cam};
  f.draws = {draw(quad_, unlit({1, 1, 1, 1}),
                  glm::rotate(glm::mat4(1), 0.3f, glm::vec3(0, 0, 1)) * glm::scale(glm::mat4(1), glm::vec3(0.6f)))};
  const Image full = render(f, t);
  for (UpscaleMethod method : {UpscaleMethod::Stretch, UpscaleMethod::EdgeAdaptive}) {
    RenderScale scale;
    scale.share = 0.5f;
    scale.method = method;
    f.cameras[0].post.render_scale = scale;
    const Image half = render(f, t);
    expect_rgb(half, 16, 16, {255, 255, 255}, 2, "the middle");
    expect_rgb(half, 1, 1, {0, 0, 0}, 2, "a corner");
    // The last row and column come from the drawn share's edge, not from what lies past it.
    for (std::uint32_t k = 0; k < 32; ++k) {
      expect_rgb(half, 31, k, glm::ivec3(pixel(full, 31, k)), 48, "the last column");
      expect_rgb(half, k, 31, glm::ivec3(pixel(full, k, 31)), 48, "the last row");
    }
    // The shape keeps its place and size: the same brightness-weighted centre and area.
    auto moments = [](const Image& img) {
      glm::dvec3 m(0);
      for (std::uint32_t y = 0; y < img.height; ++y)
        for (std::uint32_t x = 0; x < img.width; ++x) {
          const double w = std::pow((pixel(img, x, y).r / 255.0 + 0.055) / 1.055, 2.4);  // linear
          m += glm::dvec3(w * (x + 0.5), w * (y + 0.5), w);
        }
      return glm::dvec3(m.x / m.z, m.y / m.z, m.z);
    };
    const glm::dvec3 a = moments(full), b = moments(half);
    EXPECT_NEAR(b.x, a.x, 0.5) << int(method);
    EXPECT_NEAR(b.y, a.y, 0.5) << int(method);
    EXPECT_NEAR(b.z, a.z, a.z * 0.08) << int(method);
  }
  f.cameras[0].post.render_scale.reset();
  EXPECT_EQ(render(f, t).data, full.data);
}

TEST_F(PostTest, UpscalePassesKeepEdgesInPlace) {
  // A 64 x 64 draw stretched or upscaled to 128 x 128: a straight edge stays
  // where the full-size render has it, both sides keep their colour, and
  // sharpening does not ring.
  const ImageId t = target(128, 128);
  Frame f;
  CameraView cam = camera(t);
  cam.post.tonemapping = Tonemapping::None;
  f.cameras = {cam};
  // A white quad covering the right half and the lower part of the view.
  f.draws = {draw(quad_, unlit({0.8f, 0.8f, 0.8f, 1}), glm::translate(glm::mat4(1), glm::vec3(0.5f, -0.5f, 0)))};
  const Image full = render(f, t);
  auto edge_column = [](const Image& img, std::uint32_t y) {
    for (std::uint32_t x = 0; x < img.width; ++x)
      if (pixel(img, x, y).r > 128) return int(x);
    return -1;
  };
  auto edge_row = [](const Image& img, std::uint32_t x) {
    for (std::uint32_t y = 0; y < img.height; ++y)
      if (pixel(img, x, y).r > 128) return int(y);
    return -1;
  };
  const int want_x = edge_column(full, 100), want_y = edge_row(full, 100);
  ASSERT_GT(want_x, 8);
  ASSERT_GT(want_y, 8);
  struct Case {
    UpscaleMethod method;
    float sharpness;
  };
  for (const Case& c : {Case{UpscaleMethod::Stretch, 0.0f}, Case{UpscaleMethod::Stretch, 0.25f},
                        Case{UpscaleMethod::EdgeAdaptive, 0.0f}, Case{UpscaleMethod::EdgeAdaptive, 0.8f}}) {
    RenderScale scale;
    scale.share = 0.5f;
    scale.method = c.method;
    scale.sharpness = c.sharpness;
    f.cameras[0].post.render_scale = scale;
    const Image up = render(f, t);
    const std::string what = "method " + std::to_string(int(c.method)) + " sharpness " + std::to_string(c.sharpness);
    EXPECT_NEAR(edge_column(up, 100), want_x, 1) << what;
    EXPECT_NEAR(edge_row(up, 100), want_y, 1) << what;
    // Away from the edge both sides are flat: no ringing, no blur reaching far.
    expect_rgb(up, want_x + 6, 100, glm::ivec3(pixel(full, want_x + 6, 100)), 3, what.c_str());
    expect_rgb(up, want_x - 6, 100, glm::ivec3(pixel(full, want_x - 6, 100)), 3, what.c_str());
    expect_rgb(up, 127, 127, glm::ivec3(pixel(full, 127, 127)), 3, what.c_str());
    expect_rgb(up, 0, 0, glm::ivec3(pixel(full, 0, 0)), 3, what.c_str());
    // The edge stays a step: at most two pixels between the two sides' colours.
    int between = 0;
    for (int x = want_x - 6; x <= want_x + 6; ++x) {
      const int r = pixel(up, std::uint32_t(x), 100).r;
      between += r > pixel(full, want_x - 6, 100).r + 20 && r < pixel(full, want_x + 6, 100).r - 20;
    }
    EXPECT_LE(between, 2) << what;
  }
}

TEST_F(PostTest, UpscaleFromFillsTheFrameFromALowResolutionWorld) {
  // The world drawn into a separate 64 x 64 HDR image and upscaled into a
  // 128 x 128 frame by the camera drawing the gun, against the substitute:
  // the world drawn in the top-left quarter of the frame and upscaled by its
  // own effects, the gun camera drawing over it. The pictures match; the gun
  // (layer 2) is drawn at the frame's full resolution either way.
  const ImageId t = target(128, 128);
  auto low = r().create_hdr_render_target(64, 64);
  ASSERT_TRUE(low) << low.error().to_string();
  const glm::mat4 turned = glm::rotate(glm::mat4(1), 0.3f, glm::vec3(0, 0, 1));
  const std::vector<DrawItem> draws = {
      draw(quad_, unlit({0.8f, 0.7f, 0.2f, 1}), glm::translate(glm::mat4(1), glm::vec3(0.5f, -0.5f, 0)) * turned),
      draw(quad_, unlit({0.1f, 0.3f, 0.9f, 1}),
           glm::translate(glm::mat4(1), glm::vec3(-0.6f, 0.4f, 0)) * glm::scale(glm::mat4(1), glm::vec3(0.3f))),
      draw(quad_, unlit({0.9f, 0.1f, 0.1f, 1}),
           glm::translate(glm::mat4(1), glm::vec3(0.1f, 0.1f, 1.0f)) * turned *
               glm::scale(glm::mat4(1), glm::vec3(0.1f)),
           2)};
  CameraView gun = camera(t);
  gun.order = 1;
  gun.render_layers = 2;
  gun.clear_color.reset();
  for (const float sharpness : {0.0f, 0.8f}) {
    SCOPED_TRACE(sharpness);
    Frame substitute;
    CameraView world = camera(t);
    world.post.tonemapping = Tonemapping::None;
    world.post.render_scale = RenderScale{0.5f, UpscaleMethod::EdgeAdaptive, sharpness};
    substitute.cameras = {world, gun};
    substitute.draws = draws;
    const Image want = render(substitute, t);

    // Magenta left in the frame would show through wherever the upscale did not write.
    Frame wipe;
    CameraView magenta = camera(t);
    magenta.clear_color = glm::vec4(1, 0, 1, 1);
    wipe.cameras = {magenta};
    (void)render(wipe, t);
    Frame separate;
    world.post.render_scale.reset();
    world.target_image = *low;
    world.hdr = true;
    CameraView filled = gun;
    filled.upscale_from = *low;
    filled.upscale_sharpness = sharpness;
    separate.cameras = {world, filled};
    separate.draws = draws;
    const Image got = render(separate, t);
    // The driver rasterises a few edge pixels of the small image otherwise
    // than the same rectangle of the larger one; nothing else may differ.
    int off = 0, worst = 0;
    for (std::uint32_t y = 0; y < 128; ++y)
      for (std::uint32_t x = 0; x < 128; ++x) {
        const glm::ivec4 a = pixel(got, x, y), b = pixel(want, x, y);
        const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        off += d > 2;
        worst = std::max(worst, d);
      }
    EXPECT_LE(off, 4) << "pixels unlike the substitute's";
    EXPECT_LE(worst, 20);
    expect_rgb(got, 79, 49, to_srgb8({0.9f, 0.1f, 0.1f}), 2, "the gun");
    expect_rgb(got, 4, 124, {0, 0, 0}, 2, "the cleared world");
  }
  // The gun camera alone, its image not yet drawn this run or no longer
  // named: it draws as a camera without the upscale.
  Frame alone;
  CameraView plain = gun;
  plain.clear_color = glm::vec4(0, 0, 0, 1);
  alone.cameras = {plain};
  alone.draws = draws;
  const Image want = render(alone, t);
  auto fresh = r().create_hdr_render_target(64, 64);
  ASSERT_TRUE(fresh);
  plain.upscale_from = *fresh;
  alone.cameras = {plain};
  EXPECT_EQ(render(alone, t).data, want.data) << "an image never drawn is not upscaled";
  r().destroy_image(*fresh);
  r().destroy_image(*low);
}

}  // namespace
}  // namespace eng::render::test
