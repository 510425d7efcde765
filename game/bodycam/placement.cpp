/*
 * Turns the handling state and the pawn's view into transforms for the world camera and the held
 * gun. place_bodycam_views gathers the pawn, camera and gun, place_views advances the lag stored
 * in Handling and computes both placements, and the results are written back to the two
 * transforms. The handling's offsets are taken as they stand, so they must be worked out earlier
 * in the frame.
 */
#include "game/bodycam/placement.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/bodycam/gunplay.hpp"
#include "game/combat/combat.hpp"
#include "game/gunmodel/held.hpp"
#include "game/player/camera.hpp"
#include "game/player/local_player.hpp"
#include "game/player/main_camera.hpp"
#include "game/weapons/state.hpp"

namespace bodycam {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180.0f;
}  // namespace

// fmod keeps the sign of its input, hence the added turn for negative remainders: -4 leaves
// -0.858, becomes 5.425 and ends as 2.283.
float wrap_angle(float x) {
  float r = std::fmod(x + kPi, 2.0f * kPi);
  if (r < 0.0f) r += 2.0f * kPi;
  return r - kPi;
}

ViewPlacement place_views(Handling& h, glm::vec3 position, const movement::Mover& mover, float yaw, float pitch,
                          float aim, float dt) {
  const float a = aim;
  const float sf = std::min(std::hypot(mover.velocity.x, mover.velocity.z) / 4.826f, 1.5f);
  // The first call starts the mount at the view itself, so the camera does not swing in from angle
  // zero.
  if (!h.lag_valid) h.lag_angles = {yaw, pitch};
  h.lag_valid = true;
  // The exponential keeps k between 0 and 1 for any non-negative dt, so a long frame cannot
  // overshoot the target. The rate is 1.6 per second at rest and 6 at full aim, and grows with
  // horizontal speed.
  const float k = std::exp(-(2.5f * sf + 4.4f * a + 1.6f) * dt);
  const glm::vec2 target(yaw + 4.0f * kDeg * a, pitch + 2.0f * kDeg * a);
  glm::vec2 lag = h.lag_angles;
  lag.x += (1.0f - k) * wrap_angle(target.x - lag.x);
  lag.y += (1.0f - k) * (target.y - lag.y);
  const glm::vec2 d(wrap_angle(target.x - lag.x), target.y - lag.y);
  const glm::vec2 limits((19.0f - 16.0f * a) * kDeg, (12.0f - 10.0f * a) * kDeg);
  // r above 1 means the lag lies outside the ellipse, and dividing by r brings it back to the
  // edge. From the hip, 38 degrees of yaw against a limit of 19 gives r = 2 and leaves the camera
  // 19 degrees behind.
  const float r = std::hypot(d.x / limits.x, d.y / limits.y);
  if (r > 1.0f) lag = target - d / r;
  h.lag_angles = lag;

  const glm::quat q_lag = player::camera_rotation(lag.x, lag.y, 0.0f);
  const glm::quat q_view = player::camera_rotation(yaw, pitch, 0.0f);
  const glm::vec3 eye = position + glm::vec3(0.0f, mover.eye_height, 0.0f) + lean_eye_offset(mover, yaw);
  ViewPlacement out;
  out.camera_translation = eye + q_lag * (h.camera_offset + glm::vec3(-0.0381f, 0.0762f, -0.0127f));
  out.camera_rotation = q_lag * h.camera_rotation;
  // The gun is placed with the true view and the camera with the lagged one, so the gun leads
  // across the picture in a turn.
  const glm::vec3 gun_point = eye + q_view * h.gun_offset;
  // The gun's transform is relative to the camera, so undoing the camera's rotation and position
  // keeps its lag and shake from moving the gun's aim in the world.
  const glm::quat inv = glm::inverse(out.camera_rotation);
  out.gun_translation = inv * (gun_point - out.camera_translation);
  const glm::quat quarter(0.7071068f, 0.0f, 0.7071068f, 0.0f);  // +90 degrees about y
  out.gun_rotation = inv * q_view * h.gun_rotation * quarter;
  return out;
}

// Requires exactly one living local pawn with Handling, one main camera and one held gun;
// otherwise nothing is written and the lag stands still. A pawn without WeaponState is placed with
// aim 0.
void place_bodycam_views(eng::World& world) {
  if (!player::bodycam_style(world)) return;
  const float dt = world.resource<eng::Time>().delta_secs();
  std::optional<eng::Entity> pawn;
  std::size_t pawns = 0;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{}, eng::Without<movement::Dead>{})) {
    pawn = e;
    ++pawns;
  }
  if (pawns != 1 || !world.has<Handling>(*pawn)) return;
  std::optional<eng::Entity> camera, gun;
  std::size_t cameras = 0, guns = 0;
  for (auto [e] : world.query<>(eng::With<player::MainCamera, eng::Transform>{}, eng::Without<movement::LocalPlayer>{})) {
    camera = e;
    ++cameras;
  }
  for (auto [e] : world.query<>(eng::With<gunmodel::HeldRoot, eng::Transform>{},
                                eng::Without<movement::LocalPlayer, player::MainCamera>{})) {
    gun = e;
    ++guns;
  }
  if (cameras != 1 || guns != 1) return;
  const auto* tf = world.get<eng::Transform>(*pawn);
  const auto* mover = world.get<movement::Mover>(*pawn);
  const auto* view = world.get<movement::ViewAngles>(*pawn);
  if (!tf || !mover || !view) return;
  const auto* ws = world.get<weapons::WeaponState>(*pawn);
  const glm::vec3 position = tf->translation;
  const movement::Mover m = *mover;
  const movement::ViewAngles v = *view;
  const float aim = ws ? ws->ads : 0.0f;
  Handling* h = world.get_mut<Handling>(*pawn);
  const ViewPlacement p = place_views(*h, position, m, v.yaw, v.pitch, aim, dt);
  if (auto* ct = world.get_mut<eng::Transform>(*camera)) {
    ct->translation = p.camera_translation;
    ct->rotation = p.camera_rotation;
  }
  if (auto* gt = world.get_mut<eng::Transform>(*gun)) {
    gt->translation = p.gun_translation;
    gt->rotation = p.gun_rotation;
  }
}

}  // namespace bodycam
