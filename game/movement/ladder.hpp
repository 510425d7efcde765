#pragma once
// Ladders: taking hold of a ladder body, climbing it with the view's pitch
// deciding the direction, and jumping off.
#include <optional>

#include <glm/vec3.hpp>

#include "game/movement/step.hpp"

namespace movement {

// The ladder's horizontal normal (towards the mover) when a box cast along
// `direction` for `distance` meets a ladder body.
std::optional<glm::vec3> ladder_probe(const MoveContext& ctx, glm::vec3 position, bool crouched, glm::vec3 direction,
                                      float distance);
// Takes or drops the ladder (before moving).
void ladder_attach(const MoveContext& ctx, glm::vec3 position, Mover& mover, int f, float yaw);
// Climbs while a ladder is held. Returns false when the mover jumped off and
// the air branch should run for the rest of the step.
bool ladder_climb(const MoveContext& ctx, glm::vec3& position, Mover& mover, const MoveInput& input, int f, int r,
                  float yaw, float pitch, float dt);

// The take-off speed of a jump, lowered during the landing slowdown.
float jump_takeoff_speed(const Mover& mover);
// Whether the walking jump's conditions hold.
bool can_jump(const Mover& mover, const MoveInput& input);
// The stance blend of speed scales during a stance change.
float stance_blend(const Mover& mover);

}  // namespace movement
