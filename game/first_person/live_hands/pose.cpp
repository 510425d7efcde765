// The live-hands pose of the view-model skeleton: the gun tag moved by the
// kick, climb and punch springs, both arms re-aimed so the wrists stay on the
// gun, the wrists' jitter, the finger curls, and the reach from the muzzle.
#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "game/first_person/live_hands/live_hands.hpp"
#include "game/first_person/live_hands/tunables.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/viewmodel/viewmodel.hpp"

namespace first_person::live_hands {
namespace {

// Metres in an inch. Punch, slide and reach are kept in inches while the bones are placed in
// metres, so values are multiplied on the way in and divided on the way out.
constexpr float kInch = 0.0254f;

// A point is scaled first, then turned, then moved. split_affine takes such a matrix apart again.
glm::mat4 compose(glm::vec3 t, glm::quat r, glm::vec3 s) {
  return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

// Scale has to be divided out of the columns before quat_cast, which expects a pure rotation. A
// mirrored matrix has its x column flipped, the same axis that split_affine gives a negative
// scale, so the two agree on the rotation.
glm::quat rotation_of(const glm::mat4& m) {
  glm::mat3 r(m);
  for (int i = 0; i < 3; ++i) {
    const float len = glm::length(r[i]);
    if (len > 0.0f) r[i] /= len;
  }
  if (glm::determinant(r) < 0.0f) r[0] = -r[0];
  return glm::normalize(glm::quat_cast(r));
}

glm::vec3 position_of(const glm::mat4& m) { return glm::vec3(m[3]); }

// For example, "wrist" and "ri" give "j_wrist_ri".
std::string fmt_bone(const char* part, const char* side) { return std::string("j_") + part + "_" + side; }


// The finger curls: each joint of a finger turns about the axis across the
// finger and the palm's normal (the thumb: across it and the wrist to index
// knuckle line), never more than 5 degrees backwards.
void curl_fingers(eng::World& world, const models::Skeleton& sk, eng::Entity root, const LiveHands& L, int hand) {
  const char* side = hand == 0 ? "ri" : "le";
  // Reads the bone's current transform on each call, so it sees the arm solve and the curls
  // already written to inner joints. It gives nothing if the bone is missing or does not hang
  // below the root.
  auto at = [&](const std::string& name) -> std::optional<glm::mat4> {
    auto b = models::skeleton_bone_entity(sk, name);
    if (!b) return std::nullopt;
    return bone_transform_in(world, *b, root);
  };
  static constexpr const char* kFingers[5] = {"index", "mid", "ring", "pinky", "thumb"};
  auto joint_name = [&](int f, int j) { return "j_" + std::string(kFingers[f]) + "_" + side + "_" + std::to_string(j); };
  const auto wrist = at(fmt_bone("wrist", side));
  if (!wrist) return;
  const glm::vec3 wp = position_of(*wrist);
  glm::vec3 curl_sum(0.0f);
  for (int f = 0; f < 5; ++f) {
    const auto j1 = at(joint_name(f, 1)), j3 = at(joint_name(f, 3));
    if (!j1 || !j3) continue;
    const glm::vec3 out = position_of(*j1) - wp;
    const float len = glm::length(out);
    const glm::vec3 span = position_of(*j3) - position_of(*j1);
    // Keeps only the part of the finger's span that is square to the line from wrist to knuckle.
    // Summed over the fingers, it points to the side they already bend towards, which is the palm
    // side.
    curl_sum += len > 0.0f ? span - out / len * glm::dot(span, out / len) : span;
  }
  const auto k1 = at(joint_name(0, 1)), k5 = at(joint_name(3, 1));
  // Without both the index and pinky knuckles there is no palm plane, so the bend direction itself
  // serves as the normal.
  glm::vec3 nrm = curl_sum;
  if (k1 && k5) {
    nrm = glm::cross(position_of(*k1) - wp, position_of(*k5) - wp);
    if (hand == 1) nrm = -nrm;
    // The existing bend settles the sign. The flip for the left hand above decides only when this
    // product is exactly 0, as with flat, straight fingers.
    if (glm::dot(nrm, curl_sum) < 0.0f) nrm = -nrm;
  }
  // Written as a negated test so that a NaN length also leaves the hand alone.
  if (!(glm::length(nrm) > 0.0f)) return;
  nrm = glm::normalize(nrm);
  const float factor = tune::get(tunable::kLivehandsFinger);
  // The shares of the three joints add up to 1, and the angle below scales them by 1.5. A curl of
  // 0.2 turns the joints by 0.09, 0.135 and 0.075 radians, 0.3 in all.
  static constexpr float kWeights[3] = {0.3f, 0.45f, 0.25f};
  for (int f = 0; f < 5; ++f) {
    // The right hand uses springs 0 to 4 and the left 5 to 9, so the left thumb is 1 * 5 + 4 = 9.
    const float c = L.fingers[hand * 5 + f].x * factor;
    if (!(std::abs(c) >= 0.0001f)) continue;
    if (f == 4 && !k1) continue;
    // Goes from the knuckle outwards. Each joint's position is read again after the inner ones
    // have turned, so its axis follows the bend so far.
    for (int j = 1; j <= 3; ++j) {
      auto b = models::skeleton_bone_entity(sk, joint_name(f, j));
      const auto m = at(joint_name(f, j));
      if (!b || !m) continue;
      glm::vec3 dir;
      if (j < 3) {
        const auto next = at(joint_name(f, j + 1));
        if (!next) continue;
        dir = position_of(*next) - position_of(*m);
      } else {
        // The last joint has no next one to point at, so its own +x axis stands for the finger's
        // direction.
        dir = rotation_of(*m) * glm::vec3(1, 0, 0);
      }
      const glm::vec3 across = f == 4 ? position_of(*k1) - wp : nrm;
      // A positive turn about dir x across moves the finger towards across, which is the palm
      // normal for the four fingers. The product vanishes when the two are parallel, and the joint
      // is then skipped.
      glm::vec3 axis = glm::cross(dir, across);
      if (!(glm::length(axis) > 1e-8f)) continue;
      axis = glm::normalize(axis);
      const auto* parent = world.get<eng::ChildOf>(*b);
      glm::quat parent_rot(1, 0, 0, 0);
      if (parent && parent->parent != root) {
        const auto pm = bone_transform_in(world, parent->parent, root);
        if (!pm) continue;
        parent_rot = rotation_of(*pm);
      }
      // Only the backward turn is limited. A curl of -1 would turn the first joint by -0.45
      // radians and is held at -0.087, which is 5 degrees.
      const float angle = std::max(kWeights[j - 1] * c * 1.5f, -0.0872664600610733f);
      // The axis is known in root space but the stored rotation is relative to the parent, so the
      // axis is brought into the parent's frame and the turn is multiplied on the left.
      if (auto* tf = world.get_mut<eng::Transform>(*b))
        tf->rotation = glm::normalize(glm::angleAxis(angle, glm::inverse(parent_rot) * axis) * tf->rotation);
    }
  }
}

}  // namespace

// Expects a matrix without shear. A mirrored one gets a negative x scale, and dividing by it turns
// the remaining columns into a proper rotation. An axis of zero length is not divided, which
// avoids NaN from 0 / 0.
eng::Transform split_affine(const glm::mat4& m) {
  eng::Transform t;
  glm::vec3 s(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2])));
  if (glm::determinant(glm::mat3(m)) < 0.0f) s.x = -s.x;
  glm::mat3 r(m);
  for (int i = 0; i < 3; ++i)
    if (s[i] != 0.0f) r[i] /= s[i];
  t.translation = glm::vec3(m[3]);
  t.rotation = glm::normalize(glm::quat_cast(r));
  t.scale = s;
  return t;
}

// Works on top of the local transforms that are in the world when it is called, so the animated
// pose must be written first. A second call on the same transforms would add the kick and curls
// again. The springs are only read here; the one value written back to the pawn is its reach.
void live_hands_pose(eng::World& world) {
  if (!live_hands_enabled(world)) return;
  struct Rig {
    eng::Entity root;
    std::uint64_t slot;
    const models::Skeleton* skeleton;
  };
  // Rigs without a playing clip are left out. The loop below changes component values but adds and
  // removes none while it holds these skeleton pointers.
  std::vector<Rig> rigs;
  for (auto [e, skeleton, slot, anim] :
       world.query<const models::Skeleton, const viewmodel::ViewModelSlot, const models::AnimPlayer>())
    if (anim.clip) rigs.push_back({e, slot.slot, &skeleton});
  for (const Rig& rig : rigs) {
    // The pawn of the view model's own slot; one holding a streak item in
    // its hands or carrying a sentry keeps the animated pose.
    eng::Entity pawn{};
    bool found = false;
    for (auto [e, local, hands] : world.query<const splitscreen::LocalSlot, const LiveHands>(
             eng::Without<killstreaks::hands::HardpointHands, killstreaks::sentry::Carrying>{}))
      if (local.slot == rig.slot) {
        pawn = e;
        found = true;
        break;
      }
    if (!found) continue;
    // A copy, so writing the new reach below does not alter the values this pose works from.
    const LiveHands L = *world.get<LiveHands>(pawn);
    const models::Skeleton& sk = *rig.skeleton;
    auto bone = [&](const char* name) { return models::skeleton_bone_entity(sk, name); };
    auto in_root = [&](std::optional<eng::Entity> b) -> std::optional<glm::mat4> {
      if (!b) return std::nullopt;
      return bone_transform_in(world, *b, rig.root);
    };
    auto parent_of = [&](eng::Entity b) -> std::optional<eng::Entity> {
      const auto* p = world.get<eng::ChildOf>(b);
      return p ? std::optional(p->parent) : std::nullopt;
    };
    auto set_local = [&](eng::Entity b, const glm::mat4& local) {
      if (auto* tf = world.get_mut<eng::Transform>(b)) *tf = split_affine(local);
    };

    // Reach from the muzzle.
    float reach = L.reach;
    if (auto flash = in_root(bone("tag_flash"))) {
      // The distance from the root to the muzzle in inches, taken before the springs move the gun.
      // Only values between 4 and 80 count, and each call goes a tenth of the way: a reach of 20
      // with the muzzle at 30 becomes 21.
      const float l = glm::length(position_of(*flash)) / kInch;
      if (l > 4.0f && l < 80.0f) reach += (l - reach) * 0.1f;
    }
    world.get_mut<LiveHands>(pawn)->reach = reach;

    const auto gun = bone("tag_weapon");
    const auto G = in_root(gun);
    const auto gun_parent = gun ? parent_of(*gun) : std::nullopt;
    // The root's frame is the identity here, since all matrices are relative to it. Without the
    // gun or its parent the rig is skipped, fingers included, though the reach above has already
    // been stored.
    const auto Gp = gun_parent && *gun_parent == rig.root ? std::optional(glm::mat4(1.0f)) : in_root(gun_parent);
    if (!G || !Gp) continue;

    const char* sides[2] = {"ri", "le"};
    std::optional<glm::mat4> targets[2];
    for (int h = 0; h < 2; ++h)
      if (auto w = in_root(bone(fmt_bone("wrist", sides[h]).c_str()))) {
        // The wrist's place relative to the gun, which must be taken before the gun is moved.
        // Multiplied by the moved gun later, it gives the same grip.
        glm::mat4 t = glm::inverse(*G) * *w;
        // Only the left hand slides, along the gun's own x axis: a slide of 2 inches shifts it by
        // 0.0508.
        if (h == 1) t[3] += glm::vec4(L.slide.x * kInch, 0, 0, 0);
        targets[h] = t;
      }
    const glm::vec3 kick = L.gun_kick.x + L.climb.x;
    const glm::quat q = offset_rotation(kick.x, kick.y, kick.z);
    // Multiplied on the right, so the kick turns about the gun's own axes and not the root's.
    const glm::quat g_rot = rotation_of(*G) * q;
    // The punch's axes differ from the gun tag's: its z goes to the tag's +y and its y to the
    // tag's -z. A punch of (-1, 0, 0.5) moves the gun 0.0254 back and 0.0127 along its +y.
    const glm::vec3 g_pos =
        position_of(*G) + rotation_of(*G) * (glm::vec3(L.gun_punch.x.x, L.gun_punch.x.z, -L.gun_punch.x.y) * kInch);
    glm::mat4 G2 = compose(g_pos, g_rot, split_affine(*G).scale);
    set_local(*gun, glm::inverse(*Gp) * G2);

    for (int h = 0; h < 2; ++h) {
      if (!targets[h]) continue;
      const auto sb = bone(fmt_bone("shoulder", sides[h]).c_str());
      const auto eb = bone(fmt_bone("elbow", sides[h]).c_str());
      const auto wb = bone(fmt_bone("wrist", sides[h]).c_str());
      if (!sb || !eb || !wb) continue;
      const auto pb = parent_of(*sb);
      const auto S = in_root(sb), E = in_root(eb), W = in_root(wb);
      const auto P = pb && *pb == rig.root ? std::optional(glm::mat4(1.0f)) : in_root(pb);
      if (!S || !E || !W || !P) continue;
      const glm::mat4 target = G2 * *targets[h];
      const glm::vec3 T = position_of(target);
      auto solved = solve_arm(position_of(*S), position_of(*E), position_of(*W), T);
      // With no solution the arm keeps its animated pose while the gun still moves.
      if (!solved) continue;
      const glm::vec3 s_pos = position_of(*S);
      const glm::vec3 w1 = s_pos + solved->shoulder_turn * (position_of(*W) - s_pos);
      const glm::vec3 w_pos = solved->elbow + solved->elbow_turn * (w1 - solved->elbow);
      const glm::mat4 S2 =
          compose(s_pos, solved->shoulder_turn * rotation_of(*S), split_affine(*S).scale);
      // The elbow bone inherits the shoulder's turn and then takes its own, the order in which the
      // solver's turns apply.
      const glm::mat4 E2 = compose(solved->elbow, solved->elbow_turn * solved->shoulder_turn * rotation_of(*E),
                                   split_affine(*E).scale);
      // The wrist takes its rotation from the gun and not from the forearm, so the hand stays
      // aligned with the grip even where the arm falls short of the target.
      const glm::mat4 W2 = compose(w_pos, rotation_of(target), split_affine(*W).scale);
      set_local(*sb, glm::inverse(*P) * S2);
      // Uses the new parent matrix, because the old one would count the shoulder's turn twice.
      // This and the wrist step below rely on the elbow being a direct child of the shoulder, and
      // the wrist of the elbow.
      set_local(*eb, glm::inverse(S2) * E2);
      eng::Transform wl = split_affine(glm::inverse(E2) * W2);
      const glm::vec3 j = L.wrist_jitter[h].x;
      // Jitter turns the wrist about its own axes and leaves its position on the gun.
      wl.rotation = glm::normalize(wl.rotation * offset_rotation(j.x, j.y, j.z));
      if (auto* tf = world.get_mut<eng::Transform>(*wb)) *tf = wl;
    }
    // Comes after the arms, since the palm and joint axes are measured from the wrists' final
    // pose.
    for (int h = 0; h < 2; ++h) curl_fingers(world, sk, rig.root, L, h);
  }
}

}  // namespace first_person::live_hands
