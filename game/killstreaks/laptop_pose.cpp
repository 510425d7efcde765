/*
 * Eases a weight up while the laptop is held and down otherwise, then uses it to correct the arm
 * bones under every laptop anchor. The anchor's frame, taken relative to the nearest skeleton
 * above it, gives the two grip points and the axes for the hands. For each side the arm is solved
 * first and the wrist is turned after it, since the wrist's local rotation depends on where the
 * elbow ended up. All the geometry is worked out in the skeleton root's frame and turned into
 * parent-relative rotations only when written.
 */
#include "game/killstreaks/laptop_pose.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_access.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/killstreaks/hands.hpp"
#include "game/killstreaks/props.hpp"
#include "game/killstreaks/tunables.hpp"
#include "game/models/skeleton.hpp"
#include "game/player/local_player.hpp"
#include "game/tune/store.hpp"

namespace killstreaks::hands {

namespace {

constexpr float kInch = 0.0254f;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::optional<glm::vec3> unit(glm::vec3 v) {
  const float l = glm::length(v);
  // Written as a negated comparison so that a NaN length is refused along with a tiny one.
  if (!(l > 1e-8f) || !std::isfinite(l)) return std::nullopt;
  return v / l;
}

// Any unit vector across u.
glm::vec3 perpendicular(glm::vec3 u) {
  // The cross product vanishes when both vectors are parallel, so a u lying near the x axis is
  // crossed with y instead.
  const glm::vec3 other = std::abs(u.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::normalize(glm::cross(u, other));
}

// The shortest rotation from direction a to direction b (both unit).
glm::quat turn_between(glm::vec3 a, glm::vec3 b) {
  const float d = glm::dot(a, b);
  // For opposite directions the cross product gives no usable axis, so this makes a half turn
  // about any axis across a.
  if (d < -0.999999f) return glm::angleAxis(3.14159265f, perpendicular(a));
  const glm::vec3 c = glm::cross(a, b);
  // Normalising (1 + cos, sin * axis) yields the half-angle quaternion. At 90 degrees d is 0 and c
  // has length 1, giving 0.707 and 0.707 * axis.
  return glm::normalize(glm::quat(1.0f + d, c.x, c.y, c.z));
}

// A slerp from the identity to q by t along the shorter arc.
glm::quat partial(glm::quat q, float t) {
  const glm::quat id(1, 0, 0, 0);
  // q and -q are the same rotation; the sign with a positive w is the one nearer to the identity.
  if (glm::dot(id, q) < 0) q = -q;
  if (glm::dot(id, q) > 1.0f - 1.1920929e-7f) return glm::normalize(glm::quat(1 - t + t * q.w, t * q.x, t * q.y, t * q.z));
  return glm::normalize(glm::slerp(id, q, t));
}

glm::quat rotation_of(const glm::mat4& m) {
  glm::mat3 r(m);
  // Strips the scale from the axes, because quat_cast expects a pure rotation.
  for (int i = 0; i < 3; ++i) r[i] = glm::normalize(r[i]);
  return glm::normalize(glm::quat_cast(r));
}

struct Frame {
  glm::vec3 position;
  glm::quat rotation;
};
std::optional<Frame> in_root(const eng::World& world, std::optional<eng::Entity> e, eng::Entity root) {
  if (!e) return std::nullopt;
  auto m = models::bone_chain_transform(world, *e, root);
  if (!m) return std::nullopt;
  return Frame{glm::vec3((*m)[3]), rotation_of(*m)};
}

// Both rotations must be in the root's frame. Multiplying by the parent's inverse leaves the part
// that the bone itself stores.
void set_local_rotation(eng::World& world, eng::Entity e, glm::quat parent_rotation, glm::quat rotation) {
  if (auto* tf = world.get_mut<eng::Transform>(e)) tf->rotation = glm::normalize(glm::inverse(parent_rotation) * rotation);
}

// Bends the arm so that the wrist reaches toward the grip; nothing when the
// side's arm is skipped (a bone or its parent missing, the grip at the
// shoulder, bones without length).
void pose_arm(eng::World& world, const models::Skeleton& sk, eng::Entity root, const std::string& s, float w,
              glm::vec3 target) {
  const auto shoulder = models::skeleton_bone_entity(sk, "j_shoulder_" + s);
  const auto elbow = models::skeleton_bone_entity(sk, "j_elbow_" + s);
  const auto wrist = models::skeleton_bone_entity(sk, "j_wrist_" + s);
  if (!shoulder || !elbow || !wrist) return;
  const auto* shoulder_parent = world.get<eng::ChildOf>(*shoulder);
  const auto S = in_root(world, shoulder, root), E = in_root(world, elbow, root), W = in_root(world, wrist, root);
  // A shoulder directly under the root has the root's own frame as its parent, which is the
  // identity here.
  const auto parent = shoulder_parent ? (shoulder_parent->parent == root ? std::optional<Frame>(Frame{glm::vec3(0), glm::quat(1, 0, 0, 0)})
                                                                          : in_root(world, shoulder_parent->parent, root))
                                      : std::nullopt;
  if (!S || !E || !W || !parent) return;
  // The weight moves the aim point, not the angles: at 0 it is the current wrist, at 1 the grip
  // itself.
  const glm::vec3 p = W->position + w * (target - W->position);
  const auto turn = solve_arm(S->position, E->position, W->position, p);
  if (!turn) return;
  const glm::quat shoulder_new = glm::normalize(turn->shoulder * S->rotation);
  const glm::quat elbow_new = glm::normalize(turn->elbow * turn->shoulder * E->rotation);
  set_local_rotation(world, *shoulder, parent->rotation, shoulder_new);
  // The elbow is stored relative to the shoulder's new rotation, not the old one, or the
  // shoulder's turn would be counted twice.
  set_local_rotation(world, *elbow, shoulder_new, elbow_new);
}

// Turns the hand so that its fingers and thumb point the tuned ways, by the
// weight w; it runs whether or not the arm was bent.
void pose_hand(eng::World& world, const models::Skeleton& sk, eng::Entity root, const std::string& s, float m,
               float w, glm::vec3 X, glm::vec3 Y, glm::vec3 Z) {
  const auto elbow = models::skeleton_bone_entity(sk, "j_elbow_" + s);
  const auto wrist = models::skeleton_bone_entity(sk, "j_wrist_" + s);
  const auto mid = models::skeleton_bone_entity(sk, "j_mid_" + s + "_1");
  const auto thumb = models::skeleton_bone_entity(sk, "j_thumb_" + s + "_1");
  if (!wrist) return;
  const auto W2 = in_root(world, wrist, root), M = in_root(world, mid, root), H = in_root(world, thumb, root),
             E2 = in_root(world, elbow, root);
  if (!W2 || !M || !H || !E2) return;
  // X and Y serve both hands alike, while m flips the Z part so that one tuned inward value
  // mirrors between left and right.
  const glm::vec3 F = tune::get(tunable::kHandsGripFingersX) * X + tune::get(tunable::kHandsGripFingersZ) * Y + m * tune::get(tunable::kHandsGripFingersIn) * Z;
  const glm::vec3 T = tune::get(tunable::kHandsGripThumbX) * X + tune::get(tunable::kHandsGripThumbZ) * Y + m * tune::get(tunable::kHandsGripThumbIn) * Z;
  const auto q = frame_turn(M->position - W2->position, H->position - W2->position, F, T);
  if (!q) return;
  const glm::quat wrist_new = glm::normalize(partial(*q, w) * W2->rotation);
  set_local_rotation(world, *wrist, E2->rotation, wrist_new);
}

void pose_side(eng::World& world, const models::Skeleton& sk, eng::Entity root, const char* side, float m, float w,
               glm::vec3 target, glm::vec3 X, glm::vec3 Y, glm::vec3 Z) {
  const std::string s(side);
  // The arm goes first because pose_hand reads the elbow's frame as the wrist's parent.
  pose_arm(world, sk, root, s, w, target);
  pose_hand(world, sk, root, s, m, w, X, Y, Z);
}

}  // namespace

// Places the elbow by the law of cosines on the triangle of upper arm a, forearm b and reach d.
// With a = b = 5 and d = 6, cos_a is 36 / 60 = 0.6 and sin_a 0.8, so the elbow lies 3 along the
// aim line and 4 across it.
std::optional<ArmTurn> solve_arm(glm::vec3 s, glm::vec3 e, glm::vec3 w, glm::vec3 p) {
  float d = glm::length(p - s);
  if (!(d > 0) || !std::isfinite(d)) return std::nullopt;
  const glm::vec3 u = (p - s) / d;
  const float a = glm::length(e - s), b = glm::length(w - e);
  // Keeps the triangle just short of flat. Bones of 0.30 and 0.25 allow a reach from 0.0501 to
  // 0.5499; a grip farther away leaves the wrist short of it on the same line. The range is empty
  // only when a bone has almost no length.
  const float lo = std::abs(a - b) + 0.0001f, hi = a + b - 0.0001f;
  if (lo > hi) return std::nullopt;
  d = std::clamp(d, lo, hi);
  const float cos_a = std::clamp((d * d + a * a - b * b) / (2 * a * d), -1.0f, 1.0f);
  const float sin_a = std::sqrt(std::max(1 - cos_a * cos_a, 0.0f));
  const glm::vec3 se = e - s;
  // The part of the upper arm across the aim line keeps the elbow bending to the side it is
  // already on. An arm lying along that line has no such side and takes an arbitrary one.
  const glm::vec3 v = unit(se - u * glm::dot(se, u)).value_or(perpendicular(u));
  ArmTurn out;
  out.elbow_at = s + a * (cos_a * u + sin_a * v);
  const auto from = unit(se), to = unit(out.elbow_at - s);
  if (!from || !to) return std::nullopt;
  out.shoulder = turn_between(*from, *to);
  // Where the shoulder's turn alone carries the wrist. The elbow's correction is measured from
  // there, which is why it must be applied after the shoulder's.
  const glm::vec3 w1 = s + out.shoulder * (w - s);
  // Aims at the clamped reach s + d * u rather than p, which may be out of range.
  const auto f2 = unit(w1 - out.elbow_at), t2 = unit(s + d * u - out.elbow_at);
  if (!f2 || !t2) return std::nullopt;
  out.elbow = turn_between(*f2, *t2);
  if (!finite(out.elbow_at)) return std::nullopt;
  return out;
}

std::optional<glm::quat> frame_turn(glm::vec3 f, glm::vec3 t, glm::vec3 F, glm::vec3 T) {
  const auto fu = unit(f), Fu = unit(F);
  if (!fu || !Fu) return std::nullopt;
  // Removes the part of the second direction that runs along the first, so t and T need not be
  // exactly perpendicular; parallel ones give no result.
  const auto tu = unit(t - *fu * glm::dot(t, *fu)), Tu = unit(T - *Fu * glm::dot(T, *Fu));
  if (!tu || !Tu) return std::nullopt;
  const glm::mat3 now(*fu, *tu, glm::cross(*fu, *tu));
  const glm::mat3 want(*Fu, *Tu, glm::cross(*Fu, *Tu));
  // Both frames are orthonormal, so the transpose is the inverse: it undoes the present frame
  // before the wanted one is applied.
  return glm::normalize(glm::quat_cast(want * glm::transpose(now)));
}

void pose_laptop_hold(eng::World& world) {
  // Kept between runs, so a hold that ends midway eases back from the value it had reached.
  float& blend = world.local<float>();
  bool held = false;
  for (auto [e, h] : world.query<HardpointHands>(eng::With<movement::LocalPlayer>{}))
    held = held || (h.weapon && is_laptop(h.weapon->name) && (h.phase == HandsPhase::Hold || h.phase == HandsPhase::Press));
  const float dt = world.resource<eng::Time>().delta_secs();
  // The floor of 0.01 seconds avoids dividing by zero. With an ease of 0.2 and a dt of 0.05 the
  // step is 0.25, four runs from end to end.
  const float step = dt / std::max(tune::get(tunable::kHandsLaptopViewEase), 0.01f);
  blend = std::clamp(blend + (held ? step : -step), 0.0f, 1.0f);
  if (blend <= 0) return;
  // Smoothstep, flat at both ends: a blend of 0.25 gives 0.156 and 0.5 gives 0.5.
  const float w = blend * blend * (3 - 2 * blend);
  // Collected first so that no bone is written while the query is being walked.
  std::vector<eng::Entity> anchors;
  for (auto [e, a] : world.query<PropAnchor>())
    if (a.laptop) anchors.push_back(e);
  for (eng::Entity anchor : anchors) {
    std::optional<eng::Entity> root;
    eng::Entity cur = anchor;
    // Climbs to the nearest ancestor with a skeleton, the anchor included; the bound ends the walk
    // even if the parent links form a loop.
    for (int i = 0; i < 64; ++i) {
      if (world.get<models::Skeleton>(cur)) {
        root = cur;
        break;
      }
      const auto* parent = world.get<eng::ChildOf>(cur);
      if (!parent) break;
      cur = parent->parent;
    }
    if (!root) continue;
    const auto m = models::bone_chain_transform(world, anchor, *root);
    if (!m) continue;
    const glm::vec3 O((*m)[3]), X((*m)[0]), Y((*m)[1]), Z((*m)[2]);
    // The tuned offsets are in inches. The tunable ending in Z runs along the anchor's Y axis, and
    // the one ending in Y along its Z axis.
    const glm::vec3 across = kInch * (tune::get(tunable::kHandsGripX) * X + tune::get(tunable::kHandsGripZ) * Y);
    const glm::vec3 half = kInch * tune::get(tunable::kHandsGripY) * Z;
    const models::Skeleton& sk = *world.get<models::Skeleton>(*root);
    pose_side(world, sk, *root, "le", -1.0f, w, O + across + half, X, Y, Z);
    pose_side(world, sk, *root, "ri", 1.0f, w, O + across - half, X, Y, Z);
  }
}

}  // namespace killstreaks::hands
