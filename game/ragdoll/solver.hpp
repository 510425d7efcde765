#pragma once
// The ragdoll solver: a fixed 30 Hz position-based Verlet step with gravity
// and damping, particles swept against the world by rays, and six relaxation
// passes over sticks, bends, keep-outs and the knee, elbow and hip limits.
// A ragdoll sleeps when it has come to rest, or at the latest 4.5 s after it
// started. Pure over the body model; the world is seen through a ray cast.
#include <functional>
#include <optional>

#include <glm/vec3.hpp>

#include "game/collision/layers.hpp"
#include "game/ragdoll/model.hpp"

namespace ragdoll {

inline constexpr float kStep = 1.0f / 30.0f;
inline constexpr float kFrameCap = 0.10000001f;
inline constexpr float kGravityPerStep = -0.022577779f;  // 20.32 m/s^2 over one step squared
inline constexpr float kDamping = 0.995f;
inline constexpr int kIterations = 6;
inline constexpr float kJointMargin = 0.0127f;
inline constexpr float kSleepSpeed = 0.1016f;
inline constexpr float kSleepTime = 0.4f;
inline constexpr float kLifeCap = 4.5f;
inline constexpr float kContactFriction = 0.39999998f;
// The world as ragdolls collide with it (collision layers 1 and 2).
inline constexpr unsigned kWorldLayers = collision::kMaskWorldPlayerClip;

struct WorldHit {
  float distance = 0.0f;
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
};
// The first hit of a ray (origin, unit direction, length), or none.
using RayCast = std::function<std::optional<WorldHit>(glm::vec3 origin, glm::vec3 direction, float length)>;

// Sweeps every particle from its position in `start` to its current one,
// stopping it one radius short of the first surface; `damp` also removes its
// velocity into the surface and 60 % of the rest.
void collide_particles(Ragdoll& r, const Points& start, const RayCast& cast, bool damp);
// The limits alone, one relaxation pass.
void relax(Ragdoll& r);
// One fixed step.
void ragdoll_step(Ragdoll& r, const RayCast& cast);
// The fastest particle speed over the last step (speeds that are not
// numbers left out).
float fastest_speed(const Ragdoll& r);
// A frame of an awake ragdoll: its steps, then the sleep test.
void advance_ragdoll(Ragdoll& r, float dt, float now, const RayCast& cast);

}  // namespace ragdoll
