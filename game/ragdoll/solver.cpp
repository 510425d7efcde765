/*
 * Moves ragdoll particles in fixed steps and decides when a body may sleep. Velocity is not
 * stored: it is the difference between points and previous, so a change to either one also changes
 * the motion. advance_ragdoll turns frame time into calls of ragdoll_step, which predicts new
 * positions, collides them, relaxes the limits several times and collides again. The limits work
 * in place on the shared points, so their order affects the result.
 */
#include "game/ragdoll/solver.hpp"

#include <cmath>

#include <glm/geometric.hpp>

namespace ragdoll {
namespace {

// The negated test also catches a NaN length. Zero stands for "no usable direction", which callers
// check with is_zero.
glm::vec3 unit_or_zero(glm::vec3 v) {
  const float len = glm::length(v);
  if (!(len > 0.0f) || !std::isfinite(len)) return glm::vec3(0.0f);
  return v / len;
}

bool is_zero(glm::vec3 v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Moves a and b towards or apart from each other, halfway each, to `rest`.
void satisfy(glm::vec3& a, glm::vec3& b, float d, float rest) {
  const glm::vec3 delta = b - a;
  // Positive when the pair is too far apart, negative when too close. With d = 1.2 and rest = 1.0,
  // k is 0.083 and each end moves 0.1. The division needs a d above zero, which relax checks
  // before calling.
  const float k = (d - rest) * 0.5f / d;
  a += delta * k;
  b -= delta * k;
}

// Particle indices of the two ends a and b and the middle joint m. chest picks the chest normal
// over the pelvis normal, and sign tells on which side of the line the joint belongs: 1 in front,
// -1 behind.
struct Hinge {
  std::uint8_t a, m, b;
  bool chest;
  float sign;
};
constexpr Hinge kHinges[4] = {{9, 10, 11, false, 1.0f}, {12, 13, 14, false, 1.0f}, {3, 4, 5, true, -1.0f},
                              {6, 7, 8, true, -1.0f}};

}  // namespace

void collide_particles(Ragdoll& r, const Points& start, const RayCast& cast, bool damp) {
  for (std::size_t i = 0; i < kParticleCount; ++i) {
    glm::vec3& p = r.points[i];
    const glm::vec3 delta = p - start[i];
    const float len = glm::length(delta);
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    const glm::vec3 dir = delta / len;
    const float radius = r.radii[i];
    // The ray reaches one radius past the target, so a surface that the particle would only touch
    // with its rim is found too.
    const std::optional<WorldHit> hit = cast(start[i], dir, len + radius);
    if (!hit || !(hit->distance > 0.0f)) continue;
    const glm::vec3 n = hit->normal;
    // Clamped at zero so that a particle starting closer than its radius stays at its start and is
    // not pulled backwards.
    const glm::vec3 contact = start[i] + dir * std::max(hit->distance - radius, 0.0f);
    const glm::vec3 rest = p - contact;
    // Of the motion left after the contact, only the part along the surface is kept, and at most
    // one radius of it.
    glm::vec3 tangent = rest - n * glm::dot(n, rest);
    const float t_len = glm::length(tangent);
    if (t_len > radius) tangent *= radius / t_len;
    p = contact + tangent;
    if (damp) {
      const glm::vec3 v = p - r.previous[i];
      const glm::vec3 v_t = v - n * glm::dot(n, v);
      // Moving previous is what changes the velocity: a slide of 0.03 per step becomes 0.012.
      r.previous[i] = p - v_t * kContactFriction;
    }
  }
}

void relax(Ragdoll& r) {
  Points& p = r.points;
  for (const Stick& s : r.sticks) {
    const float d = glm::distance(p[s.a], p[s.b]);
    if (d > 1e-5f) satisfy(p[s.a], p[s.b], d, s.rest);
  }
  for (const Bend& b : r.bends) {
    const float d = glm::distance(p[b.a], p[b.b]);
    // Bends only push apart; a pair further apart than its minimum is left alone.
    if (b.minimum > d && d > 1e-5f) satisfy(p[b.a], p[b.b], d, b.minimum);
  }
  for (const KeepOut& k : r.keep_outs) {
    glm::vec3& a = p[k.a];
    glm::vec3& b = p[k.b];
    glm::vec3& q = p[k.particle];
    const auto [t, c] = nearest_on_segment(q, a, b, 1e-8f);
    const float d = glm::distance(q, c);
    if (d < k.minimum && d >= 1e-5f) {
      // The particle takes 60 % of the correction and the segment's ends share 40 % by nearness:
      // at t = 0.25, a takes 0.3 of e and b 0.1.
      const glm::vec3 e = (q - c) * ((k.minimum - d) / d);
      q += e * 0.6f;
      a -= e * (0.4f * (1.0f - t));
      b -= e * (0.4f * t);
    }
  }

  // Normals pointing to the front of the body.
  const glm::vec3 up = p[1] - p[0];
  // Both normals are worked out once, after the distance limits, and serve all the joint limits
  // below. Either is zero when its points are degenerate.
  const glm::vec3 pelvis_n = unit_or_zero(glm::cross(p[9] - p[12], up));
  const glm::vec3 chest_n = unit_or_zero(glm::cross(p[3] - p[6], up));

  // Knees stay in front of the hip-ankle line, elbows behind the shoulder-wrist line.
  for (const Hinge& h : kHinges) {
    const glm::vec3 n = h.chest ? chest_n : pelvis_n;
    if (is_zero(n)) continue;
    glm::vec3& a = p[h.a];
    glm::vec3& m = p[h.m];
    glm::vec3& b = p[h.b];
    const float side = glm::dot(m - nearest_on_segment(m, a, b, 1e-6f).point, n) * h.sign;
    if (side < kJointMargin) {
      const float g = kJointMargin - side;
      // The joint moves half the gap and both ends a quarter the other way, so one pass closes
      // about three quarters of it. A side of -0.0073 gives g = 0.02: the joint moves 0.01 and
      // each end 0.005.
      const glm::vec3 push = n * (h.sign * g);
      m += push * 0.5f;
      a -= push * 0.25f;
      b -= push * 0.25f;
    }
  }

  // The thigh never comes closer than 60 degrees to the spine.
  const float up_len = glm::length(up);
  if (up_len > 0.0f && std::isfinite(up_len)) {
    const glm::vec3 u = up / up_len;
    for (auto [hip, knee] : {std::pair{9, 10}, std::pair{12, 13}}) {
      const glm::vec3 v = p[knee] - p[hip];
      const float l = glm::length(v);
      const float q = glm::dot(v, u);
      // The cosine of 60 degrees is 0.5, so a larger share along the spine means a smaller angle.
      // The knee is set back to exactly 60 degrees at the same thigh length.
      if (q > 0.5f * l) {
        glm::vec3 w = unit_or_zero(v - u * q);
        if (is_zero(w)) w = pelvis_n;
        p[knee] = p[hip] + (w * 0.8660254f + u * 0.5f) * l;
      }
    }
  }

  // Nor bends further back than the extension limit.
  if (!is_zero(pelvis_n))
    for (auto [hip, knee] : {std::pair{9, 10}, std::pair{12, 13}}) {
      const glm::vec3 v = p[knee] - p[hip];
      const float e = -glm::dot(pelvis_n, v);
      const float f = 0.35f * glm::length(v);
      // Only the excess is taken off: a thigh of 0.4 may reach 0.14 behind the pelvis plane, so
      // one at 0.2 has its knee moved 0.06 forward.
      if (e > f) p[knee] += pelvis_n * (e - f);
    }
}

void ragdoll_step(Ragdoll& r, const RayCast& cast) {
  const Points start = r.points;
  for (std::size_t i = 0; i < kParticleCount; ++i) {
    const glm::vec3 p = r.points[i];
    const glm::vec3 next = p + (p - r.previous[i]) * kDamping + glm::vec3(0.0f, kGravityPerStep, 0.0f);
    r.previous[i] = p;
    r.points[i] = next;
  }
  collide_particles(r, start, cast, true);
  for (int k = 0; k < kIterations; ++k) relax(r);
  // Relaxing can push particles back into a surface, so they are swept again from the same start.
  // Damping is off here, so that friction acts once a step.
  collide_particles(r, start, cast, false);
}

float fastest_speed(const Ragdoll& r) {
  float fastest = 0.0f;
  for (std::size_t i = 0; i < kParticleCount; ++i) {
    const float s = glm::length(r.points[i] - r.previous[i]) / kStep;
    if (s > fastest) fastest = s;  // NaN never compares greater
  }
  return fastest;
}

void advance_ragdoll(Ragdoll& r, float dt, float now, const RayCast& cast) {
  // The cap allows three steps a frame, and time beyond it is dropped. A remainder shorter than a
  // step waits for the next frame.
  r.accumulator = std::min(r.accumulator + dt, kFrameCap);
  while (r.accumulator >= kStep) {
    r.accumulator -= kStep;
    ragdoll_step(r, cast);
  }
  // Tested each frame, even when no step was due; the speed is then still that of the last step.
  if (fastest_speed(r) < kSleepSpeed) {
    r.still_time += dt;
    if (r.still_time > kSleepTime) r.asleep = true;
  } else {
    r.still_time = 0.0f;
  }
  if (now - r.born > kLifeCap) r.asleep = true;
}

}  // namespace ragdoll
