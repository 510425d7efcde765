#pragma once
// The movement step: one pure function of (mover state, input, view angles,
// tuning, collision queries, dt). Every mover runs it in sub-steps of at most
// 8 ms; the host reruns it for remote players' pawns and a guest's
// prediction for its own. It reads nothing but its arguments and the
// collision world's const queries, so movers can be stepped in parallel.
//
//   movement::MoveContext ctx = movement::MoveContext::over(collision_world);
//   auto r = movement::pawn_move_step(ctx, position, mover, input, yaw, pitch, 0.008f);
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/entity.hpp"
#include "engine/physics/collision_world.hpp"
#include "game/collision/layers.hpp"
#include "game/movement/mover.hpp"

namespace collision {
struct BrushPlanes;
}

namespace movement {

struct MantleAnims;

// Counts and times the collision queries of the steps that use it (for the
// benchmark); safe to share between threads.
struct QueryStats {
  std::atomic<std::uint64_t> queries{0};
  std::atomic<std::uint64_t> nanoseconds{0};
};

// The movement context: everything the step may read besides its mover.
struct MoveContext {
  const eng::physics::CollisionWorld* world = nullptr;
  // Collision layers 1 and 2 of the map's colliders (mask 6).
  eng::physics::QueryFilter filter = eng::physics::QueryFilter::layers(collision::kMaskWorldPlayerClip);
  std::vector<eng::Entity> mantle_surfaces;  // sorted ascending
  std::vector<eng::Entity> ladders;          // sorted ascending; empty: no ladders
  const MantleAnims* mantle_table = nullptr;
  MoveTuning tuning{};
  const collision::BrushPlanes* brush_planes = nullptr;
  // The "move.crest_stop" tunable as read when the context was made.
  float crest_stop = 1.0f;
  QueryStats* stats = nullptr;

  static MoveContext over(const eng::physics::CollisionWorld& world) {
    MoveContext c;
    c.world = &world;
    return c;
  }
  // Sorts the lists so membership tests can bisect.
  void sort_lists();
  bool is_mantle_surface(eng::Entity e) const;
  bool is_ladder(eng::Entity e) const;
};

struct StepResult {
  bool landed = false;
  float fall = 0.0f;  // inches
};

// What a mover's last ground trace found, so that a step starting where the
// previous one ended (the same place, bit for bit, and the same stance)
// takes that answer instead of casting again, as long as the context asks
// the same collision world with the same filter and brush planes and the
// world's change count for the filter's layers is the one it had then.
// move_pawns keeps one per mover from frame to frame.
struct GroundMemo {
  bool valid = false;
  glm::vec3 from{0.0f};
  std::uint8_t stance = 0;
  bool hit = false;
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  const eng::physics::CollisionWorld* world = nullptr;
  const collision::BrushPlanes* brush_planes = nullptr;
  std::uint32_t mask = 0;
  std::uint64_t changes = 0;
};

StepResult pawn_move_step(const MoveContext& ctx, glm::vec3& position, Mover& mover, const MoveInput& input,
                          float yaw, float pitch, float dt, GroundMemo* memo = nullptr);

// Moves `lean` towards the wanted lean once per frame (dt = the frame).
void lean_step(const MoveContext& ctx, glm::vec3 position, Mover& mover, float lean_input, float yaw, float dt);

// Sub-steps of a frame: count = max(1, ceil(dt / 0.008)), each dt / count.
struct SubSteps {
  int count = 1;
  float dt = 0.0f;
};
SubSteps split_frame(float dt);

// The routine networked play shares with the movement system: caps the time
// step at 0.25 s, runs the sub-steps and the lean, and reports whether any
// sub-step landed with the fall of the last landing.
StepResult move_for_input(const MoveContext& ctx, glm::vec3& position, Mover& mover, const MoveInput& input,
                          float yaw, float pitch, float dt);

// Input from a remote player is untrusted. The host keeps one gate per
// remote pawn: it replaces the claimed speed scale with its own, clamps the
// axes, lean and stance to their ranges, and lets a pawn apply only as much
// movement time as the host's own clock has given it.
struct RemoteMoveGate {
  float tick = 1.0f / 60.0f;  // the host's time step per applied input
  float credit = 0.0f;        // movement time the pawn may still use
  float max_credit = 0.25f;   // at most this much banked (a late burst)
};
MoveInput sanitize_remote_input(const MoveInput& claimed, float host_speed_scale);
// Host time passed: the pawn may move for that much more.
void remote_gate_advance(RemoteMoveGate& gate, float host_dt);
// The time step for one received input, or 0 when the pawn has used up its
// time (the input is then dropped).
float remote_gate_take(RemoteMoveGate& gate);

// The eye height (inches) of a stance change at percent X of its duration.
float stance_eye_inches(std::uint8_t from, std::uint8_t to, float percent);

// Quantised input axis: clamped to -1..1, times 127, rounded half away from
// zero; anything not finite counts as 0.
int quantize_axis(float v);

}  // namespace movement
