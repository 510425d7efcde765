#pragma once
// The attack helicopter's component and the records it holds: the model row
// chosen by side, what the body flies to, the wait at a route point and the
// cannon's state. Speeds and accelerations are the outside game's inches per
// second; positions and velocities engine metres with y up; model offsets
// inches in the model's frame (forward +x, left +y, up +z).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"

namespace killstreaks::helicopter {

struct Offset {
  float x = 0, y = 0, z = 0;
};
struct HeliModel {
  std::string_view model, rotor_sound, short_name, rocket_weapon;
  Offset fuselage_a, fuselage_b;
  float fuselage_radius = 0;
  Offset tail_a, tail_b;
  float tail_radius = 0;
  Offset muzzle, body_anchor, tail_anchor, rocket_pod;
};

struct Movement {
  enum class Kind : std::uint8_t { ToPoint, ToNode, Idle };
  Kind kind = Kind::Idle;
  std::size_t node = 0;  // ToNode only
  friend bool operator==(const Movement&, const Movement&) = default;
};

struct Pause {
  enum class Kind : std::uint8_t { None, AtNode, AtEnd };
  Kind kind = Kind::None;
  float until = 0;
  friend bool operator==(const Pause&, const Pause&) = default;
};

struct Cannon {
  enum class Kind : std::uint8_t { Idle, Aiming, SpinUp, Firing, Cooldown };
  Kind kind = Kind::Idle;
  float until = 0;          // SpinUp, Cooldown
  std::uint32_t shots = 0;  // Firing
  float next_shot = 0;      // Firing
  friend bool operator==(const Cannon&, const Cannon&) = default;
};

inline constexpr std::uint8_t kRouteStart = 0, kRouteLoop = 1, kRouteCrash = 2, kRouteNone = 255;
inline constexpr std::uint8_t kOnStation = 0, kLeaving = 1, kCrashing = 2;
inline constexpr float kDamagedAt = 500, kBadlyDamagedAt = 880, kShotDownAbove = 1100;

struct Helicopter {
  Movement movement;
  glm::vec3 target{0.0f};
  float max_speed = 0;  // in/s
  float accel = 0;      // in/s^2
  bool stop_at_target = false;
  std::optional<float> hold_yaw;
  std::optional<glm::vec3> last_seen;
  std::optional<float> rocket_at;
  std::uint8_t phase = kOnStation;
  bool secondary_done = false;
  float shot_down_at = 0;
  Pause pause;
  std::size_t route_node = 0;
  float route_resume_at = 0;
  std::uint8_t route = kRouteStart;
  eng::Entity owner;
  const HeliModel* model = nullptr;
  std::unordered_map<eng::Entity, float> penalties;
  eng::Entity tail_anchor, body_anchor;
  std::optional<eng::Entity> last_attacker, best_target, second_target, current_target;
  Cannon cannon;
  float damage = 0;
  glm::vec3 velocity{0.0f};  // m/s
  float yaw = 0;             // radians, 0 faces +x
  std::uint32_t laps = 0;
  float next_scan = 0;
  glm::vec3 aim{1.0f, 0.0f, 0.0f};
  std::uint32_t rockets = 3;
  float next_reload = 0, next_second_rocket = 0, next_smoke = 0;
  std::uint8_t team = 0;
  bool loop_started = false;
  bool shot_down = false, burning = false;
};

}  // namespace killstreaks::helicopter
