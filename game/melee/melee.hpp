#pragma once
// Knife attacks: any living pawn swings at the nearest enemy in a narrow cone
// before its eyes, lunges when it is a little out of reach, pulls the view
// onto it and sweeps a small plate forward at a fixed moment of the swing for
// 135 points of torso damage.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/app.hpp"
#include "engine/core/entity.hpp"
#include "engine/core/world.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/pawn.hpp"

namespace eng::physics {
class CollisionWorld;
}
namespace drelk {
struct Zone;
}

namespace melee {

inline constexpr float kInch = 0.0254f;
inline constexpr float kRange = 128 * kInch;
inline constexpr float kCone = 0.95105654f;  // cosine of 18 degrees
inline constexpr float kStandOff = 30 * kInch;
inline constexpr float kLungeExtra = 8 * kInch;
inline constexpr float kSweep = 64 * kInch;
inline constexpr float kDamage = 135.0f;
inline constexpr std::uint32_t kSweepMask = collision::kMaskWorldShotClipHitbox;
inline constexpr std::uint32_t kWorldMask = collision::kMaskWorld;

// Component on every pawn.
struct MeleeInput {
  bool held = false;      // the melee key is down this frame
  bool was_held = false;  // `held` when the attack system last ran (its own)
};

// The kind of a swing, as the view model, the third-person body and the
// killcam's record read it: the weapon's animation list holds the plain
// swing's animation and then the lunge's. 2 stands for no swing where a
// kind is recorded without one.
inline constexpr std::uint8_t kSwing = 0, kLunge = 1, kNoMelee = 2;

// Component while a swing runs.
struct Melee {
  std::optional<eng::Entity> target;
  float started_at = 0.0f;
  float hit_at = 0.0f;
  float ends_at = 0.0f;
  bool lunge = false;
  bool hit_done = false;
  std::uint8_t kind = kSwing;  // kSwing or kLunge
  friend bool operator==(const Melee&, const Melee&) = default;
};

// A swing started now, lunging or not.
Melee swing(std::optional<eng::Entity> target, float now, bool lunge);

struct Candidate {
  eng::Entity entity;
  combat::Pawn pawn;
  glm::vec3 aim_point{0.0f};  // position raised by 0.75 of the eye height
};

// The nearest enemy whose aim point lies within range, inside the cone of
// `forward` and in sight (world geometry only); earlier wins on equal distance.
std::optional<std::size_t> choose_target(const eng::physics::CollisionWorld& space, std::span<const Candidate> list,
                                         eng::Entity self, const combat::Pawn& self_pawn, glm::vec3 eye,
                                         glm::vec3 forward, std::uint8_t mode);

// The push of a lunge at a target `horizontal` metres away, or none when it
// is within reach (no more than 0.9652 m).
std::optional<float> lunge_speed(float horizontal);

// Moves (yaw, pitch) towards the point by the fraction k.
void aim_pull(float& yaw, float& pitch, glm::vec3 eye, glm::vec3 target, float k);

// The plate swept from the eye along the view; the first collider met, if
// any. `own_hitbox` tells the sweep which colliders to pass through.
std::optional<eng::Entity> knife_sweep(const eng::physics::CollisionWorld& space, glm::vec3 eye, float yaw, float pitch,
                                       const std::function<bool(eng::Entity)>& own_hitbox);

// The sound alias a weapon definition names for a knife member
// ("meleeSwipeSound", "meleeHitSound"); none when anything is missing.
std::optional<std::string> melee_weapon_sound(std::span<const drelk::Zone> zones, std::string_view weapon,
                                              std::string_view member);

void melee_insert_input(eng::World& world);
void melee_read_key(eng::World& world);
void melee_attack(eng::World& world);

struct MeleePlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace melee
