// Keys and pad to the mover's input, and auto-lean round a wall's edge in
// a small collision world.
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/physics/collision_world.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/player/input.hpp"

namespace player {
namespace {

namespace ph = eng::physics;
using eng::KeyCode;
constexpr float kInch = 0.0254f;

// Keys held from an earlier frame, and keys pressed this frame (held too).
splitscreen::PlayerInput keys(std::initializer_list<KeyCode> held, std::initializer_list<KeyCode> pressed = {}) {
  splitscreen::PlayerInput in;
  for (KeyCode k : held)
    if (std::find(pressed.begin(), pressed.end(), k) == pressed.end()) in.keys.press(k);
  in.keys.clear();
  for (KeyCode k : pressed) in.keys.press(k);
  return in;
}

TEST(PlayerInputMapping, KeysAndPadToMoveInput) {
  struct Case {
    const char* what;
    splitscreen::PlayerInput input;
    std::uint8_t toggle_before, pawn_stance;
    float forward, right;
    std::uint8_t stance;
    bool jump, sprint;
  };
  splitscreen::PlayerInput pad;
  pad.move = {0.6f, 0.8f};
  splitscreen::PlayerInput pad_push = keys({KeyCode::KeyW});
  pad_push.move = {0.0f, 0.7f};
  splitscreen::PlayerInput latch;
  latch.sprint_latch = true;
  latch.move = {0, 1};
  const Case cases[] = {
      {"W forward", keys({KeyCode::KeyW}), 0, 0, 1, 0, 0, false, false},
      {"W and S cancel", keys({KeyCode::KeyW, KeyCode::KeyS}), 0, 0, 0, 0, 0, false, false},
      {"A strafes left", keys({KeyCode::KeyA}), 0, 0, 0, -1, 0, false, false},
      {"pad stick", pad, 0, 0, 0.8f, 0.6f, 0, false, false},
      {"key and pad add up to 1", pad_push, 0, 0, 1, 0, 0, false, false},
      {"C and Control together go prone", keys({}, {KeyCode::KeyC, KeyCode::ControlLeft}), 0, 0, 0, 0, 2, false, false},
      {"C again stands", keys({}, {KeyCode::KeyC}), 1, 1, 0, 0, 0, false, false},
      {"Space while prone crouches", keys({KeyCode::Space}, {KeyCode::Space}), 2, 2, 0, 0, 1, false, false},
      {"Space while crouched stands", keys({KeyCode::Space}, {KeyCode::Space}), 1, 1, 0, 0, 0, false, false},
      {"Space standing jumps", keys({KeyCode::Space}, {KeyCode::Space}), 0, 0, 0, 0, 0, true, false},
      {"held Space jumps", keys({KeyCode::Space}), 0, 0, 0, 0, 0, true, false},
      {"sprinting forward stands up", keys({KeyCode::KeyW, KeyCode::ShiftLeft}), 1, 1, 1, 0, 0, false, true},
      {"sprint latch", latch, 2, 2, 1, 0, 0, false, true},
      {"sprint backwards keeps the crouch", keys({KeyCode::KeyS, KeyCode::ShiftLeft}), 1, 1, -1, 0, 1, false, true},
  };
  for (const Case& c : cases) {
    std::uint8_t toggle = c.toggle_before;
    const movement::MoveInput m = key_move_input(c.input, toggle, c.pawn_stance, 0.8f);
    EXPECT_FLOAT_EQ(m.forward, c.forward) << c.what;
    EXPECT_FLOAT_EQ(m.right, c.right) << c.what;
    EXPECT_EQ(m.stance, c.stance) << c.what;
    EXPECT_EQ(toggle, c.stance) << c.what;
    EXPECT_EQ(m.jump, c.jump) << c.what;
    EXPECT_EQ(m.sprint, c.sprint) << c.what;
    EXPECT_FLOAT_EQ(m.speed_scale, 0.8f) << c.what;
    EXPECT_EQ(m.lean, 0.0f) << c.what;
  }
}

TEST(PlayerInputMapping, WeaponFlags) {
  splitscreen::PlayerInput in = keys({}, {KeyCode::KeyR});
  in.mouse.press(eng::MouseButton::left());
  weapons::WeaponInput w = key_weapon_input(in);
  EXPECT_TRUE(w.fire);
  EXPECT_FALSE(w.aim);
  EXPECT_TRUE(w.reload);
  EXPECT_FALSE(w.inspect);
  in = keys({KeyCode::KeyR});  // held, not pressed this frame
  in.mouse.press(eng::MouseButton::right());
  w = key_weapon_input(in);
  EXPECT_TRUE(w.aim);
  EXPECT_FALSE(w.reload);
}

// A wall whose edge lies `edge_x` metres right of the eye (x grows to the
// right at yaw 0), ahead along -z: the wall covers x < edge_x.
struct WallEdge {
  ph::CollisionWorld world;
  explicit WallEdge(float edge_x) {
    ph::BodyDesc d;
    d.shape = ph::Shape::box({1.0f, 2.0f, 0.1f});
    d.pose.position = {edge_x - 1.0f, 1.5f, -0.4f};
    d.layers = {0x2, 0};
    EXPECT_TRUE(world.add(eng::Entity{1, 0}, d).has_value());
  }
};

TEST(AutoLean, ProbeAtAWallsEdge) {
  const AutoLeanTuning t;  // the plain tunables: reach 22, shoulder 10, margin 3, deadband 5
  const glm::vec3 eye(0, 1.524f, 0);
  struct Case {
    float edge_inches;  // of the wall's edge, right of the eye (the wall on the left)
    float lean;
  };
  const Case cases[] = {
      {-1.5f, 0.0f},    // the eye already past the edge: need 1 in, within the deadband
      {2.5f, 0.0f},     // need 5 in: not above the deadband
      {6.5f, 0.5625f},  // need 9 in: lean right
      {30, 0.0f},       // both probes blocked: a wall straight ahead
      {-30, 0.0f},      // neither probe blocked: open space
  };
  for (const Case& c : cases) {
    WallEdge w(c.edge_inches * kInch);
    EXPECT_NEAR(auto_lean_probe(w.world, eye, 0.0f, 0.0f, t), c.lean, 1e-4f) << c.edge_inches;
  }
  // Mirrored: the wall on the right leans left.
  ph::CollisionWorld mirror;
  ph::BodyDesc d;
  d.shape = ph::Shape::box({1.0f, 2.0f, 0.1f});
  d.pose.position = {-6.5f * kInch + 1.0f, 1.5f, -0.4f};
  d.layers = {0x2, 0};
  ASSERT_TRUE(mirror.add(eng::Entity{1, 0}, d).has_value());
  EXPECT_NEAR(auto_lean_probe(mirror, eye, 0.0f, 0.0f, t), -0.5625f, 1e-4f);

  // A wall just past the reach is found once a lean is under way (reach x 1.3).
  ph::CollisionWorld far;
  d.pose.position = {6.5f * kInch - 1.0f, 1.5f, -0.1f - 25 * kInch};
  ASSERT_TRUE(far.add(eng::Entity{1, 0}, d).has_value());
  EXPECT_EQ(auto_lean_probe(far, eye, 0.0f, 0.0f, t), 0.0f);
  EXPECT_GT(auto_lean_probe(far, eye, 0.0f, 0.5f, t), 0.0f);
}

TEST(AutoLean, NewLeanWaitsForTheHold) {
  AutoLeanSlot slot;
  EXPECT_EQ(auto_lean_gate(slot, 0.5f, true, 10.0f, 0.35f), 0.0f);
  EXPECT_EQ(auto_lean_gate(slot, 0.5f, true, 10.2f, 0.35f), 0.0f);
  EXPECT_EQ(auto_lean_gate(slot, 0.5f, true, 10.36f, 0.35f), 0.5f);
  // Under way it follows the probe at once.
  EXPECT_EQ(auto_lean_gate(slot, 0.7f, true, 10.4f, 0.35f), 0.7f);
  // Not allowed (sprinting, prone, networked, switched off): 0 and the hold ends.
  EXPECT_EQ(auto_lean_gate(slot, 0.7f, false, 10.5f, 0.35f), 0.0f);
  EXPECT_EQ(auto_lean_gate(slot, 0.7f, true, 10.6f, 0.35f), 0.0f);
}

// Auto-lean holds off only while the pawn sprints: the sprint key held
// without a sprint (standing still, or as the hold-breath key while aiming)
// leaves it on.
TEST(AutoLean, OnlyARunningSprintStopsIt) {
  struct Case {
    const char* what;
    bool shift_held, sprinting;
    float lean;
  };
  const Case cases[] = {{"aiming", false, false, 0.5625f},
                        {"aiming with the sprint key held, not sprinting", true, false, 0.5625f},
                        {"sprinting", true, true, 0.0f}};
  for (const Case& c : cases) {
    eng::World w;
    w.insert_resource(eng::Time{});
    w.insert_resource(ph::SpatialQuery{});
    {
      ph::BodyDesc d;
      d.shape = ph::Shape::box({1.0f, 2.0f, 0.1f});
      d.pose.position = {6.5f * kInch - 1.0f, 1.5f, -0.4f};
      d.layers = {0x2, 0};
      ASSERT_TRUE(w.resource_mut<ph::SpatialQuery>().world().add(eng::Entity{1000, 0}, d).has_value());
    }
    splitscreen::PlayerInput in = keys(c.shift_held ? std::initializer_list<KeyCode>{KeyCode::ShiftLeft}
                                                    : std::initializer_list<KeyCode>{});
    in.active = true;
    in.mouse.press(eng::MouseButton::right());
    movement::Mover mover;
    mover.sprinting = c.sprinting;
    const eng::Entity e = w.spawn(splitscreen::LocalSlot{0}, in, eng::Transform{}, mover, movement::ViewAngles{},
                                  weapons::WeaponState{}, movement::MoveInput{}, weapons::WeaponInput{});
    // The aim is held past the hold time before a new lean is given.
    for (int frame = 0; frame < 3; ++frame) {
      w.resource_mut<eng::Time>().advance_virtual(std::chrono::milliseconds(200));
      w.resource_mut<eng::Time>().view_virtual();
      player_input(w);
    }
    EXPECT_NEAR(w.get<movement::MoveInput>(e)->lean, c.lean, 1e-4f) << c.what;
  }
}

int g_driver_asked = 0;
bool driver_fires() {
  ++g_driver_asked;
  return true;
}

// A developer driver's trigger reaches the first slot's pawn alone, and only
// while its input counts; the driver is asked once for that pawn.
TEST(PlayerInputMapping, DriverFirePressesTheFirstSlot) {
  struct Case {
    const char* what;
    std::uint64_t slot;
    bool active;
    bool fired;
    int asked;
  };
  const Case cases[] = {{"the first slot", 0, true, true, 1},
                        {"the first slot while its input does not count", 0, false, false, 0},
                        {"the second slot", 1, true, false, 0}};
  for (const Case& c : cases) {
    eng::World w;
    splitscreen::PlayerInput in;
    in.active = c.active;
    const eng::Entity e = w.spawn(splitscreen::LocalSlot{c.slot}, in, eng::Transform{}, movement::Mover{},
                                  movement::ViewAngles{}, weapons::WeaponState{}, movement::MoveInput{},
                                  weapons::WeaponInput{});
    g_driver_asked = 0;
    press_first_slot_fire(w, driver_fires);
    EXPECT_EQ(w.get<weapons::WeaponInput>(e)->fire, c.fired) << c.what;
    EXPECT_EQ(g_driver_asked, c.asked) << c.what;
  }
}

}  // namespace
}  // namespace player
