/*
 * Plays the rifle-burst and weapon-effects scenes with no running game. Its loops step a made-up
 * clock from 5 s at 60 frames a second, ask the scene's drive what the player does, turn a held
 * trigger into shots 0.1 s apart and feed those to the scene's capture step. The drive is asked
 * before the step, so a shot changes the drive's answer from the next frame on. The gathered names
 * and times are then compared with the timetable. Other tests set the scene state by hand, or add
 * scenes through environment variables.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/app.hpp"
#include "game/harness/fx/fx_scenes.hpp"

namespace harness::fx {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kShotFrames = 6;  // an automatic rifle's time between shots: 0.1 s

struct Taken {
  std::string name;
  double at;
};

// Frames of a run whose rifle shoots whenever the drive holds the trigger and
// the last shot is 0.1 s old; returns the captures and the exit time.
std::vector<Taken> run_burst(BurstScene& s, double& exit_at) {
  std::vector<Taken> taken;
  int next_shot = 0;
  // Stays -1 if 20 s (1200 frames) pass without an exit, so the caller's check of the exit time
  // fails instead of the loop running on.
  exit_at = -1;
  for (int f = 0; f < 60 * 20; ++f) {
    const double t = 5.0 + f * kFrame;
    const BurstDrive d = burst_drive(s, t);
    if (d.exit) {
      exit_at = t;
      break;
    }
    std::uint32_t fired = 0;
    // The rate is kept in whole frames, so no rounding builds up: a shot at frame 60 (6.0 s) lets
    // the next one go at frame 66. After a pause next_shot lies in the past and the first held
    // frame shoots at once.
    if (d.fire && f >= next_shot) fired = 1, next_shot = f + kShotFrames;
    for (std::string& n : burst_capture_step(s, fired, t)) taken.push_back({std::move(n), t});
  }
  return taken;
}

TEST(FxBurstScene, CapturesFollowTheTwoBursts) {
  BurstScene s;
  double exit_at = 0;
  const std::vector<Taken> taken = run_burst(s, exit_at);
  ASSERT_TRUE(s.started);
  ASSERT_TRUE(s.second_started);
  EXPECT_EQ(s.shots, 10u);
  EXPECT_EQ(s.second_shots, 10u);
  // Ten shots 0.1 s apart from 6 s; the second burst from 2.5 s after the first's tenth shot.
  EXPECT_NEAR(s.start, 6.9, 2 * kFrame);
  EXPECT_NEAR(s.second_start, s.start + 2.5 + 0.9, 0.1 + 2 * kFrame);
  struct Want {
    const char* name;
    double at;  // seconds after the first burst's start, or absolute when `absolute`
    bool absolute;
  };
  const Want want[] = {
      {"burst_mid", 6.4, true}, {"wisp_0.3s", 0.3, false}, {"wisp_1s_moved", 1.0, false}, {"floor_2s", 2.2, false},
      {"third_floor", -1, false},
  };
  // The sizes must agree before the loop, which uses the same index for both lists.
  ASSERT_EQ(taken.size(), std::size(want));
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i].name, want[i].name) << i;
    // third_floor belongs to the second burst's clock, so its time is checked after the loop
    // against second_start.
    if (want[i].at < 0) continue;
    const double at = want[i].absolute ? want[i].at : s.start + want[i].at;
    EXPECT_GE(taken[i].at, at - 2 * kFrame) << want[i].name;
    EXPECT_LE(taken[i].at, at + 2 * kFrame) << want[i].name;
  }
  EXPECT_NEAR(taken.back().at, s.second_start + 2.0, kFrame + 1e-9);
  EXPECT_NEAR(exit_at, s.second_start + 3.0, kFrame + 1e-9);
}

TEST(FxBurstScene, DriveAfterTheFirstBurst) {
  struct Case {
    double after;  // seconds after the first burst's start
    bool second_started;
    float pitch, yaw_turn;
    bool move, fire;
  };
  // The expected turns lie on a ramp of 50 degrees a second from 0.3 s: 0.5 s gives (0.5 - 0.3) *
  // 50 = 10 degrees, and 0.9 s would give 30 but is held at 20.
  const Case cases[] = {
      {0.1, false, 4, 0, false, false},   {0.31, false, 4, 0.5, true, false},    {0.5, false, 4, 10, true, false},
      {0.65, false, 4, 17.5, false, false}, {0.9, false, 4, 20, false, false}, {1.3, false, 55, 20, false, false},
      {2.6, false, 40, 20, false, true},  {2.6, true, 40, 20, false, false},
  };
  for (const Case& c : cases) {
    BurstScene s;
    // Puts the scene straight into the state that ten counted shots leave, so each case depends on
    // the time alone. The second start, 9.6, is the same moment as the cases at 2.6 s.
    s.shots = 10, s.started = true, s.start = 7.0;
    s.second_started = c.second_started, s.second_start = 9.6;
    const BurstDrive d = burst_drive(s, s.start + c.after);
    ASSERT_TRUE(d.pitch);
    EXPECT_FLOAT_EQ(*d.pitch, c.pitch) << c.after;
    EXPECT_NEAR(d.yaw_turn, c.yaw_turn, 1e-4f) << c.after;
    EXPECT_EQ(d.move, c.move) << c.after;
    EXPECT_EQ(d.fire, c.fire) << c.after;
    EXPECT_FALSE(d.exit) << c.after;
  }
  BurstScene before;
  EXPECT_FALSE(burst_drive(before, 5.9).fire) << "nothing before 6 s";
  EXPECT_TRUE(burst_drive(before, 6.0).fire);
  // Nine shots are one short of a burst, so the trigger must still be held.
  before.shots = 9;
  EXPECT_TRUE(burst_drive(before, 6.8).fire);
}

struct FireTaken {
  std::string name;
  double after;  // seconds since the clock started
  std::uint64_t frames;
};

TEST(FxFireScene, PhasesShotsAndAKill) {
  FireScene s;
  std::vector<FireTaken> taken;
  int next_shot = 0;
  double exit_at = -1, kill_at = -1;
  std::vector<double> shots;
  for (int f = 0; f < 60 * 10; ++f) {
    const double t = 5.0 + f * kFrame;
    const FireDrive d = fire_drive(s, t);
    if (d.exit) {
      exit_at = t;
      break;
    }
    bool fired = false;
    if (d.fire && f >= next_shot) fired = true, next_shot = f + kShotFrames, shots.push_back(t);
    // The target dies a few frames after phase 2's shot.
    const bool killed = kill_at < 0 && t >= 9.55;
    if (killed) kill_at = t;
    for (const FireCapture& c : fire_capture_step(s, fired, killed, t)) {
      // Read after the step, so on the frame of a shot or kill that restarts the clock, the time
      // and frame count are already those of the new clock.
      taken.push_back({c.name, t - s.shot_time, s.frames});
      // Taken at the first frame that meets both its frame count and its delay.
      EXPECT_GE(s.frames, c.frames) << c.name;
      EXPECT_GE(t - s.shot_time, c.delay - 1e-4) << c.name;
      // Guards against late captures: either the frame count has just been reached or the delay
      // was passed within this frame. A delay of 0.08 s is met at frame 5 (0.083 s), and frame 6
      // (0.1 s) would be too late.
      EXPECT_TRUE(s.frames == c.frames || t - s.shot_time < c.delay - 1e-4 + kFrame) << c.name;
    }
  }
  const std::vector<std::string> want = {
      "view_flash",  "view_flash_2f",  "view_shell_80ms", "impact_150ms", "impact_600ms",
      "world_flash", "world_flash_1f", "world_flash_100ms", "world_shell_600ms",
      "blood_1f",    "kill",           "kill_80ms",         "kill_250ms",  // the kill drops blood_100ms and blood_300ms
      "blood_burst_end",
  };
  std::vector<std::string> names;
  for (const FireTaken& t : taken) names.push_back(t.name);
  EXPECT_EQ(names, want);
  // One shot each for phases 0 to 2 (the trigger let go once the shot is
  // seen), then 0.6 s of fire in phase 3.
  ASSERT_GE(shots.size(), 4u);
  EXPECT_NEAR(shots[0], 6.0, kFrame);
  EXPECT_NEAR(shots[1], 8.0, kFrame);
  EXPECT_NEAR(shots[2], 9.5, kFrame);
  // Shots at 11.0, 11.1 and so on to 11.5 make six; a seventh at 11.6 depends on how the end of
  // the 0.6 s rounds.
  EXPECT_GE(shots.size(), 3u + 6u);
  EXPECT_LE(shots.size(), 3u + 7u);
  EXPECT_NEAR(shots[3], 11.0, kFrame);
  ASSERT_EQ(taken.size(), want.size());
  EXPECT_EQ(taken[0].frames, 0u) << "the shot's own frame";
  EXPECT_EQ(taken[1].frames, 2u);
  EXPECT_EQ(taken[10].frames, 1u) << "the kill restarts the clock";
  EXPECT_NEAR(taken.back().after, 0.7, kFrame) << "the burst's later shots do not restart the clock";
  EXPECT_NEAR(exit_at, 13.5, kFrame);
}

TEST(FxFireScene, ViewAndAimFromBeforeEachPhase) {
  struct Case {
    double t;
    int phase;  // -1: no aim yet
  };
  // The aim switches 0.4 s ahead of a phase: 5.6 for the one at 6.0, 7.6 for 8.0 and 9.1 for 9.5.
  const Case cases[] = {{5.5, -1}, {5.6, 0}, {7.5, 0}, {7.6, 1}, {9.1, 2}, {10.7, 3}, {13.0, 3}};
  for (const Case& c : cases) {
    FireScene s;
    const FireDrive d = fire_drive(s, c.t);
    if (c.phase < 0) {
      EXPECT_EQ(d.aim, nullptr) << c.t;
      continue;
    }
    ASSERT_NE(d.aim, nullptr) << c.t;
    // Compares addresses, so fire_phases() has to hand out the same list on each call, not a fresh
    // copy.
    EXPECT_EQ(d.aim, &fire_phases()[c.phase]) << c.t;
  }
  EXPECT_TRUE(fire_phases()[1].third_person);
  EXPECT_FALSE(fire_phases()[2].pitch) << "phase 2 aims at the target";
  // A shot with nothing pending starts no clock.
  FireScene idle;
  EXPECT_TRUE(fire_capture_step(idle, true, false, 5.0).empty());
  EXPECT_FALSE(idle.shot);
}

TEST(FxFireScene, SwitchesAddTheirScenes) {
  struct Case {
    const char* value;  // nullptr: unset
    bool added;
  };
  // Being set is what counts, not the value: "0" and the empty text add the scene too.
  const Case cases[] = {{nullptr, false}, {"0", true}, {"1", true}, {"shots/fx", true}, {"", true}};
  for (const char* var : {"TARNWICK_FXBURST", "TARNWICK_FXTEST"}) {
    for (const Case& c : cases) {
      if (c.value) {
        setenv(var, c.value, 1);
      } else {
        unsetenv(var);
      }
      // A new app for each case, so a scene added by the case before cannot be found here.
      eng::App app;
      EXPECT_EQ(add_fire_scenes(app), c.added) << var << "=" << (c.value ? c.value : "(unset)");
      const std::string* folder = nullptr;
      if (const auto* b = app.world().try_resource<BurstScene>()) folder = &b->folder;
      if (const auto* f = app.world().try_resource<FireScene>()) folder = &f->folder;
      ASSERT_EQ(folder != nullptr, c.added) << var;
      if (folder) {
        EXPECT_EQ(*folder, c.value) << var << ": the value is the output folder";
      }
      const bool burst = app.world().try_resource<BurstScene>() != nullptr;
      EXPECT_EQ(burst, c.added && std::string(var) == "TARNWICK_FXBURST") << var;
    }
    // The last case leaves the variable set to empty text, which would still add its scene while
    // the next variable is tested.
    unsetenv(var);
  }
}

}  // namespace
}  // namespace harness::fx
