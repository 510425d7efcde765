/*
 * Places the third-person camera, chooses its shoulder and works out where shots start and point.
 * Camera moves go through camera_collide, which stops them short of walls. The shoulder choice
 * keeps its state in the caller's `swapped`, and the aim takes the camera pose as input, so the
 * camera must be placed first.
 */
#include "game/cover/camera.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/physics/collision_world.hpp"
#include "game/collision/layers.hpp"
#include "game/weapons/probes.hpp"

namespace cover {
namespace {
constexpr float kMargin = 5 * kInch;
float lerp(float x, float y, float a) { return x * (1.0f - a) + y * a; }
}  // namespace

glm::vec3 camera_collide(const Space& space, glm::vec3 from, glm::vec3 to) {
  const glm::vec3 d = to - from;
  float len = glm::length(d);
  if (!(len > 0.0f) || !std::isfinite(len)) return from;
  const glm::vec3 u = d / len;
  // The ray reaches a margin beyond the target so that a wall just past it counts too: for a 2 m
  // move and a wall at 2.1 m, the result is 1.973 m. A wall closer than the margin gives no
  // movement at all.
  eng::physics::Ray ray{from, u, len + kMargin, true};
  if (auto hit = space.cast_ray(ray, eng::physics::QueryFilter::layers(kCoverMask)))
    len = std::min(len, std::max(hit->distance - kMargin, 0.0f));
  return from + u * len;
}

glm::vec3 cover_camera_offset(const Space& space, glm::vec3 pivot, glm::quat rotation, std::uint64_t slot,
                              const CoverView& view) {
  const std::size_t i = slot_index(slot);
  const float a = std::clamp(view.aim[i], 0.0f, 1.0f);
  const Tunables t = tunables();
  const float right = lerp(t.cam_right, t.ads_cam_right, a) * kInch;
  const float up = lerp(t.cam_up, t.ads_cam_up, a) * kInch;
  const float back = lerp(t.cam_back, t.ads_cam_back, a) * kInch;
  const glm::vec3 r = rotation * glm::vec3(1, 0, 0);
  const float k = view.side[i];
  // Goes sideways first, then up and back from the point reached, so a wall beside the pawn limits
  // the shoulder offset before the second move.
  const glm::vec3 s = camera_collide(space, pivot, pivot + r * k * right);
  const glm::vec3 d = s + rotation * glm::vec3(0, up, back);
  const glm::vec3 c = camera_collide(space, s, d);
  const float short_by = glm::distance(c, d);
  // A camera held back by more than 4 in slides further to its shoulder side to see past the pawn:
  // 0.5 m short gives 0.4 m, at most 1.016 m, again stopped by walls.
  if (short_by > 4 * kInch) return camera_collide(space, c, c + r * k * std::min(0.8f * short_by, 40 * kInch));
  return c;
}

float shoulder_target(const Space& space, glm::vec3 eye, glm::vec3 right, float target, float cam_right_in,
                      bool& swapped) {
  const float length = cam_right_in * kInch + kMargin;
  auto free_along = [&](glm::vec3 dir) {
    auto hit = cover_ray(space, eye, dir, length);
    return hit ? hit->distance / length : 1.0f;
  };
  const float free = free_along(target * right);
  const float other = free_along(-target * right);
  if (!swapped) {
    // Swapping needs a cramped side and a clearly better one: 0.4 against 0.75 swaps, 0.4 against
    // 0.6 does not. Going back needs more than 0.9 free on the side passed in, so the camera does
    // not flicker between the two.
    if (free < 0.5f && free + 0.3f < other) {
      swapped = true;
      target = -target;
    }
  } else if (free <= 0.9f) {
    target = -target;
  } else {
    swapped = false;
  }
  return target;
}

FireOrigin cover_shot_origin(glm::vec3 eye, const InCover& cover) {
  const float side = cover.corner_right ? 1.0f : (cover.corner_left ? -1.0f : 0.0f);
  if (!cover.high) return {eye + glm::vec3(0, 30 * kInch, 0) - cover.normal * (2 * kInch), false};
  if (side != 0.0f) return {eye + cover.along * side * (24 * kInch), false};
  return {eye, true};
}

AimResult third_person_aim(const Space& space, const AimInputs& in, const std::function<bool(eng::Entity)>& own_hitbox) {
  namespace ph = eng::physics;
  AimResult out;
  const glm::vec3 c = in.camera_rotation * glm::vec3(0, 0, -1);
  // Starts level with the eye, so that things between the camera and the pawn do not catch the
  // aim.
  const glm::vec3 start = in.camera + c * std::max(glm::dot(in.eye - in.camera, c), 0.0f);
  constexpr float kAimRange = 8192 * kInch;
  ph::QueryFilter filter = ph::QueryFilter::layers(collision::kMaskWorldShotClipHitbox);
  filter.predicate = [&](ph::BodyEntity e) { return !own_hitbox(e); };
  const auto aim_hit = space.cast_ray({start, c, kAimRange, true}, filter);
  const glm::vec3 aim_point = start + c * (aim_hit ? aim_hit->distance : kAimRange);
  const glm::vec3 gun = in.eye + in.yaw_rotation * glm::vec3(11 * kInch, -9 * kInch, -28 * kInch);
  const float to_gun = glm::distance(in.eye, gun);
  if (cover_ray(space, in.eye, gun - in.eye, to_gun)) {
    out.origin = in.eye;
    out.held = true;
  } else {
    out.origin = gun;
  }
  glm::vec3 dir = aim_point - out.origin;
  // With the aim point this near, the line from the offset gun would swing far off the view, so
  // the camera's direction is used.
  if (glm::length(dir) < 60 * kInch) dir = c;
  // Stops 14 in before the aim point so that the surface aimed at does not itself count as
  // blocking.
  const float line = std::max(glm::distance(aim_point, out.origin) - 14 * kInch, 0.0f);
  if (line > 0.0f && cover_ray(space, out.origin, dir, line)) out.held = true;
  // Replaces the gun's result, including a `held` set above, except that high cover away from a
  // corner keeps the origin and only holds the shot.
  if (in.cover && !in.aiming) {
    const InCover& cv = *in.cover;
    const float side = cv.corner_right ? 1.0f : (cv.corner_left ? -1.0f : 0.0f);
    if (cv.high && side != 0.0f) {
      out.origin = in.eye + cv.along * side * (24 * kInch);
      out.held = false;
      dir = c;
      out.from_cover = true;
    } else if (cv.high) {
      out.held = true;
    } else {
      out.origin = in.eye + glm::vec3(0, 30 * kInch, 0) - cv.normal * (2 * kInch);
      out.held = false;
      dir = c;
      out.from_cover = true;
    }
  }
  out.rotation = weapons::look_rotation(dir);
  return out;
}

}  // namespace cover
