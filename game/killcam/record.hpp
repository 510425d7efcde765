#pragma once
// The killcam's rolling record of the match: twenty snapshots a second of
// every pawn and every grenade and explosive in flight, every shot, every
// explosion and every kill with the weapon that made it. Replays sample it
// at a replay time, interpolating between the two snapshots around it.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/combat/combat.hpp"
#include "game/grenades/exploded.hpp"
#include "game/killcam/streak_gun.hpp"
#include "game/models/anim_clip.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/stats.hpp"

namespace eng {
class World;
}

namespace killcam::record {

inline constexpr float kFrameKeep = 12.0f;  // frames, shots and blasts
inline constexpr float kKillKeep = 42.0f;
inline constexpr float kFrameInterval = 0.05f;
inline constexpr float kTeleport = 1.6256f;  // 64 in: farther apart is a jump, not a slide

struct PawnSnap {
  eng::Entity pawn;
  glm::vec3 position{0.0f};  // feet
  float view_yaw = 0.0f, view_pitch = 0.0f;
  float eye_height = 0.0f;
  float lean = 0.0f;
  std::uint8_t weapon_state = 0;  // 0 ready, 1 reloading
  std::uint32_t shots = 0;
  float ads = 0.0f;
  glm::vec2 view_kick{0.0f};  // pitch, yaw, degrees
  weapons::WeaponRef weapon;
  std::optional<std::string> weapon_spec;  // of the loadout slot holding `weapon`
  std::uint64_t weapon_camo = 0;
  float melee_start = 0.0f;
  std::uint8_t melee_kind = 2;  // 2: none
  bool dead = false;
  glm::quat body_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  models::Clip clip_a;
  float time_a = 0.0f;
  models::Clip clip_b;
  float value_b = 0.0f;
  float blend = 1.0f;
};

struct ObjectSnap {
  eng::Entity object;
  eng::Entity owner;
  std::string model;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// A kill streak's gun in the world at one moment (a `StreakGun`), with the
// player who called it in. A streak's kill is seen from there, not from its
// caller's eyes.
using killcam::StreakSource;
struct StreakSnap {
  eng::Entity source;
  eng::Entity owner;
  StreakSource kind = StreakSource::Helicopter;
  glm::vec3 position{0.0f};
};

struct Frame {
  std::vector<PawnSnap> pawns;
  std::vector<ObjectSnap> objects;  // grenades, then explosives
  std::vector<StreakSnap> streaks;  // helicopters, then sentry guns
  float time = 0.0f;
};

struct ShotRecord {
  float time = 0.0f;
  weapons::ShotFired shot;
};
struct BlastRecord {
  float time = 0.0f;
  grenades::Exploded blast;
};
struct KillRecord {
  eng::Entity victim;
  eng::Entity attacker;
  std::string weapon;  // as the latest damage to the victim named it
  float time = 0.0f;
  bool headshot = false;
  friend bool operator==(const KillRecord&, const KillRecord&) = default;
};

// Resource.
struct History {
  std::deque<Frame> frames;
  std::deque<ShotRecord> shots;
  std::deque<BlastRecord> blasts;
  std::deque<KillRecord> kills;
  std::unordered_map<eng::Entity, std::pair<std::string, std::uint8_t>> last_damage;
  float next_sample = 0.0f;
};

// One frame's messages into the history, in the recorder's order: shots,
// blasts, damage, then kills (the killing blow names the weapon); kills
// without an attacker and suicides are left out. Then the old records go.
void record_messages(History& history, float now, const std::vector<weapons::ShotFired>& shots,
                     const std::vector<grenades::Exploded>& blasts, const std::vector<combat::Damage>& damage,
                     const std::vector<combat::Killed>& kills);
// Whether a snapshot is due now (and, when it is, the next one's time set).
bool snapshot_due(History& history, float now);
// Appends a snapshot and drops the frames older than 12 s.
void add_frame(History& history, Frame frame);

struct Sample {
  const Frame* before = nullptr;
  const Frame* after = nullptr;
  float fraction = 0.0f;
};
// The two frames around replay time t; none without frames or when t is at
// or after the newest frame.
std::optional<Sample> killcam_history_sample(const History& history, float t);
// `killcam_history_sample`, or the newest frame on both sides; none without frames.
std::optional<Sample> sample_or_newest(const History& history, float t);

std::optional<PawnSnap> interpolate_pawn(const Sample& s, eng::Entity pawn);
struct ObjectAt {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 displacement{0.0f};
};
std::optional<ObjectAt> interpolate_object(const Sample& s, eng::Entity object);

// The recorded grenade or explosive of the killer that went off at the kill
// (the camera rides it), or none.
std::optional<eng::Entity> find_explosive(const History& history, const KillRecord& kill);

// The streak gun a kill's weapon names: the helicopter's cannon and
// rockets, the sentry gun's; none for any other weapon.
std::optional<StreakSource> streak_source_of(std::string_view weapon);
// The recorded streak gun of that kind and of the killer that made the kill:
// in the newest frame at or before it that holds one, the nearest to the
// victim; none for another weapon or without one.
std::optional<eng::Entity> find_streak_source(const History& history, const KillRecord& kill);
// A recorded streak gun's place at a sample, none when it is in neither frame.
std::optional<glm::vec3> interpolate_streak(const Sample& s, eng::Entity source);

// The newest kill with time in [from, to], or none.
const KillRecord* newest_kill_between(const History& history, float from, float to);

// Spherical interpolation the replay uses (the shorter way; nearly equal
// rotations blend linearly).
glm::quat slerp_short(glm::quat a, glm::quat b, float w);

// Post-update system of a match.
void killcam_recorder(eng::World& world);

}  // namespace killcam::record
