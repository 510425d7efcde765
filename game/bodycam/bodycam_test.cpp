// The body-camera style: flipping by key and switch, the looks of both
// styles, the overlay's texts and layout, the gun handling's springs and
// probes, and the trailing placement of the camera.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "engine/core/app.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/post/components.hpp"
#include "game/bodycam/gunplay.hpp"
#include "game/bodycam/handling.hpp"
#include "game/bodycam/overlay.hpp"
#include "game/bodycam/placement.hpp"
#include "game/player/camera.hpp"
#include "game/player/main_camera.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/state.hpp"
#include "testing/scoped_env.hpp"

namespace bodycam {
namespace {

// The handling and placement code works in radians, while the tests state their angles in degrees
// and multiply by this.
constexpr float kDeg = 3.14159265358979f / 180.0f;

// A flip instant counts when it lies after now - dt and no later than now. With T = 5, the frame
// ending at 5.01 began at 4.994 and holds it, while the one ending at 5.03 began at 5.014 and does
// not.
TEST(Gunplay, FlipInstants) {
  struct Case {
    std::optional<float> at;
    float now, dt;
    bool key, flips;
  };
  // The rows without a time leave the key alone to decide. In the last row the frame runs from 4
  // to 12 and covers both 5 and 10, yet the answer is a single true, so the two flips do not
  // cancel out.
  const Case cases[] = {
      {std::nullopt, 3.0f, 0.016f, false, false},
      {std::nullopt, 3.0f, 0.016f, true, true},
      {5.0f, 5.01f, 0.016f, false, true},   // just crossed T
      {5.0f, 5.03f, 0.016f, false, false},  // crossed a frame ago
      {5.0f, 10.0f, 0.016f, false, true},   // just reached 2T
      {5.0f, 10.02f, 0.016f, false, false},
      {5.0f, 7.0f, 0.016f, true, true},  // the key still works
      {5.0f, 12.0f, 8.0f, false, true},  // one long frame over both instants flips once
  };
  for (const Case& c : cases) EXPECT_EQ(flip_due(c.at, c.now, c.dt, c.key), c.flips) << c.now;
}

TEST(Gunplay, StyleTuningAndNeutralGrading) {
  EXPECT_EQ(style_tuning(player::Gunplay::Bodycam), (movement::MoveTuning{0.8f, 5.0f, 4.0f, 1.6f}));
  EXPECT_EQ(style_tuning(player::Gunplay::Harnak), movement::MoveTuning{});
  // The classic grading is exactly the engine's neutral one.
  EXPECT_EQ(style_grading(player::Gunplay::Harnak), eng::render::ColorGrading{});
  // Single values are sampled here: the midtones gain contrast while the shadows stay at 1.0.
  const auto body = style_grading(player::Gunplay::Bodycam);
  EXPECT_FLOAT_EQ(body.global.post_saturation, 0.85f);
  EXPECT_FLOAT_EQ(body.midtones.contrast, 1.12f);
  EXPECT_FLOAT_EQ(body.shadows.contrast, 1.0f);
}

// A small in-game app with the physics and body-camera plugins and one camera of each kind. Its
// clock moves by a fixed 100 ms per update, so the tests measure time by counting updates instead
// of waiting.
struct StyleApp {
  eng::App app;
  eng::Entity cam{}, vm{};
  // The player count, the starting style and the key input are in place before BodycamPlugin is
  // added. The cameras are spawned afterwards but before any update, so the first update already
  // finds both of them.
  StyleApp(player::Gunplay start, std::uint32_t players) {
    app.insert_resource(splitscreen::LocalPlayerCount{players});
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(100)));
    app.add_plugin(state::StatePlugin(GameState::InGame));
    app.init_resource<eng::ButtonInput<eng::KeyCode>>();
    app.insert_resource(start);
    app.add_plugin<eng::physics::PhysicsPlugin>();
    app.add_plugin<BodycamPlugin>();
    cam = app.world().spawn(player::MainCamera{});
    vm = app.world().spawn(player::ViewModelCamera{});
  }
  player::Gunplay style() { return app.world().resource<player::Gunplay>(); }
  // Presses B for exactly one update, which also moves the clock by 0.1 s. The release and clear
  // beforehand let a repeated call start from a key that is up; the clear afterwards keeps the
  // press from counting again in a later update.
  void press_b() {
    auto& keys = app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>();
    keys.release_all();
    keys.clear();
    keys.press(eng::KeyCode::KeyB);
    app.update();
    app.world().resource_mut<eng::ButtonInput<eng::KeyCode>>().clear();
  }
};

TEST(GunplayApp, KeyFlipsBothWaysWithNoticeAndCleanCameras) {
  StyleApp s(player::Gunplay::Harnak, 1);
  // One update without a key shows that the classic style neither flips by itself nor puts effects
  // on the cameras.
  s.app.update();
  auto& w = s.app.world();
  EXPECT_EQ(s.style(), player::Gunplay::Harnak);
  EXPECT_FALSE(w.has<eng::render::MotionBlur>(s.cam));
  s.press_b();
  EXPECT_EQ(s.style(), player::Gunplay::Bodycam);
  // The notice lasts two seconds from the frame of the flip. The end is kept so that the second
  // press, 0.1 s later, can be seen to move it on.
  const float first = w.resource<Overlay>().toast_until;
  EXPECT_NEAR(first - w.resource<eng::Time>().elapsed_secs(), 2.0f, 1e-4f);
  EXPECT_EQ(w.resource<movement::MoveTuning>(), style_tuning(player::Gunplay::Bodycam));
  EXPECT_TRUE(w.has<eng::render::MotionBlur>(s.cam));
  EXPECT_TRUE(w.has<eng::render::Vignette>(s.vm));
  EXPECT_TRUE(w.has<eng::render::LensDistortion>(s.vm));
  EXPECT_TRUE(w.has<eng::render::ChromaticAberration>(s.vm));
  // A second press the next frame flips back and restarts the notice.
  s.press_b();
  EXPECT_EQ(s.style(), player::Gunplay::Harnak);
  EXPECT_GT(w.resource<Overlay>().toast_until, first);
  EXPECT_EQ(w.resource<movement::MoveTuning>(), movement::MoveTuning{});
  EXPECT_FALSE(w.has<eng::render::MotionBlur>(s.cam));
  EXPECT_FALSE(w.has<eng::render::Vignette>(s.vm));
  EXPECT_FALSE(w.has<eng::render::LensDistortion>(s.vm));
  EXPECT_FALSE(w.has<eng::render::ChromaticAberration>(s.vm));
  // Unlike the other effects, the grading stays on the cameras after the flip back and must equal
  // the neutral value; the dereference needs the component to exist.
  EXPECT_EQ(*w.get<eng::render::ColorGrading>(s.cam), eng::render::ColorGrading{});
  EXPECT_EQ(*w.get<eng::render::ColorGrading>(s.vm), eng::render::ColorGrading{});
}

// A style chosen at the start gets its effects and tuning on the first update although nothing
// flipped, and the notice time stays at zero.
TEST(GunplayApp, StartedInBodycamGetsItsLookWithoutNotice) {
  StyleApp s(player::Gunplay::Bodycam, 1);
  s.app.update();
  auto& w = s.app.world();
  EXPECT_EQ(s.style(), player::Gunplay::Bodycam);
  EXPECT_TRUE(w.has<eng::render::MotionBlur>(s.cam));
  EXPECT_EQ(w.resource<movement::MoveTuning>(), style_tuning(player::Gunplay::Bodycam));
  EXPECT_EQ(w.resource<Overlay>().toast_until, 0.0f);
}

// The flip switch is the app's own: an app built while TARNWICK_BODYCAM_FLIP
// names a time flips there, one built after it without the switch does not.
TEST(GunplayApp, EachAppFollowsTheFlipSwitchItWasBuiltWith) {
  struct Case {
    const char* flip;  // TARNWICK_BODYCAM_FLIP while the app is built; null: unset
    player::Gunplay after;     // the style four tenths of a second in
  };
  // The unset row stands between two set ones, so a flip time kept from an earlier app would show
  // in the second row, and one read just once per process would fail there too.
  const Case cases[] = {{"0.25", player::Gunplay::Bodycam}, {nullptr, player::Gunplay::Harnak}, {"0.25", player::Gunplay::Bodycam}};
  for (const Case& c : cases) {
    // The optional lets the app be built inside the inner block and still be alive after it.
    std::optional<StyleApp> s;
    {
      ::testing::ScopedEnv flip("TARNWICK_BODYCAM_FLIP", c.flip);
      // The variable is set only during construction. The updates below run after the block has
      // ended, so the flip must come from the time stored in the app.
      s.emplace(player::Gunplay::Harnak, 1);
    }
    // Four steps of 0.1 s pass 0.25 but stop short of 0.5, twice the value, where the style would
    // flip back.
    for (int i = 0; i < 4; ++i) s->app.update();
    EXPECT_EQ(s->style(), c.after) << (c.flip ? c.flip : "(unset)");
  }
}

// The classic style replaces the requested one on the first update, the key has no effect
// afterwards, and neither of the two raises a notice.
TEST(GunplayApp, TwoLocalPlayersForceTheClassicStyle) {
  StyleApp s(player::Gunplay::Bodycam, 2);
  s.app.update();
  EXPECT_EQ(s.style(), player::Gunplay::Harnak);
  s.press_b();
  EXPECT_EQ(s.style(), player::Gunplay::Harnak);
  EXPECT_EQ(s.app.world().resource<Overlay>().toast_until, 0.0f);
}

TEST(Overlay, DatesAndTimestamp) {
  // 1797554911 is 20805 whole days and 2911 seconds, which is 48 minutes and 31 seconds past
  // midnight.
  EXPECT_EQ(timestamp_text(1797554911), "2026-12-18 T00:48:31Z\nBODY CAM  X81");
  // A time before 1970 is shown as the epoch itself. The day conversion below has no such floor:
  // day -1 is the last day of 1969.
  EXPECT_EQ(timestamp_text(-5), "1970-01-01 T00:00:00Z\nBODY CAM  X81");
  struct Case {
    std::int64_t days;
    CivilDate date;
  };
  // The rows cover both sides of the epoch and two leap days, among them that of 2000, a century
  // year that is a leap year because 400 divides it.
  const Case cases[] = {{0, {1970, 1, 1}},     {20513, {2026, 3, 1}}, {19782, {2024, 2, 29}},
                        {11016, {2000, 2, 29}}, {10957, {2000, 1, 1}}, {-1, {1969, 12, 31}}};
  for (const Case& c : cases) EXPECT_EQ(civil_from_days(c.days), c.date) << c.days;
  EXPECT_EQ(toast_text(player::Gunplay::Bodycam), "BODYCAM GUNPLAY");
  EXPECT_EQ(toast_text(player::Gunplay::Harnak), "HARNAK GUNPLAY");
}

TEST(Overlay, GrainCoversTheScreen) {
  // 2560 x 1440 pixels at scale 2 are 1280 x 720 units, and the layer is one 256-unit tile larger
  // each way. The fractions 0.5 and 0.25 shift it by -128 and -64, so its far edges lie at 1408
  // and 912, still beyond the screen.
  const GrainLayout g = grain_layout({2560, 1440}, 2.0f, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(g.width, 1536.0f);
  EXPECT_FLOAT_EQ(g.height, 976.0f);
  EXPECT_FLOAT_EQ(g.left, -128.0f);
  EXPECT_FLOAT_EQ(g.top, -64.0f);
  const auto texels = grain_texels(5);
  EXPECT_EQ(grain_texels(5), texels) << "one seed, one grain";
  ASSERT_EQ(texels.size(), 256u * 256u * 4u);
  // Checks that the grain is grey with a constant alpha of 12, and that it is not one flat colour,
  // which the grey test alone would accept.
  bool varied = false;
  for (std::size_t i = 0; i < texels.size(); i += 4) {
    ASSERT_EQ(texels[i + 3], 12);
    ASSERT_TRUE(texels[i] == texels[i + 1] && texels[i] == texels[i + 2]);
    varied |= texels[i] != texels[0];
  }
  EXPECT_TRUE(varied);
}

TEST(Handling, LeanOffset) {
  struct Case {
    float lean, yaw;
    glm::vec3 want;
  };
  // A full lean moves the eye 0.4064 sideways and 0.0508 down, and the drop is the same for both
  // sides. At a yaw of 90 degrees the player's right is -z, so the sideways part moves to that
  // axis.
  const Case cases[] = {{1.0f, 0.0f, {0.4064f, -0.0508f, 0.0f}},
                        {-1.0f, 0.0f, {-0.4064f, -0.0508f, 0.0f}},
                        {1.0f, 90.0f * kDeg, {0.0f, -0.0508f, -0.4064f}},
                        {0.0f, 1.0f, {0.0f, 0.0f, 0.0f}}};
  for (const Case& c : cases) {
    movement::Mover m;
    m.lean = c.lean;
    const glm::vec3 got = lean_eye_offset(m, c.yaw);
    EXPECT_NEAR(glm::length(got - c.want), 0.0f, 1e-5f) << c.lean << " " << c.yaw;
  }
}

// A frame on the ground with everything else at its defaults; each test then sets just the input
// it is about.
HandlingFrame still_frame(float dt) {
  HandlingFrame f;
  f.dt = dt;
  f.mover.on_ground = true;
  return f;
}

TEST(Handling, LongFrameIsClampedAndStillGunSettles) {
  Handling h;
  // A frame of zero length yields no aim, and one of 0.2 s advances the clock by no more than 0.05
  // s.
  EXPECT_FALSE(advance_handling(h, still_frame(0.0f)));
  ASSERT_TRUE(advance_handling(h, still_frame(0.2f)));
  EXPECT_FLOAT_EQ(h.clock, 0.05f);
  // Ten seconds at 60 frames a second, long enough for the springs to come to rest.
  for (int i = 0; i < 600; ++i) advance_handling(h, still_frame(1.0f / 60.0f));
  EXPECT_LT(glm::length(h.gun_offset), 1e-5f);
  // Idle breathing only: a few tenths of a degree.
  EXPECT_LT(glm::angle(h.gun_rotation), 1.0f * kDeg);
  EXPECT_GT(glm::angle(h.gun_rotation), 0.0f);
}

TEST(Handling, LandingStrength) {
  struct Case {
    float fall, l;
  };
  // A fall of 30 gives 30 / 60 = 0.5. A fall of 10 would give 0.17 and is raised to 0.3; 300 would
  // give 5 and is cut to 2.
  for (const Case c : {Case{30.0f, 0.5f}, Case{10.0f, 0.3f}, Case{300.0f, 2.0f}}) {
    Handling h;
    // With a step of a microsecond the springs hardly damp the rates, so the kick can be read
    // almost exactly as it was added.
    HandlingFrame f = still_frame(1e-6f);
    f.landed = c.fall;
    advance_handling(h, f);
    EXPECT_NEAR(h.camera_shake_rate.y, -40.0f * kDeg * c.l, 1e-3f) << c.fall;
    EXPECT_NEAR(h.camera_jolt_rate.y, -0.6f * c.l, 1e-3f) << c.fall;
  }
}

TEST(Handling, FootstepSidesAndStandingStill) {
  Handling h;
  HandlingFrame f = still_frame(1e-6f);
  f.mover.velocity = {0.0f, 0.0f, -4.0f};
  f.mover.bob_phase = 0.49f;
  advance_handling(h, f);  // step 0 seen
  // Taken after the first call, so the comparison sees the second step alone whatever the first
  // call added.
  const glm::vec3 before = h.camera_shake_rate;
  f.mover.bob_phase = 0.51f;  // step 1: odd side
  advance_handling(h, f);
  EXPECT_EQ(h.last_step, 1);
  EXPECT_LT(h.camera_shake_rate.x - before.x, 0.0f);
  EXPECT_LT(h.camera_shake_rate.y - before.y, 0.0f);
  // Standing still, the phase changing: no kick.
  Handling s;
  HandlingFrame g = still_frame(1e-6f);
  g.mover.bob_phase = 0.49f;
  advance_handling(s, g);
  g.mover.bob_phase = 0.51f;
  advance_handling(s, g);
  EXPECT_EQ(s.camera_shake_rate, glm::vec3(0.0f));
  EXPECT_EQ(s.last_step, 1);
}

TEST(Handling, WallAheadTucksAndBlocks) {
  struct Case {
    float hit;
    bool blocked;
  };
  // A wall at 0.1 gives (0.8128 - 0.1) / 0.5588 = 1.28, clamped to a full tuck; one at 0.7 gives
  // about 0.2, below the 0.55 at which fire is held.
  for (const Case c : {Case{0.1f, true}, Case{0.7f, false}}) {
    Handling h;
    HandlingFrame f = still_frame(1.0f / 60.0f);
    f.probe = [&](glm::vec3, glm::vec3 dir, float max) -> std::optional<float> {
      EXPECT_NEAR(glm::length(dir), 1.0f, 1e-4f);
      EXPECT_FLOAT_EQ(max, 0.8128f);
      return c.hit;
    };
    std::optional<weapons::FreeAim> aim;
    // The tuck approaches its target at a rate of 12 per second, so after two seconds only
    // exp(-24) of the gap is left.
    for (int i = 0; i < 120; ++i) aim = advance_handling(h, f);
    ASSERT_TRUE(aim);
    EXPECT_NEAR(h.wall_tuck, std::clamp((0.8128f - c.hit) / 0.5588f, 0.0f, 1.0f), 1e-3f);
    EXPECT_EQ(aim->hold_fire, c.blocked);
    EXPECT_FLOAT_EQ(aim->spread, 0.5f);
    EXPECT_FLOAT_EQ(aim->kick_scale, 1.5f);
  }
}

TEST(Handling, ResetKeepsTheLagAngles) {
  Handling h;
  h.gun_sway = {1, 2, 3};
  h.lag_valid = true;
  h.lag_angles = {0.5f, 0.25f};
  reset_handling(h);
  EXPECT_EQ(h.gun_sway, glm::vec3(0.0f));
  EXPECT_FALSE(h.lag_valid);
  EXPECT_EQ(h.lag_angles, glm::vec2(0.5f, 0.25f));
}

TEST(Placement, WrapAngle) {
  const float pi = 3.14159265358979f;
  // The result lies in a half-open range: pi itself becomes -pi. The last row shows that several
  // whole turns are removed, not just one.
  for (auto [in, out] : {std::pair{0.0f, 0.0f}, {pi, -pi}, {-pi, -pi}, {3.0f * pi / 2.0f, -pi / 2.0f},
                         {-3.0f * pi / 2.0f, pi / 2.0f}, {5.0f * pi + 0.5f, -pi + 0.5f}})
    EXPECT_NEAR(wrap_angle(in), out, 1e-4f) << in;
}

TEST(Placement, FirstFrameLooksAlongTheView) {
  Handling h;
  movement::Mover m;
  const ViewPlacement p = place_views(h, {1, 0, 2}, m, 0.7f, 0.2f, 0.0f, 1.0f / 60.0f);
  const glm::quat view = player::camera_rotation(0.7f, 0.2f, 0.0f);
  // A quaternion and its negative are the same rotation, hence the absolute value. The first call
  // starts the lag at the view itself, so a new camera does not swing in from angle zero.
  EXPECT_NEAR(std::fabs(glm::dot(p.camera_rotation, view)), 1.0f, 1e-5f);
  EXPECT_TRUE(h.lag_valid);
}

TEST(Placement, LagFollowsAndIsBounded) {
  movement::Mover m;
  // A 10 degree turn at the hip: 1 - exp(-1.6) of the gap closes in a second.
  Handling h;
  // The first call only seeds the lag at zero; the turn starts with the loop.
  place_views(h, {}, m, 0.0f, 0.0f, 0.0f, 0.01f);
  for (int i = 0; i < 100; ++i) place_views(h, {}, m, 10.0f * kDeg, 0.0f, 0.0f, 0.01f);
  EXPECT_NEAR(h.lag_angles.x / kDeg, 10.0f * (1.0f - std::exp(-1.6f)), 0.01f);
  // Sudden large turns: the lag stays on the edge of its ellipse.
  struct Case {
    // The limits are how far the lag may trail its target, in degrees; a zero marks the axis that
    // the row does not check.
    float aim, yaw, pitch, yaw_limit, pitch_limit;
  };
  const Case cases[] = {{0.0f, 180.0f, 0.0f, 19.0f, 0.0f},
                        {1.0f, 180.0f, 0.0f, 3.0f, 0.0f},
                        {0.0f, 0.0f, 80.0f, 0.0f, 12.0f},
                        {1.0f, 0.0f, 80.0f, 0.0f, 2.0f}};
  for (const Case& c : cases) {
    Handling g;
    place_views(g, {}, m, 0.0f, 0.0f, c.aim, 0.01f);
    place_views(g, {}, m, c.yaw * kDeg, c.pitch * kDeg, c.aim, 0.01f);
    // Aiming moves the target itself by 4 degrees of yaw and 2 of pitch, so the distance is
    // measured from there and not from the bare view.
    const float target_yaw = c.yaw * kDeg + 4.0f * kDeg * c.aim, target_pitch = c.pitch * kDeg + 2.0f * kDeg * c.aim;
    if (c.yaw_limit > 0.0f) {
      EXPECT_NEAR(std::fabs(wrap_angle(target_yaw - g.lag_angles.x)) / kDeg, c.yaw_limit, 0.05f) << c.aim;
    }
    if (c.pitch_limit > 0.0f) {
      EXPECT_NEAR(std::fabs(target_pitch - g.lag_angles.y) / kDeg, c.pitch_limit, 0.05f) << c.aim;
    }
  }
  // Across the +-180 boundary the lag takes the short way.
  Handling b;
  // The short way is 2 degrees up through 180, so the lag must rise above 179. Going the long way,
  // 358 degrees back, would lower it.
  place_views(b, {}, m, 179.0f * kDeg, 0.0f, 0.0f, 0.01f);
  place_views(b, {}, m, -179.0f * kDeg, 0.0f, 0.0f, 0.01f);
  EXPECT_GT(b.lag_angles.x, 179.0f * kDeg);
}

}  // namespace
}  // namespace bodycam
