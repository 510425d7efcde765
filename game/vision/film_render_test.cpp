// The film and glow passes on a small offscreen render read back: each
// vision value changes the pixels the way it says, and the glow brightens
// the frame around a bright spot.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/vision/film.hpp"

namespace vision {
namespace {

constexpr std::uint32_t kSize = 64;

class FilmRender : public ::testing::Test {
 protected:
  void SetUp() override {
    off.add_shader(std::string(kFilmCommonShaderPath), std::string(film_common_shader_source()));
    off.add_shader(std::string(kFilmShaderPath), std::string(film_shader_source()));
    off.add_shader(std::string(kGlowSetupShaderPath), std::string(glow_setup_shader_source()));
    off.add_shader(std::string(kGlowBlurShaderPath), std::string(glow_blur_shader_source()));
    off.clear = {0.2f, 0.05f, 0.02f, 1};
    camera = off.camera_at(eng::Transform::from_xyz(0, 0, 2), eng::Exposure::from_multiplier(1.0f));
    // A white spot in the middle, a dozen pixels wide.
    off.world().spawn(eng::Mesh3d{off.world().resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(0.3f, 0.3f))},
                      eng::MeshMaterial3d{off.unlit({1, 1, 1, 1})}, eng::Transform{});
  }
  void TearDown() override { EXPECT_EQ(off.validation_errors(), 0u); }
  eng::Image frame(const std::optional<FilmUniform>& film) {
    if (film) off.world().insert(camera, screen_grade_for(*film));
    else off.world().remove<eng::ScreenGrade>(camera);
    auto img = off.frame();
    return img ? *img : eng::Image{};
  }
  glm::ivec3 pixel(const eng::Image& img, std::uint32_t x, std::uint32_t y) const { return off.rgb(img, x, y); }
  eng::render::test::OffscreenApp off{kSize, kSize};
  eng::Entity camera;
};

FilmUniform film(glm::vec4 tint_base, glm::vec4 tint_delta, glm::vec4 bias) {
  FilmUniform u;
  u.tint_base = tint_base;
  u.tint_delta = tint_delta;
  u.bias = bias;
  return u;
}

TEST_F(FilmRender, VisionValuesGradeThePixels) {
  const eng::Image plain = frame(std::nullopt);
  const glm::ivec3 bg = pixel(plain, 4, 4), spot = pixel(plain, 32, 32);
  ASSERT_GT(bg.r, bg.g);
  ASSERT_EQ(spot, glm::ivec3(255));
  const float lum = (0.299f * bg.r + 0.587f * bg.g + 0.114f * bg.b);
  struct Case {
    const char* what;
    FilmUniform look;
    glm::ivec3 want;  // the background afterwards, in display values
  };
  const Case cases[] = {
      {"a neutral look leaves it alone", FilmUniform{}, bg},
      {"full desaturation gives the luminance", film({1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}), glm::ivec3(std::lround(lum))},
      {"brightness adds in display space", film({1, 1, 1, 0}, {0, 0, 0, 0}, {0.2f, 0.2f, 0.2f, 0}), bg + glm::ivec3(51)},
      {"a red tint removes green and blue", film({1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}), {bg.r, 0, 0}},
      {"contrast scales about the tint", film({0.5f, 0.5f, 0.5f, 0}, {0, 0, 0, 0}, {0.25f, 0.25f, 0.25f, 0}),
       glm::ivec3(std::lround(bg.r * 0.5f + 63.75f), std::lround(bg.g * 0.5f + 63.75f), std::lround(bg.b * 0.5f + 63.75f))},
      {"inversion", film({1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}), glm::ivec3(255) - bg},
  };
  for (const Case& c : cases) {
    const glm::ivec3 got = pixel(frame(c.look), 4, 4);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], 3) << c.what << " channel " << i;
  }
  // The highlight stretch rolls white off just below white; the dark background is below its threshold.
  FilmUniform stretch;
  stretch.glow_blur = {0, 0, 1.0f, 0.6f};
  const eng::Image stretched = frame(stretch);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(pixel(stretched, 32, 32)[i], 252, 1) << i;
    EXPECT_NEAR(pixel(stretched, 4, 4)[i], bg[i], 2) << i;
  }
}

TEST_F(FilmRender, GlowBrightensAroundABrightSpot) {
  FilmUniform off;
  off.glow = {0.5f, 2.0f, 0.0f, 3.0f};
  FilmUniform on = off;
  on.glow_blur = {200.0f, 1.0f, 0.0f, 0.0f};
  const eng::Image dark = frame(off), lit = frame(on);
  // Just outside the spot the glow adds light; the far corner stays as it was.
  const glm::ivec3 near_dark = pixel(dark, 32, 42), near_lit = pixel(lit, 32, 42);
  EXPECT_GT(near_lit.g, near_dark.g + 20);
  EXPECT_GT(near_lit.b, near_dark.b + 20);
  const glm::ivec3 far_dark = pixel(dark, 1, 1), far_lit = pixel(lit, 1, 1);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(far_lit[i], far_dark[i], 2) << i;
}

}  // namespace
}  // namespace vision
