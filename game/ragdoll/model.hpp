#pragma once
// The ragdoll as a physical body: fifteen particles on fifteen bones of the
// body's skeleton, the distance constraints and limits between them, and how
// a ragdoll is built from the animated skeleton and drives every bone back.
// Everything here is plain data and pure functions; the systems in
// simulate.cpp feed them from the world.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/thirdperson/records/body.hpp"

namespace ragdoll {

inline constexpr std::size_t kParticleCount = 15;
inline constexpr float kInch = 0.0254f;
using Points = std::array<glm::vec3, kParticleCount>;

// Particle i sits on bone kParticleBones[i]: 0 pelvis (root), 1 chest, 2 head,
// then the left arm, right arm, left leg and right leg, each from its top.
struct ParticleRow {
  std::string_view bone;
  float radius_in;
};
extern const std::array<ParticleRow, kParticleCount> kParticleTable;
// The particle's radius in metres.
float particle_radius(std::size_t i);

struct Stick {
  std::uint8_t a = 0, b = 0;
  float rest = 0.0f;
  friend bool operator==(const Stick&, const Stick&) = default;
};
struct Bend {
  std::uint8_t a = 0, b = 0;
  float minimum = 0.0f;
  friend bool operator==(const Bend&, const Bend&) = default;
};
struct KeepOut {
  std::uint8_t particle = 0, a = 0, b = 0;
  float minimum = 0.0f;
  friend bool operator==(const KeepOut&, const KeepOut&) = default;
};

// How a skeleton bone follows the particles.
enum DriveKind : std::int64_t { kNotDriven = -1, kPelvisFrame = 0, kChestFrame = 1, kLimb = 2 };
struct BoneDrive {
  std::int64_t kind = kNotDriven;
  std::uint8_t a = 0, b = 0;  // limbs: from particle a towards particle b
  friend bool operator==(const BoneDrive&, const BoneDrive&) = default;
};
inline constexpr std::size_t kDriveRows = 16;
struct DriveRow {
  std::string_view bone;
  BoneDrive drive;
};
extern const std::array<DriveRow, kDriveRows> kDriveTable;
// The drive table row of a bone name (exact match), or none.
std::optional<std::size_t> bone_drive_row(std::string_view name);
BoneDrive bone_drive_of(std::string_view name);

struct Ragdoll {
  glm::quat pelvis_rest{1.0f, 0.0f, 0.0f, 0.0f};
  glm::quat chest_rest{1.0f, 0.0f, 0.0f, 0.0f};
  Points points{};
  Points previous{};
  std::array<float, kParticleCount> radii{};
  std::vector<Stick> sticks;
  std::vector<Bend> bends;
  std::vector<KeepOut> keep_outs;
  std::vector<std::size_t> bone_order;
  std::vector<std::optional<std::size_t>> bone_parents;
  std::vector<eng::Transform> bone_locals;
  std::vector<glm::mat4> bone_local_matrices;  // bone_locals' matrices, made once at build
  std::vector<glm::quat> bone_rest_rotations;
  std::vector<BoneDrive> bone_drives;
  std::array<glm::vec3, kDriveRows> rest_directions{};
  std::size_t root_bone = 0;
  float born = 0.0f;
  float accumulator = 0.0f;
  float still_time = 0.0f;
  bool asleep = false;
  bool asleep_posed = false;
  using required_components = eng::Requires<thirdperson::Limp>;
};

// The rotation whose x axis is `side`, y axis `up` and z axis x cross y; up
// falls back to +y and side (made perpendicular to up) to +x. The flag says
// whether side was usable.
std::pair<glm::quat, bool> ragdoll_frame(glm::vec3 up, glm::vec3 side);
glm::quat pelvis_frame(const Points& p);
glm::quat chest_frame(const Points& p);

// The limits measured on a body's particle positions.
std::vector<Stick> stick_constraints(const Points& p);
std::vector<Bend> bend_limits(const Points& p);
std::vector<KeepOut> keep_out_limits(const Points& p);
std::array<glm::vec3, kDriveRows> limb_rest_directions(const Points& p);
// The point of segment a-b nearest to p and its parameter along the segment
// (clamped to 0..1; the squared length taken as at least `min_length2`).
struct SegmentPoint {
  float t = 0.0f;
  glm::vec3 point{0.0f};
};
SegmentPoint nearest_on_segment(glm::vec3 p, glm::vec3 a, glm::vec3 b, float min_length2);
// The distance from p to the segment a-b.
float segment_distance(glm::vec3 p, glm::vec3 a, glm::vec3 b);
// The horizontal unit direction of v; zero when it has none.
glm::vec3 horizontal_unit(glm::vec3 v);

// Velocities the death animation hands over: the motion since the last
// sample, each capped at 10.16 m/s; zero without a usable sample.
struct Sample {
  float time = 0.0f;
  Points positions{};
  friend bool operator==(const Sample&, const Sample&) = default;
};
Points inherited_velocities(const std::optional<Sample>& sample, float now, const Points& positions);
// Positions one step back, so the first step moves each particle by its
// velocity plus its push.
Points previous_positions(const Points& start, const Points& velocity, const Points& impulses);

// A bone of the skeleton as the build sees it.
struct CapturedBone {
  std::string name;
  std::optional<std::size_t> parent;  // index of the parent bone in the skeleton
  glm::mat4 world{1.0f};
};
// Every bone after its parent, by repeated passes in index order; none when
// some bone can never be placed (a cycle).
std::optional<std::vector<std::size_t>> order_bones(std::span<const std::optional<std::size_t>> parents);

// Drops a particle that starts below the ground to one radius above it:
// `ground_below(point, length)` is the height of the first hit of a ray
// straight down from point over length, or none.
template <class GroundBelow>
Points lift_out_of_ground(const Points& positions, GroundBelow&& ground_below) {
  Points out = positions;
  for (std::size_t i = 0; i < kParticleCount; ++i) {
    const float r = particle_radius(i);
    const glm::vec3 from = positions[i] + glm::vec3(0.0f, 0.6096f, 0.0f);
    if (std::optional<float> h = ground_below(from, r + 0.6096f)) out[i].y = std::max(out[i].y, *h + r);
  }
  return out;
}

struct BuildInput {
  Points positions{};        // the animated particle bone positions
  Points start{};            // the same, lifted out of the ground
  Points velocities{};       // inherited from the animation
  Points impulses{};         // the push of the killing shot or blast
  std::vector<CapturedBone> bones;
  glm::mat4 body_world{1.0f};
  float now = 0.0f;
};
// The ragdoll, or none when the skeleton cannot be ordered or has no j_mainroot.
std::optional<Ragdoll> build_ragdoll(const BuildInput& in);

// The pose the particles give every bone: per skeleton bone, its new local
// rotation and translation (relative to its parent bone, or to the body for
// a root bone); the scale is left as the bone had it at build time.
std::vector<eng::Transform> ragdoll_pose(const Ragdoll& r, const glm::mat4& body_world);
// The same pose worked out the previous way (each bone's rest and parent
// decomposed and inverted afresh every frame); for comparison in tests and
// benchmarks.
std::vector<eng::Transform> ragdoll_pose_reference(const Ragdoll& r, const glm::mat4& body_world);

}  // namespace ragdoll
