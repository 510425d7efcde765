#pragma once
// Bullet fire, one shooter at a time: reloading, aiming, spread, recoil, the
// trigger rules and, when a shot leaves, its pellets traced through the scene
// with penetration and damage. The ECS system (`fire_weapons`, weapons.hpp)
// gathers each shooter and the scene; everything here is testable without a
// world.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/collision/layers.hpp"
#include "game/movement/mover.hpp"
#include "game/weapons/penetration.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/spread.hpp"
#include "game/weapons/state.hpp"

namespace weapons {

inline constexpr float kBulletRange = 208.0768f;  // 8192 in
inline constexpr std::uint32_t kShotMask = collision::kMaskWorldShotClipHitbox;  // world, props and hit boxes
inline constexpr std::uint32_t kLaserOriginMask = collision::kMaskWorldPlayerClip;
inline constexpr int kMaxSegments = 6;
inline constexpr float kExitStep = 0.0127f;  // 0.5 in past an exit point

// One hit of a shot trace.
struct TraceHit {
  eng::Entity entity;  // the collider that was hit
  float distance = 0.0f;
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  bool hitbox = false;     // a pawn's hit location
  eng::Entity pawn;        // its owner (may be none)
  std::uint8_t location = 0;  // 0 head, 1 neck, 2 torso, 3 lower torso, 4 legs
  std::string surface = "default";  // a world hit's surface name
};

// What bullet fire asks of the world it shoots into.
class ShotScene {
 public:
  virtual ~ShotScene() = default;
  // The first hit along the unit direction within `max_distance`, skipping
  // hit boxes whose owner is in `skip` (hit boxes at the shooter's time).
  virtual std::optional<TraceHit> trace(eng::Entity shooter, glm::vec3 origin, glm::vec3 direction, float max_distance,
                                        std::span<const eng::Entity> skip) const = 0;
  // Where a ray meets `entity` alone: the distance, or none.
  virtual std::optional<float> exit_distance(eng::Entity shooter, glm::vec3 origin, glm::vec3 direction,
                                             float max_distance, eng::Entity entity) const = 0;
  // Whether nothing of the laser-origin mask lies between the two points.
  virtual bool clear_line(glm::vec3 from, glm::vec3 to) const = 0;
  // Whether a hit on `victim` confirms: both are pawns, the victim lives and
  // they are enemies.
  virtual bool confirms_hit(eng::Entity shooter, eng::Entity victim) const = 0;
  // Whether the victim's loadout carries "specialty_armorvest" (any case).
  virtual bool has_armorvest(eng::Entity victim) const = 0;
};

// Damage one pellet dealt (the fire system turns it into `combat::Damage`).
struct DamageHit {
  eng::Entity victim;
  std::string label;
  eng::Entity attacker;
  float amount = 0.0f;
  std::uint8_t location = 0;
};

// A launcher shot handed to the explosives.
struct LaunchShot {
  std::string weapon;
  eng::Entity shooter;
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
  float yaw = 0.0f;
};

struct FireEvents {
  std::vector<DamageHit> damage;
  std::vector<ShotFired> shots;
  std::vector<BulletPath> paths;
  std::vector<Penetrated> penetrated;
  std::vector<HitConfirmed> confirmed;
  std::vector<LaunchShot> launches;
};

// One shooter as the fire system sees it this frame.
struct Shooter {
  eng::Entity entity;
  glm::vec3 position{0.0f};  // the transform's translation
  const movement::Mover* mover = nullptr;
  movement::ViewAngles* view = nullptr;
  WeaponState* state = nullptr;
  WeaponInput input;
  const FreeAim* free_aim = nullptr;
  bool offhand = false;       // a grenade in hand
  bool local_slot = false;    // a local split-screen player
  bool laser_mode = false;    // the weapon has a laser sight
  bool local_player = false;  // local slot 0
  struct Beam {
    glm::vec3 origin{0.0f}, direction{0.0f, 0.0f, -1.0f};
  };
  std::optional<Beam> laser_ray;
  bool penetration_perk = false;  // "specialty_bulletpenetration"
  bool damage_perk = false;       // "specialty_bulletdamage"
};

struct FireFrame {
  float dt = 0.0f;
  float now = 0.0f;
  const Penetration* table = nullptr;
  std::function<bool(std::string_view)> is_launcher;  // names the explosives know
  std::optional<glm::vec3> scope_aim;                 // the 3-D scope's aim
  LaserTunables tunables;
  std::function<float()> uniform;  // uniform in [0, 1)
};

// The whole frame of one shooter.
void fire_shooter(const FireFrame& frame, Shooter& shooter, const ShotScene& scene, FireEvents& out);

// Pieces, in the order the frame runs them.
// Reload stages, aim and laser fractions, turn, spread growth, recoil
// springs, sprint recovery and the trigger rules; true when a shot leaves.
bool advance_weapon(const FireFrame& frame, Shooter& shooter);
// The damage of a hit after `travelled` metres with `remaining` of the
// bullet left.
float hit_damage(const WeaponStats& w, float travelled, float remaining, std::uint8_t location, bool armour_cut);
// A shot (every pellet) from `origin` along `aim`; `first_rotation` is the
// first pellet's spread rotation.
void trace_shot(const FireFrame& frame, const Shooter& shooter, const WeaponStats& w, const ShotScene& scene,
                glm::vec3 origin, glm::quat aim, glm::quat first_rotation, float spread, FireEvents& out);
// The eye offset of a lean: sideways along the yaw's right axis and down.
glm::vec3 lean_eye_offset(float yaw, float lean);

}  // namespace weapons
