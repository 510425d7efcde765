#pragma once
// Moving a mover's collision shape through the world: the trace (a shape
// cast stopping short of contact), the slide move (clipping the velocity
// against what it hits) and the step slide (plus stepping up onto and down
// off steps).
#include <cstdint>

#include <glm/vec3.hpp>

#include "engine/physics/collision_world.hpp"
#include "game/movement/step.hpp"

namespace movement {

inline constexpr float kSkin = 0.003175f;  // 1/8 in

struct TraceResult {
  float fraction = 1.0f;
  glm::vec3 end{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  bool hit = false;
  eng::Entity entity{};
  glm::vec3 point{0.0f};  // the contact point on what was hit
};

// The shape of a stance, centred on its pose (capsules stand upright).
const eng::physics::Shape& stance_shape(std::uint8_t stance);

TraceResult move_trace(const MoveContext& ctx, glm::vec3 from, glm::vec3 to, std::uint8_t stance);
bool slide_move(const MoveContext& ctx, glm::vec3& position, Mover& mover, bool gravity, float dt);
void step_slide_move(const MoveContext& ctx, glm::vec3& position, Mover& mover, bool gravity, float dt);

// Clips v against the plane n with the overclip factor.
glm::vec3 clip_velocity(glm::vec3 v, glm::vec3 n);

// Query helpers that count into the context's stats.
std::optional<eng::physics::ShapeHit> ctx_cast(const MoveContext& ctx, const eng::physics::Shape& shape,
                                               glm::vec3 center, glm::vec3 dir, float dist,
                                               eng::physics::CastMode mode,
                                               const eng::physics::QueryFilter& filter);
bool ctx_overlap(const MoveContext& ctx, const eng::physics::Shape& shape, glm::vec3 center,
                 const eng::physics::QueryFilter& filter);
std::optional<eng::physics::RayHit> ctx_ray(const MoveContext& ctx, const eng::physics::Ray& ray,
                                            const eng::physics::QueryFilter& filter);

// The cast of a move: stops at what it hits, but a surface touched at the
// start that the motion runs along or away from does not stop it. The
// reference does this with a StopAtStart cast followed by an
// IgnoreStartContacts one where the first hit such a touch; the fast path
// gives the same hit in one walk.
std::optional<eng::physics::ShapeHit> slide_cast(const MoveContext& ctx, const eng::physics::Shape& shape,
                                                 glm::vec3 center, glm::vec3 dir, float reach);
std::optional<eng::physics::ShapeHit> slide_cast_reference(const MoveContext& ctx, const eng::physics::Shape& shape,
                                                           glm::vec3 center, glm::vec3 dir, float reach);

// A vector normalised, or zero when it cannot be.
glm::vec3 normalize_or_zero(glm::vec3 v);

}  // namespace movement
