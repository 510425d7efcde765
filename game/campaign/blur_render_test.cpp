// The script blur's grade on a small offscreen render read back: a sharp
// edge between a white and a dark half comes out softened, more for a
// larger amount, with and without a film grading the camera.
#include <string>

#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/campaign/blur.hpp"
#include "game/vision/film.hpp"

namespace campaign::blur {
namespace {

constexpr std::uint32_t kSize = 64;

class BlurRender : public ::testing::Test {
 protected:
  void SetUp() override {
    off.add_shader(std::string(vision::kFilmCommonShaderPath), std::string(vision::film_common_shader_source()));
    off.add_shader(std::string(vision::kFilmShaderPath), std::string(vision::film_shader_source()));
    off.add_shader(std::string(vision::kGlowBlurShaderPath), std::string(vision::glow_blur_shader_source()));
    off.add_shader(std::string(kBlurShaderPath), std::string(blur_shader_source()));
    off.add_shader(std::string(kFilmBlurShaderPath), film_blur_shader_source());
    off.add_shader(std::string(kBlurSetupShaderPath), std::string(blur_setup_shader_source()));
    off.clear = {0.02f, 0.02f, 0.02f, 1};
    camera = off.camera_at(eng::Transform::from_xyz(0, 0, 2), eng::Exposure::from_multiplier(1.0f));
    // White over the left half of the view.
    off.world().spawn(eng::Mesh3d{off.world().resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(2.0f, 4.0f))},
                      eng::MeshMaterial3d{off.unlit({1, 1, 1, 1})}, eng::Transform::from_xyz(-1.0f, 0, 0));
  }
  void TearDown() override { EXPECT_EQ(off.validation_errors(), 0u); }
  eng::Image frame(std::optional<eng::render::ScreenGrade> grade) {
    if (grade) off.world().insert(camera, *grade);
    else off.world().remove<eng::ScreenGrade>(camera);
    auto img = off.frame();
    return img ? *img : eng::Image{};
  }
  // The columns of the middle row whose red lies strictly between the two halves.
  int soft_columns(const eng::Image& img) const {
    int n = 0;
    for (std::uint32_t x = 0; x < kSize; ++x) {
      const int r = off.rgb(img, x, kSize / 2).r;
      if (r > 40 && r < 215) ++n;
    }
    return n;
  }
  eng::render::test::OffscreenApp off{kSize, kSize};
  eng::Entity camera;
};

TEST_F(BlurRender, TheEdgeSoftensWithTheAmount) {
  const eng::Image sharp = frame(std::nullopt);
  ASSERT_GT(off.rgb(sharp, 2, kSize / 2).r, 240);
  ASSERT_LT(off.rgb(sharp, kSize - 3, kSize / 2).r, 40);
  const int none = soft_columns(sharp);
  EXPECT_LE(none, 2);
  struct Case {
    const char* what;
    std::optional<vision::FilmUniform> film;
  };
  const Case cases[] = {{"plain", std::nullopt}, {"through a neutral film", vision::FilmUniform{}}};
  for (const Case& c : cases) {
    const int some = soft_columns(frame(blur_grade(30, c.film)));
    const int more = soft_columns(frame(blur_grade(120, c.film)));
    EXPECT_GT(some, none + 2) << c.what;
    EXPECT_GT(more, some) << c.what;
    // Far from the edge the halves keep their values.
    const eng::Image img = frame(blur_grade(30, c.film));
    EXPECT_GT(off.rgb(img, 1, kSize / 2).r, 200) << c.what;
    EXPECT_LT(off.rgb(img, kSize - 2, kSize / 2).r, 60) << c.what;
  }
}

}  // namespace
}  // namespace campaign::blur
