#pragma once
// The sentry gun: a call makes the pawn carry a see-through ghost of the gun
// (green where it may stand, red where not) and plant it with use or fire (a
// bot plants on its own); the planted gun scans its 120° arc for the nearest
// visible enemy, turns towards it, spins up and fires bursts, sweeps and
// pings while idle, takes damage from enemies, and after 1000 damage or 90 s
// leaves a smoking wreck for 6 s. Only the machine that runs the match runs
// it. Units: metres, seconds, radians; the gun faces its local +X, so a yaw
// a faces (cos a, 0, -sin a).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/killstreaks.hpp"

namespace eng::physics {
class SpatialQuery;
}

namespace killstreaks::sentry {

// On a carrying pawn: asks for planting in the frame it is seen.
struct PlaceNow {};

struct Sentry {
  std::optional<eng::Entity> target;
  std::optional<eng::Entity> firing_point;
  eng::Entity owner;
  eng::Entity pivot;
  float damage_taken = 0;
  float expires_at = 0;
  float base_yaw = 0;
  float yaw = 0, pitch = 0;
  float next_scan_at = 0;
  float sweep_time = 0;
  std::uint32_t burst_left = 0;
  float next_shot_at = 0;
  float heat = 0;
  float next_ping_at = 0;
  bool engaged = false;
  float acquired_at = 0;
  std::uint8_t team = 0;
  bool overheated = false;
};

struct Wreck {
  float until = 0;
  float next_smoke = 0;
};

inline constexpr float kEyeHeight = 1.110234f;

// ---- placement spot -------------------------------------------------------------

struct Spot {
  eng::Transform pose;
  bool placeable = false;
};
// The spot about a metre ahead of the feet along the flattened direction.
Spot placement_spot(const eng::physics::SpatialQuery& spatial, glm::vec3 feet, glm::vec3 eye, glm::vec3 dir);
// The first placeable spot of eight directions turned 45° apart.
std::optional<Spot> search_spot(const eng::physics::SpatialQuery& spatial, glm::vec3 feet, glm::vec3 eye,
                                glm::vec3 look);
// The yaw (of 0°, 45°, ... 315°) with the longest free ray; ties to the later.
float best_facing(const eng::physics::SpatialQuery& spatial, glm::vec3 spot);
// The same over the eight free lengths (metres), for tests.
float best_facing_of(std::span<const float, 8> free);

// ---- aiming ---------------------------------------------------------------------------

// Wrapped into [-π, π).
float wrap_angle(float a);
// Yaw and pitch of a direction (0 for no direction).
std::pair<float, float> yaw_pitch(glm::vec3 v);
// The range and arc part of the engage test (range 45.72 m, pitch -20°..45°,
// within 60° of `base_yaw`); the sight ray is the caller's.
bool in_arc(glm::vec3 eye, float base_yaw, glm::vec3 pawn);
// Whether a gun with its eye at `eye`, planted facing `base_yaw`, can engage
// a pawn whose origin is at `pawn`: in range and arc (`in_arc`) and with
// nothing on the sight mask (world, shot clips, sight blockers such as
// hedges) between the eye and 1.016 m above the pawn's origin. Hit boxes are
// not on that mask, so neither the gun's own nor a pawn's blocks the look.
// Without a spatial query only range and arc count.
bool can_engage(const eng::physics::SpatialQuery* spatial, glm::vec3 eye, float base_yaw, glm::vec3 pawn);
// One turning step towards the desired offsets (radians), at 200°/s and 60°/s.
void turn_gun(Sentry& s, float want_yaw, float want_pitch, float dt);
// The idle sweep's yaw offset for a sweep time.
float sweep_yaw(float sweep_time);
// The direction `aim` (unit) deflected by `angle` towards azimuth `around`.
glm::vec3 deflect(glm::vec3 aim, float angle, float around);
// Damage a blast deals at the sentry's body point, or none.
std::optional<float> blast_on_sentry(glm::vec3 sentry, glm::vec3 centre, float radius_in, float d0, float d1);

// ---- model -------------------------------------------------------------------------------

struct SentryModel {
  eng::Entity pivot;
  std::vector<eng::Entity> meshes;
};
// Tripod, pivot and gun under `parent`; none without a gun model.
std::optional<SentryModel> build_sentry_model(eng::World& world, eng::Entity parent, bool shadows);

// ---- systems -----------------------------------------------------------------------------

void start_carrying_sentries(eng::World& world);
void place_sentries(eng::World& world);
void damage_sentries(eng::World& world);
void run_sentries(eng::World& world);
void smoke_wrecks(eng::World& world);
void block_carrier_weapons(eng::World& world);
void clear_sentry_calls(eng::World& world);

void add_sentry_systems(eng::App& app);

// The sentry gun's own four-slot prompt table (the placing prompt); the HUD
// shows it before the care package's. All none while the lock is broken.
std::array<std::optional<carepackage::UseHint>, 4> sentry_hints(const eng::World& world);
// Replaces one slot's prompt; a slot above 3 is ignored.
void set_sentry_hint(eng::World& world, std::size_t slot, std::optional<carepackage::UseHint> hint);

}  // namespace killstreaks::sentry
