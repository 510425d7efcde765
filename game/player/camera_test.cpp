// The view from the pawn: the eye following stance changes made by the
// movement step, the take-up of steps, the lean, the bob, the death view,
// and a dead player following teammates.
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/loadout/loadout.hpp"
#include "game/movement/step.hpp"
#include "game/player/camera.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/ui/records/shown_names.hpp"
#include "game/weapons/state.hpp"

namespace player {
namespace {

namespace ph = eng::physics;
constexpr float kInch = 0.0254f;
constexpr float kPi = 3.14159265358979f;

ViewInputs standing(const movement::Mover& m) {
  ViewInputs in;
  in.mover = &m;
  return in;
}

TEST(PlayerView, EyeFollowsStanceChanges) {
  ph::CollisionWorld world;
  ph::BodyDesc floor;
  floor.shape = ph::Shape::box({50, 0.5f, 50});
  floor.pose.position = {0, -0.5f, 0};
  floor.layers = {0x2, 0};
  ASSERT_TRUE(world.add(eng::Entity{1, 0}, floor).has_value());
  const movement::MoveContext ctx = movement::MoveContext::over(world);

  struct Case {
    std::uint8_t stance;
    float eye_inches;
  };
  // Each stance reached from the one before it; the eye settles at that stance's height.
  const Case cases[] = {{1, 40}, {2, 11}, {1, 40}, {0, 60}};
  glm::vec3 pos(0, 0, 0);
  movement::Mover mover;
  movement::MoveInput in;
  for (int i = 0; i < 100; ++i) movement::pawn_move_step(ctx, pos, mover, in, 0, 0, 0.008f);
  EXPECT_NEAR((view_pose(standing(mover)).eye.y - pos.y) / kInch, 60.0f, 0.5f);
  for (const Case& c : cases) {
    in.stance = c.stance;
    for (int i = 0; i < 250; ++i) movement::pawn_move_step(ctx, pos, mover, in, 0, 0, 0.008f);
    const ViewPose pose = view_pose(standing(mover));
    EXPECT_NEAR((pose.eye.y - pos.y) / kInch, c.eye_inches, 0.5f) << "stance " << int(c.stance);
  }
}

TEST(PlayerView, StepTakeUp) {
  // A 12 in step: the eye stays, then rises and reaches the new height in about 0.21 s.
  StepSmoothing s;
  step_smooth(s, 0.0f, 1.0f / 60, 0.1f, false);
  step_smooth(s, 12 * kInch, 1.0f / 60, 0.1f, false);
  EXPECT_NEAR(s.offset, -12 * kInch + 3.048f / 60, 1e-4f);
  float t = 1.0f / 60;
  while (s.offset != 0.0f && t < 1.0f) {
    step_smooth(s, 12 * kInch, 1.0f / 60, 0.1f, false);
    t += 1.0f / 60;
  }
  EXPECT_NEAR(t, 0.21f, 0.03f);

  struct Case {
    float change, smooth_time;
    bool smoothed;
  };
  const Case cases[] = {{20 * kInch, 0.1f, false}, {0.5f * kInch, 0.1f, false}, {16 * kInch, 0.1f, true},
                        {12 * kInch, 0.0f, false}, {-12 * kInch, 0.1f, true}};
  for (const Case& c : cases) {
    StepSmoothing s2;
    step_smooth(s2, 1.0f, 0.001f, c.smooth_time, false);
    step_smooth(s2, 1.0f + c.change, 0.001f, c.smooth_time, false);
    EXPECT_EQ(s2.offset != 0.0f, c.smoothed) << c.change / kInch << " in";
  }
  // The death view shows no offset.
  StepSmoothing s3;
  step_smooth(s3, 0.0f, 0.01f, 0.1f, false);
  step_smooth(s3, 12 * kInch, 0.01f, 0.1f, true);
  EXPECT_EQ(s3.offset, 0.0f);
}

TEST(PlayerView, LeanBobAndDeathView) {
  movement::Mover m;
  m.eye_height = 60 * kInch;
  m.lean = 1.0f;
  ViewPose p = view_pose(standing(m));
  EXPECT_NEAR(p.eye.x, 0.4064f, 1e-5f);
  EXPECT_NEAR(p.eye.y, 58 * kInch, 1e-5f);
  EXPECT_NEAR(p.roll, -10 * kPi / 180, 1e-5f);
  ViewInputs body = standing(m);
  body.body_camera = true;
  EXPECT_EQ(view_pose(body).eye.x, 0.0f);
  EXPECT_EQ(view_pose(body).roll, 0.0f);

  // Standing still: no bob; the eye sits exactly at eye height.
  m.lean = 0.0f;
  m.bob_phase = 0.3f;
  p = view_pose(standing(m));
  EXPECT_EQ(p.eye, glm::vec3(0, 60 * kInch, 0));

  // Sprinting at 300 in/s: lateral amplitude 6 in at the phase where sin(theta) = 1.
  m.sprinting = true;
  m.velocity = {300 * kInch, 0, 0};
  m.bob_phase = 0.25f * 255.0f / 256.0f;
  p = view_pose(standing(m));
  EXPECT_NEAR(p.eye.x / kInch, 6.0f, 0.01f);

  // Dead: 8 in above the body, rolled 0.6 rad, no bob.
  ViewInputs dead = standing(m);
  dead.death_view = true;
  dead.feel_pitch = 0.2f;
  p = view_pose(dead);
  EXPECT_NEAR(p.eye.y, 8 * kInch, 1e-6f);
  EXPECT_NEAR(p.eye.x, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p.roll, 0.6f);
  EXPECT_FLOAT_EQ(p.pitch, 0.0f);
}

// The bob's rates by stance and sprint, and their caps: at this phase the
// sideways wave is at its peak and the upward one at 0.2.
TEST(PlayerView, ViewBobRatesAndCaps) {
  struct Case {
    std::uint8_t stance;
    bool sprinting;
    float speed;                  // in/s
    float side, up;               // inches
    float yaw_degrees, pitch_degrees;
  };
  const Case cases[] = {
      {0, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {0, false, 100.0f, 0.7f, 0.105f, 0.7f, 0.105f},
      {0, true, 100.0f, 2.0f, 0.21f, 2.0f, 0.21f},
      {1, false, 100.0f, 0.75f, 0.1125f, 0.75f, 0.1125f},
      {1, true, 100.0f, 0.75f, 0.1125f, 0.75f, 0.1125f},  // the stance's rates win over sprinting
      {2, false, 100.0f, 2.0f, 0.075f, 2.0f, 0.075f},
      {0, true, 2000.0f, 8.0f, 1.2f, 40.0f, 4.2f},   // offsets capped at 8 in, angles not yet
      {2, false, 4000.0f, 8.0f, 1.2f, 45.0f, 3.0f},  // both capped
  };
  for (const Case& c : cases) {
    movement::Mover m;
    m.stance = c.stance;
    m.sprinting = c.sprinting;
    m.velocity = {c.speed * kInch * 0.6f, 5.0f, c.speed * kInch * 0.8f};  // vertical speed does not bob
    m.bob_phase = 0.25f * 255.0f / 256.0f;
    const ViewBob b = view_bob(m);
    const auto where = ::testing::Message() << int(c.stance) << " " << c.sprinting << " " << c.speed;
    EXPECT_NEAR(b.side / kInch, c.side, 1e-3f) << where;
    EXPECT_NEAR(b.up / kInch, c.up, 1e-3f) << where;
    EXPECT_NEAR(b.yaw_degrees, c.yaw_degrees, 1e-3f) << where;
    EXPECT_NEAR(b.pitch_degrees, c.pitch_degrees, 1e-3f) << where;
  }
}

TEST(PlayerView, FieldOfViewTimeConstant) {
  // 63.2 % of a change in 50 ms whatever the frame rate.
  for (int frames : {3, 6, 50}) {
    float fov = 1.0f;
    for (int i = 0; i < frames; ++i) fov = smooth_fov(fov, 2.0f, 0.05f / frames);
    EXPECT_NEAR(fov - 1.0f, 0.632f, 0.001f) << frames;
  }
  // Yaw 0 with no pitch looks along -z; pitch turns it up.
  const glm::vec3 f = camera_rotation(0.0f, 0.3f, 0.0f) * glm::vec3(0, 0, -1);
  EXPECT_NEAR(f.y, std::sin(0.3f), 1e-5f);
  EXPECT_NEAR(f.z, -std::cos(0.3f), 1e-5f);
}

}  // namespace
}  // namespace player

// A slot camera and a dead local pawn waiting for the next round.
namespace player {
namespace {

// The name the HUD's notice shows this frame, read where the HUD reads it.
struct Named {
  std::optional<std::string> name;
};
void name_as_the_hud_does(eng::World& world) {
  std::optional<std::string> name;
  for (auto [e, slot, watched] : world.query<const splitscreen::LocalSlot, const Spectating>())
    if (slot.slot == 0) name = watched.name;
  world.resource_mut<Named>().name = name;
}

struct SpectateScene {
  eng::App app;
  eng::Entity me, camera;
  SpectateScene() {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    // As the game runs them: the teammate chosen in the frame's update, the
    // camera placed after it; between them the HUD reads whom it names.
    app.insert_resource(Named{});
    app.add_systems(eng::Update, {follow_teammates, name_as_the_hud_does}).chain();
    app.add_systems(eng::PostUpdate, update_player_camera);
    auto& w = app.world();
    camera = w.spawn(splitscreen::SlotCamera{0}, eng::Transform{}, eng::PerspectiveProjection{});
    me = pawn(5, combat::Team::Allies, {0, 0, 0});
    w.insert(me, splitscreen::LocalSlot{0}, splitscreen::PlayerInput{},
             movement::Dead{std::nullopt, std::numeric_limits<float>::infinity(), false});
  }
  eng::Entity pawn(std::uint32_t id, combat::Team team, glm::vec3 at) {
    combat::Pawn p;
    p.id = id;
    p.team = team;
    p.name = "p" + std::to_string(id);
    eng::Transform tf;
    tf.translation = at;
    return app.world().spawn(p, tf, movement::Mover{}, movement::ViewAngles{}, weapons::WeaponState{});
  }
  glm::vec3 camera_at() const { return app.world().get<eng::Transform>(camera)->translation; }
  void click() {
    auto* in = app.world().get_mut<splitscreen::PlayerInput>(me);
    in->mouse.press(eng::MouseButton::left());
    app.update();
    in = app.world().get_mut<splitscreen::PlayerInput>(me);
    in->mouse.release_all();
    in->mouse.clear();
  }
};

TEST(PlayerSpectate, FollowsTeammatesInPawnOrder) {
  SpectateScene s;
  s.pawn(7, combat::Team::Allies, {7, 0, 0});
  s.pawn(3, combat::Team::Allies, {3, 0, 0});
  s.pawn(4, combat::Team::Axis, {4, 0, 0});  // an enemy is never followed
  const float eye = movement::Mover{}.eye_height;
  s.app.update();
  EXPECT_EQ(s.camera_at(), glm::vec3(3, eye, 0));
  s.click();
  EXPECT_EQ(s.camera_at(), glm::vec3(7, eye, 0));
  s.app.update();
  EXPECT_EQ(s.camera_at(), glm::vec3(7, eye, 0));
  s.click();
  EXPECT_EQ(s.camera_at(), glm::vec3(3, eye, 0));
  ASSERT_TRUE(s.app.world().get<Spectating>(s.me));
  EXPECT_EQ(s.app.world().get<Spectating>(s.me)->name, "p3");
}

// The notice names the teammate whose eye the view is at, in the same
// frame: when the followed teammate dies, and when Fire hands the view on.
TEST(PlayerSpectate, TheNoticeNamesTheTeammateTheViewIsAtInTheSameFrame) {
  SpectateScene s;
  const eng::Entity p3 = s.pawn(3, combat::Team::Allies, {3, 0, 0});
  s.pawn(7, combat::Team::Allies, {7, 0, 0});
  s.pawn(9, combat::Team::Allies, {9, 0, 0});
  const float eye = movement::Mover{}.eye_height;
  const auto named = [&] { return s.app.world().resource<Named>().name.value_or("nobody"); };
  s.app.update();
  EXPECT_EQ(s.camera_at(), glm::vec3(3, eye, 0));
  EXPECT_EQ(named(), "p3");
  struct Step {
    const char* what;
    bool click;
    float x;
    const char* name;
  } steps[] = {
      {"Fire", true, 7, "p7"},
      {"Fire again", true, 9, "p9"},
      {"Fire round to the first", true, 3, "p3"},
  };
  for (const Step& step : steps) {
    if (step.click) s.click();
    EXPECT_EQ(s.camera_at(), glm::vec3(step.x, eye, 0)) << step.what;
    EXPECT_EQ(named(), step.name) << step.what;
  }
  // The followed teammate dies: in that frame the view and the notice move on together.
  s.app.world().insert(p3, movement::Dead{std::nullopt, std::numeric_limits<float>::infinity(), false});
  s.app.update();
  EXPECT_EQ(s.camera_at(), glm::vec3(7, eye, 0));
  EXPECT_EQ(named(), "p7");
}

// A teammate who is a local player is named as the HUD names him, by the
// profile he plays as; a teammate who is not keeps his pawn's name.
TEST(PlayerSpectate, ALocalTeammateIsNamedByTheProfileHePlaysAs) {
  SpectateScene s;
  const eng::Entity second = s.pawn(3, combat::Team::Allies, {3, 0, 0});
  s.app.world().insert(second, splitscreen::LocalSlot{1});
  s.pawn(7, combat::Team::Allies, {7, 0, 0});
  ui::ShownNames names;
  names.slots[0] = "[TW] Corvin";
  names.slots[1] = "Wrenna";
  s.app.insert_resource(names);
  const auto named = [&] { return s.app.world().resource<Named>().name.value_or("nobody"); };
  s.app.update();
  EXPECT_EQ(named(), "Wrenna");
  s.click();
  EXPECT_EQ(named(), "p7");
}

// Two matches in one process, one of them split screen: each local player
// keeps the name of the teammate its own camera follows, and a player who
// lives follows nobody.
TEST(RecordsPerApp, EachLocalPlayerKeepsWhomItsCameraFollows) {
  SpectateScene a, b;
  a.pawn(3, combat::Team::Allies, {3, 0, 0});
  b.pawn(8, combat::Team::Allies, {8, 0, 0});
  // b's second slot: dead on the other side, following its own teammate.
  b.app.world().spawn(splitscreen::SlotCamera{1}, eng::Transform{}, eng::PerspectiveProjection{});
  const eng::Entity second = b.pawn(6, combat::Team::Axis, {6, 0, 0});
  b.app.world().insert(second, splitscreen::LocalSlot{1}, splitscreen::PlayerInput{},
                       movement::Dead{std::nullopt, std::numeric_limits<float>::infinity(), false});
  b.pawn(9, combat::Team::Axis, {9, 0, 0});
  for (int round = 0; round < 2; ++round)
    for (SpectateScene* s : {&a, &b}) s->app.update();
  const auto watched = [](const SpectateScene& s, eng::Entity e) {
    const Spectating* f = s.app.world().get<Spectating>(e);
    return f ? std::optional<std::string>(f->name) : std::nullopt;
  };
  EXPECT_EQ(watched(a, a.me), std::optional<std::string>("p3"));
  EXPECT_EQ(watched(b, b.me), std::optional<std::string>("p8"));
  EXPECT_EQ(watched(b, second), std::optional<std::string>("p9"));
  // Back to life: the camera follows nobody, in that app alone.
  a.app.world().remove<movement::Dead>(a.me);
  for (SpectateScene* s : {&a, &b}) s->app.update();
  EXPECT_EQ(watched(a, a.me), std::nullopt);
  EXPECT_EQ(watched(b, b.me), std::optional<std::string>("p8"));
}

TEST(PlayerSpectate, ChoosingAClassNeitherFollowsNorShowsTheDeathView) {
  SpectateScene s;
  s.pawn(3, combat::Team::Allies, {3, 0, 0});
  s.app.world().insert(s.me, player::AwaitingClass{});
  s.app.update();
  EXPECT_EQ(s.camera_at(), glm::vec3(0, movement::Mover{}.eye_height, 0));
}

TEST(PlayerSpectate, WithoutTeammatesTheDeathViewShows) {
  SpectateScene s;
  s.pawn(4, combat::Team::Axis, {4, 0, 0});
  s.app.update();
  EXPECT_NEAR(s.camera_at().y, 8 * 0.0254f, 1e-6f);
  EXPECT_EQ(s.camera_at().x, 0.0f);
}

}  // namespace
}  // namespace player

// The first-person feel's outputs on a living local pawn's camera.
namespace player {
namespace {

struct FeelScene {
  eng::App app;
  eng::Entity me, camera, vm_camera;
  FeelScene(bool dead, float zoom_fov) {
    app.insert_resource(eng::TimeUpdateStrategy::manual_step(std::chrono::milliseconds(16)));
    app.add_systems(eng::Update, update_player_camera);
    auto& w = app.world();
    camera = w.spawn(splitscreen::SlotCamera{0}, eng::Transform{}, eng::PerspectiveProjection{});
    vm_camera = w.spawn(splitscreen::SlotViewModelCamera{0}, eng::PerspectiveProjection{});
    combat::Pawn p;
    p.id = 1;
    weapons::WeaponState ws;
    if (zoom_fov > 0.0f) {
      auto gun = std::make_shared<weapons::WeaponStats>();
      gun->ads_zoom_fov = zoom_fov;
      ws.stats = gun;
    }
    me = w.spawn(p, eng::Transform{}, movement::Mover{}, movement::ViewAngles{0.4f, 0.1f}, ws,
                 splitscreen::LocalSlot{0});
    if (dead) w.insert(me, movement::Dead{std::nullopt, 5.0f, false});
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) app.update();
  }
  const eng::Transform& cam() const { return *app.world().get<eng::Transform>(camera); }
  float fov() const { return app.world().get<eng::PerspectiveProjection>(camera)->fov_y; }
  float vm_fov() const { return app.world().get<eng::PerspectiveProjection>(vm_camera)->fov_y; }
};

TEST(PlayerView, FeelOffsetsReachTheCamera) {
  ViewFeel feel;
  feel.height = 0.05f;
  feel.pitch = -0.03f;
  feel.roll = 0.02f;
  feel.fov_punch = 4.0f;  // degrees
  constexpr float kDeg = kPi / 180.0f;

  struct Case {
    const char* name;
    bool dead;
    float zoom_fov;  // the weapon's aim zoom field of view; 0 without a weapon
    bool applied;
    bool vm_punched;  // the view model takes the world camera's field of view as it is
  };
  const Case cases[] = {{"alive, no weapon", false, 0.0f, true, true},
                        {"alive, zooming weapon", false, 50.0f, true, false},
                        {"death view", true, 50.0f, false, false}};
  for (const Case& c : cases) {
    FeelScene plain(c.dead, c.zoom_fov), felt(c.dead, c.zoom_fov);
    felt.app.world().insert(felt.me, feel);
    plain.run(200);
    felt.run(200);
    const float k = c.applied ? 1.0f : 0.0f;
    EXPECT_NEAR(felt.cam().translation.y - plain.cam().translation.y, k * feel.height, 1e-5f) << c.name;
    EXPECT_NEAR(felt.fov() - plain.fov(), k * feel.fov_punch * kDeg, 1e-4f) << c.name;
    // A zooming view model leaves the punch out of its own field of view.
    EXPECT_NEAR(felt.vm_fov() - plain.vm_fov(), c.vm_punched ? feel.fov_punch * kDeg : 0.0f, 1e-4f) << c.name;
    if (!c.applied) {
      EXPECT_EQ(felt.cam().rotation, plain.cam().rotation) << c.name;
      continue;
    }
    const glm::quat want = camera_rotation(0.4f, 0.1f + feel.pitch, feel.roll);
    EXPECT_NEAR(std::fabs(glm::dot(felt.cam().rotation, want)), 1.0f, 1e-5f) << c.name;
    EXPECT_LT(std::fabs(glm::dot(plain.cam().rotation, want)), 1.0f - 1e-5f) << c.name;
  }
}

}  // namespace
}  // namespace player
