/*
 * Advances one pawn's cover state by one time step: running to a spot, free, or in cover, tested
 * in that order. Input, mover, position and the current cover record are edited in place, while
 * starting or ending a state is only recorded in the returned StepChanges. Paths that leave cover
 * return early, before the player's movement input is cleared at the end. The wall, floor and
 * corner tests come from the ray probes.
 */
#include "game/cover/step.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/physics/collision_world.hpp"

namespace cover {
namespace {

constexpr float kDashTime = 4.0f;
constexpr float kArrive = 16 * kInch;
constexpr float kApproachSpeed = 260 * kInch;
// Limits the stand-off correction per step: a gap 5 inches too wide closes by 2, 2 and then 1 inch
// instead of jumping.
constexpr float kSnapMax = 2 * kInch;
constexpr float kCorner = 26 * kInch;

float flat_distance(glm::vec3 a, glm::vec3 b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// Points to the right of a pawn with its back to the wall: normal (0,0,1) gives (-1,0,0). The
// corner and lean signs below rely on this.
glm::vec3 along_of(glm::vec3 n) { return {-n.z, 0.0f, n.x}; }

InCover taken(glm::vec3 spot, glm::vec3 normal, bool high, float now) {
  InCover c;
  // Setting approach makes the following steps glide the pawn to the spot before it can slide.
  c.approach = spot;
  c.normal = normal;
  c.along = along_of(normal);
  c.since = now;
  c.high = high;
  return c;
}

}  // namespace

float clamp_cover_pitch(float pitch, float up_deg, float down_deg) {
  // Limits are given in degrees and pitch in radians: up 30 and down 20 allow about -0.349 to
  // 0.524.
  const float up = up_deg * 3.14159265358979f / 180.0f;
  const float down = -down_deg * 3.14159265358979f / 180.0f;
  if (!(down <= up)) return pitch;  // inverted limits from the tuning file
  if (pitch > up) return up;
  if (pitch < down) return down;
  return pitch;
}

std::uint8_t prone_room_stance(const Space& space, glm::vec3 position, float yaw, float pitch, std::uint8_t wanted) {
  if (wanted != 2) return wanted;
  const glm::vec3 f = flat_direction(yaw, pitch);
  if (f == glm::vec3(0.0f)) return wanted;
  const float room = tunables().prone_room * kInch;
  const glm::vec3 from = position + glm::vec3(0, 8 * kInch, 0);
  // A body lying down needs room both ahead and behind, so one hit in either direction turns prone
  // into stance 1.
  if (cover_ray(space, from, f, room) || cover_ray(space, from, -f, room)) return 1;
  return wanted;
}

StepChanges cover_step(const Space& space, float dt, float now, bool tapped, const std::optional<DashView>& dash_view,
                       StepPawn pawn) {
  StepChanges out;
  const Tunables tune = tunables();
  movement::MoveInput& in = *pawn.input;
  movement::Mover& mover = *pawn.mover;
  glm::vec3& pos = *pawn.position;
  const glm::vec3 f = flat_direction(pawn.angles.yaw, pawn.angles.pitch);
  const glm::vec3 r(-f.z, 0.0f, f.x);
  // The wished move in world space, taken before the input is overwritten below.
  const glm::vec3 w = in.forward * f + in.right * r;

  auto dash_to = [&](const CoverPoint& target) {
    out.insert_dash = CoverDash{now + kDashTime, target.pos, target.normal, target.high};
  };

  // A: running to a spot.
  if (pawn.dash) {
    const CoverDash& d = *pawn.dash;
    // Giving up a dash records no leaving mark, since the pawn was not yet in cover.
    if (tapped || in.jump || now > d.deadline) {
      out.remove_dash = true;
      return out;
    }
    // Returning here also keeps the division below away from a zero length.
    if (flat_distance(pos, d.target) < kArrive) {
      out.remove_dash = true;
      out.insert_in_cover = taken(d.target, d.normal, d.high, now);
      return out;
    }
    glm::vec3 u(d.target.x - pos.x, 0.0f, d.target.z - pos.z);
    u /= glm::length(u);
    // The run direction is split onto the view axes, so the pawn reaches the target without its
    // view being turned.
    in.forward = glm::dot(u, f);
    in.right = glm::dot(u, r);
    in.sprint = true;
    in.stance = 0;
    return out;
  }

  // B: free.
  if (!pawn.in_cover) {
    if (!tapped || mover.sprinting) return out;
    const glm::vec3 view = look_direction(pawn.angles.yaw, pawn.angles.pitch);
    // A wall within reach takes precedence; the dash search runs only when there is none.
    if (auto spot = find_cover_spot(space, pos, view, tune.stand_off)) {
      out.insert_in_cover = taken(spot->pos, spot->normal, spot->high, now);
      return out;
    }
    if (dash_view)
      if (auto target = find_dash_spot(space, dash_view->rotation, dash_view->translation, pos)) dash_to(*target);
    return out;
  }

  // C: in cover.
  InCover& c = *pawn.in_cover;
  auto leave = [&] {
    out.remove_in_cover = true;
    out.insert_leaving = LeavingCover{now, c.high};
  };
  if (tapped) {
    leave();
    mover.lean = 0.0f;
    // The same tap can leave this cover and start a dash to the next.
    if (dash_view)
      if (auto target = find_dash_spot(space, dash_view->rotation, dash_view->translation, pos)) dash_to(*target);
    return out;
  }
  if (in.jump || in.sprint) {
    leave();
    mover.lean = 0.0f;
    return out;
  }
  // Pushing off must last: at 16 ms a step, the 19th step in a row passes 0.3 s. Aiming or easing
  // off resets the timer.
  if (glm::dot(w, c.normal) > 0.8f && !pawn.aim) {
    c.push_away += dt;
    if (c.push_away > 0.3f) {
      leave();
      return out;
    }
  } else {
    c.push_away = 0.0f;
  }

  float s = 0.0f;
  if (c.approach) {
    const glm::vec3 spot = *c.approach;
    const float step = kApproachSpeed * dt;
    const float left = flat_distance(pos, spot);
    // Landing exactly on the spot avoids overshoot and a division by zero. At 16 ms a step covers
    // about 0.106 m, so 0.3 m takes three steps.
    if (left <= step) {
      pos.x = spot.x;
      pos.z = spot.z;
      c.approach.reset();
    } else {
      pos.x += (spot.x - pos.x) / left * step;
      pos.z += (spot.z - pos.z) / left * step;
    }
  } else {
    // Slide along the wall.
    if (glm::length(w) > 0.2f) s = std::clamp(glm::dot(w, c.along), -1.0f, 1.0f);
    // Small sideways parts are ignored, so pushing almost straight at the wall does not creep
    // along it.
    if (std::abs(s) < 0.25f) s = 0.0f;
    if (s != 0.0f) {
      const float sign = s > 0.0f ? 1.0f : -1.0f;
      const float speed = (c.high ? tune.slide_high : tune.slide_low) * kInch;
      const glm::vec3 step = c.along * sign * std::abs(s) * speed * dt;
      // Looks two steps beyond the edge margin, so the slide stops before the wall runs out.
      const bool wall = wall_behind(space, pos, c.normal, c.along * sign * (tune.edge_margin * kInch) + 2.0f * step,
                                    tune.stand_off);
      const glm::vec3 ahead = pos + 3.0f * step;
      // Accepts ground down to 24 inches below the pawn, three steps ahead; a deeper drop stops
      // the slide.
      const bool floor = cover_ray(space, ahead + glm::vec3(0, 20 * kInch, 0), glm::vec3(0, -1, 0), 44 * kInch).has_value();
      const bool blocked =
          cover_ray(space, pos + glm::vec3(0, 32 * kInch, 0), c.along * sign, 18 * kInch).has_value();
      if (wall && floor && !blocked) pos += step;
    }
    // Snap to the stand-off.
    if (auto hit = cover_ray(space, pos + glm::vec3(0, 32 * kInch, 0), -c.normal, (tune.stand_off + 14.0f) * kInch))
      if (glm::dot(hit->normal, c.normal) > 0.9f)
        pos += c.normal * std::clamp(tune.stand_off * kInch - hit->distance, -kSnapMax, kSnapMax);
    // Keep off the wall's ends.
    const float e = (tune.edge_margin - 5.0f) * kInch;
    const bool left_wall = wall_behind(space, pos, c.normal, -c.along * e, tune.stand_off);
    const bool right_wall = wall_behind(space, pos, c.normal, c.along * e, tune.stand_off);
    // Drifts back only when exactly one side lacks wall; on a piece too narrow for both sides the
    // pawn stays put.
    if (left_wall != right_wall) pos += (right_wall ? c.along : -c.along) * (tune.slide_low * kInch * 0.5f * dt);
    // Corners.
    c.corner_left = !wall_behind(space, pos, c.normal, -c.along * kCorner, tune.stand_off);
    c.corner_right = !wall_behind(space, pos, c.normal, c.along * kCorner, tune.stand_off);
    // Lean out past a corner while aiming.
    in.lean = 0.0f;
    if (pawn.aim) {
      float side = 0.0f;
      // With corners on both sides the right one wins unless the pawn is sliding left.
      if (c.corner_right) side = (s < 0.0f && c.corner_left) ? -1.0f : 1.0f;
      else if (c.corner_left) side = -1.0f;
      // Lean is relative to the view, so facing the wall flips it: a right corner (side 1) gives
      // -1 there and 1 when facing away.
      if (side != 0.0f) in.lean = side * glm::dot(f, c.normal) >= 0.0f ? 1.0f : -1.0f;
    }
  }

  // Position was already set above, so velocity and move input are cleared to keep them from
  // adding a second movement.
  mover.velocity = glm::vec3(0.0f);
  in.forward = 0.0f;
  in.right = 0.0f;
  in.sprint = false;
  // Low cover crouches the pawn and aiming raises it; high cover stays at stance 0.
  in.stance = c.high ? 0 : (pawn.aim ? 0 : 1);
  return out;
}

}  // namespace cover
