#pragma once
// Live hands: the procedural layer of the first-person view that makes gun
// and arms react to shots, reloads, landings, sprinting, damage, walls and
// idling. The per-pawn state, the per-weapon tuning, the livehands. tunables,
// the pawn's own random generator, the switch, and the arm solve that keeps
// the hands on the gun.
//
// Lengths in inches and angles in degrees unless marked; times are seconds of
// the engine clock.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "game/weapons/stats.hpp"

namespace eng {
class World;
class App;
struct Transform;
}  // namespace eng
namespace eng::physics {
class CollisionWorld;
struct QueryFilter;
}  // namespace eng::physics

namespace first_person {
struct SwitchDefaults;
}  // namespace first_person

namespace first_person::live_hands {

struct Spring3 {
  glm::vec3 x{0.0f}, v{0.0f};
  friend bool operator==(const Spring3&, const Spring3&) = default;
};
struct Spring1 {
  float x = 0.0f, v = 0.0f;
  friend bool operator==(const Spring1&, const Spring1&) = default;
};

struct LiveHands {
  std::optional<std::pair<std::uint64_t, float>> clip_memory;  // clip id, playback time
  std::optional<std::pair<const weapons::WeaponStats*, std::uint32_t>> shot_memory;
  std::uint32_t wall_state = 0;
  float wall_since = 0.0f;
  std::int32_t gesture = -1;  // -1 none, 0 slide, 1 finger off, 2 thumb flex, 3 shake, 4 regrip
  float gesture_param = 0.0f;
  std::uint64_t gesture_hand = 0;
  float gesture_end = 0.0f;
  Spring3 gun_kick, gun_punch, view_turn, view_shift;
  std::array<Spring3, 2> wrist_jitter{};
  std::array<Spring1, 10> fingers{};
  Spring1 slide;
  Spring3 climb;
  Spring1 wall;
  Spring3 fix;
  float gesture_start = 0.0f;
  float next_fidget = 0.0f;
  float slide_target = 0.0f;
  float last_grounded = 0.0f;
  float yaw_drift = 0.0f;
  float wall_hold_until = 0.0f;
  float reach = 0.0f;
  std::uint32_t burst_shots = 0;
  float last_shot = 0.0f;
  float last_vertical_speed = 0.0f;
  float last_aim_lock = 0.0f;
  float last_aim_cant = 0.0f;
  float last_active = 0.0f;
  float fatigue = 0.0f;
  float heave_phase = 0.0f;
  float pulse = 0.0f;
  std::array<float, 2> tremor{};
  glm::vec3 idle_drift{0.0f};
  float next_fix = 0.0f;
  std::uint32_t random = 0;
  bool trigger_held = false;
  bool weapon_was_busy = false;
  bool was_sprinting = false;
  bool was_grounded = false;
  bool was_switching = false;
  bool seeded = false;
  std::uint8_t last_fidget = 0;
  glm::vec3 view_turn_out{0.0f};   // pitch, yaw, roll
  glm::vec3 view_shift_out{0.0f};  // forward, left, up
  friend bool operator==(const LiveHands&, const LiveHands&) = default;
};

struct HandTuning {
  float heft = 0, kick = 0, lift = 0, back = 0, climb_step = 0, climb_max = 0, omega = 0, damping = 0, settle = 0;
};

// "sniper" with a scope overlay, else by weapon class: 1 "lmg", 2 "smg",
// 3 "shotgun", 4 "pistol", anything else "rifle".
std::string_view hand_class(const weapons::WeaponStats& w);
HandTuning hand_class_tuning(const weapons::WeaponStats& w);

// The weight of the outside game's idle sway at the hip while live hands run.
float livehands_wrenfall_idle_weight();

// The per-pawn xorshift (13, 17, 5): uniform in [0, 1) from x mod 10000.
float draw(std::uint32_t& state);
float draw_signed(std::uint32_t& state);
float draw_normal(std::uint32_t& state);
// The seed: TARNWICK_LIVEHANDS_SEED's value when it reads as an unsigned
// 32-bit number (0 becomes 1), else entity id ^ milliseconds ^ 0x9E3779B9.
std::uint32_t live_hands_seed(std::optional<std::string_view> env, std::uint64_t entity_bits, float now);
// First-update set-up of a fresh state.
void live_hands_first_update(LiveHands& h, std::uint64_t entity_bits, float now);

// The live-hands A/B run's hold on the switch, a resource of the run's app
// (its harness inserts it): 0 none, 1 off, 2 on. Another app in the same
// process has none, so it follows the switch.
struct LiveHandsOverride {
  int value = 0;
};
// Whether live hands run: the override when it says off or on, else the
// switch (TARNWICK_FP_HANDS over the setting).
bool live_hands_enabled(const LiveHandsOverride* override_value, const SwitchDefaults* defaults = nullptr);
bool live_hands_enabled(const eng::World& world);

// Every entity with a local slot gets a LiveHands.
void attach_live_hands(eng::World& world);
// Advances every local pawn's LiveHands (resets it while live hands are off).
void live_hands_update(eng::World& world);
// Re-poses the view model's gun tag, arms and wrists on top of its animation.
void live_hands_pose(eng::World& world);
// A local transform from an affine matrix: column lengths as the scale (the
// first negative for a mirroring matrix), the rest as rotation.
eng::Transform split_affine(const glm::mat4& m);
void first_person_add_hand_systems(eng::App& app);

// The bone's transform in the ancestor's space from the local transforms up
// its parent links; none when a link is missing or after 64 links.
std::optional<glm::mat4> bone_transform_in(const eng::World& world, eng::Entity bone, eng::Entity ancestor);

// Floor heights along a line of 0.3048 m steps [first, last), found by rays
// straight down from base + 5.08 m, up to 20.32 m; misses add nothing.
std::vector<float> ground_heights_along(glm::vec3 origin, glm::vec3 direction, int first, int last, float base,
                                        const eng::physics::CollisionWorld& space,
                                        const eng::physics::QueryFilter& filter);

// The two-bone arm solve: the shoulder S, elbow E and wrist W re-aimed so the
// wrist reaches T (or the arm straightens towards it). Returns the new elbow
// and the shoulder and elbow turns; none when the target or the arm is
// degenerate.
struct ArmSolve {
  glm::vec3 elbow{0.0f};
  glm::quat shoulder_turn{1, 0, 0, 0};
  glm::quat elbow_turn{1, 0, 0, 0};
};
std::optional<ArmSolve> solve_arm(glm::vec3 shoulder, glm::vec3 elbow, glm::vec3 wrist, glm::vec3 target);
// Shortest-arc rotation between unit vectors.
glm::quat shortest_arc(glm::vec3 from, glm::vec3 to);
// The offset rotation of (pitch, yaw, roll) degrees in a gun tag's frame:
// Ry(yaw) Rz(-pitch) Rx(roll).
glm::quat offset_rotation(float pitch, float yaw, float roll);

}  // namespace first_person::live_hands
