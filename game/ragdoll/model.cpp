/*
 * Reduces a skeleton to a small set of particles with distance limits between them, and turns
 * moved particles back into bone transforms. build_ragdoll measures the limits, rest directions
 * and rest frames from one captured pose and stores them in a Ragdoll. ragdoll_pose later compares
 * the current points with those rest values and rebuilds the bones, parents first. The tables are
 * tied together by particle index, and the functions keep no state outside their arguments and
 * results.
 */
#include "game/ragdoll/model.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

namespace ragdoll {

// Row order matters: the other tables, the pelvis and chest frames and the shot pushes all name
// particles by their index here. The radii are in inches until particle_radius scales them.
const std::array<ParticleRow, kParticleCount> kParticleTable = {{
    {"j_mainroot", 7.0f},
    {"j_spine4", 7.0f},
    {"j_head", 5.0f},
    {"j_shoulder_le", 4.0f},
    {"j_elbow_le", 3.0f},
    {"j_wrist_le", 3.0f},
    {"j_shoulder_ri", 4.0f},
    {"j_elbow_ri", 3.0f},
    {"j_wrist_ri", 3.0f},
    {"j_hip_le", 5.0f},
    {"j_knee_le", 3.5f},
    {"j_ankle_le", 3.0f},
    {"j_hip_ri", 5.0f},
    {"j_knee_ri", 3.5f},
    {"j_ankle_ri", 3.0f},
}};

// For a limb the two numbers are the particles it runs from and to; frame rows leave them at zero.
// Row 0 must stay a frame row, because limb_row falls back to it and counts on its zero rest
// direction.
const std::array<DriveRow, kDriveRows> kDriveTable = {{
    {"j_mainroot", {kPelvisFrame, 0, 0}},
    {"pelvis", {kPelvisFrame, 0, 0}},
    {"torso_stabilizer", {kChestFrame, 0, 0}},
    {"j_spinelower", {kChestFrame, 0, 0}},
    {"j_spineupper", {kChestFrame, 0, 0}},
    {"j_spine4", {kChestFrame, 0, 0}},
    {"j_neck", {kLimb, 1, 2}},
    {"j_head", {kLimb, 1, 2}},
    {"j_shoulder_le", {kLimb, 3, 4}},
    {"j_elbow_le", {kLimb, 4, 5}},
    {"j_shoulder_ri", {kLimb, 6, 7}},
    {"j_elbow_ri", {kLimb, 7, 8}},
    {"j_hip_le", {kLimb, 9, 10}},
    {"j_knee_le", {kLimb, 10, 11}},
    {"j_hip_ri", {kLimb, 12, 13}},
    {"j_knee_ri", {kLimb, 13, 14}},
}};

namespace {

// Besides pairs along the limbs there are braces across the trunk, such as {1, 9} and {1, 12} from
// j_spine4 to the hips. Hip to ankle and shoulder to wrist are left out, as kBends covers those.
constexpr std::uint8_t kSticks[22][2] = {{0, 1},  {1, 2},  {1, 3},  {1, 6},   {3, 6},   {0, 3},   {0, 6},  {2, 3},
                                         {2, 6},  {3, 4},  {4, 5},  {6, 7},   {7, 8},   {0, 9},   {0, 12}, {9, 12},
                                         {1, 9},  {1, 12}, {9, 10}, {10, 11}, {12, 13}, {13, 14}};

struct BendRow {
  std::uint8_t a, middle, b;
  float factor;
};
constexpr BendRow kBends[4] = {{9, 10, 11, 0.55f}, {12, 13, 14, 0.55f}, {3, 4, 5, 0.4f}, {6, 7, 8, 0.4f}};

// clearance_in does not include the particle's own radius; keep_out_limits adds it.
struct KeepOutRow {
  std::uint8_t particle, a, b;
  float clearance_in;
};
constexpr KeepOutRow kKeepOuts[16] = {
    // The knees and ankles stay off the spine...
    {10, 0, 1, 7.0f},
    {11, 0, 1, 7.0f},
    {13, 0, 1, 7.0f},
    {14, 0, 1, 7.0f},
    // ...off the other leg...
    {10, 12, 13, 4.5f},
    {10, 13, 14, 3.0f},
    {11, 12, 13, 4.5f},
    {11, 13, 14, 3.0f},
    {13, 9, 10, 4.5f},
    {13, 10, 11, 3.0f},
    {14, 9, 10, 4.5f},
    {14, 10, 11, 3.0f},
    // ...and off the neck.
    {11, 2, 1, 5.0f},
    {14, 2, 1, 5.0f},
    {10, 2, 1, 5.0f},
    {13, 2, 1, 5.0f},
};

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The unit vector along v, or none when v is zero or not finite.
std::optional<glm::vec3> unit(glm::vec3 v) {
  const float len = glm::length(v);
  // The negated comparison also catches a NaN length, which `len <= 0` would let through.
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  const glm::vec3 u = v / len;
  if (!finite(u)) return std::nullopt;
  return u;
}

// The shortest rotation taking unit vector `from` to unit vector `to`.
glm::quat shortest_arc(glm::vec3 from, glm::vec3 to) {
  const float d = glm::dot(from, to);
  if (d >= 1.0f - 1e-6f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  if (d <= -1.0f + 1e-6f) {
    // Opposite: half a turn about any axis perpendicular to `from`.
    glm::vec3 axis = glm::cross(glm::vec3(1.0f, 0.0f, 0.0f), from);
    // The first cross product vanishes when `from` runs along x, so y is used instead.
    if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), from);
    return glm::angleAxis(3.14159265f, glm::normalize(axis));
  }
  const glm::vec3 c = glm::cross(from, to);
  // This is proportional to the half-angle quaternion, so normalising finishes it without
  // trigonometry. From +x to +y, d is 0 and c is (0, 0, 1), which gives a quarter turn about z.
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

// A zero or non-finite quaternion becomes the identity, so it can't spread into the bones'
// matrices.
glm::quat safe_normalize(glm::quat q) {
  const float len = glm::length(q);
  if (!(len > 0.0f) || !std::isfinite(len)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return q / len;
}

// The first limb row of the drive table with the same two particles (rows
// sharing their particles share their rest direction too).
std::size_t limb_row(const BoneDrive& drive) {
  // The whole drive is compared, so j_head, with the same particles as j_neck, finds the j_neck
  // row.
  for (std::size_t i = 0; i < kDriveRows; ++i)
    if (kDriveTable[i].drive == drive) return i;
  return 0;  // row 0 is no limb: its rest direction is zero
}

glm::mat4 trs(glm::vec3 t, glm::quat r, glm::vec3 s) {
  return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

}  // namespace

float particle_radius(std::size_t i) { return kParticleTable[i].radius_in * kInch; }

std::optional<std::size_t> bone_drive_row(std::string_view name) {
  for (std::size_t i = 0; i < kDriveRows; ++i)
    if (kDriveTable[i].bone == name) return i;
  return std::nullopt;
}

BoneDrive bone_drive_of(std::string_view name) {
  if (auto row = bone_drive_row(name)) return kDriveTable[*row].drive;
  return {};
}

// The up direction is kept exactly and the side is bent to be perpendicular to it: up (0, 1, 0)
// with side (1, 1, 0) gives x = (1, 0, 0), the identity rotation. The flag is false when the side
// was unusable and a stand-by axis took its place.
std::pair<glm::quat, bool> ragdoll_frame(glm::vec3 up, glm::vec3 side) {
  const glm::vec3 y = unit(up).value_or(glm::vec3(0.0f, 1.0f, 0.0f));
  std::optional<glm::vec3> x = unit(side - y * glm::dot(side, y));
  const bool valid = x.has_value();
  if (!x) {
    // +x, made perpendicular to up so the frame stays a rotation; +z when up
    // runs along x.
    x = unit(glm::vec3(1.0f, 0.0f, 0.0f) - y * y.x);
    if (!x) x = unit(glm::vec3(0.0f, 0.0f, 1.0f) - y * y.z);
  }
  // Taking z from x and y in this order makes the frame right-handed, which the conversion to a
  // quaternion needs.
  const glm::vec3 z = glm::cross(*x, y);
  return {safe_normalize(glm::quat_cast(glm::mat3(*x, y, z))), valid};
}

// Pelvis and chest share the same up, from j_mainroot to j_spine4. They differ only in the side,
// taken from right hip to left hip here and from right shoulder to left below, so the trunk can
// twist between them.
glm::quat pelvis_frame(const Points& p) { return ragdoll_frame(p[1] - p[0], p[9] - p[12]).first; }
glm::quat chest_frame(const Points& p) { return ragdoll_frame(p[1] - p[0], p[3] - p[6]).first; }

std::vector<Stick> stick_constraints(const Points& p) {
  std::vector<Stick> out;
  out.reserve(std::size(kSticks));
  for (const auto& s : kSticks) out.push_back({s[0], s[1], glm::distance(p[s[0]], p[s[1]])});
  return out;
}

// The limit is a share of the limb's straight length, measured along both parts and not from end
// to end. A thigh and shin of 0.45 each give 0.55 * 0.9 = 0.495 between hip and ankle.
std::vector<Bend> bend_limits(const Points& p) {
  std::vector<Bend> out;
  for (const BendRow& b : kBends)
    out.push_back({b.a, b.b, b.factor * (glm::distance(p[b.a], p[b.middle]) + glm::distance(p[b.middle], p[b.b]))});
  return out;
}

// min_length2 must be above zero: it keeps a segment whose ends coincide from dividing by zero,
// and t is then 0, the point `a`. For a segment from (0, 0, 0) to (2, 0, 0), the point (3, 1, 0)
// gives 6 / 4 = 1.5, clamped to 1, the far end.
SegmentPoint nearest_on_segment(glm::vec3 p, glm::vec3 a, glm::vec3 b, float min_length2) {
  const glm::vec3 ab = b - a;
  const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), min_length2), 0.0f, 1.0f);
  return {t, a + ab * t};
}

float segment_distance(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  return glm::distance(p, nearest_on_segment(p, a, b, 1e-8f).point);
}

// A vertical, zero or non-finite input gives the zero vector, so callers must not normalise the
// result on its own.
glm::vec3 horizontal_unit(glm::vec3 v) { return unit(glm::vec3(v.x, 0.0f, v.z)).value_or(glm::vec3(0.0f)); }

std::vector<KeepOut> keep_out_limits(const Points& p) {
  std::vector<KeepOut> out;
  for (const KeepOutRow& k : kKeepOuts) {
    // A knee against the spine gets 7 + 3.5 = 10.5 inches, an ankle 7 + 3 = 10.
    const float clearance = k.clearance_in * kInch + particle_radius(k.particle);
    const float d = segment_distance(p[k.particle], p[k.a], p[k.b]);
    // A limb that starts inside its clearance keeps its start distance.
    out.push_back({k.particle, k.a, k.b, d < clearance ? d : clearance});
  }
  return out;
}

// Entries stay zero for frame rows and for limbs whose two particles coincide. driven_rotation
// reads zero as having no rest direction to turn from.
std::array<glm::vec3, kDriveRows> limb_rest_directions(const Points& p) {
  std::array<glm::vec3, kDriveRows> out{};
  for (std::size_t i = 0; i < kDriveRows; ++i) {
    const BoneDrive& d = kDriveTable[i].drive;
    if (d.kind == kLimb) out[i] = unit(p[d.b] - p[d.a]).value_or(glm::vec3(0.0f));
  }
  return out;
}

Points inherited_velocities(const std::optional<Sample>& sample, float now, const Points& positions) {
  Points v{};
  // No sample, or one too close in time, gives zero velocities, since dividing by a tiny gap would
  // blow up small position errors. A NaN time also ends here.
  if (!sample || !(now - sample->time > 1e-4f)) return v;
  const float dt = now - sample->time;
  constexpr float kMax = 10.16f;
  for (std::size_t i = 0; i < kParticleCount; ++i) {
    glm::vec3 vi = (positions[i] - sample->positions[i]) / dt;
    const float len = glm::length(vi);
    if (!std::isfinite(len)) continue;  // a broken sample hands over nothing
    // Scaling the whole vector caps the speed but keeps the direction: a speed of 20.32 is halved.
    if (len > kMax) vi *= kMax / len;
    v[i] = vi;
  }
  return v;
}

// The starting velocity is expressed as the gap between two positions 1/30 second apart. A
// velocity of 3 with no impulse puts the previous point 0.1 behind the start.
Points previous_positions(const Points& start, const Points& velocity, const Points& impulses) {
  Points out{};
  for (std::size_t i = 0; i < kParticleCount; ++i) out[i] = start[i] - (velocity[i] + impulses[i]) * (1.0f / 30.0f);
  return out;
}

// Sweeps over the bones, placing each one whose parent is already placed, until a sweep adds
// nothing. Parents {1, none, 0} give the order 1, 0, 2 after two sweeps. A cycle or a parent index
// out of range leaves bones unplaced, and the result is none.
std::optional<std::vector<std::size_t>> order_bones(std::span<const std::optional<std::size_t>> parents) {
  const std::size_t n = parents.size();
  std::vector<std::size_t> order;
  order.reserve(n);
  std::vector<bool> placed(n, false);
  for (bool added = true; added && order.size() < n;) {
    added = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (placed[i]) continue;
      const auto& p = parents[i];
      if (p && (*p >= n || !placed[*p])) continue;
      placed[i] = true;
      order.push_back(i);
      added = true;
    }
  }
  if (order.size() < n) return std::nullopt;
  return order;
}

std::optional<Ragdoll> build_ragdoll(const BuildInput& in) {
  Ragdoll r;
  const std::size_t n = in.bones.size();
  r.bone_parents.reserve(n);
  for (const CapturedBone& b : in.bones) r.bone_parents.push_back(b.parent);
  auto order = order_bones(r.bone_parents);
  // Besides the order, success here proves that every parent index is in range, which the capture
  // loop below relies on when it looks up parents.
  if (!order) return std::nullopt;
  std::optional<std::size_t> root;
  for (std::size_t i = 0; i < n && !root; ++i)
    if (in.bones[i].name == "j_mainroot") root = i;
  if (!root) return std::nullopt;
  r.bone_order = std::move(*order);
  r.root_bone = *root;

  for (const CapturedBone& b : in.bones) {
    const glm::mat4& parent_world = b.parent ? in.bones[*b.parent].world : in.body_world;
    r.bone_locals.push_back(eng::Transform::from_matrix(glm::inverse(parent_world) * b.world));
    // Built from the decomposed transform and not from the raw product, so it matches what
    // to_matrix() gives when ragdoll_pose has to do without the stored matrices.
    r.bone_local_matrices.push_back(r.bone_locals.back().to_matrix());
    r.bone_rest_rotations.push_back(eng::Transform::from_matrix(b.world).rotation);
    r.bone_drives.push_back(bone_drive_of(b.name));
  }

  // Two poses are in play: the points begin at in.start, while the limits and rest frames below
  // are measured from in.positions, the pose to pair with the captured bones.
  r.points = in.start;
  r.previous = previous_positions(in.start, in.velocities, in.impulses);
  for (std::size_t i = 0; i < kParticleCount; ++i) r.radii[i] = particle_radius(i);
  r.sticks = stick_constraints(in.positions);
  r.bends = bend_limits(in.positions);
  r.keep_outs = keep_out_limits(in.positions);
  r.rest_directions = limb_rest_directions(in.positions);
  r.pelvis_rest = pelvis_frame(in.positions);
  r.chest_rest = chest_frame(in.positions);
  r.born = in.now;
  return r;
}

namespace {

// The scale Transform::from_matrix finds in `m`, worked out the same way
// (the bones driven by the particles need no rotation from their rest matrix).
glm::vec3 scale_of(const glm::mat4& m) {
  glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
  float sx = glm::length(c0), sy = glm::length(c1), sz = glm::length(c2);
  // Lengths lose the sign, so a mirrored matrix gets its minus on x: columns (-2, 0, 0), (0, 1,
  // 0), (0, 0, 1) give a scale of (-2, 1, 1).
  if (glm::dot(glm::cross(c0, c1), c2) < 0.0f) sx = -sx;
  return {sx, sy, sz};
}

// The rotation the particles give bone `i` (pelvis frame, chest frame or a
// limb's direction); the frames' change from rest is worked out once a pose.
glm::quat driven_rotation(const Ragdoll& r, std::size_t i, const glm::quat& pelvis_change,
                          const glm::quat& chest_change) {
  const BoneDrive& drive = r.bone_drives[i];
  // The change multiplies from the left because both it and the rest rotation are in world space.
  // With the points in their rest pose the change is the identity and the bone keeps its captured
  // rotation.
  if (drive.kind == kPelvisFrame) return safe_normalize(pelvis_change * r.bone_rest_rotations[i]);
  if (drive.kind == kChestFrame) return safe_normalize(chest_change * r.bone_rest_rotations[i]);
  glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 rest_dir = r.rest_directions[limb_row(drive)];
  // A rest direction has length 1 or 0, so 0.5 tells the two apart. If either direction is
  // missing, the bone keeps its rest rotation.
  if (auto now_dir = unit(r.points[drive.b] - r.points[drive.a]); now_dir && glm::dot(rest_dir, rest_dir) > 0.5f)
    q = shortest_arc(rest_dir, *now_dir);
  return safe_normalize(q * r.bone_rest_rotations[i]);
}

}  // namespace

// Returns transforms local to each parent, or to the body for root bones, indexed like the
// captured bones and not in bone_order. Walking bone_order means a parent's world matrix is final
// before a child reads it or its inverse is kept.
std::vector<eng::Transform> ragdoll_pose(const Ragdoll& r, const glm::mat4& body_world) {
  const std::size_t n = r.bone_locals.size();
  const bool have_local_matrices = r.bone_local_matrices.size() == n;
  const glm::quat pelvis_change = pelvis_frame(r.points) * glm::inverse(r.pelvis_rest);
  const glm::quat chest_change = chest_frame(r.points) * glm::inverse(r.chest_rest);
  std::vector<glm::mat4> world(n, glm::mat4(1.0f));
  // Each parent's inverse is worked out once, by its first child, and kept
  // for its other children; the body's inverse serves every root bone.
  std::vector<glm::mat4> world_inverse(n);
  std::vector<bool> inverted(n, false);
  std::optional<glm::mat4> body_inverse;
  std::vector<eng::Transform> out(n);
  for (std::size_t i : r.bone_order) {
    const std::optional<std::size_t>& p = r.bone_parents[i];
    const glm::mat4& parent = p ? world[*p] : body_world;
    // The captured local is hung on the parent's new world matrix, so a bone without a drive
    // follows its parent rigidly.
    const glm::mat4 rest_matrix = parent * (have_local_matrices ? r.bone_local_matrices[i] : r.bone_locals[i].to_matrix());
    const BoneDrive& drive = r.bone_drives[i];
    glm::quat rotation;
    glm::vec3 rest_translation, rest_scale;
    if (drive.kind == kPelvisFrame || drive.kind == kChestFrame || drive.kind == kLimb) {
      rest_translation = glm::vec3(rest_matrix[3]);
      rest_scale = scale_of(rest_matrix);
    } else {
      const eng::Transform rest = eng::Transform::from_matrix(rest_matrix);
      rotation = rest.rotation;
      rest_translation = rest.translation;
      rest_scale = rest.scale;
    }
    if (drive.kind == kPelvisFrame || drive.kind == kChestFrame || drive.kind == kLimb)
      rotation = driven_rotation(r, i, pelvis_change, chest_change);
    // Only the root bone takes its position from a particle. The others keep their offset from the
    // parent, so bones don't stretch when the particles drift apart.
    const glm::vec3 translation = i == r.root_bone ? r.points[0] : rest_translation;
    world[i] = trs(translation, rotation, rest_scale);
    const glm::mat4* parent_inverse;
    if (p) {
      if (!inverted[*p]) {
        world_inverse[*p] = glm::inverse(parent);
        inverted[*p] = true;
      }
      parent_inverse = &world_inverse[*p];
    } else {
      if (!body_inverse) body_inverse = glm::inverse(body_world);
      parent_inverse = &*body_inverse;
    }
    eng::Transform local = eng::Transform::from_matrix(*parent_inverse * world[i]);
    // The captured scale is put back because splitting the matrix product can return a slightly
    // different one.
    local.scale = r.bone_locals[i].scale;
    out[i] = local;
  }
  return out;
}

// Follows the same rules as ragdoll_pose by the direct route: it splits every rest matrix in full
// and inverts the parent anew for each bone. A change to how bones are driven has to go into both,
// or their poses will differ.
std::vector<eng::Transform> ragdoll_pose_reference(const Ragdoll& r, const glm::mat4& body_world) {
  const std::size_t n = r.bone_locals.size();
  const glm::quat pelvis_change = pelvis_frame(r.points) * glm::inverse(r.pelvis_rest);
  const glm::quat chest_change = chest_frame(r.points) * glm::inverse(r.chest_rest);
  std::vector<glm::mat4> world(n, glm::mat4(1.0f));
  std::vector<eng::Transform> out(n);
  for (std::size_t i : r.bone_order) {
    const std::optional<std::size_t>& p = r.bone_parents[i];
    const glm::mat4& parent = p ? world[*p] : body_world;
    const eng::Transform rest = eng::Transform::from_matrix(parent * r.bone_locals[i].to_matrix());
    glm::quat rotation = rest.rotation;
    const BoneDrive& drive = r.bone_drives[i];
    if (drive.kind == kPelvisFrame || drive.kind == kChestFrame || drive.kind == kLimb)
      rotation = driven_rotation(r, i, pelvis_change, chest_change);
    const glm::vec3 translation = i == r.root_bone ? r.points[0] : rest.translation;
    world[i] = trs(translation, rotation, rest.scale);
    eng::Transform local = eng::Transform::from_matrix(glm::inverse(parent) * world[i]);
    local.scale = r.bone_locals[i].scale;
    out[i] = local;
  }
  return out;
}

}  // namespace ragdoll
