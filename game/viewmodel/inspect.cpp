#include "game/viewmodel/inspect.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace viewmodel {

namespace {
struct Key {
  float time, pitch, yaw, roll, forward, left, up, left_arm;
};
constexpr std::array<Key, 6> kKeys = {{{0, 0, 0, 0, 0, 0, 0, 0},
                                       {0.55f, -14, 32, 8, 4, 0, 0, 0},
                                       {1.35f, -11, 35, 11, 4, 0.5f, 0.3f, 0},
                                       {2.0f, 8, -12, -50, 4, 3, 0, 1},
                                       {2.75f, 7, -14, -55, 4, 3, 0.3f, 1},
                                       {3.4f, 0, 0, 0, 0, 0, 0, 0}}};
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
}  // namespace

void advance_inspect(WeaponMotion& m, float dt) {
  if (!m.inspect_requested) {
    m.inspect_weight = std::max(m.inspect_weight - dt / 0.18f, 0.0f);
    return;
  }
  m.inspect_time += dt;
  const float t = m.inspect_time;
  if (!(t < kInspectLength)) {
    m.inspect_requested = false;
    m.inspect_weight = 0;
    return;
  }
  std::size_t seg = 0;
  for (std::size_t i = 1; i + 1 < kKeys.size(); ++i)
    if (t >= kKeys[i].time) seg = i;
  const Key& a = kKeys[seg];
  const Key& b = kKeys[seg + 1];
  const float q = smooth(std::clamp((t - a.time) / (b.time - a.time), 0.0f, 1.0f));
  auto mix = [q](float x, float y) { return x * (1 - q) + y * q; };
  m.inspect_pitch = mix(a.pitch, b.pitch);
  m.inspect_yaw = mix(a.yaw, b.yaw);
  m.inspect_roll = mix(a.roll, b.roll);
  m.inspect_forward = mix(a.forward, b.forward);
  m.inspect_left = mix(a.left, b.left);
  m.inspect_up = mix(a.up, b.up);
  m.inspect_left_arm = mix(a.left_arm, b.left_arm);
  m.inspect_weight = 1;
}

std::pair<glm::quat, glm::vec3> inspect_transform(const WeaponMotion& m, const InspectBones& b) {
  const float w = smooth(m.inspect_weight);
  if (!(w > 0)) return {glm::quat(1, 0, 0, 0), glm::vec3(0)};
  glm::vec3 axis(0, 0, -1);
  if (b.elbow_ri && b.wrist_ri) {
    const glm::vec3 d = *b.wrist_ri - *b.elbow_ri;
    if (glm::length(d) > 0) axis = glm::normalize(d);
  }
  const glm::vec3 grip = b.tag_weapon ? *b.tag_weapon + 0.1016f * b.tag_weapon_x.value_or(glm::vec3(1, 0, 0))
                                      : glm::vec3(0.1524f, -0.1524f, -0.3556f);
  const glm::vec3 elbow = b.elbow_ri && b.wrist_ri ? *b.elbow_ri : grip;
  const glm::vec3 pivot = 0.65f * grip + 0.35f * elbow;
  const glm::quat qe = euler_yxz(m.inspect_yaw * w * kDeg, -m.inspect_pitch * w * kDeg, 0);
  const glm::quat qr = glm::angleAxis(m.inspect_roll * w * kDeg, axis);
  const glm::quat qi = qe * qr;
  glm::vec3 ti = (pivot - qe * pivot) + qe * (elbow - qr * elbow) +
                 0.0254f * w * glm::vec3(-m.inspect_left, m.inspect_up, -m.inspect_forward);
  if (b.tag_weapon && b.wrist_le) {
    const glm::vec3 g = 0.5f * (*b.tag_weapon + *b.wrist_le);
    ti += 0.6f * (g - (qi * g + ti));
  }
  return {qi, ti};
}

float inspect_left_arm_weight(const WeaponMotion& m) { return smooth(m.inspect_weight) * m.inspect_left_arm; }

glm::quat inspect_shoulder_turn(float k, glm::quat root_global, glm::quat parent_global) {
  const glm::quat qs = euler_yxz(15.0f * k * kDeg, -45.0f * k * kDeg, 0);
  // View-model frame -> root space -> world -> the parent's space.
  const glm::quat in_root = glm::inverse(kViewModelBase) * qs * kViewModelBase;
  return glm::normalize(glm::inverse(parent_global) * root_global * in_root * glm::inverse(root_global) * parent_global);
}

}  // namespace viewmodel
