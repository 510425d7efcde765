#pragma once
// The outside game's lengths and axes in engine form. It measures in inches
// with z up (x forward, y left); the engine uses metres with y up. A vector
// (x, y, z) becomes (x, z, -y), a proper rotation, so nothing is mirrored.
#include <array>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace models {

inline constexpr float kInchesToMetres = 0.0254f;
inline constexpr float kDegToRad = 0.017453292f;

// A direction: the axis mapping without the scale.
inline glm::vec3 game_dir_to_engine(float x, float y, float z) { return {x, z, -y}; }
// A position in inches to engine metres.
inline glm::vec3 game_pos_to_engine(float x, float y, float z) {
  return {x * kInchesToMetres, z * kInchesToMetres, y * -kInchesToMetres};
}
inline glm::vec3 game_pos_to_engine(const std::array<float, 3>& p) { return game_pos_to_engine(p[0], p[1], p[2]); }

// An axis of nine floats: the images of forward (x), left (y) and up (z),
// turned into the engine rotation C * axis * C^-1, always of unit length.
glm::quat game_axis_to_quat(const std::array<float, 9>& m);
// Pitch, yaw and roll in degrees, through the axis they build.
glm::quat angles_to_quat(float pitch, float yaw, float roll);

// The four-branch matrix-to-quaternion step on three columns as given, with
// no axis mapping and no normalisation.
glm::quat columns_to_quat(const glm::vec3& x, const glm::vec3& y, const glm::vec3& z);

// For objects whose forward is their local -z (pawns, spawn points,
// cameras): a turn of (yaw - 90) degrees about engine up.
float yaw_facing_radians(float yaw_degrees);
glm::quat yaw_facing(float yaw_degrees);

}  // namespace models
