/*
 * Brings the laptop's screen in front of the eye as a chain of small functions that keep no state
 * of their own. The caller stores the weight from advance_laptop_hold and passes it to
 * blend_laptop_hold, which mixes the plain pose with the one from laptop_hold_target. That target
 * is built on the point from laptop_hold_figures, the same figures the debug line prints.
 */
#include "game/viewmodel/laptop_view.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <fmt/format.h>

#include "game/tune/store.hpp"
#include "game/weapons/probes.hpp"

namespace viewmodel {

LaptopViewTunables laptop_view_tunables() {
  LaptopViewTunables t;
  t.ease = tune::get(killstreaks::tunable::kHandsLaptopViewEase);
  t.fill = tune::get(killstreaks::tunable::kHandsLaptopViewFill);
  t.x = tune::get(killstreaks::tunable::kHandsLaptopViewX);
  t.y = tune::get(killstreaks::tunable::kHandsLaptopViewY);
  t.tilt = tune::get(killstreaks::tunable::kHandsLaptopViewTilt);
  return t;
}

float advance_laptop_hold(float weight, bool holding, float dt, float ease) {
  // The weight moves linearly; the smoothing comes later, in the blend. With an ease of 0 the
  // floor applies, so a dt of 0.006 steps by 0.6 and arrives in two frames.
  const float step = dt / std::max(ease, 0.01f);
  return std::clamp(weight + (holding ? step : -step), 0.0f, 1.0f);
}

LaptopHoldFigures laptop_hold_figures(const glm::mat4& screen_in_root, float screen_height, float half_fov,
                                      float aspect, const LaptopViewTunables& t) {
  LaptopHoldFigures f;
  f.screen_scale = glm::length(glm::vec3(screen_in_root[1]));
  f.screen_height = screen_height;
  f.half_fov = half_fov;
  f.aspect = aspect;
  const float tan_half = std::tan(half_fov);
  // A fill of zero or less would put the laptop at infinity: keep it at the eye's near side instead.
  const float fill = t.fill > 1e-3f ? t.fill : 1e-3f;
  // At distance d the view is 2 * tan_half * d high. Scale 1, height 0.2, tan_half 0.637 and fill
  // 0.4 give 0.392.
  f.distance = tan_half > 0 ? f.screen_scale * screen_height / (2.0f * tan_half * fill) : 0.0f;
  f.point = glm::vec3(t.x * tan_half * aspect * f.distance, t.y * tan_half * f.distance, -f.distance);
  return f;
}

ViewPose laptop_hold_target(const glm::mat4& screen_in_root, float screen_height, float half_fov, float aspect,
                            const LaptopViewTunables& t, glm::quat view) {
  const glm::vec3 p = laptop_hold_figures(screen_in_root, screen_height, half_fov, aspect, t).point;
  const float len = glm::length(p);
  // The tilt is multiplied on the right, so it turns about the screen's own x axis. A point at the
  // origin has no direction, hence the fallback to straight ahead.
  const glm::quat q = weapons::look_rotation(len > 0 ? p / len : glm::vec3(0, 0, -1)) *
                      glm::angleAxis(t.tilt * std::numbers::pi_v<float> / 180.0f, glm::vec3(1, 0, 0));
  glm::mat4 place = glm::mat4_cast(q);
  place[3] = glm::vec4(p, 1.0f);
  // The root is placed unscaled, so the screen's scale relative to it stays
  // as it is: only its rotation and origin are undone, which puts the screen
  // exactly at P (the scale already counts in the distance through sy).
  glm::mat4 rigid = screen_in_root;
  for (int i = 0; i < 3; ++i) {
    const float l = glm::length(glm::vec3(rigid[i]));
    if (l > 0) rigid[i] /= l;
  }
  // Solves n * rigid = place for the root pose n.
  const glm::mat4 n = place * glm::inverse(rigid);
  const glm::mat3 axes(n);
  ViewPose out;
  out.translation = view * glm::vec3(n[3]);
  out.rotation = glm::normalize(view * glm::quat_cast(axes));
  return out;
}

ViewPose blend_laptop_hold(const ViewPose& plain, const ViewPose& target, float weight) {
  const float e = smooth(std::clamp(weight, 0.0f, 1.0f));
  ViewPose out;
  out.translation = plain.translation * (1.0f - e) + target.translation * e;
  glm::quat to = target.rotation;
  float dot = glm::dot(plain.rotation, to);
  // q and -q are the same turn; flipping takes the shorter arc and lets the near-equal test below
  // work.
  if (dot < 0) {
    to = -to;
    dot = -dot;
  }
  if (dot > 0.9999999f)
    out.rotation = glm::normalize(plain.rotation * (1.0f - e) + to * e);
  else
    out.rotation = glm::slerp(plain.rotation, to, e);
  return out;
}

}  // namespace viewmodel

namespace viewmodel {

bool laptop_debug_due(float weight, float elapsed, float dt) {
  if (!(weight >= 1.0f)) return false;
  // The window is one frame's advance: elapsed 4.005 with dt 0.016 leaves 0.01, below 0.032, so it
  // is due.
  const float twice = 2.0f * elapsed;
  return twice - std::floor(twice) < 2.0f * dt;
}

// The half fov is printed in radians, so 0.5672 means 32.5 degrees.
std::string laptop_debug_line(const std::string& bones, const LaptopHoldFigures& f) {
  return fmt::format(
      "laptop hold: {} | screen scale {:.3f} height {:.3f} | half fov {:.4f} aspect {:.4f} | distance {:.4f} | "
      "point ({:.4f}, {:.4f}, {:.4f})",
      bones, f.screen_scale, f.screen_height, f.half_fov, f.aspect, f.distance, f.point.x, f.point.y, f.point.z);
}

}  // namespace viewmodel
