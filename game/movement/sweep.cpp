/*
 * Moves a mover's stance shape through the collision world for one time step. Queries go through
 * small wrappers that report no hit without a world and add their count and time to the context's
 * stats. move_trace turns a cast into a stop a skin short of contact, with a normal that does not
 * point along the motion; slide_move runs up to four such traces and bends the velocity along what
 * they hit. step_slide_move does that slide from the start, may repeat it from a raised start, and
 * keeps the raised result only if it got further.
 */
#include "game/movement/sweep.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/collision/collision.hpp"

namespace movement {
namespace ph = eng::physics;

namespace {

// The wrappers build their return value before this is destroyed, so the whole query falls inside
// the measured time. With null stats neither the clock nor the counters are touched.
struct QueryTimer {
  explicit QueryTimer(QueryStats* s) : stats(s) {
    if (stats) start = std::chrono::steady_clock::now();
  }
  ~QueryTimer() {
    if (!stats) return;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    stats->queries.fetch_add(1, std::memory_order_relaxed);
    stats->nanoseconds.fetch_add(static_cast<std::uint64_t>(ns.count()), std::memory_order_relaxed);
  }
  QueryStats* stats;
  std::chrono::steady_clock::time_point start{};
};

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

// A rising jump never goes above its jump height over its start.
void jump_cap(const glm::vec3& position, Mover& m) {
  if (!m.jumped || !(m.velocity.y > 0.0f)) return;
  // With 0.1 left to rise, the upward speed is held to sqrt(4.064), about 2.02. The test for
  // almost no room also catches a position above the cap, which would put a negative number under
  // the root.
  float room = m.jump_start_y + kJumpHeight - position.y;
  if (room < 0.1f * kInch) m.velocity.y = 0.0f;
  else m.velocity.y = std::min(m.velocity.y, std::sqrt(room * 40.64f));
}

}  // namespace

glm::vec3 normalize_or_zero(glm::vec3 v) {
  float len = glm::length(v);
  // The negated comparison makes a NaN length give zero too.
  if (!(len > 1e-12f) || !std::isfinite(len)) return glm::vec3(0.0f);
  return v / len;
}

glm::vec3 clip_velocity(glm::vec3 v, glm::vec3 n) {
  // For a unit n, b is the speed along the normal. With a factor of 1.001 and b = -2 the result
  // leaves the plane at 0.002 instead of grazing it; motion already going away is divided, so a
  // little of it stays.
  float b = glm::dot(v, n);
  b = b >= 0.0f ? b / kOverclip : b * kOverclip;
  return v - n * b;
}

const ph::Shape& stance_shape(std::uint8_t stance) {
  // Each shape is built once and lives until the program ends, so the returned reference stays
  // valid.
  static const ph::Shape stand = ph::Shape::capsule(kRadius, kStandHeight - 2 * kRadius);
  static const ph::Shape crouch = ph::Shape::capsule(kRadius, kCrouchHeight - 2 * kRadius);
  static const ph::Shape prone = ph::Shape::sphere(kRadius);
  switch (stance_index(stance)) {
    case 0: return stand;
    case 1: return crouch;
    default: return prone;
  }
}

std::optional<ph::ShapeHit> ctx_cast(const MoveContext& ctx, const ph::Shape& shape, glm::vec3 center,
                                     glm::vec3 dir, float dist, ph::CastMode mode, const ph::QueryFilter& filter) {
  if (!ctx.world) return std::nullopt;
  QueryTimer timer(ctx.stats);
  return ctx.world->cast_shape(shape, ph::Pose{center}, dir, dist, mode, filter);
}

bool ctx_overlap(const MoveContext& ctx, const ph::Shape& shape, glm::vec3 center, const ph::QueryFilter& filter) {
  if (!ctx.world) return false;
  QueryTimer timer(ctx.stats);
  return ctx.world->any_overlap(shape, ph::Pose{center}, filter);
}

std::optional<ph::RayHit> ctx_ray(const MoveContext& ctx, const ph::Ray& ray, const ph::QueryFilter& filter) {
  if (!ctx.world) return std::nullopt;
  QueryTimer timer(ctx.stats);
  return ctx.world->cast_ray(ray, filter);
}

std::optional<ph::ShapeHit> slide_cast_reference(const MoveContext& ctx, const ph::Shape& shape, glm::vec3 center,
                                                 glm::vec3 dir, float reach) {
  auto hit = ctx_cast(ctx, shape, center, dir, reach, ph::CastMode::StopAtStart, ctx.filter);
  // A floor touched while moving level has a dot product of 0 with dir, so it may pass as a mere
  // touch and the cast runs again without start contacts. Moving straight down onto it gives -1,
  // and the first hit stands.
  if (hit && hit->distance <= 0.00001f && glm::dot(hit->normal_hit, dir) >= -0.05f &&
      glm::dot(hit->normal_shape, dir) <= 0.05f)
    hit = ctx_cast(ctx, shape, center, dir, reach, ph::CastMode::IgnoreStartContacts, ctx.filter);
  return hit;
}

std::optional<ph::ShapeHit> slide_cast(const MoveContext& ctx, const ph::Shape& shape, glm::vec3 center, glm::vec3 dir,
                                       float reach) {
  return ctx_cast(ctx, shape, center, dir, reach, ph::CastMode::SlideFromStart, ctx.filter);
}

TraceResult move_trace(const MoveContext& ctx, glm::vec3 from, glm::vec3 to, std::uint8_t stance) {
  TraceResult none{1.0f, to, kUp, false, {}};
  glm::vec3 delta = to - from;
  float length = glm::length(delta);
  if (!(length > 0.0f) || !std::isfinite(length)) return none;
  glm::vec3 dir = delta / length;
  const ph::Shape& shape = stance_shape(stance);
  glm::vec3 center = from + glm::vec3(0.0f, stance_center(stance), 0.0f);
  // Casting a skin past the target lets a surface just beyond it still hold the shape back: with
  // length 0.1 and a hit at 0.102 the move ends at 0.098825 and counts as a hit.
  float reach = length + kSkin;
  // Touching a surface it moves away from or along does not stop the shape.
  auto hit = slide_cast(ctx, shape, center, dir, reach);
  if (!hit || !(hit->distance < reach)) return none;

  // Callers clip against this normal, so it must not be zero or point along the motion.
  glm::vec3 normal = normalize_or_zero(hit->normal_hit);
  if (normal == glm::vec3(0.0f)) normal = -dir;
  if (glm::dot(normal, dir) > 0.0f) normal = -normal;

  // On the way down, a brush's own face plane gives the true ground slope
  // where the cast's contact normal is rounded off at an edge.
  if (dir.y < -0.7f && normal.y > 0.3f && ctx.brush_planes) {
    auto it = ctx.brush_planes->planes.find(hit->entity);
    if (it != ctx.brush_planes->planes.end()) {
      // -2 is below any dot product of two unit normals and marks that no face was found. A face
      // counts if its plane passes within a quarter inch of the contact point and it faces the
      // motion; the one nearest the contact normal wins, and replaces it only if walkable.
      float best = -2.0f;
      glm::vec3 best_n{0.0f};
      for (const glm::vec4& p : it->second) {
        glm::vec3 n(p);
        if (std::abs(glm::dot(n, hit->point) - p.w) >= 0.25f * kInch) continue;
        if (!(glm::dot(n, dir) < -0.05f)) continue;
        float d = glm::dot(n, normal);
        if (d >= best) {
          best = d;
          best_n = n;
        }
      }
      if (best > -2.0f && best_n.y >= kWalkable) normal = best_n;
    }
  }

  // A hit nearer than the skin gives fraction 0: the shape stays put and is not pushed back.
  float d = std::min(std::max(hit->distance - kSkin, 0.0f), length);
  return TraceResult{d / length, from + dir * d, normal, true, hit->entity, hit->point};
}

bool slide_move(const MoveContext& ctx, glm::vec3& position, Mover& m, bool gravity, float dt) {
  // With gravity, the slide moves at the mean of the start and end velocity, while end_velocity
  // takes the same plane clips and becomes the result. Rising at 4 with kGravity * dt = 1, the
  // mover travels at 3.5 and ends at 3.
  glm::vec3 end_velocity = m.velocity;
  if (gravity) {
    end_velocity.y -= kGravity * dt;
    m.velocity.y = (m.velocity.y + end_velocity.y) * 0.5f;
    if (m.ground_hit) m.velocity = clip_velocity(m.velocity, m.ground_normal);
  }
  jump_cap(position, m);

  glm::vec3 planes[5];
  int count = 0;
  if (m.ground_hit) planes[count++] = m.ground_normal;
  // The starting direction is held as a plane, so later clips treat turning back as running into a
  // surface.
  planes[count++] = normalize_or_zero(m.velocity);

  float time_left = dt;
  bool hit_any = false;
  for (int pass = 0; pass < 4; ++pass) {
    TraceResult tr = move_trace(ctx, position, position + m.velocity * time_left, m.stance);
    if (tr.fraction > 0.0f) position = tr.end;
    if (!tr.hit) break;
    hit_any = true;
    // Only reached on ground, when the fourth trace still hits after three new planes were added.
    if (count >= 5) {
      m.velocity = glm::vec3(0.0f);
      return true;
    }
    // The fraction is of the time left, not of dt: 0.016 at fraction 0.25 leaves 0.012.
    time_left -= time_left * tr.fraction;

    bool seen = false;
    for (int i = 0; i < count; ++i)
      if (glm::dot(tr.normal, planes[i]) > 0.99f) {
        seen = true;
        break;
      }
    if (seen) {
      m.velocity += tr.normal * kInch;
      continue;
    }
    planes[count++] = tr.normal;

    // Only the first plane the velocity runs into is resolved. If clipping against it leads into a
    // second, that one is clipped too, and the crease is used only when this turns the motion back
    // into the first.
    for (int i = 0; i < count; ++i) {
      if (glm::dot(m.velocity, planes[i]) >= 0.1f) continue;
      glm::vec3 clipped = clip_velocity(m.velocity, planes[i]);
      glm::vec3 end_clipped = clip_velocity(end_velocity, planes[i]);
      for (int j = 0; j < count; ++j) {
        if (j == i) continue;
        if (glm::dot(clipped, planes[j]) >= 0.1f) continue;
        clipped = clip_velocity(clipped, planes[j]);
        end_clipped = clip_velocity(end_clipped, planes[j]);
        if (glm::dot(clipped, planes[i]) >= 0.0f) continue;
        // Into both planes: slide along their crease.
        glm::vec3 crease = normalize_or_zero(glm::cross(planes[i], planes[j]));
        clipped = crease * glm::dot(crease, m.velocity);
        end_clipped = crease * glm::dot(crease, end_velocity);
        for (int k = 0; k < count; ++k) {
          if (k == i || k == j) continue;
          if (glm::dot(clipped, planes[k]) >= 0.1f) continue;
          m.velocity = glm::vec3(0.0f);  // wedged between three surfaces
          return true;
        }
      }
      m.velocity = clipped;
      end_velocity = end_clipped;
      break;
    }
  }
  if (gravity) {
    m.velocity = end_velocity;
    jump_cap(position, m);
  }
  return hit_any;
}

void step_slide_move(const MoveContext& ctx, glm::vec3& position, Mover& m, bool gravity, float dt) {
  const glm::vec3 start_pos = position;
  const glm::vec3 start_vel = m.velocity;
  const bool hit = slide_move(ctx, position, m, gravity, dt);
  // Kept as the fallback for a raised attempt that lands badly or gains nothing.
  const glm::vec3 plain_pos = position;
  const glm::vec3 plain_vel = m.velocity;
  const bool ground = m.on_ground;
  const bool prone = m.stance == 2;

  float step;
  if (!ground) {
    if (!m.jumped) {
      // Sliding may not turn a fall into a rise: starting at -3, a ramp that bends the motion to
      // +1 leaves 0.
      m.velocity.y = std::min(m.velocity.y, std::max(0.0f, start_vel.y));
      return;
    }
    if (!hit) return;
    step = std::min(kStepHeight, m.jump_start_y + kJumpHeight - start_pos.y);
    if (step < kInch) return;
  } else {
    step = prone ? kProneStepHeight : kStepHeight;
  }

  float lift = 0.0f;
  if (!(ground && m.ground_normal.y >= 0.9f && !hit)) {
    // The extra inch is probed and taken off again, so a clear path gives lift = step and a rise
    // that ends after 6 in gives 5 in.
    TraceResult up = move_trace(ctx, start_pos, start_pos + glm::vec3(0.0f, step + kInch, 0.0f), m.stance);
    lift = (up.end.y - start_pos.y) - kInch;
    if (lift >= kInch) {
      position = start_pos + glm::vec3(0.0f, lift, 0.0f);
      // The first slide already applied gravity and clips, so the second must begin from the saved
      // velocity.
      m.velocity = start_vel;
      slide_move(ctx, position, m, gravity, dt);
    } else {
      lift = 0.0f;
      if (!ground) return;  // the plain result stands
    }
  }

  // Undoes the lift, and on ground reaches 9 in further to find lower steps and slopes.
  float down = lift + (ground ? 9 * kInch : 0.0f);
  TraceResult dn = move_trace(ctx, position, position - glm::vec3(0.0f, down, 0.0f), m.stance);
  // The round bottom comes down on an edge before it is over the step: an
  // edge higher than the step height above the start is no step (a box
  // would not have got over it), so only steps up to 18 in are climbed.
  const bool edge_too_high = dn.hit && dn.point.y - start_pos.y > step + 0.01f * kInch;
  if (dn.hit && (dn.normal.y < 0.3f || edge_too_high)) {
    position = plain_pos;
    m.velocity = plain_vel;
    return;
  }
  position = dn.end;
  if (dn.hit) {
    glm::vec3 n = dn.normal;
    glm::vec3& v = m.velocity;
    float h = std::sqrt(v.x * v.x + v.z * v.z);
    if (n.y >= 0.0001f && h != 0.0f) {
      // This is the vertical speed that keeps the motion in the landing plane. For n = (-0.6, 0.8,
      // 0) and v = (4, 0, 0) it is 3, s is 0.8 and v becomes (3.2, 2.4, 0), still of length 4.
      float along = -(n.x * v.x + n.z * v.z) / n.y;
      float s = std::sqrt(glm::dot(v, v) / (along * along + h * h));
      if (v.y > 0.0f || along < 0.0f || s < 1.0f) v = glm::vec3(v.x * s, along * s, v.z * s);
      else v.y = along;
    }
  }

  glm::vec3 hdir = normalize_or_zero(glm::vec3(start_vel.x, 0.0f, start_vel.z));
  float stepped_progress = glm::dot(position - start_pos, hdir);
  float plain_progress = glm::dot(plain_pos - start_pos, hdir);
  // Without a lift the trace down leaves x and z alone, so progress is equal and this is true; the
  // stick trace below then does the following of the ground.
  bool back = !(stepped_progress > plain_progress + 0.0001f) ||
              (!ground && position.y >= m.jump_start_y + kJumpHeight);
  if (back) {
    position = plain_pos;
    m.velocity = plain_vel;
    if (ground) {
      TraceResult stick = move_trace(ctx, position, position - glm::vec3(0.0f, 9 * kInch, 0.0f), m.stance);
      if (stick.hit) {
        position = stick.end;
        m.velocity = clip_velocity(m.velocity, stick.normal);
      }
    }
  } else if (!ground && position.y > start_pos.y) {
    jump_cap(position, m);
  }

  if (ground) {
    float diff = position.y - plain_pos.y;
    if (std::abs(diff) > 0.5f * kInch) {
      m.step_offset += diff;
      // A height change of half a step scales the velocity by 0.5 * 0.8 + 0.2 = 0.6, a full step
      // or more by 0.2.
      if (!prone) m.velocity *= std::max(0.0f, 1.0f - std::abs(position.y - start_pos.y) / step) * 0.8f + 0.2f;
    }
  }
}

}  // namespace movement
