/*
 * Moves the first-person weapon and arms through a timed inspect pose. advance_inspect turns
 * elapsed time into a blend of two key poses and stores it in WeaponMotion; the transform and
 * left-arm functions then read those fields, so it should run first in a frame. Their results
 * scale with the smoothed inspect weight, which lets a cancelled inspect ease out from wherever it
 * was. The remaining functions measure and format the pose for debug output.
 */
#include "game/viewmodel/inspect.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace viewmodel {

namespace {
// Times are in seconds, angles in degrees and offsets in inches; left_arm is a weight from 0 to 1.
struct Key {
  float time, pitch, yaw, roll, forward, left, up, left_arm;
};
// Times must rise strictly, since each segment divides by its length. The first and last keys are
// all zero, so the motion starts and ends at rest.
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
    // Only the weight falls, from 1 to 0 in 0.18 s. The pose fields keep their last values, which
    // is what the fade-out blends from.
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
  // The search stops at the second-last key, so seg + 1 is always valid. At t = 1.0 the segment is
  // 0.55 to 1.35 and the fraction 0.45 / 0.8 = 0.5625 before smoothing.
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

InspectPivot inspect_pivot(const InspectBones& b) {
  InspectPivot p;
  if (b.elbow_ri && b.wrist_ri) {
    const glm::vec3 d = *b.wrist_ri - *b.elbow_ri;
    if (glm::length(d) > 0) p.forearm = glm::normalize(d);
  }
  p.grip = b.tag_weapon ? *b.tag_weapon + 0.1016f * b.tag_weapon_x.value_or(glm::vec3(1, 0, 0))
                        : glm::vec3(0.1524f, -0.1524f, -0.3556f);
  p.elbow = b.elbow_ri && b.wrist_ri ? *b.elbow_ri : p.grip;
  p.pivot = 0.65f * p.grip + 0.35f * p.elbow;
  return p;
}

std::pair<glm::quat, glm::vec3> inspect_transform(const WeaponMotion& m, const InspectBones& b) {
  const float w = smooth(m.inspect_weight);
  if (!(w > 0)) return {glm::quat(1, 0, 0, 0), glm::vec3(0)};
  const InspectPivot at = inspect_pivot(b);
  const glm::vec3 axis = at.forearm, elbow = at.elbow, pivot = at.pivot;
  const glm::quat qe = euler_yxz(m.inspect_yaw * w * kDeg, -m.inspect_pitch * w * kDeg, 0);
  const glm::quat qr = glm::angleAxis(m.inspect_roll * w * kDeg, axis);
  const glm::quat qi = qe * qr;
  // This equals rolling about the elbow first and then turning about the pivot, written as one
  // translation for the combined rotation.
  glm::vec3 ti = (pivot - qe * pivot) + qe * (elbow - qr * elbow) +
                 0.0254f * w * glm::vec3(-m.inspect_left, m.inspect_up, -m.inspect_forward);
  if (b.tag_weapon && b.wrist_le) {
    const glm::vec3 g = 0.5f * (*b.tag_weapon + *b.wrist_le);
    // Takes back 60% of the shift of the point midway between weapon and left wrist, so a 10 cm
    // shift becomes 4 cm.
    ti += 0.6f * (g - (qi * g + ti));
  }
  return {qi, ti};
}

float inspect_left_arm_weight(const WeaponMotion& m) { return smooth(m.inspect_weight) * m.inspect_left_arm; }

glm::quat inspect_shoulder_turn(float k, glm::quat root_global, glm::quat parent_global) {
  const glm::quat qs = euler_yxz(15.0f * k * kDeg, -45.0f * k * kDeg, 0);
  // View-model frame -> root space -> world -> the parent's space.
  const glm::quat in_root = glm::inverse(kViewModelBase) * qs * kViewModelBase;
  // Conjugating by the parent's rotation gives a turn to apply in front of the bone's local
  // rotation.
  return glm::normalize(glm::inverse(parent_global) * root_global * in_root * glm::inverse(root_global) * parent_global);
}

}  // namespace viewmodel

namespace viewmodel {

namespace {
std::string inches(glm::vec3 p) {
  // Whole inches; adding zero turns a rounded -0 into 0.
  const glm::vec3 i = glm::round(p / 0.0254f) + glm::vec3(0.0f);
  return fmt::format("({:.0f}, {:.0f}, {:.0f})", i.x, i.y, i.z);
}
}  // namespace

// Subtracting dt gives the time before this frame's advance, so only the first few frames qualify.
bool inspect_debug_due(const WeaponMotion& m, float dt) { return m.inspect_requested && m.inspect_time - dt < 0.06f; }

float forearm_barrel_degrees(glm::vec3 forearm, std::optional<glm::vec3> tag_weapon, std::optional<glm::vec3> tag_flash) {
  glm::vec3 barrel = forearm;
  if (tag_weapon && tag_flash) {
    const glm::vec3 d = *tag_flash - *tag_weapon;
    if (glm::length(d) > 0) barrel = glm::normalize(d);
  }
  // Rounding can push the dot product of unit vectors past 1, where acos gives NaN. Without both
  // tags the barrel is the forearm and the angle 0.
  return std::acos(std::clamp(glm::dot(forearm, barrel), -1.0f, 1.0f)) / kDeg;
}

std::string debug_bone_list(std::span<const DebugBone> bones, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (i) out += separator;
    out += fmt::format("{} {}", bones[i].first, bones[i].second ? inches(*bones[i].second) : "none");
  }
  return out;
}

std::string inspect_debug_line(std::span<const DebugBone> bones, float angle_degrees, const InspectPivot& p) {
  return fmt::format("inspect {}: forearm-barrel {:.1f} deg; pivot {} elbow {} forearm ({:.3f}, {:.3f}, {:.3f})",
                     debug_bone_list(bones, ", "), angle_degrees, inches(p.pivot), inches(p.elbow), p.forearm.x,
                     p.forearm.y, p.forearm.z);
}

}  // namespace viewmodel
