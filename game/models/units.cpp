/*
 * Turns the outside game's axes and angles into engine quaternions. Angles first become a
 * nine-float axis, which is mapped to engine columns, converted and normalised, so both inputs
 * share one path.
 */
#include "game/models/units.hpp"

#include <cmath>

namespace models {

glm::quat columns_to_quat(const glm::vec3& x, const glm::vec3& y, const glm::vec3& z) {
  const float a00 = x.x, a01 = x.y, a02 = x.z;
  const float a10 = y.x, a11 = y.y, a12 = y.z;
  const float a20 = z.x, a21 = z.y, a22 = z.z;
  float qx, qy, qz, qw;
  // The branches pick a quaternion component that is large enough to divide by: for a rotation s
  // is four times its square and at least 1. A half turn about y has a00 = -1, a11 = 1, a22 = -1,
  // so s = 4, k = 0.25 and qy = 1.
  if (a22 <= 0.0f) {
    const float d = a11 - a00, t = 1.0f - a22;
    if (d <= 0.0f) {
      const float s = t - d, k = 0.5f / std::sqrt(s);
      qx = s * k, qy = (a01 + a10) * k, qz = (a02 + a20) * k, qw = (a12 - a21) * k;
    } else {
      const float s = t + d, k = 0.5f / std::sqrt(s);
      qx = (a01 + a10) * k, qy = s * k, qz = (a12 + a21) * k, qw = (a20 - a02) * k;
    }
  } else {  // also a22 not a number
    const float e = a11 + a00, t = 1.0f + a22;
    if (e <= 0.0f) {
      const float s = t - e, k = 0.5f / std::sqrt(s);
      qx = (a02 + a20) * k, qy = (a12 + a21) * k, qz = s * k, qw = (a01 - a10) * k;
    } else {
      const float s = t + e, k = 0.5f / std::sqrt(s);
      qx = (a12 - a21) * k, qy = (a20 - a02) * k, qz = (a01 - a10) * k, qw = s * k;
    }
  }
  return glm::quat(qw, qx, qy, qz);
}

glm::quat game_axis_to_quat(const std::array<float, 9>& m) {
  // Engine y is the game's up and engine z is its right, hence the negated left vector in z.
  const glm::vec3 x{m[0], m[2], -m[1]};
  const glm::vec3 y{m[6], m[8], -m[7]};
  const glm::vec3 z{-m[3], -m[5], m[4]};
  glm::quat q = columns_to_quat(x, y, z);
  // A scaled axis gives a quaternion that is not of unit length, so the length is divided out.
  const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return glm::quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

glm::quat angles_to_quat(float pitch, float yaw, float roll) {
  const float p = pitch * kDegToRad, y = yaw * kDegToRad, r = roll * kDegToRad;
  const float sp = std::sin(p), cp = std::cos(p), sy = std::sin(y), cy = std::cos(y), sr = std::sin(r),
              cr = std::cos(r);
  // Rows are forward, left and up. Positive pitch tips forward down.
  return game_axis_to_quat({cp * cy, cp * sy, -sp,                                //
                            sp * sr * cy - cr * sy, sp * sr * sy + cr * cy, sr * cp,  //
                            sp * cr * cy + sr * sy, sp * cr * sy - sr * cy, cr * cp});
}

float yaw_facing_radians(float yaw_degrees) { return (yaw_degrees - 90.0f) * kDegToRad; }

glm::quat yaw_facing(float yaw_degrees) {
  return glm::angleAxis(yaw_facing_radians(yaw_degrees), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace models
