/*
 * Checks the blur's grade and shader text by themselves, then runs the system on a small world to
 * see the camera's grade taken over and given back. No frame is rendered here.
 */
#include "game/campaign/blur.hpp"

#include <gtest/gtest.h>

#include "engine/core/time.hpp"
#include "engine/render/post/components.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/campaign/campaign.hpp"
#include "game/campaign/shock.hpp"
#include "game/player/main_camera.hpp"
#include "game/vision/film.hpp"

namespace campaign::blur {
namespace {

// The film's tint has to survive in the blurred grade, while its glow settings give way to the
// amount.
TEST(ScriptBlurGrade, TheFilmStaysAndItsGlowWaits) {
  vision::FilmUniform film;
  film.tint_base = {1, 0.5f, 0.5f, 0};
  film.glow_blur = {3, 1, 0.2f, 0.7f};
  const auto plain = blur_grade(4, std::nullopt), graded = blur_grade(4, film);
  EXPECT_EQ(plain.shader, kBlurShaderPath);
  EXPECT_EQ(graded.shader, kFilmBlurShaderPath);
  EXPECT_TRUE(graded.glow);
  EXPECT_EQ(graded.values[0], film.tint_base);
  EXPECT_EQ(graded.values[4], (glm::vec4{4, 0, 0.2f, 0.7f}));  // the amount as the spread, the film's glow off
  // The film's shader reads the softened frame.
  const std::string src = film_blur_shader_source();
  // An empty string would mean that the film shader no longer holds the text the blur is spliced
  // into.
  ASSERT_FALSE(src.empty());
  EXPECT_NE(src.find("vec4 src = script_blurred(v_uv);"), std::string::npos);
  EXPECT_EQ(src.find("texture(source, post_clamp(v_uv));\n  vec3 c"), std::string::npos);
}

// A world with a clock and one main camera. With a film, the camera starts with the film's own
// grade, the state the blur has to restore.
struct View {
  eng::World world;
  eng::Entity camera;
  explicit View(std::optional<vision::FilmUniform> film) {
    world.insert_resource(eng::Time{});
    camera = world.spawn(eng::Camera{}, player::MainCamera{});
    if (film) world.insert(camera, *film, vision::screen_grade_for(*film));
  }
  void frame() {
    campaign_screen_blur(world);
    // The system queues its changes, so they must be applied before a test looks at the camera.
    world.apply_commands();
  }
  const eng::ScreenGrade* grade() const { return world.get<eng::ScreenGrade>(camera); }
};

TEST(ScriptBlurView, TheGradeFollowsTheBlurAndComesBack) {
  vision::FilmUniform film;
  film.tint_base = {1, 0.8f, 0.8f, 0};
  const std::optional<vision::FilmUniform> films[] = {std::nullopt, film};
  for (const auto& f : films) {
    View v(f);
    set_campaign_active(v.world, true);
    screen_shock_reset(v.world, 0);
    v.frame();
    // With no blur set, the first frame must neither add a grade nor take the film's away.
    EXPECT_EQ(v.grade() != nullptr, f.has_value());
    EXPECT_FALSE(v.world.has<ScriptBlurred>(v.camera));
    script_blur_set(v.world, 5, 0, 0);
    v.frame();
    ASSERT_TRUE(v.grade());
    EXPECT_EQ(*v.grade(), blur_grade(5, f));
    // Outside a campaign the blur is 0 whatever the record holds.
    set_campaign_active(v.world, false);
    v.frame();
    EXPECT_FALSE(v.world.has<ScriptBlurred>(v.camera));
    if (f) {
      ASSERT_TRUE(v.grade());
      EXPECT_EQ(*v.grade(), vision::screen_grade_for(*f));
    } else {
      EXPECT_FALSE(v.grade());
    }
    screen_shock_reset(v.world, 0);
  }
}

}  // namespace
}  // namespace campaign::blur
