#pragma once
// A replay being shown: its state, the replay clock (real time to recorded
// time, with a slow-motion dip around the kill for the final killcam), and
// the camera in the killer's eye or riding the explosive that killed.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "game/killcam/record.hpp"
#include "game/weapons/stats.hpp"

namespace eng {
class World;
}

namespace killcam {

inline constexpr float kTableRate = 240.0f;  // time-table entries per second of real time
inline constexpr std::size_t kTableMax = 14400;

// Marks what exists only for a replay (copies of grenades and explosives,
// the killer's view model); despawned when the replay ends.
struct Ghost {};

// Resource: while present, a replay logs the killer's weapon, aim and scope
// overlay four times a second of replay time (the killcam test inserts it).
struct ReplayLog {};
// Resource: while present, the replay's camera stands behind and beside the
// victim, looking at it, in place of the killer's eye (the killcam test
// inserts it with its orbit switch).
struct ReplayOrbit {};

struct Replay {
  std::optional<eng::Transform> camera_override;  // riding an explosive; stays once set
  std::string title;                              // "KILLCAM" or "FINAL KILLCAM"
  std::unordered_map<eng::Entity, eng::Entity> ghosts;  // recorded object -> its copy
  std::optional<eng::Entity> view_model;
  weapons::WeaponRef view_model_weapon;
  std::string killer_name, victim_name;
  std::vector<eng::Entity> hidden;  // live entities hidden for the replay
  std::optional<std::vector<float>> time_table;
  bool shots_known = false;
  std::uint32_t last_shots = 0;
  bool melee_handled = false;
  float last_melee_start = 0.0f;
  record::KillRecord kill;
  std::optional<eng::Entity> explosive;
  // A kill streak's kill: the camera is not in its caller's eyes but at the
  // streak's gun that made it (`streak_source`, a recorded helicopter or
  // sentry gun), or beside the victim when none was recorded (an airstrike,
  // a crate), looking at the victim.
  bool streak_kill = false;
  std::optional<eng::Entity> streak_source;
  float start = 0.0f, end = 0.0f;
  float started_at = 0.0f;  // engine time
  float cursor = 0.0f;      // replay time up to which shots and blasts have played
  float log_time = 0.0f;  // replay time of the last ReplayLog line
  std::uint8_t killer_team = 0;
  bool skippable = true;
};

// The slow-motion parameters from the tunables "killcam.slowmo" (0.05..1)
// and "killcam.slowmo_width" (at least 0.05 s).
struct SlowMotion {
  float slowest = 0.30f;
  float width = 0.35f;
};
SlowMotion slowmo_tuning();
// Replay speed at replay time t around a kill at `kill_time`.
float slowmo_speed(const SlowMotion& s, float kill_time, float t);
// Replay time at every 1/240 s of real time from `start` until `end` is
// reached (at most 14400 entries).
std::vector<float> killcam_slowmo_table(const SlowMotion& s, float start, float end, float kill_time);

// The replay time `now` (engine time) shows.
float replay_time(const Replay& replay, float now);
// The speed factor at that time: the dip's speed for a final killcam, else 1.
float replay_speed(const Replay& replay, float now);

// The killer's eye field of view (radians) for a base field of view `base`
// (degrees), an ADS field of view `ads_fov` (degrees, 0 for none) and the
// ADS fraction; `scaled` when the ADS zoom follows the base field of view.
float killcam_fov(float base, float ads_fov, float ads, bool scaled);

// The camera behind a ridden explosive: 14 in above and 48 in behind along
// its horizontal direction of travel, looking at it.
eng::Transform ride_camera(glm::vec3 position, glm::vec3 travel);
// The camera of a kill streak's kill: 1.5 m off the streak's gun towards the
// victim's chest, or (without a gun, or one at the victim) behind and beside
// the victim as the orbit has it; looking at the victim's chest.
eng::Transform streak_camera(glm::vec3 victim, float victim_yaw, std::optional<glm::vec3> gun);

// Post-update system: the main camera and the copies of grenades and explosives.
void killcam_camera(eng::World& world);

}  // namespace killcam
