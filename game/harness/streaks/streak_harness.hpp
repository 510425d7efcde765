#pragma once
// The streak test harness (TARNWICK_STREAKTEST, its value the screenshot
// folder): once the local player is in the match it runs a fixed timed
// script that credits kills, calls the streaks in, aims, marks moments
// with a log line and a screenshot, and at its end logs the kill feed and
// quits. Three scripts: the default one (UAV, airstrike, helicopter), the
// laptop one (TARNWICK_STREAKTEST_LAPTOP) and the Sorrel one
// (TARNWICK_STREAKTEST_SORREL: care package and sentry gun).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"

namespace eng::physics {
class SpatialQuery;
}

namespace harness::streaks {

enum class StreakTestAction : std::uint8_t {
  CreditKills = 0,
  PressStreak = 1,
  PickStrikePoint = 2,
  PlaceCursor = 3,
  HoldFor = 4,
  CloseLaptopScreen = 5,
  HoldButton = 6,
  EndSelecting = 7,
  FollowHeli = 8,
  ShootHeli = 9,
  MarkOnHeliFire = 10,
  Mark = 11,
  PressStreakChoice = 12,
  WatchMarker = 13,
  WatchCourier = 14,
  WatchCrate = 15,
  WalkToCrate = 16,
  HoldUseOnCrate = 17,
  Click = 18,
  WalkThroughSentry = 19,
  PlaceSentry = 20,
  DummyBeforeSentry = 21,
  MarkOnSentryFire = 22,
  ShootSentry = 23,
  Finish = 24,
  ReturnToStart = 25,
};

struct StreakTestStep {
  float t = 0.0f;  // test seconds
  StreakTestAction action = StreakTestAction::Mark;
  std::uint8_t choice = 0;
  float amount = 0.0f;
  std::string name;
};

enum class Script : std::uint8_t { Default, Laptop, Sorrel };
// The Sorrel switch wins over the laptop switch.
Script script_choice(bool sorrel, bool laptop);
const std::vector<StreakTestStep>& script_steps(Script script);

// The steps due at test time `t` from `index` on (table order); the index
// moves past them.
std::vector<std::size_t> due_steps(std::span<const StreakTestStep> steps, std::size_t& index, float t);

// How far the script's clock is held back this frame: a due walk to the
// crate at `index` waits until the crate has settled, so the time is held at
// that step's (what `t` is past it); nothing otherwise.
float crate_wait(std::span<const StreakTestStep> steps, std::size_t index, float t, bool crate_settled);

// Yaw and pitch (radians) that look from `eye` towards `point`.
std::pair<float, float> look_angles(glm::vec3 eye, glm::vec3 point);

struct Clock {
  bool started = false;
  float start = 0.0f;
};
struct Nudging {
  bool active = false;
  glm::vec3 from{0.0f};
  glm::vec3 direction{0.0f};
  float until = 0.0f;
};
struct Fighting {
  std::uint32_t frames = 0, hands_up_frames = 0;
  std::uint32_t shots = 0, grenades = 0, swings = 0;
  std::optional<float> lock_off;
  bool lock_checked = false;
  std::uint32_t locked_shots = 0, later_shots = 0, player_shots = 0;
  bool reported = false;
};
struct Folder {
  std::string path;
};
struct Harness {
  std::optional<glm::vec3> aim;
  std::uint8_t look_mode = 0;
  bool follow_heli = false;
  std::optional<std::string> heli_mark, sentry_mark;
  std::size_t index = 0;
  float hold_until = 0.0f;
  float buttons_at = 0.0f;  // when a step last gave the player a streak
  std::optional<eng::Entity> dummy;
  bool dummy_called = false;
  // The sentry's test dummy, held at a spot in front of the gun until a time.
  std::optional<eng::Entity> sentry_dummy;
  // That dummy, kept after its hold ends: it fires the rocket at the gun.
  std::optional<eng::Entity> sentry_shooter;
  glm::vec3 dummy_spot{0.0f};
  float dummy_hold_until = 0.0f;
  bool sorrel_started = false;
  float sorrel_start = 0.0f;
  // Where the player stood, and its yaw, when the Sorrel script began.
  glm::vec3 start_spot{0.0f};
  float start_yaw = 0.0f;
  bool finished = false;
};

// Where the sentry test puts its dummy, `d_in` inches or less in front of
// the gun `gun` (its root's transform): bearings 0, ±15, ±30 and ±45° from
// its facing, each at d, 0.6 d and 0.35 d, the first spot with ground
// below (within 200 in of 60 in above it) that the gun can engage; d
// straight ahead when none is.
glm::vec3 spot_before_sentry(const eng::physics::SpatialQuery* space, const eng::Transform& gun, float d_in);

// The fighting line logged at the end of the hands-up check.
std::string fighting_line(const Fighting& f);

// Registers the harness (the plugin calls it when the switch is set).
void build_streak_test(eng::App& app, std::string folder);

// The streak harness (TARNWICK_STREAKTEST) and the crate test
// (TARNWICK_CRATETEST), each registered when its switch is set at build time.
struct StreakHarnessPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace harness::streaks
