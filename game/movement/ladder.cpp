/*
 * Finds ladders by casting a body-sized box and moves a mover along the one it holds.
 * ladder_attach has to come before ladder_climb, which reads the normal in m.ladder without
 * checking that there is one. A mover that loses its ladder is locked out until it is on the
 * ground again, while one that jumps off is held back only by the time since its jump.
 */
#include "game/movement/ladder.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/movement/sweep.hpp"

namespace movement {
namespace ph = eng::physics;

// At a slowdown of 850 the squared speed is divided by 1.75. Above 1800, or when the mover has not
// jumped, kJumpSpeed applies unreduced.
float jump_takeoff_speed(const Mover& m) {
  if (m.jumped && m.jump_slowdown <= 1800.0f) {
    if (m.jump_slowdown < 1700.0f) return std::sqrt(kJumpSpeedSquared / (1.0f + 1.5f * m.jump_slowdown / 1700.0f));
    return 4.01288f;
  }
  return kJumpSpeed;
}

bool can_jump(const Mover& m, const MoveInput& input) {
  return input.jump && !m.jump_held && m.clock - m.jump_time >= 500.0f && m.stance == 0;
}

// Stance 2 on either end makes the change last 400 instead of 200. At stance_time 50 that gives
// 12.5% of the new stance's speed and 87.5% of the old one's.
float stance_blend(const Mover& m) {
  float d = (m.stance == 2 || m.prev_stance == 2) ? 400.0f : 200.0f;
  float t = std::min(std::max(m.stance_time / d, 0.0f), 1.0f);
  return t * stance_speed(m.stance) + (1.0f - t) * stance_speed(m.prev_stance);
}

std::optional<glm::vec3> ladder_probe(const MoveContext& ctx, glm::vec3 position, bool crouched, glm::vec3 direction,
                                      float distance) {
  glm::vec3 dir = normalize_or_zero(direction);
  if (dir == glm::vec3(0.0f)) return std::nullopt;
  static const ph::Shape stand = ph::Shape::box(glm::vec3(9.0f * kInch, (kStandHeight - 8 * kInch) * 0.5f, 9.0f * kInch));
  static const ph::Shape crouch =
      ph::Shape::box(glm::vec3(9.0f * kInch, (kCrouchHeight - 8 * kInch) * 0.5f, 9.0f * kInch));
  float h = crouched ? kCrouchHeight : kStandHeight;
  // The box reaches from 8 inches above the feet up to the full height, so anything lower cannot
  // block the cast.
  glm::vec3 center = position + glm::vec3(0.0f, (8 * kInch + h) * 0.5f, 0.0f);
  auto hit =
      ctx_cast(ctx, crouched ? crouch : stand, center, dir, distance, ph::CastMode::IgnoreStartContacts, ctx.filter);
  if (!hit || !ctx.is_ladder(hit->entity)) return std::nullopt;
  glm::vec3 n = normalize_or_zero(hit->normal_hit);
  if (n == glm::vec3(0.0f)) n = -dir;
  if (glm::dot(n, dir) > 0.0f) n = -n;
  n.y = 0.0f;
  n = normalize_or_zero(n);
  if (n == glm::vec3(0.0f)) return std::nullopt;
  return n;
}

namespace {
void drop_ladder(Mover& m) {
  if (m.ladder) m.ladder_locked = true;
  m.ladder.reset();
}
}  // namespace

void ladder_attach(const MoveContext& ctx, glm::vec3 position, Mover& m, int f, float yaw) {
  if (m.on_ground) m.ladder_locked = false;
  if (m.stance == 2 || ctx.ladders.empty() || m.ladder_locked || m.clock - m.jump_time < 300.0f) {
    drop_ladder(m);
    return;
  }
  bool crouched = m.stance == 1;
  float distance = m.on_ground ? 8 * kInch : 30 * kInch;
  // While hanging, the probe follows the held normal, so looking around does not lose the ladder.
  glm::vec3 dir = (m.ladder && !m.on_ground) ? -*m.ladder : yaw_forward(yaw);
  auto found = ladder_probe(ctx, position, crouched, dir, distance);
  if (found && !(f <= 0 && m.on_ground)) {
    if (!m.ladder) {
      // Taking hold needs a second probe, straight at the ladder's face. A ladder already held
      // keeps its first normal.
      if (ladder_probe(ctx, position, crouched, -*found, distance)) m.ladder = *found;
    }
    return;
  }
  drop_ladder(m);
}

bool ladder_climb(const MoveContext& ctx, glm::vec3& position, Mover& m, const MoveInput& input, int f, int r,
                  float yaw, float pitch, float dt) {
  glm::vec3 normal = *m.ladder;
  if (m.sprinting) {
    m.sprinting = false;
    m.sprint_end = m.clock;
  }
  if (can_jump(m, input)) {
    m.velocity.y = 0.75f * jump_takeoff_speed(m);
    m.on_ground = false;
    m.ground_hit = false;
    m.jump_time = m.clock;
    m.jump_start_y = position.y;
    m.jumped = true;
    m.jump_slowdown = 0.0f;
    glm::vec3 fwd = yaw_forward(yaw);
    float into = glm::dot(fwd, normal);
    // When facing the ladder, the push is mirrored off it: forward (0, 0, -1) with normal (0, 0,
    // 1) becomes (0, 0, 1).
    if (into < 0.0f) fwd = normalize_or_zero(fwd - 2.0f * normal * into);
    m.velocity.x = fwd.x * 128 * kInch;
    m.velocity.z = fwd.z * 128 * kInch;
    m.ladder.reset();
    return false;
  }

  // A level view gives 0.625 and a view y of 0.15 the full 1; below -0.25 the sign turns and
  // pressing forward climbs down.
  float up = std::min(std::max((view_direction(yaw, pitch).y + 0.25f) * 2.5f, -1.0f), 1.0f);
  glm::vec3 right = yaw_right(yaw);
  glm::vec3 side = normalize_or_zero(right - normal * glm::dot(right, normal));
  float larger = static_cast<float>(std::max(std::abs(f), std::abs(r)));
  float s = 0.0f;
  // With f and r both 127 each axis gets about 0.71 of what one full axis alone would, so a
  // diagonal gains no speed.
  if (larger > 0.0f)
    s = ctx.tuning.speed * kBaseSpeed * larger / (std::sqrt(float(f * f + r * r)) * 127.0f) * stance_blend(m);
  glm::vec3 wish = glm::vec3(0.0f, 0.5f * s * float(f) * up, 0.0f) + side * (0.2f * s * float(r));
  float wish_speed = glm::length(wish);
  glm::vec3 wish_dir = normalize_or_zero(wish);
  if (wish_dir == glm::vec3(0.0f)) wish_speed = 0.0f;
  float add = wish_speed - glm::dot(m.velocity, wish_dir);
  if (add > 0.0f) m.velocity += wish_dir * std::min(add, std::max(wish_speed, 2.54f) * 9.0f * dt);

  if (f == 0) {
    // Gravity serves as a brake here: it takes vertical speed towards 0 and stops there, so
    // without forward input the mover comes to hang still.
    float fall = kGravity * dt;
    if (m.velocity.y > 0.0f) m.velocity.y = std::max(0.0f, m.velocity.y - fall);
    else m.velocity.y = std::min(0.0f, m.velocity.y + fall);
  }
  if (r == 0) {
    glm::vec3 sh = normalize_or_zero(glm::vec3(side.x, 0.0f, side.z));
    float v = glm::dot(m.velocity, sh);
    float step = dt * v * 16.0f;
    // The minimum step ends slow sideways drift, which a purely proportional brake would only
    // shrink.
    if (std::abs(step) < kInch) step = std::copysign(kInch, step);
    float next = std::abs(step) < std::abs(v) ? v - step : 0.0f;
    m.velocity += sh * (next - v);
  }
  if (!m.on_ground) {
    glm::vec3 nh = normalize_or_zero(glm::vec3(normal.x, 0.0f, normal.z));
    m.velocity -= nh * glm::dot(glm::vec3(m.velocity.x, 0.0f, m.velocity.z), nh);
  }
  if (m.velocity.y > 0.0f) m.on_ground = false;
  step_slide_move(ctx, position, m, false, dt);
  m.fall_peak_y = position.y;
  return true;
}

}  // namespace movement
