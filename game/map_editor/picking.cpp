/*
 * Holds the editor's geometry, free of any world access: a cursor becomes a ray, the ray is tested
 * against an object's box, and the surface point found is turned into a pose. The functions keep
 * no state, so the caller supplies camera, window and matrices each time.
 */
#include "game/map_editor/picking.hpp"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace map_editor {

// The cursor is mapped to -1 to 1 on both axes with y turned upward. In a 1000 by 500 window the
// cursor (750, 125) gives 0.5 and 0.5.
std::optional<CursorRay> cursor_ray(std::optional<glm::vec2> cursor, glm::vec2 window, bool pad_mode, float fov_y,
                                    glm::vec3 camera_position, glm::quat camera_rotation) {
  glm::vec2 c;
  if (pad_mode) {
    c = window * 0.5f;
  } else {
    if (!cursor || cursor->x < 0 || cursor->y < 0 || cursor->x >= window.x || cursor->y >= window.y) return std::nullopt;
    c = *cursor;
    if (c.x < kPanelWidth) return std::nullopt;
  }
  const float w = window.x, h = window.y;
  const float x_ndc = 2.0f * c.x / w - 1.0f, y_ndc = 1.0f - 2.0f * c.y / h;
  const float t = std::tan(fov_y * 0.5f);
  const glm::vec3 local(x_ndc * t * w / std::max(h, 1.0f), y_ndc * t, -1.0f);
  const glm::vec3 d = camera_rotation * local;
  const float len = glm::length(d);
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return CursorRay{camera_position, d / len, c};
}

std::optional<float> ray_hits_object_box(glm::vec3 origin, glm::vec3 direction, const glm::mat4& global, glm::vec3 min,
                                         glm::vec3 max) {
  const glm::mat4 inv = glm::inverse(global);
  const glm::vec3 o(inv * glm::vec4(origin, 1.0f));
  // The direction is not normalised after the transform, so a step t means the same point in local
  // and world space.
  const glm::vec3 d(inv * glm::vec4(direction, 0.0f));
  float enter = 0.0f, leave = std::numeric_limits<float>::max();
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this pair of faces would divide by about zero. It can only hit if it
    // already runs between them.
    if (std::abs(d[a]) < 1e-8f) {
      if (o[a] < min[a] || o[a] > max[a]) return std::nullopt;
      continue;
    }
    float t0 = (min[a] - o[a]) / d[a], t1 = (max[a] - o[a]) / d[a];
    if (t0 > t1) std::swap(t0, t1);
    // enter starts at 0, so a box wholly behind the origin ends with leave below enter and counts
    // as a miss.
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  if (leave < enter) return std::nullopt;
  const glm::vec3 world_point(global * glm::vec4(o + d * enter, 1.0f));
  return glm::length(world_point - origin);
}

glm::vec3 snap_to_grid(glm::vec3 p) {
  return {std::round(p.x / kGridStep) * kGridStep, p.y, std::round(p.z / kGridStep) * kGridStep};
}

std::pair<glm::vec3, glm::quat> resting_transform(glm::vec3 p, glm::vec3 n, float min_y, float s, bool tilt, float yaw) {
  const glm::vec3 up = tilt && n.y > 0.3f ? glm::normalize(n) : glm::vec3(0, 1, 0);
  glm::quat a(1, 0, 0, 0);  // the shortest turn from straight up to `up`
  const float c = glm::dot(glm::vec3(0, 1, 0), up);
  if (c < -0.999999f) a = glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0));
  else if (c < 0.999999f) a = glm::angleAxis(std::acos(c), glm::normalize(glm::cross(glm::vec3(0, 1, 0), up)));
  // The yaw is applied first and the tilt after it, so the model turns about its own up axis and
  // not the world's.
  const glm::quat rot = a * glm::angleAxis(yaw, glm::vec3(0, 1, 0));
  // With min_y -0.5 and scale 2 the origin is raised by 1 along up, which puts the lowest point on
  // p.
  return {p - up * (min_y * s), rot};
}

}  // namespace map_editor
