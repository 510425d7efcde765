/*
 * Advances one pawn by small time steps, keeping its state between steps in Mover and reading the
 * world through a context it does not change. A step updates sprint, stance and eye, tests the
 * ground, then takes one path: mantle, push, ladder, walk or air. It tests the ground again at the
 * new position to detect landings and track the fall. Callers split a frame into steps of at most
 * about 8 ms and apply lean once afterwards. The file also cleans input from remote players and
 * meters the time they may move.
 */
#include "game/movement/step.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>

#include "game/movement/ladder.hpp"
#include "game/movement/mantle.hpp"
#include "game/movement/sweep.hpp"

namespace movement {
namespace ph = eng::physics;

// Yaw 0 gives forward (0, 0, -1) and right (1, 0, 0). Positive yaw turns left: pi/2 faces -x.
glm::vec3 yaw_forward(float yaw) { return {-std::sin(yaw), 0.0f, -std::cos(yaw)}; }
glm::vec3 yaw_right(float yaw) { return {std::cos(yaw), 0.0f, -std::sin(yaw)}; }
glm::vec3 view_direction(float yaw, float pitch) {
  float c = std::cos(pitch);
  return {-std::sin(yaw) * c, std::sin(pitch), -std::cos(yaw) * c};
}

// Call again after adding to either list; on an unsorted list the lookups below can miss an entity
// that is in it.
void MoveContext::sort_lists() {
  std::sort(mantle_surfaces.begin(), mantle_surfaces.end());
  std::sort(ladders.begin(), ladders.end());
}
bool MoveContext::is_mantle_surface(eng::Entity e) const {
  return std::binary_search(mantle_surfaces.begin(), mantle_surfaces.end(), e);
}
bool MoveContext::is_ladder(eng::Entity e) const { return std::binary_search(ladders.begin(), ladders.end(), e); }

// Maps an axis to -127..127, with NaN and infinity giving 0. Rounding is symmetric: 0.5 gives 64
// and -0.5 gives -64.
int quantize_axis(float v) {
  if (!std::isfinite(v)) return 0;
  v = std::min(std::max(v, -1.0f), 1.0f);
  return static_cast<int>(std::round(v * 127.0f));  // std::round: halves away from zero
}

namespace {

struct EyeKey {
  float percent;
  float inches;
};
// Eye height in inches by percent of the stance change. Percents must ascend, and each table
// starts and ends at the resting eye heights of its two stances.
constexpr EyeKey kStandToCrouch[] = {{0, 60}, {1, 59.5}, {4, 58.5}, {30, 56}, {80, 44}, {90, 41.5}, {95, 40.5}, {100, 40}};
// Not monotonic: the eye drops to 15, rises to 18, then settles at 11.
constexpr EyeKey kCrouchToProne[] = {{0, 40},  {11, 38}, {22, 33}, {34, 25}, {45, 16},
                                     {50, 15}, {55, 16}, {70, 18}, {90, 17}, {100, 11}};
constexpr EyeKey kCrouchToStand[] = {{0, 40}, {5, 40.5}, {10, 41.5}, {20, 44}, {70, 56}, {96, 58.5}, {99, 59.5}, {100, 60}};
constexpr EyeKey kProneToCrouch[] = {{0, 11}, {5, 10}, {30, 21}, {50, 25}, {67, 31}, {83, 34}, {100, 40}};

// Interpolates between the two keys around x. In kStandToCrouch, 40 lies a fifth of the way from
// 30 to 80, so the result is 56 - 12 * 0.2 = 53.6.
template <std::size_t N>
float lookup(const EyeKey (&table)[N], float x) {
  x = std::min(std::max(x, 0.0f), 100.0f);
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const EyeKey& lo = table[i];
    const EyeKey& hi = table[i + 1];
    if (x <= hi.percent) {
      if (hi.percent == lo.percent) return hi.inches;
      float t = (x - lo.percent) / (hi.percent - lo.percent);
      return lo.inches + (hi.inches - lo.inches) * t;
    }
  }
  return table[N - 1].inches;
}

float change_duration(std::uint8_t a, std::uint8_t b) { return (a == 2 || b == 2) ? 400.0f : 200.0f; }

// Sprint time left, derived from stamps instead of counted down. A start after the last end means
// a sprint is running and drains the budget; otherwise rest refills it one for one. Budget 4000,
// start 1000, end 3000, clock 3500 gives 4000 - 2000 + 500 = 2500.
float sprint_left_ms(const Mover& m, float full) {
  float left;
  if (m.sprint_start == 0.0f) left = full;
  else if (m.sprint_start <= m.sprint_end)
    left = m.sprint_budget - (m.sprint_end - m.sprint_start) + (m.clock - m.sprint_end);
  else left = m.sprint_budget - (m.clock - m.sprint_start);
  return std::min(std::max(left, 0.0f), full);
}

// Running dry locks sprinting until the button is released, so holding it does not restart the
// sprint once some time has refilled.
void stop_sprint(Mover& m, float left) {
  if (!m.sprinting) return;
  m.sprinting = false;
  m.sprint_end = m.clock;
  if (left <= 0.0f) m.sprint_locked = true;
}

// Sprinting needs forward input of at least 105 of 127, about 0.83, while standing. A start also
// needs ground and a full second left, but a running sprint may drain to 0 and carries on through
// the air.
void update_sprint(Mover& m, const MoveInput& in, int f) {
  const float full = kFullSprintMs * m.sprint_scale;
  float left = sprint_left_ms(m, full);
  if (!in.sprint) {
    m.sprint_locked = false;
    stop_sprint(m, left);
  } else if (f < 105 || m.stance != 0) {
    stop_sprint(m, left);
  } else if (m.sprinting) {
    if (!(in.speed_scale > 0.0f && left > 0.0f)) stop_sprint(m, left);
  } else if (left >= 1000.0f && in.speed_scale > 0.0f && m.on_ground && !m.sprint_locked) {
    m.sprinting = true;
    m.sprint_start = m.clock;
    // The budget is what was left at this start, so an incomplete recovery carries over.
    m.sprint_budget = left;
  }
  m.sprint_left = sprint_left_ms(m, full) / 1000.0f;
}

// Position is at the feet, so the centre lies half the stance's height above it; the extra kSkin
// lifts the shape off the floor.
bool room_for(const MoveContext& ctx, glm::vec3 position, std::uint8_t stance) {
  glm::vec3 c = position + glm::vec3(0.0f, kSkin + stance_center(stance), 0.0f);
  return !ctx_overlap(ctx, stance_shape(stance), c, ctx.filter);
}

void update_stance(const MoveContext& ctx, glm::vec3 position, Mover& m, const MoveInput& in, float ms) {
  // The cap is far beyond the longest change of 400 ms and also brings down the huge starting
  // value.
  m.stance_time = std::min(m.stance_time + ms, 10000.0f);
  std::uint8_t want = m.sprinting ? 0 : stance_index(in.stance);
  if (want == m.stance) return;
  // Only growing needs room. A refused change leaves everything as it was and is tried again on
  // the next step while the input still asks for it.
  if (stance_height(want) > stance_height(m.stance) && !room_for(ctx, position, want)) return;
  m.prev_stance = m.stance;
  m.stance = want;
  m.stance_time = 0.0f;
}

void update_eye(Mover& m) {
  // Equal stances mean no change to play. After a change the two stay different, and the clamp
  // below holds the eye at the table's last key.
  if (m.stance == m.prev_stance) {
    m.eye_height = stance_eye(m.stance);
    return;
  }
  float d = change_duration(m.stance, m.prev_stance);
  float p = 100.0f * std::min(std::max(m.stance_time / d, 0.0f), 1.0f);
  m.eye_height = stance_eye_inches(m.prev_stance, m.stance, p) * kInch;
}

// Compares bits, so 0 and -0 differ; a false mismatch costs only a new trace.
bool same_bits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Sets on_ground, ground_hit and ground_normal from a quarter-inch trace down. A hit is not always
// ground: on a surface too steep to walk, ground_hit is true and on_ground false, and air_move
// then slides along it.
void ground_test(const MoveContext& ctx, glm::vec3 position, Mover& m, GroundMemo* memo) {
  if (m.velocity.y > 180 * kInch && !m.on_ground) {
    m.on_ground = false;
    m.ground_hit = false;
    return;
  }
  bool hit;
  glm::vec3 normal;
  // Only a filter of layers alone is the same filter from one step to the next.
  const bool plain_filter = memo && ctx.world && ctx.filter.excluded.empty() && !ctx.filter.predicate;
  const std::uint64_t changes = plain_filter ? ctx.world->change_count(ctx.filter.mask) : 0;
  // The memo stands in for the trace only if everything the trace depends on is unchanged:
  // position, stance, world, brush planes, layer mask and the world's change count.
  if (memo && memo->valid && plain_filter && memo->stance == m.stance && same_bits(memo->from, position) &&
      memo->world == ctx.world && memo->brush_planes == ctx.brush_planes && memo->mask == ctx.filter.mask &&
      memo->changes == changes) {
    hit = memo->hit;
    normal = memo->normal;
  } else {
    const TraceResult tr = move_trace(ctx, position, position - glm::vec3(0.0f, 0.25f * kInch, 0.0f), m.stance);
    hit = tr.hit;
    normal = tr.normal;
    if (memo)
      *memo = GroundMemo{plain_filter, position, m.stance, hit, normal, ctx.world, ctx.brush_planes, ctx.filter.mask,
                         changes};
  }
  if (!hit) {
    m.on_ground = false;
    m.ground_hit = false;
    m.ground_normal = glm::vec3(0.0f, 1.0f, 0.0f);
    return;
  }
  m.ground_hit = true;
  m.ground_normal = normal;
  // Moving up and away from the surface faster than 10 inches per second counts as leaving it,
  // even on walkable ground.
  if (m.velocity.y > 0.0f && glm::dot(m.velocity, normal) > 10 * kInch) m.on_ground = false;
  else m.on_ground = normal.y >= kWalkable;
}

// Adds speed along dir only up to the wish speed and never brakes. Wish speeds below 2.54 m/s gain
// as if at 2.54: with accel 9 and 8 ms that is at most 0.18 m/s per step.
void accelerate(Mover& m, glm::vec3 dir, float wish_speed, float accel, float dt) {
  float add = wish_speed - glm::dot(m.velocity, dir);
  if (add > 0.0f) m.velocity += dir * std::min(add, std::max(wish_speed, 2.54f) * accel * dt);
}

void air_move(const MoveContext& ctx, glm::vec3& position, Mover& m, int f, float r, float yaw, float dt) {
  if (glm::length(m.velocity) < kInch) {
    m.velocity.x = 0.0f;
    m.velocity.z = 0.0f;
  }
  float larger = std::max(std::abs(float(f)), std::abs(r));
  // Dividing by the input's length here cancels the multiplication by the wish vector's length
  // below, leaving larger / 127. Full diagonal input is therefore no faster than straight input.
  float wish_speed = larger == 0.0f ? 0.0f
                                    : ctx.tuning.speed * kBaseSpeed * larger /
                                          (std::sqrt(float(f) * float(f) + r * r) * 127.0f);
  glm::vec3 wish = float(f) * yaw_forward(yaw) + r * yaw_right(yaw);
  wish.y = 0.0f;
  glm::vec3 dir = normalize_or_zero(wish);
  wish_speed *= glm::length(wish);
  if (dir == glm::vec3(0.0f)) wish_speed = 0.0f;
  accelerate(m, dir, wish_speed, 1.0f, dt);
  if (m.ground_hit) {
    float b = glm::dot(m.velocity, m.ground_normal);
    // Takes slightly more than the inward speed, so the pawn ends up moving just off the surface:
    // b = -2 becomes -2.002 and leaves 0.002 outwards.
    b -= 0.001f * std::abs(b);
    m.velocity -= m.ground_normal * b;
  }
  step_slide_move(ctx, position, m, true, dt);
}

void walk_move(const MoveContext& ctx, glm::vec3& position, Mover& m, const MoveInput& in, int f, int r, float yaw,
               float dt) {
  float rs = m.sprinting ? float(r) * 0.667f : float(r);
  if (can_jump(m, in)) {
    // The ground flags are cleared before air_move, which would otherwise clip the takeoff speed
    // against the floor. A jump_slowdown of 0 with jumped set means the jump has not landed yet;
    // landing starts the countdown.
    m.velocity.y = jump_takeoff_speed(m);
    m.on_ground = false;
    m.ground_hit = false;
    m.jump_time = m.clock;
    m.jump_start_y = position.y;
    m.jumped = true;
    m.jump_slowdown = 0.0f;
    air_move(ctx, position, m, f, rs, yaw, dt);
    return;
  }

  float h = std::sqrt(m.velocity.x * m.velocity.x + m.velocity.z * m.velocity.z);
  if (h < kInch) {
    m.velocity = glm::vec3(0.0f);
  } else {
    float control = std::max(h, 2.54f);
    // Friction is raised after a jump landing and eases off with the countdown: 2.5 times from
    // 1700 ms up, 1.75 at 850, normal at 0.
    if (m.jumped) control *= m.jump_slowdown < 1700.0f ? 1.0f + 1.5f * m.jump_slowdown / 1700.0f : 2.5f;
    float next = std::max(0.0f, h - ctx.tuning.friction * control * dt);
    m.velocity *= next / h;
  }

  // Backward input counts 0.7 and sideways 0.8, and the larger share sets the speed, so walking
  // straight back reaches 0.7 of the forward speed.
  float a = std::abs(float(f));
  if (f < 0) a *= 0.7f;
  float b = std::abs(rs) * 0.8f;
  float x = std::max(a, b);
  float wish_speed = 0.0f;
  if (x != 0.0f) {
    wish_speed = ctx.tuning.speed * kBaseSpeed * x / (std::sqrt(float(f) * float(f) + rs * rs) * 127.0f);
    if (m.sprinting) wish_speed *= ctx.tuning.sprint;
    wish_speed *= stance_blend(m) * in.speed_scale;
  }
  glm::vec3 fwd = normalize_or_zero(clip_velocity(yaw_forward(yaw), m.ground_normal));
  glm::vec3 right = normalize_or_zero(clip_velocity(yaw_right(yaw), m.ground_normal));
  glm::vec3 wish = float(f) * fwd + rs * right;
  glm::vec3 dir = normalize_or_zero(wish);
  wish_speed *= glm::length(wish);
  if (dir == glm::vec3(0.0f)) wish_speed = 0.0f;
  accelerate(m, dir, wish_speed, ctx.tuning.accel, dt);

  // Clipping to the slope shortens the velocity; restoring its length keeps walking speed the same
  // uphill and downhill.
  float speed = glm::length(m.velocity);
  m.velocity = normalize_or_zero(clip_velocity(m.velocity, m.ground_normal)) * speed;

  // A standing pawn is not moved at all, so its position stays bit for bit the same and the ground
  // memo can be reused.
  if (m.velocity.x != 0.0f || m.velocity.z != 0.0f) step_slide_move(ctx, position, m, false, dt);
}

// Moves by the push as it was before this step's decay of 1200 inches per second squared, about
// 0.24 m/s in 8 ms. Walking, jumping and ladders are skipped, and no landing is reported.
StepResult push_move(const MoveContext& ctx, glm::vec3& position, Mover& m, const MoveInput& in, float dt,
                     GroundMemo* memo) {
  glm::vec3 push = *m.push;
  float s = glm::length(push);
  float next = std::max(0.0f, s - 1200 * kInch * dt);
  if (next > 0.0f) m.push = normalize_or_zero(push) * next;
  else m.push.reset();
  if (m.sprinting) {
    m.sprinting = false;
    m.sprint_end = m.clock;
  }
  m.velocity = glm::vec3(push.x, std::min(m.velocity.y, 0.0f), push.z);
  step_slide_move(ctx, position, m, !m.on_ground, dt);
  m.jump_held = in.jump;
  ground_test(ctx, position, m, memo);
  if (m.on_ground) m.fall_peak_y = position.y;
  return {};
}

void update_bob(const MoveContext& ctx, Mover& m, const MoveInput& in, int f, int r, float ms) {
  if (!m.on_ground || (f == 0 && r == 0)) return;
  float h = std::sqrt(m.velocity.x * m.velocity.x + m.velocity.z * m.velocity.z);
  if (h < 10 * kInch) return;
  float ref = ctx.tuning.speed * kBaseSpeed;
  if (f != 0 && r != 0) ref *= 0.925f;
  else if (r != 0) ref *= 0.85f;
  if (f < 0) ref *= r != 0 ? 0.85f : 0.7f;
  else if (m.sprinting) ref *= ctx.tuning.sprint;
  // ref is the full speed for this direction, stance and input scale, so the bob's rate follows
  // the share of it actually reached. At full forward speed standing, a cycle takes 256 / 0.335,
  // about 764 ms.
  ref *= in.speed_scale * stance_blend(m);
  constexpr float kForward[3] = {0.335f, 0.34f, 0.25f};
  constexpr float kBack[3] = {0.36f, 0.34f, 0.25f};
  std::uint8_t s = stance_index(m.stance);
  float rate = f < 0 ? kBack[s] : (m.sprinting && s == 0) ? 0.5f : kForward[s];
  if (ref > 0.0f) {
    float phase = m.bob_phase + h / ref * rate * ms / 256.0f;
    m.bob_phase = phase - std::floor(phase);
  }
}

}  // namespace

// Standing to prone and back pass through crouching, half of the change each: p = 75 from standing
// reads kCrouchToProne at 50 and gives 15 inches. The halves meet at 40.
float stance_eye_inches(std::uint8_t from, std::uint8_t to, float p) {
  from = stance_index(from);
  to = stance_index(to);
  if (from == to) return stance_eye(to) / kInch;
  if (from == 0 && to == 1) return lookup(kStandToCrouch, p);
  if (from == 0 && to == 2) return p < 50.0f ? lookup(kStandToCrouch, 2 * p) : lookup(kCrouchToProne, 2 * (p - 50));
  if (from == 1 && to == 0) return lookup(kCrouchToStand, p);
  if (from == 1 && to == 2) return lookup(kCrouchToProne, p);
  if (from == 2 && to == 1) return lookup(kProneToCrouch, p);
  return p < 50.0f ? lookup(kProneToCrouch, 2 * p) : lookup(kCrouchToStand, 2 * (p - 50));
}

StepResult pawn_move_step(const MoveContext& ctx, glm::vec3& position, Mover& m, const MoveInput& in, float yaw,
                          float pitch, float dt, GroundMemo* memo) {
  const float ms = dt * 1000.0f;
  m.clock += ms;
  const int f = quantize_axis(in.forward);
  const int r = quantize_axis(in.right);

  // Runs before the mantle branch, so the countdown goes on during a mantle. Reaching 0 ends the
  // jump.
  if (m.jumped && m.jump_slowdown > 0.0f) {
    m.jump_slowdown = std::max(0.0f, m.jump_slowdown - ms);
    if (m.jump_slowdown == 0.0f) m.jumped = false;
  }

  // A mantle replaces the whole step. Keeping the fall peak at the current height stops the climb
  // from counting as a fall later.
  if (m.mantling()) {
    if (ctx.mantle_table) {
      mantle_step(position, m, ctx.mantle_table, dt);
      if (m.mantle == 1) m.stance = 1;
    } else {
      m.mantle = 2;
    }
    m.jump_held = in.jump;
    m.fall_peak_y = position.y;
    return {};
  }

  // The order matters: update_stance reads the sprint flag and update_eye reads the new stance.
  update_sprint(m, in, f);
  update_stance(ctx, position, m, in, ms);
  update_eye(m);

  // Taken before the ground test overwrites it, so it holds the result of the step before.
  const bool was_on_ground = m.on_ground;
  ground_test(ctx, position, m, memo);

  if (in.jump && ctx.mantle_table && mantle_try_start(ctx, position, m, yaw)) return {};
  if (m.push) return push_move(ctx, position, m, in, dt, memo);

  ladder_attach(ctx, position, m, f, yaw);
  if (m.ladder) {
    // When ladder_climb returns false, the same step goes on as an air move.
    if (!ladder_climb(ctx, position, m, in, f, r, yaw, pitch, dt)) air_move(ctx, position, m, f, float(r), yaw, dt);
  } else if (m.on_ground) {
    walk_move(ctx, position, m, in, f, r, yaw, dt);
  } else {
    air_move(ctx, position, m, f, float(r), yaw, dt);
  }

  m.jump_held = in.jump;
  ground_test(ctx, position, m, memo);

  if (!was_on_ground) {
    update_bob(ctx, m, in, f, r, ms);
    if (m.on_ground) {
      // The first landing of a jump costs speed. Less than 18 inches above the takeoff point it
      // keeps 0.65 and slows for 1800 ms; on anything higher it keeps 0.5 and slows for 1200 ms.
      if (m.jumped && m.jump_slowdown == 0.0f) {
        bool low = position.y < m.jump_start_y + kStepHeight;
        m.jump_slowdown = low ? 1800.0f : 1200.0f;
        m.velocity *= low ? 0.65f : 0.5f;
      }
      float fall = std::max(0.0f, (m.fall_peak_y - position.y) / kInch);
      m.fall_peak_y = position.y;
      return {true, fall};
    }
  } else {
    // A walker that leaves the ground while moving up, as over the top of a ramp, loses its upward
    // speed instead of hopping. Jumps and ladders are exempt.
    if (!m.on_ground && !m.jumped && !m.ladder && m.velocity.y > 0.0f && ctx.crest_stop > 0.0f) m.velocity.y = 0.0f;
    update_bob(ctx, m, in, f, r, ms);
    if (m.on_ground) {
      m.fall_peak_y = position.y;
      return {};
    }
  }
  m.fall_peak_y = std::max(m.fall_peak_y, position.y);
  return {};
}

// Lean moves by 4 per second, so upright to full takes 0.25 s. Prone or sprinting pawns return to
// upright.
void lean_step(const MoveContext& ctx, glm::vec3 position, Mover& m, float lean_input, float yaw, float dt) {
  float target = 0.0f;
  if (m.stance != 2 && !m.sprinting && std::isfinite(lean_input)) target = std::min(std::max(lean_input, -1.0f), 1.0f);
  float rate = 4.0f * dt;
  if (m.lean < target) m.lean = std::min(target, m.lean + rate);
  else if (m.lean > target) m.lean = std::max(target, m.lean - rate);
  if (m.lean == 0.0f) return;
  static const ph::Shape eye_ball = ph::Shape::sphere(6 * kInch);
  glm::vec3 dir = yaw_right(yaw) * (m.lean < 0.0f ? -1.0f : 1.0f);
  glm::vec3 eye = position + glm::vec3(0.0f, m.eye_height, 0.0f);
  auto hit = ctx_cast(ctx, eye_ball, eye, dir, kLeanDistance, ph::CastMode::StopAtStart, ctx.filter);
  if (hit) {
    // A wall 8 inches away allows half of the 16-inch lean, so the lean is cut to 0.5 at once.
    float room = std::min(std::max(hit->distance / kLeanDistance, 0.0f), 1.0f);
    m.lean = std::min(std::max(m.lean, -room), room);
  }
}

// 16 ms gives two steps of 8 ms. Zero, negative and NaN times give one step of length 0.
SubSteps split_frame(float dt) {
  if (!(dt > 0.0f)) return {1, 0.0f};
  int count = std::max(1, static_cast<int>(std::ceil(dt / 0.008f)));
  return {count, dt / float(count)};
}

// Takes up to 0.25 s per call, 32 steps, and reports only the last landing among them.
StepResult move_for_input(const MoveContext& ctx, glm::vec3& position, Mover& mover, const MoveInput& input,
                          float yaw, float pitch, float dt) {
  if (!std::isfinite(dt)) return {};
  dt = std::min(dt, 0.25f);
  if (!(dt > 0.0f)) return {};
  SubSteps s = split_frame(dt);
  StepResult out;
  for (int i = 0; i < s.count; ++i) {
    StepResult r = pawn_move_step(ctx, position, mover, input, yaw, pitch, s.dt);
    if (r.landed) out = r;
  }
  lean_step(ctx, position, mover, input.lean, yaw, dt);
  return out;
}

// The claimed speed scale is dropped for the host's; bad axes become 0, and jump and sprint pass
// through as sent.
MoveInput sanitize_remote_input(const MoveInput& claimed, float host_speed_scale) {
  MoveInput in = claimed;
  auto axis = [](float v) { return std::isfinite(v) ? std::min(std::max(v, -1.0f), 1.0f) : 0.0f; };
  in.forward = axis(claimed.forward);
  in.right = axis(claimed.right);
  in.lean = axis(claimed.lean);
  in.stance = stance_index(claimed.stance);
  in.speed_scale = std::isfinite(host_speed_scale) ? std::max(host_speed_scale, 0.0f) : 0.0f;
  return in;
}

// Credit grows with host time up to a cap, which bounds how many saved ticks can be spent in a
// burst.
void remote_gate_advance(RemoteMoveGate& gate, float host_dt) {
  if (!(host_dt > 0.0f) || !std::isfinite(host_dt)) return;
  gate.credit = std::min(gate.credit + host_dt, gate.max_credit);
}

// Grants one whole tick or nothing: credit 0.040 with tick 0.016 pays twice and keeps 0.008. The
// small tolerance absorbs rounding in the sum.
float remote_gate_take(RemoteMoveGate& gate) {
  if (!(gate.tick > 0.0f) || gate.credit + 1e-6f < gate.tick) return 0.0f;
  gate.credit = std::max(0.0f, gate.credit - gate.tick);
  return gate.tick;
}

}  // namespace movement
