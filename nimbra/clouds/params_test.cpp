/*
 * Checks how tuned values become the march's step count, image size and uniform block, with table
 * cases at and beyond the limits of the rounding, caps and clamps. The block test builds one
 * screen block and derives the cube blocks from it, so the cube results also rest on
 * screen_params. The tunables travel through state outside the CloudTunables object, so the last
 * test reads the defaults before it sets any key.
 */
#include "nimbra/clouds/params.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/matrix.hpp>

#include "nimbra/tune.hpp"

namespace {

using namespace nimbra::clouds;

TEST(CloudQuality, TunedValueRoundsHalvesAwayAndClamps) {
  struct Case {
    float tuned;
    int level;
  };
  // 2.5 and 0.5 tell the rounding rules apart: away from zero gives 3 and 1, while rounding to
  // even would give 2 and 0.
  const Case cases[] = {{2.0f, 2}, {2.5f, 3}, {1.49f, 1}, {0.5f, 1}, {0.49f, 0}, {-1.0f, 0}, {7.0f, 3}};
  for (const Case& c : cases) EXPECT_EQ(quality_level(c.tuned), c.level) << c.tuned;
  EXPECT_EQ(quality_row(0).steps, quality_row(1).steps);  // 0 marches as 1
  EXPECT_EQ(quality_row(1).steps, 40);
  EXPECT_EQ(quality_row(3).steps, 112);
}

TEST(CloudSize, WidthCapScaleCapAndTunedResolution) {
  struct Case {
    int level;
    glm::uvec2 target;
    std::optional<float> resolution;  // none: the row's default
    glm::uvec2 want;
  };
  const Case cases[] = {
      {2, {1920, 1080}, std::nullopt, {960, 540}},
      {2, {3840, 2160}, std::nullopt, {960, 540}},  // width cap
      {2, {1920, 1080}, 1.0f, {1920, 1080}},
      {2, {1280, 720}, std::nullopt, {640, 360}},   // scale cap 0.5
      {1, {1920, 1080}, std::nullopt, {576, 324}},  // min(640 / 1920, 0.3) = 0.3
      {3, {1920, 1080}, std::nullopt, {1440, 810}},
      {2, {1920, 1080}, 0.01f, {240, 135}},         // raised to 0.125
      {2, {1920, 1080}, 5.0f, {1920, 1080}},        // lowered to 1
      {2, {0, 0}, std::nullopt, {1, 1}},
      {2, {3, 1}, 0.125f, {1, 1}},                  // never below one pixel
  };
  for (const Case& c : cases) {
    const Quality row = quality_row(c.level);
    // At level 2 a 3840-wide target gets min(960 / 3840, 0.5) = 0.25, hence 960 x 540.
    const float r = c.resolution.value_or(default_resolution(row, c.target.x));
    EXPECT_EQ(clouds_size(c.target, r), c.want) << c.target.x << "x" << c.target.y << " q" << c.level;
  }
}

TEST(CloudParamsBlock, FlashFallsBackUpwardAndCubeHalvesTheSteps) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(bolt_direction({0, 0, 0}), glm::vec3(0, 1, 0));
  EXPECT_EQ(bolt_direction({nan, 0, 0}), glm::vec3(0, 1, 0));
  EXPECT_EQ(bolt_direction({0, 0, 2}), glm::vec3(0, 0, 1));

  FrameInputs in;
  in.clip_from_world = glm::mat4(2.0f);
  // mat4(2.0f) puts 2 on the whole diagonal, w included; restoring w to 1 leaves a plain scale by
  // 2, whose inverse must bring back[0][0] to 1.
  in.clip_from_world[3][3] = 1.0f;
  in.size = {640, 360};
  in.frame = 7;
  in.reuse = true;
  SkyValues sky;
  sky.fog = true;
  sky.bolt_dir = {0, 0, 0};
  const CloudParams p = screen_params(in, sky, CloudTunables{}, quality_row(1));
  const glm::mat4 back = p.world_from_clip * in.clip_from_world;
  EXPECT_NEAR(back[0][0], 1.0f, 1e-6f);
  EXPECT_EQ(p.size, glm::vec4(640, 360, 1, 0));
  EXPECT_EQ(p.camera.w, 7.0f);
  EXPECT_EQ(p.look.z, 1.0f);
  EXPECT_EQ(p.look.w, 40.0f);
  EXPECT_EQ(glm::vec3(p.flash), glm::vec3(0, 1, 0));

  struct Case {
    int level;
    float steps;
  };
  // Half of 40 is 20, raised to 32; 96 gives 48 and 112 gives 56. p was built from row 1
  // throughout, so the steps must come from the row passed in, not from p.look.w.
  for (const Case& c : {Case{1, 32.0f}, Case{2, 48.0f}, Case{3, 56.0f}}) {
    const CloudParams cube = cube_params(p, quality_row(c.level), 4);
    EXPECT_EQ(cube.look.w, c.steps) << c.level;
    // p carries 1 in size.z, so the 0 here proves that the cube block turns reuse off.
    EXPECT_EQ(cube.size, glm::vec4(256, 256, 0, 4));
  }
}

TEST(CloudTunables, ReadWithDefaultsAndClamped) {
  const CloudTunables d = read_cloud_tunables();
  EXPECT_EQ(d.ambient, 0.45f);
  EXPECT_EQ(d.light, 2.8f);
  struct Case {
    const char* key;
    float set;
    float CloudTunables::*field;
    float want;
  };
  const Case cases[] = {
      {"clouds.density", 9.0f, &CloudTunables::density, 4.0f},
      {"clouds.erosion", -3.0f, &CloudTunables::erosion, 0.0f},
      {"clouds.shadow", 20.0f, &CloudTunables::shadow, 8.0f},
      {"clouds.evolve", 11.0f, &CloudTunables::evolve, 10.0f},
      {"clouds.cirrus", 2.0f, &CloudTunables::cirrus, 1.0f},
      {"clouds.debug", 7.0f, &CloudTunables::debug, 7.0f},  // not clamped
  };
  for (const Case& c : cases) {
    nimbra::nimbra_tune_set(c.key, true, c.set);
    EXPECT_EQ(read_cloud_tunables().*c.field, c.want) << c.key;
    nimbra::nimbra_tune_set(c.key, false, 0.0f);
  }
}

}  // namespace
