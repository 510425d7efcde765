#include "game/first_person/live_hands/dynamics.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace first_person::live_hands {
namespace {

LiveHands fresh() {
  LiveHands h;
  h.random = 12345;
  h.seeded = true;
  h.reach = 24;
  h.next_fidget = 1000;  // no fidget during these runs
  h.last_shot = -100;
  h.was_grounded = true;
  return h;
}

struct Hands {
  LiveHands h = fresh();
  weapons::WeaponStats rifle;
  float now = 10.0f;
  HandFrame frame(float dt = 0.016f) {
    HandFrame f;
    f.now = now;
    f.frame_dt = dt;
    f.record = &rifle;
    return f;
  }
  void step(HandFrame f) {
    live_hands_step(h, f);
    now += f.frame_dt;
  }
  void fire(std::uint32_t& shots, int n) {
    for (int i = 0; i < n; ++i) {
      HandFrame f = frame();
      f.shots = ++shots;
      step(f);
    }
  }
  void idle(float seconds) {
    for (float t = 0; t < seconds; t += 0.016f) step(frame());
  }
};

TEST(LiveHandsStep, FirstSightOfACounterFiresNothing) {
  Hands r;
  HandFrame f = r.frame();
  f.shots = 50;
  r.step(f);
  EXPECT_EQ(r.h.burst_shots, 0u);
  EXPECT_EQ(r.h.gun_kick.v, glm::vec3(0.0f));
  // A weapon change fires nothing either.
  weapons::WeaponStats other;
  HandFrame g = r.frame();
  g.record = &other;
  g.shots = 52;
  r.step(g);
  EXPECT_EQ(r.h.burst_shots, 0u);
  // The same weapon again: two new shots are two impulses.
  HandFrame k = r.frame();
  k.record = &other;
  k.shots = 54;
  r.step(k);
  EXPECT_EQ(r.h.burst_shots, 2u);
  EXPECT_LT(r.h.gun_kick.x.x, 0.0f);  // the muzzle kicks up
}

TEST(LiveHandsStep, BurstEndsStartGestures) {
  struct Case {
    int shots;
    std::int32_t gesture;
  };
  const Case cases[] = {{2, -1}, {3, 4}, {7, 4}, {8, 3}, {12, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shots);
    Hands r;
    std::uint32_t shots = 0;
    r.step(r.frame());  // the shot memory
    r.fire(shots, c.shots);
    r.idle(0.3f);
    EXPECT_EQ(r.h.burst_shots, 0u);
    EXPECT_EQ(r.h.gesture, c.gesture);
    if (c.gesture == 3) {
      EXPECT_GE(r.h.gesture_param, -3.0f);
      EXPECT_LT(r.h.gesture_param, 3.0f);
    }
  }
}

TEST(LiveHandsStep, BusyHandsStopAGestureWithoutTheWristBump) {
  Hands r;
  r.h.gesture = 3;
  r.h.gesture_end = r.now + 5;
  HandFrame f = r.frame();
  f.melee = true;
  r.step(f);
  EXPECT_EQ(r.h.gesture, -1);
  EXPECT_LT(std::abs(r.h.wrist_jitter[1].v.x), 1.0f);

  Hands s;  // a gesture that runs out bumps the left wrist
  s.h.gesture = 4;
  s.h.gesture_end = s.now;
  s.h.last_shot = s.now;  // still recent: blocked, so the end is seen
  s.step(s.frame());
  EXPECT_EQ(s.h.gesture, -1);
  EXPECT_GT(s.h.wrist_jitter[1].v.x, 3.0f);
}

TEST(LiveHandsStep, LandingFallTable) {
  struct Case {
    float vertical_speed, fall;
  };
  const Case cases[] = {{-5.08f, 1.0f}, {-2.54f, 0.5f}, {-15.24f, 3.0f}, {-40.0f, 3.0f}, {3.0f, 0.0f}, {0.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(landing_fall(c.vertical_speed), c.fall, 1e-5f) << c.vertical_speed;
}

TEST(LiveHandsStep, FrameStepBounds) {
  Hands a, b, z;
  HandFrame zero = z.frame(0.0f);
  zero.shots = 3;
  z.step(zero);
  EXPECT_EQ(z.h, fresh());  // nothing at all happens

  HandFrame fa = a.frame(0.2f), fb = b.frame(0.05f);
  fb.record = fa.record;
  a.step(fa);
  b.step(fb);
  EXPECT_EQ(a.h, b.h);  // a long frame is a 0.05 s frame
}

TEST(LiveHandsStep, AimCantTurnsNegativeOnceTheAimHolds) {
  Hands r;
  HandFrame f = r.frame();
  f.ads = 0.5f;
  r.step(f);
  EXPECT_GT(r.h.view_turn_out.z, 2.0f);
  HandFrame g = r.frame();
  g.ads = 0.5f;
  r.step(g);
  EXPECT_LT(r.h.view_turn_out.z, -2.0f);
}

TEST(LiveHandsStep, ReloadNotesFireOnceEach) {
  const Note notes[] = {{0.25f, "ClipOut"}, {0.5f, "clipin"}, {0.75f, "rechamber"}};
  LiveHands h;
  HandFrame f;
  f.clip_id = 7;
  f.clip_length = 2.0f;
  f.notes = notes;
  struct Case {
    const char* name;
    std::optional<std::pair<std::uint64_t, float>> memory;
    float time;
    std::vector<int> beats;
  };
  const Case cases[] = {
      {"first frame of a clip", std::nullopt, 1.0f, {0, 1}},
      {"a note at the previous time does not fire again", std::pair<std::uint64_t, float>{7, 1.0f}, 1.6f, {2}},
      {"a restarted clip fires from the beginning", std::pair<std::uint64_t, float>{7, 1.6f}, 0.6f, {0}},
      {"another clip", std::pair<std::uint64_t, float>{8, 0.4f}, 0.6f, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.clip_memory = c.memory;
    f.clip_time = c.time;
    EXPECT_EQ(reload_beats(h, f), c.beats);
  }
}

TEST(LiveHandsStep, WallFraction) {
  const glm::vec3 fwd(0, 0, -1);
  EXPECT_FLOAT_EQ(wall_fraction(0.3f, glm::vec3(0, 0, 1), true, fwd, 0.6f, 0.85f), 0.5f);
  EXPECT_FLOAT_EQ(wall_fraction(0.3f, glm::vec3(0.8f, 0, 0.6f), true, fwd, 0.6f, 0.85f), 1.0f);  // not square on
  EXPECT_FLOAT_EQ(wall_fraction(0.3f, glm::vec3(0, 0, 1), false, fwd, 0.6f, 0.85f), 1.0f);
  EXPECT_FLOAT_EQ(wall_fraction(std::nullopt, std::nullopt, true, fwd, 0.6f, 0.85f), 1.0f);
}

TEST(LiveHandsStep, AWallAheadPullsTheGunIn) {
  Hands r;
  for (int i = 0; i < 60; ++i) {
    HandFrame f = r.frame();
    f.wall = 0.4f;
    r.step(f);
  }
  EXPECT_GT(r.h.wall.x, 0.8f);
  EXPECT_LT(r.h.view_turn_out.x, -10.0f);  // muzzle up
  for (int i = 0; i < 120; ++i) r.step(r.frame());
  EXPECT_LT(r.h.wall.x, 0.1f);
}

// The switch settle comes when the raise of a switch ends: once for a
// completed switch, also when a new request turns the raise back into a
// drop, and not for a drop that ends without a raise.
TEST(LiveHandsStep, SwitchSettleComesWhenTheRaiseEnds) {
  struct Phase {
    bool switching, raising;
  };
  struct Case {
    const char* what;
    std::vector<Phase> phases;
    int settles;
  };
  const Case cases[] = {
      {"drop, raise, done", {{true, false}, {true, true}, {false, true}}, 1},
      {"drop, raise, dropped again, raise, done",
       {{true, false}, {true, true}, {true, false}, {true, true}, {false, true}},
       2},
      {"a drop that finds no weapon", {{true, false}, {false, false}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hands r;
    int settles = 0;
    for (const Phase& p : c.phases)
      for (int k = 0; k < 3; ++k) {
        HandFrame f = r.frame();
        f.has_loadout = true;
        f.switching = p.switching;
        f.switch_flag = p.raising;
        const float before = r.h.view_shift.v.x;
        r.step(f);
        // The settle pushes the view back by 6 at once; the springs alone
        // change the velocity far less in one frame.
        if (r.h.view_shift.v.x < before - 3.0f) ++settles;
      }
    EXPECT_EQ(settles, c.settles);
  }
}

}  // namespace
}  // namespace first_person::live_hands
