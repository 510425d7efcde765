// Sun shafts drawn offscreen: a row of pillars to the left of the view
// stripes the air with shade under a low sun from the left. At "high" the
// raymarch adds light over the view; switched off the picture is as
// without it; straight toward the sun, over an empty sky, it adds nothing.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/render/offscreen_app_test_support.hpp"
#include "game/atmos/climate.hpp"
#include "game/atmos/render_test_support.hpp"
#include "game/atmos/setting_text.hpp"
#include "game/atmos/volumetric.hpp"
#include "game/settings/plugin.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/state/state.hpp"

namespace atmos::volumetric {
namespace {

constexpr std::uint32_t kSize = 64;
using test_support::kDeg;
using test_support::toward;

struct ShaftScene {
  eng::render::test::OffscreenApp off{kSize, kSize};
  eng::Entity camera;
  glm::vec3 sun;

  explicit ShaftScene(glm::vec3 sun_toward) : sun(sun_toward) {
    off.app.add_plugin(state::StatePlugin(GameState::InGame));
    off.app.add_plugin<settings::SettingsRecordPlugin>();
    off.app.add_plugin<VolumetricPlugin>();
    off.app.add_plugin<atmos::climate::ClimatePlugin>();
    camera = off.camera(splitscreen::SlotCamera{0});
    eng::DirectionalLight light;
    light.shadows_enabled = true;
    light.illuminance = 10000.0f;
    world().spawn(light, eng::Transform{}.looking_at(-sun_toward, {0, 1, 0}));
    auto& meshes = world().resource_mut<eng::Assets<eng::Mesh>>();
    auto& materials = world().resource_mut<eng::Assets<eng::StandardMaterial>>();
    const auto pillar = meshes.add(eng::Mesh::cuboid(1.0f, 12.0f, 1.0f));
    eng::StandardMaterial grey;
    grey.base_color = {0.2f, 0.2f, 0.2f, 1};
    const auto mat = materials.add(grey);
    for (int i = 0; i < 12; ++i)
      world().spawn(eng::Mesh3d{pillar}, eng::MeshMaterial3d{mat},
                    eng::Transform::from_xyz(-6.0f, 0.0f, -2.0f - 2.5f * static_cast<float>(i)));
  }
  ~ShaftScene() { set_atmos_setting_override(std::nullopt); }
  eng::World& world() { return off.world(); }
  void look(glm::vec3 dir) { *world().get_mut<eng::Transform>(camera) = eng::Transform{}.looking_at(dir, {0, 1, 0}); }
  eng::Image frame(const char* quality) {
    set_atmos_setting_override(SettingOverride{"classic", quality});
    auto img = off.frame();
    EXPECT_TRUE(img);
    return img ? std::move(*img) : eng::Image{};
  }
};

double mean(const eng::Image& img) {
  double sum = 0;
  for (std::size_t i = 0; i + 3 < img.data.size(); i += 4) sum += img.data[i] + img.data[i + 1] + img.data[i + 2];
  return sum / (3.0 * kSize * kSize);
}

TEST(SunShaftsRender, ShadedAirGlowsAndSwitchingOffRestoresThePicture) {
  ShaftScene s(toward(-80, 15));
  const eng::Image off = s.frame("off");
  const eng::Image high = s.frame("high");
  EXPECT_GT(mean(high), mean(off) + 3.0) << "light in the air";
  const eng::Image again = s.frame("off");
  EXPECT_EQ(again.data, off.data);
}

TEST(SunShaftsRender, NothingStraightTowardTheSun) {
  ShaftScene s(toward(0, 10));
  s.look(s.sun);
  const eng::Image off = s.frame("off");
  const eng::Image high = s.frame("high");
  for (std::uint32_t y = 28; y < 36; ++y)
    for (std::uint32_t x = 28; x < 36; ++x)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(s.off.pixel(high, x, y)[c], s.off.pixel(off, x, y)[c], 1) << x << "," << y;
}

TEST(SunShaftsRender, ABlendedQuadInFrontOfTheShaftsStaysClear) {
  // A red blended pane half a metre ahead: the shafts are composited before
  // the transparent surfaces, so the pane looks as it does without them
  // while the air around it glows; composited after (the engine's own
  // order), the air's light lies over the pane too.
  ShaftScene s(toward(-80, 15));
  eng::StandardMaterial pane;
  pane.base_color = {1, 0, 0, 1};
  pane.unlit = true;
  pane.alpha_mode = eng::AlphaMode::blend();
  s.world().spawn(eng::Mesh3d{s.world().resource_mut<eng::Assets<eng::Mesh>>().add(eng::Mesh::quad(0.1f, 0.1f))},
                  eng::MeshMaterial3d{s.world().resource_mut<eng::Assets<eng::StandardMaterial>>().add(pane)},
                  eng::Transform::from_xyz(0, 0, -0.5f));
  const eng::Image off = s.frame("off");
  const glm::ivec3 red = s.off.rgb(off, kSize / 2, kSize / 2);
  ASSERT_GT(red.r, 200);
  const eng::Image high = s.frame("high");
  EXPECT_GT(mean(high), mean(off) + 3.0) << "light in the air";
  const glm::ivec3 clear = s.off.rgb(high, kSize / 2, kSize / 2);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(clear[c], red[c], 2) << "the pane under the shafts, channel " << c;
  s.world().remove_resource<eng::FogBeforeTransparents>();
  const glm::ivec3 over = s.off.rgb(s.frame("high"), kSize / 2, kSize / 2);
  EXPECT_GT(over.g + over.b, red.g + red.b + 6) << "the shafts over the pane when composited after it";
}

}  // namespace
}  // namespace atmos::volumetric
