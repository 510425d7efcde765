// The three-dimensional scope: eye relief, what is shown, the lens fit, the
// glass and scope camera values of a frame, the blur, and in a small match
// the scope camera, the glass on the lens parts and the hidden crosshair.
#include "game/scope3d/scope3d.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/gunmodel/surfaces.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/gunmodel/held.hpp"
#include "game/player/scope_style.hpp"
#include "game/state/game_state.hpp"
#include "game/player/aim.hpp"
#include "game/weapons/state.hpp"

namespace scope3d {
namespace {

weapons::WeaponStats record(const char* name, bool overlay, float zoom = 20) {
  weapons::WeaponStats r;
  r.name = name;
  if (overlay) r.overlay = weapons::AdsOverlay{"scope_overlay", 640, 480};
  r.ads_zoom_fov = zoom;
  return r;
}

TEST(ScopeRelief, ByKindNameAimAndSwitches) {
  ::unsetenv("TARNWICK_SCOPE_RELIEF");
  ::unsetenv("TARNWICK_SCOPE_EYEPIECE");
  struct Case {
    const char* name;
    bool overlay;
    float ads;
    const char* relief_env;
    float relief, eyepiece_scale;
  };
  const Case cases[] = {
      {"m40a3_mp", true, 1.0f, nullptr, 1.5f, 4.5f / 6.0f},
      {"m40a3_mp", true, -0.5f, nullptr, 0.0f, 1.0f},
      {"m40a3_mp", true, 3.0f, nullptr, 1.5f, 4.5f / 6.0f},
      {"m40a3_mp", true, 0.5f, nullptr, 0.75f, 4.5f / 5.25f},  // smoothstep(0.5) = 0.5
      {"m4_acog_mp", false, 1.0f, nullptr, 2.0f, 6.0f / 8.0f},
      {"dragunov_mp", true, 1.0f, nullptr, 4.0f, 4.5f / 8.5f},
      {"barrett_acog_mp", false, 1.0f, nullptr, 0.0f, 1.0f},
      {"barrett_mp", true, 1.0f, nullptr, 1.5f, 4.5f / 6.0f},
      {"m40a3_mp", true, 1.0f, "3.5", 3.5f, 4.5f / 8.0f},
      {"m40a3_mp", true, 1.0f, "far", 1.5f, 4.5f / 6.0f},  // does not parse: the default
      {"m40a3_mp", true, 1.0f, "-20", -20.0f, 4.5f / (0.4f * 4.5f)},  // the divisor's floor
  };
  for (const Case& c : cases) {
    if (c.relief_env) ::setenv("TARNWICK_SCOPE_RELIEF", c.relief_env, 1);
    else ::unsetenv("TARNWICK_SCOPE_RELIEF");
    const player::Relief r = player::scope_relief_settings(record(c.name, c.overlay), c.ads);
    EXPECT_NEAR(r.relief_now, c.relief, 1e-5f) << c.name << " " << c.ads;
    EXPECT_NEAR(r.eyepiece_scale, c.eyepiece_scale, 1e-5f) << c.name << " " << c.ads;
  }
  ::unsetenv("TARNWICK_SCOPE_RELIEF");
}

TEST(Scope3d, ShownAndFade) {
  const auto sniper = record("m40a3_mp", true), acog = record("m4_acog_mp", false), plain = record("m4_mp", false);
  struct Case {
    bool active;
    const weapons::WeaponStats* r;
    float ads;
    bool shown;
    float fade;
  };
  const Case cases[] = {{true, &sniper, 0.5f, false, 0}, {true, &sniper, 0.75f, true, 0.5f},
                        {true, &sniper, 1.0f, true, 1},  {true, &acog, 0.9f, true, 0.8f},
                        {true, &plain, 1.0f, false, 0},  {false, &sniper, 1.0f, false, 0},
                        {true, nullptr, 1.0f, false, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(scope_shown(c.active, c.r, c.ads), c.shown) << c.ads;
    EXPECT_NEAR(scope_fade(scope_shown(c.active, c.r, c.ads), c.ads), c.fade, 1e-6f);
  }
}

TEST(Scope3d, LensFitIgnoresHiddenFlatAndBehindParts) {
  const glm::vec3 eye{0}, n{0, 0, -1}, sr{1, 0, 0}, su{0, 1, 0};
  // A lens 0.02 m across, 0.2 m ahead and 0.01 m to the right.
  const glm::mat4 at = glm::translate(glm::mat4(1), glm::vec3(0.01f, 0, -0.2f));
  auto c = scope_lens_fit(at, glm::vec3(0), 0.01f, eye, n, sr, su, 0.86f);
  ASSERT_TRUE(c);
  EXPECT_NEAR(c->x, -0.05f, 1e-5f);
  EXPECT_NEAR(c->y, 0.0f, 1e-5f);
  EXPECT_NEAR(c->z, 0.05f, 1e-5f);
  EXPECT_NEAR(c->w, 0.86f, 1e-6f);
  // Scaled to nothing, mirrored, or behind the eye: no candidate.
  EXPECT_FALSE(scope_lens_fit(glm::scale(at, glm::vec3(0.0005f)), glm::vec3(0), 0.01f, eye, n, sr, su, 0.86f));
  EXPECT_FALSE(scope_lens_fit(glm::scale(at, glm::vec3(-1, 1, 1)), glm::vec3(0), 0.01f, eye, n, sr, su, 0.86f));
  const glm::mat4 behind = glm::translate(glm::mat4(1), glm::vec3(0, 0, 0.2f));
  EXPECT_FALSE(scope_lens_fit(behind, glm::vec3(0), 0.01f, eye, n, sr, su, 0.86f));
  // The centre is given in the part's space.
  auto moved = scope_lens_fit(glm::mat4(1), glm::vec3(0, 0.02f, -0.4f), 0.01f, eye, n, sr, su, 1.0f);
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->y, 0.05f, 1e-5f);
  EXPECT_NEAR(moved->z, 0.025f, 1e-5f);
}

TEST(Scope3d, FrameValues) {
  const auto sniper = record("m40a3_mp", true, 20);
  const glm::vec3 n{0, 0, -1};
  // Nothing shown: dark glass with the resting values.
  const ScopeFrame idle = scope_frame(false, nullptr, 0, false, n, std::nullopt, 65, true);
  EXPECT_NEAR(idle.glass.params.x, 0.0f, 1e-6f);
  EXPECT_NEAR(idle.glass.params.y, 1.0f, 1e-6f);
  EXPECT_NEAR(idle.glass.params.z, 2.5f, 1e-5f);
  EXPECT_NEAR(idle.glass.params.w, 0.322752f, 1e-5f);
  EXPECT_EQ(idle.glass.axis, glm::vec4(0, 0, -1, 0));
  EXPECT_EQ(idle.glass.lens, glm::vec4(0));
  EXPECT_NEAR(idle.camera_fov, 2.0f * std::atan(0.2f), 1e-6f);
  // Shown at full aim without a fitted lens, with the view at 65 degrees
  // (scaling changes nothing): t = tan 27.5, R = 0.62 t x eyepiece scale,
  // k = tan 10 / t, T = 1.4 R k.
  ::unsetenv("TARNWICK_SCOPE_RELIEF");
  ::unsetenv("TARNWICK_SCOPE_EYEPIECE");
  const float t = std::tan(27.5f * 0.017453292f);
  const float r = 0.62f * t * 0.75f;
  const float k = std::tan(10.0f * 0.017453292f) / t;
  const ScopeFrame up = scope_frame(true, &sniper, 1.0f, true, glm::vec3(0, 0, -1), std::nullopt, 65, true);
  EXPECT_NEAR(up.glass.params.x, 1.0f, 1e-6f);
  EXPECT_NEAR(up.glass.params.y, 1.0f, 1e-6f);
  EXPECT_NEAR(up.glass.params.z, k / (2 * r * k * 1.4f), 1e-4f);
  EXPECT_NEAR(up.glass.params.w, r, 1e-5f);
  EXPECT_NEAR(up.camera_fov, 2 * std::atan(r * k * 1.4f), 1e-5f);
  // A fitted lens sets the reach from its place and size; an ACOG draws the chevron.
  const auto acog = record("m4_acog_mp", false, 40);
  const glm::vec4 fit{0.03f, -0.04f, 0.1f, 0.86f};
  const ScopeFrame fitted = scope_frame(true, &acog, 1.0f, true, n, fit, 65, true);
  EXPECT_NEAR(fitted.glass.params.y, 2.0f, 1e-6f);
  EXPECT_NEAR(fitted.glass.params.w, 0.1f, 1e-6f);
  EXPECT_EQ(fitted.glass.lens, fit);
  const float t2 = std::tan(27.5f * 0.017453292f);
  const float k2 = std::tan(20.0f * 0.017453292f) / t2;
  EXPECT_NEAR(fitted.camera_fov, 2 * std::atan((0.05f + 0.1f) * k2 * 1.4f), 1e-5f);
}

TEST(Scope3d, BlurStrength) {
  struct Case {
    bool active, eligible;
    float ads;
    std::optional<float> env;
    float script, want;
  };
  const Case cases[] = {
      {true, true, 0.5f, std::nullopt, 0, 0.75f},  {true, true, 1.0f, 6.0f, 0, 6.0f},
      {true, true, 0.1f, std::nullopt, 0, 0.03f},  {false, true, 1.0f, std::nullopt, 0, 0},
      {true, false, 1.0f, std::nullopt, 0, 0},     {true, true, 2.0f, std::nullopt, 0, 3.0f},
      {true, true, 0.0f, std::nullopt, 1.5f, 1.5f}, {true, true, 1.0f, std::nullopt, NAN, 3.0f},
      {true, true, 1.0f, NAN, 0, 3.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(scope_blur_strength(c.active, c.eligible, c.ads, c.env, c.script), c.want, 1e-5f) << c.ads;
}

// A single local player holding a sniper rifle whose view model has a lens
// part and a crosshair part, with the 3-D style switched on.
struct GlassMatch {
  eng::App app;
  eng::Entity pawn, main, root, lens, crosshair;
  eng::Handle<eng::StandardMaterial> lens_material;
  std::shared_ptr<weapons::WeaponStats> sniper = std::make_shared<weapons::WeaponStats>(record("m40a3_mp", true));
  GlassMatch() {
    ::unsetenv("TARNWICK_SCOPE_BLUR");
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_plugin<eng::TransformPlugin>();
    app.init_state<GameState>(GameState::InGame);
    app.init_resource<eng::Assets<eng::Image>>();
    app.init_resource<eng::Assets<ScopeGlass>>();
    app.init_resource<eng::Assets<eng::StandardMaterial>>();
    scope3d_register(app);
    eng::World& w = app.world();
    lens_material = w.resource_mut<eng::Assets<eng::StandardMaterial>>().add(eng::StandardMaterial{});
    main = w.spawn(player::MainCamera{}, eng::Camera{}, eng::Transform{}, eng::DistanceFog{});
    root = w.spawn(gunmodel::HeldRoot{}, eng::Transform{}, eng::ChildOf{main});
    lens = w.spawn(gunmodel::ScopeLens{}, gunmodel::LensGeom{std::nullopt, glm::vec3(0), 0.01f},
                   eng::MeshMaterial3d{lens_material}, eng::Transform::from_xyz(0.3f, 0, 0), eng::Visibility{},
                   eng::InheritedVisibility{}, eng::ChildOf{root});
    crosshair = w.spawn(gunmodel::ScopeCrosshair{}, eng::Transform{}, eng::Visibility{}, eng::ChildOf{root});
    pawn = w.spawn(movement::LocalPlayer{}, weapons::weapon_state_for(sniper));
    player::set_scope_style(w, {false, true});
  }
  void aim(float ads) {
    app.world().get_mut<weapons::WeaponState>(pawn)->ads = ads;
    app.update();
  }
  std::vector<eng::Entity> cameras() {
    std::vector<eng::Entity> out;
    for (auto [e] : app.world().query<>(eng::With<ScopeCamera3d>{})) out.push_back(e);
    return out;
  }
};

TEST(Scope3dMatch, GlassCameraBlurAndCrosshairFollowTheStyle) {
  GlassMatch m;
  m.aim(0.0f);
  m.aim(0.0f);
  const eng::World& w = m.app.world();
  auto cams = m.cameras();
  ASSERT_EQ(cams.size(), 1u);
  EXPECT_EQ(w.get<eng::Camera>(cams[0])->order, -2);
  EXPECT_EQ(w.get<eng::ChildOf>(cams[0])->parent, m.main);
  EXPECT_TRUE(w.get<eng::DistanceFog>(cams[0]));
  EXPECT_EQ(w.get<eng::Name>(cams[0])->value, "scope camera (3D)");
  const auto* view = w.try_resource<ScopeView>();
  ASSERT_TRUE(view);
  // The lens part wears the glass and keeps its own material aside; the crosshair hides.
  EXPECT_TRUE(w.get<eng::CustomMaterial3d>(m.lens));
  EXPECT_FALSE(w.get<eng::MeshMaterial3d>(m.lens));
  ASSERT_TRUE(w.get<Unglazed>(m.lens));
  EXPECT_EQ(w.get<Unglazed>(m.lens)->material.id(), m.lens_material.id());
  EXPECT_EQ(*w.get<eng::Visibility>(m.crosshair), eng::Visibility::Hidden);
  // Warm-up: the camera renders and the main view holds a depth of field.
  EXPECT_TRUE(w.get<eng::Camera>(cams[0])->is_active);
  EXPECT_TRUE(w.get<eng::DepthOfField>(m.main));
  for (int i = 0; i < 16; ++i) m.aim(0.0f);
  EXPECT_FALSE(w.get<eng::Camera>(cams[0])->is_active);
  EXPECT_FALSE(w.get<eng::DepthOfField>(m.main));
  // Aimed: the camera runs, the glass fades in, the scope reports aimed along the gun's axis (+X).
  m.aim(1.0f);
  m.aim(1.0f);
  EXPECT_TRUE(w.get<eng::Camera>(cams[0])->is_active);
  ASSERT_TRUE(w.get<eng::DepthOfField>(m.main));
  EXPECT_NEAR(w.get<eng::DepthOfField>(m.main)->max_circle_of_confusion_diameter, 3.0f, 1e-5f);
  const auto& aim = w.resource<weapons::ScopeAim>();
  EXPECT_TRUE(aim.aimed);
  EXPECT_NEAR(aim.dir.x, 1.0f, 1e-5f);
  const ScopeGlass* glass = w.resource<eng::Assets<ScopeGlass>>().get(view->material);
  ASSERT_TRUE(glass);
  const GlassValues v = glass_values_of(*glass);
  EXPECT_NEAR(v.params.x, 1.0f, 1e-6f);
  EXPECT_NEAR(v.axis.x, 1.0f, 1e-5f);
  EXPECT_GT(v.lens.w, 0.5f);  // the lens part ahead of the eye was fitted
  // The camera looks along the gun's axis as seen from the main camera.
  const glm::vec3 look = w.get<eng::Transform>(cams[0])->rotation * glm::vec3(0, 0, -1);
  EXPECT_NEAR(look.x, 1.0f, 1e-4f);
  // Style off: the lens part gets its own material back, the crosshair returns.
  player::set_scope_style(m.app.world(), {});
  m.aim(1.0f);
  EXPECT_TRUE(w.get<eng::MeshMaterial3d>(m.lens));
  EXPECT_FALSE(w.get<eng::CustomMaterial3d>(m.lens));
  EXPECT_FALSE(w.get<Unglazed>(m.lens));
  EXPECT_EQ(*w.get<eng::Visibility>(m.crosshair), eng::Visibility::Inherited);
  EXPECT_FALSE(w.resource<weapons::ScopeAim>().aimed);
  EXPECT_EQ(m.cameras().size(), 1u);
}

}  // namespace
}  // namespace scope3d
