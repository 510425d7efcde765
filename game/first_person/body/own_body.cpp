/*
 * Keeps a separate skeleton and set of skinned surfaces for each local pawn and moves its joints
 * every frame from the third-person body's bones. update_own_body drives it: a pawn without an own
 * body gets one built, using plan_own_joints for the hierarchy, and on later runs
 * pose_own_body_into computes the joints' world matrices, which are written to the joint entities.
 * The smoothing memory lives in a system-local Memory keyed by pawn and must be dropped whenever
 * the body is hidden or rebuilt. Joint index i means the same bone in the plan, the source locals,
 * the memory and the posed matrices.
 */
#include "game/first_person/body/own_body.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <spdlog/spdlog.h>
#include <glm/gtc/matrix_transform.hpp>

#include "base/ascii.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/skin.hpp"
#include "game/bodycam/gunplay.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/character_look/character_look.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/first_person/options.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/killcam/killcam.hpp"
#include "game/loadout/loadout.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/hq/reveal/reveal.hpp"
#include "game/state/game_state.hpp"
#include "game/match/roster.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/wardrobe/camera.hpp"

namespace first_person::body {
namespace {

constexpr float kInch = 0.0254f;
constexpr float kPi = 3.14159265358979f;
// Both clavicles and shoulders are listed because the cut nearest the root wins in
// plan_own_joints; a shoulder counts only where no clavicle lies above it.
constexpr const char* kCutNames[] = {"j_neck", "j_shoulder_le", "j_shoulder_ri", "j_clavicle_le", "j_clavicle_ri"};

bool is_cut(std::string_view name) {
  for (const char* c : kCutNames)
    if (base::iequals(name, c)) return true;
  return false;
}

struct Decomposed {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1.0f};
};
Decomposed decompose(const glm::mat4& m) {
  const eng::Transform t = eng::Transform::from_matrix(m);
  return {t.translation, t.rotation, t.scale};
}
glm::mat4 compose(glm::vec3 t, glm::quat r, glm::vec3 s) {
  return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

// Moves prev a fraction a of the way to target: 0 keeps prev, 1 reaches target.
eng::Transform smooth_towards(const eng::Transform& prev, const eng::Transform& target, float a) {
  eng::Transform out;
  out.translation = prev.translation + (target.translation - prev.translation) * a;
  out.scale = prev.scale + (target.scale - prev.scale) * a;
  glm::quat to = target.rotation;
  float d = glm::dot(prev.rotation, to);
  // A quaternion and its negative are the same rotation; flipping the sign makes the blend take
  // the shorter way round.
  if (d < 0.0f) {
    to = -to;
    d = -d;
  }
  // Nearly equal rotations are blended linearly and renormalized, since the slerp formula divides
  // by the sine of an angle that is then close to zero.
  if (d > 0.9999999f) out.rotation = glm::normalize(prev.rotation + (to - prev.rotation) * a);
  else out.rotation = glm::slerp(prev.rotation, to, a);
  return out;
}

// Moves joints in world space by adding to the matrices' translation column. Parents do not carry
// children here, so each joint is moved itself. With only_upper set, joints outside the torso stay
// put; that list must be at least as long as world.
void shift(std::vector<std::optional<glm::mat4>>& world, glm::vec3 by, const std::vector<OwnJoint>* only_upper) {
  for (std::size_t i = 0; i < world.size(); ++i) {
    if (!world[i] || (only_upper && !(*only_upper)[i].upper)) continue;
    (*world[i])[3] += glm::vec4(by, 0.0f);
  }
}

// previous holds smoothed local transforms per pawn, and a missing entry makes the next pose snap
// to its target. The other vectors are shared by all pawns, so their contents hold only until the
// next pawn is posed.
struct Memory {
  std::unordered_map<eng::Entity, std::vector<std::optional<eng::Transform>>> previous;
  std::vector<std::optional<eng::Transform>> locals;
  std::vector<std::optional<glm::mat4>> world, posed;  // scratch of the pose, reused
};

}  // namespace

// Result joints are parallel to bones. Each bone is judged by its chain of ancestors, then an
// order is worked out that puts parents first whatever the input order.
JointPlan plan_own_joints(std::span<const BoneInfo> bones) {
  JointPlan plan;
  const std::size_t n = bones.size();
  plan.joints.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The chain runs from the bone itself up to its root. It stops at an out-of-range parent or at
    // a bone already in it, so a loop of parents cannot hang the walk.
    std::vector<std::size_t> chain{i};
    for (auto p = bones[i].parent; p && *p < n && std::find(chain.begin(), chain.end(), *p) == chain.end();
         p = bones[*p].parent)
      chain.push_back(*p);
    OwnJoint& j = plan.joints[i];
    if (chain.size() > 1) j.parent = chain[1];
    // Searches from the root down, so the cut bone nearest the root decides and everything below
    // it collapses to one point. For hand, shoulder, clavicle, spine the clavicle is at index 2
    // and the anchor is index 3, the spine. A cut bone that is itself the root anchors to itself.
    for (std::size_t k = chain.size(); k-- > 0;)
      if (is_cut(bones[chain[k]].name)) {
        j.cut_anchor = k + 1 < chain.size() ? chain[k + 1] : chain[k];
        break;
      }
    j.upper = std::any_of(chain.begin(), chain.end(),
                          [&](std::size_t b) { return base::iequals(bones[b].name, "j_spinelower"); });
    j.rest = bones[i].rest;
    // The first bone of this name is used. Multiplying the rest rotations from the root down gives
    // its rotation in model space, which the pose needs to turn the torso as a whole.
    if (!plan.spine && base::iequals(bones[i].name, "j_spinelower")) {
      glm::quat b(1, 0, 0, 0);
      for (std::size_t k = chain.size(); k-- > 0;) b = b * bones[chain[k]].rest.rotation;
      plan.spine = std::make_pair(i, b);
    }
    if (!plan.mainroot && base::iequals(bones[i].name, "j_mainroot")) plan.mainroot = i;
    if (!plan.spine4 && base::iequals(bones[i].name, "j_spine4")) plan.spine4 = i;
  }
  // Repeated passes place a bone once its parent is placed: with a child at 0 and its root at 1,
  // the first pass places 1 and the second 0. A pass that places nothing ends the loop, so bones
  // in a parent loop stay out of the order and get no transform.
  std::vector<bool> placed(n, false);
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (placed[i]) continue;
      const auto& p = plan.joints[i].parent;
      if (!p || placed[*p]) {
        placed[i] = true;
        plan.order.push_back(i);
        grew = true;
      }
    }
  }
  return plan;
}

// Same pose with fresh buffers on every call; the per-frame path uses pose_own_body_into to avoid
// those allocations.
std::vector<std::optional<glm::mat4>> pose_own_body(const OwnBody& body, const PoseFrame& f,
                                                    std::span<const std::optional<eng::Transform>> source_locals,
                                                    std::vector<std::optional<eng::Transform>>& previous) {
  std::vector<std::optional<glm::mat4>> world, out;
  pose_own_body_into(body, f, source_locals, previous, world, out);
  return out;
}

// Builds the whole skeleton in world, shifts it, and only then fills out with the collapsed
// joints. world and out must be different vectors, since out is computed from the finished
// contents of world.
void pose_own_body_into(const OwnBody& body, const PoseFrame& f,
                        std::span<const std::optional<eng::Transform>> source_locals,
                        std::vector<std::optional<eng::Transform>>& previous,
                        std::vector<std::optional<glm::mat4>>& world, std::vector<std::optional<glm::mat4>>& out) {
  const std::size_t n = body.joints.size();
  // Entries added by the resize are empty, so those joints start at their target without
  // smoothing.
  previous.resize(n);
  world.assign(n, std::nullopt);
  // Horizontal direction away from the view: yaw 0 gives +Z.
  const glm::vec3 back(std::sin(f.yaw), 0.0f, std::cos(f.yaw));

  // The body frame: the third-person body set back behind the view.
  const Decomposed b = decompose(f.body_world);
  const glm::mat4 frame = compose(b.translation + 0.127f * back, b.rotation, b.scale);
  // The torso faces the view whatever turn the third-person hips make.
  const glm::vec3 v = f.body_local * glm::vec3(1, 0, 0);
  // h is the heading of the body's local X axis. Turning by 90 degrees less h cancels the local
  // turn: a body turned 30 degrees gets 60 more, an unturned one gets 90, and both end up facing
  // the same way.
  const float h = std::atan2(-v.z, v.x);
  const glm::quat facing = glm::angleAxis(kPi / 2.0f - h, glm::vec3(0, 1, 0)) * b.rotation;

  for (std::size_t i : body.order) {
    if (i >= n) continue;
    const OwnJoint& j = body.joints[i];
    // Torso joints aim for their rest pose and ignore the animation; the others follow their
    // source bone, or identity when it has no transform.
    eng::Transform target = j.upper ? j.rest : (i < source_locals.size() && source_locals[i] ? *source_locals[i]
                                                                                                 : eng::Transform{});
    const eng::Transform local = previous[i] ? smooth_towards(*previous[i], target, f.alpha) : target;
    // Stores the smoothed local transform, before the torso override below, so the smoothing is
    // not disturbed by the body's movement through the world.
    previous[i] = local;
    // body.order guarantees the parent was computed earlier in this loop. Roots hang from the
    // set-back frame.
    const glm::mat4 parent = j.parent && *j.parent < n && world[*j.parent] ? *world[*j.parent] : frame;
    glm::mat4 w = parent * local.to_matrix();
    // Only the rotation is replaced; position and scale stay as inherited. It has to happen before
    // world[i] is stored, because the joints above the spine build on that matrix and turn with
    // it.
    if (body.spine && body.spine->first == i) {
      const Decomposed d = decompose(w);
      w = compose(d.translation, facing * body.spine->second, d.scale);
    }
    world[i] = w;
  }

  // Hips behind the origin, further back the lower the eye.
  if (f.stance != 2 && body.mainroot && *body.mainroot < n && world[*body.mainroot]) {
    // At an eye height of 1.524 or more s is 0 and the hips sit 11 in back; at 1.016 or less s is
    // 1 and they sit 20 in back. In between, 1.27 gives 15.5 in.
    const float s = std::min(std::max((1.524f - f.eye_height) / 0.508f, 0.0f), 1.0f);
    const float off = (11.0f + 9.0f * s) * kInch;
    const glm::vec3 target = b.translation + off * back;
    const glm::vec3 at((*world[*body.mainroot])[3]);
    // Height is left alone. The target is measured from the body's own position, so this replaces
    // the horizontal set-back of the frame instead of adding to it.
    shift(world, {target.x - at.x, 0.0f, target.z - at.z}, nullptr);
  }

  // Follow the camera's small movements, at most 8 in.
  const glm::vec3 eye = f.pawn_position + glm::vec3(0, f.eye_height, 0);
  // With no camera position there is no offset. A longer offset keeps its direction and is
  // shortened: 0.4064 m is halved to 0.2032.
  glm::vec3 d = f.camera ? *f.camera - eye : glm::vec3(0.0f);
  const float len = glm::length(d);
  if (len > 0.2032f) d *= 0.2032f / len;
  shift(world, d, nullptr);

  // Shoulders stay a foot below the camera.
  if (body.spine4 && *body.spine4 < n && world[*body.spine4]) {
    // The limit includes d.y because the joints have just been moved by d. With the eye at 1.5 and
    // no sway the limit is 1.1952, so a joint at 1.3 lowers the torso by 0.1048 while hips and
    // legs stay where they are.
    const float excess = (*world[*body.spine4])[3].y - (eye.y + d.y - 0.3048f);
    if (excess > 0.0f) shift(world, {0.0f, -excess, 0.0f}, &body.joints);
  }

  // Head and arms collapse onto their anchors.
  out.assign(n, std::nullopt);
  // Runs after all shifts so the anchors are final. The anchor is read from world, not out, where
  // it may already be collapsed itself. The scale is tiny but not zero, which keeps the matrix
  // invertible.
  for (std::size_t i = 0; i < n; ++i) {
    const auto& anchor = body.joints[i].cut_anchor;
    if (!anchor) {
      out[i] = world[i];
    } else if (*anchor < n && world[*anchor]) {
      const Decomposed a = decompose(*world[*anchor]);
      out[i] = compose(a.translation, a.rotation, glm::vec3(0.001f));
    }
  }
}

// Each pawn goes through one of two paths: a valid own body is shown or hidden and posed,
// otherwise one is built. A body built in this run stays hidden and is first posed on a later run,
// when the query finds its OwnBody.
void update_own_body(eng::World& world) {
  Memory& mem = world.local<Memory>();
  const float dt = world.resource<eng::Time>().delta_secs();
  // Makes the smoothing independent of frame rate: at 60 frames a second a step covers about 15
  // percent of the remaining way, at 30 about 28 percent.
  const float alpha = 1.0f - std::exp(-dt / 0.1f);
  const bool hub_running = hq::hub_active(world), hub_armed = hq::hub_armed(world);
  const bool campaign_unarmed = campaign::campaign_active(world) && campaign::campaign_flags(world).weapons_taken;
  const bool suppressed = !fp_switch(world, Switch::Body) || killcam::killcam_replay_showing(world) ||
                          world.has_resource<match::SpectatorMode>() || player::bodycam_style(world) ||
                          (hub_running && !hub_armed) || campaign_unarmed;
  const auto* switches = world.try_resource<wardrobe::camera::third_person_switches>();
  const std::uint32_t players = splitscreen::local_player_count(world);

  std::vector<std::pair<std::uint64_t, eng::Entity>> cameras;
  for (auto [e, sc] : world.query<const splitscreen::SlotCamera>()) cameras.emplace_back(sc.slot, e);

  // A copy of what the query yields, so that the loop below can change the world without a query
  // being iterated.
  struct Pawn {
    eng::Entity e;
    std::uint64_t slot;
    eng::Entity body;
    float yaw, eye_height;
    std::uint8_t stance;
    bool has_own, dead, choosing, revealing;
  };
  std::vector<Pawn> pawns;
  for (auto [e, slot, tp, view, mover, own, dead, choosing, revealing] :
       world.query<const splitscreen::LocalSlot, const thirdperson::Body, const movement::ViewAngles,
                   const movement::Mover, const OwnBody*, const movement::Dead*, const player::AwaitingClass*,
                   const hq::reveal::RevealMark*>())
    pawns.push_back({e, slot.slot, tp.root, view.yaw, mover.eye_height, mover.stance, own != nullptr, dead != nullptr,
                     choosing != nullptr, revealing != nullptr});

  for (const Pawn& p : pawns) {
    const auto* local_body = world.get<wardrobe::camera::LocalBody>(p.body);
    const auto* skeleton = world.get<models::Skeleton>(p.body);
    if (!local_body || !skeleton) continue;
    // The held gun's meshes are left out, so changing guns alone does not alter this list and
    // force a rebuild.
    std::vector<eng::Entity> sources;
    const auto* held = world.get<thirdperson::HeldGun>(p.body);
    for (eng::Entity m : local_body->meshes)
      if (!held || std::find(held->meshes.begin(), held->meshes.end(), m) == held->meshes.end()) sources.push_back(m);

    const OwnBody* own = p.has_own ? world.get<OwnBody>(p.e) : nullptr;
    // The mesh lists are compared element by element, so a change of order also rebuilds. Clearing
    // own lets the code fall through to the build path in this same pass.
    if (own && (own->source_body != p.body || own->source_meshes != sources)) {
      world.commands().despawn(own->root);
      // Joints have no ChildOf link to the root, so they must be despawned one by one.
      for (const OwnJoint& j : own->joints) world.commands().despawn(j.entity);
      mem.previous.erase(p.e);
      own = nullptr;
    }

    if (own) {
      // The hub's supply reveal keeps the player's own body out of its staged view.
      const bool hidden = p.dead || p.choosing || p.revealing || suppressed;
      // The slot is checked against 4 before it is passed to third().
      const bool third = switches && p.slot < 4 && switches->third(p.slot);
      const bool shown = !hidden && !third;
      world.set_if_changed(own->root, shown ? eng::Visibility::Inherited : eng::Visibility::Hidden);
      if (!shown) {
        // Forgets the last pose, so that the body appears in its current pose when shown again
        // instead of easing out of a stale one.
        mem.previous.erase(p.e);
        continue;
      }
      const auto* body_global = world.get<eng::GlobalTransform>(p.body);
      if (!body_global) continue;
      PoseFrame f;
      f.body_world = body_global->matrix;
      if (const auto* t = world.get<eng::Transform>(p.body)) f.body_local = t->rotation;
      f.yaw = p.yaw;
      f.eye_height = p.eye_height;
      f.stance = p.stance;
      if (const auto* t = world.get<eng::Transform>(p.e)) f.pawn_position = t->translation;
      else f.pawn_position = body_global->translation();
      for (auto [slot, cam] : cameras)
        if (slot == p.slot)
          if (const auto* t = world.get<eng::Transform>(cam)) {
            f.camera = t->translation;
            break;
          }
      f.alpha = alpha;
      // Cleared for each pawn, as the vector still holds the previous pawn's bones.
      mem.locals.assign(own->joints.size(), std::nullopt);
      for (std::size_t i = 0; i < own->joints.size(); ++i)
        if (const auto* t = world.get<eng::Transform>(own->joints[i].source_bone)) mem.locals[i] = *t;
      // The lookup creates an empty entry for a pawn without memory, which makes its first pose
      // unsmoothed.
      pose_own_body_into(*own, f, mem.locals, mem.previous[p.e], mem.world, mem.posed);
      const auto& posed = mem.posed;
      // The matrices are already in world space, so they go straight to GlobalTransform. A joint
      // without a result keeps its last matrix.
      for (std::size_t i = 0; i < posed.size(); ++i)
        if (posed[i])
          if (auto* g = world.get_mut<eng::GlobalTransform>(own->joints[i].entity)) g->matrix = *posed[i];
      continue;
    }

    // Nothing to copy yet; the pawn has no OwnBody, so the build is tried again on the next run.
    if (sources.empty()) continue;
    // Build: one joint per bone, one surface per source mesh.
    const eng::RenderLayers layers = players <= 1 ? eng::RenderLayers::layer(0)
                                                  : eng::RenderLayers::layer(static_cast<unsigned>(35 + p.slot));
    // The body's own bones: the held gun's bones, appended to the skeleton
    // under the weapon tag, are the gun's and never skin the own body.
    std::vector<const models::SkeletonBone*> own_bones;
    for (const auto& bone : skeleton->bones)
      if (!held || std::find(held->bones.begin(), held->bones.end(), bone.entity) == held->bones.end())
        own_bones.push_back(&bone);
    // Maps a bone entity to its place in own_bones, which is also its joint index in the plan.
    std::unordered_map<eng::Entity, std::size_t> index;
    for (std::size_t i = 0; i < own_bones.size(); ++i) index.emplace(own_bones[i]->entity, i);
    std::vector<BoneInfo> infos;
    for (const models::SkeletonBone* b : own_bones) {
      const auto& bone = *b;
      BoneInfo info{bone.name, std::nullopt, bone.rest};
      // A parent that is not among the own bones leaves info.parent empty, and the joint becomes a
      // root of the own skeleton.
      if (const auto* parent = world.get<eng::ChildOf>(bone.entity))
        if (auto it = index.find(parent->parent); it != index.end()) info.parent = it->second;
      infos.push_back(std::move(info));
    }
    JointPlan plan = plan_own_joints(infos);
    OwnBody nb;
    nb.spine = plan.spine;
    nb.mainroot = plan.mainroot;
    nb.spine4 = plan.spine4;
    nb.source_body = p.body;
    nb.source_meshes = sources;
    nb.order = std::move(plan.order);
    nb.joints = std::move(plan.joints);
    // Pairs joints with bones by position, which relies on the plan keeping the order of infos.
    for (std::size_t i = 0; i < nb.joints.size(); ++i) {
      nb.joints[i].source_bone = own_bones[i]->entity;
      nb.joints[i].entity = world.commands()
                                .spawn(eng::Name{"own body joint"}, OwnBodyJoint{}, eng::Transform{},
                                       eng::GlobalTransform{}, eng::DespawnOnExit{GameState::InGame})
                                .id();
    }
    nb.root = world.commands()
                  .spawn(eng::Name{"own body"}, eng::Transform{}, eng::Visibility::Hidden,
                         eng::DespawnOnExit{GameState::InGame})
                  .id();
    const bool look = character_look::charlook_enabled(world);
    std::size_t surfaces = 0;
    for (eng::Entity src : sources) {
      const auto* mesh = world.get<eng::Mesh3d>(src);
      const auto* skin = world.get<eng::SkinnedMesh>(src);
      const auto* standard = world.get<eng::MeshMaterial3d>(src);
      const auto* custom = world.get<eng::CustomMaterial3d>(src);
      // A body part that already wears its look material shares it.
      const auto* worn = world.get<eng::ExtendedMaterial3d>(src);
      // A source needs a mesh, a skin and at least one of the three material kinds; otherwise it
      // gets no surface, though it stays in source_meshes.
      if (!mesh || !skin || (!standard && !custom && !worn)) continue;
      eng::SkinnedMesh own_skin{skin->inverse_bindposes, {}};
      // Joint order must match the inverse bind poses, so no joint may be dropped: one outside the
      // own skeleton keeps its original entity and follows the third-person body.
      for (eng::Entity joint : skin->joints) {
        auto it = index.find(joint);
        own_skin.joints.push_back(it != index.end() ? nb.joints[it->second].entity : joint);
      }
      // With one local player the surface is on layer 0; with more, each slot has its own layer,
      // 36 for slot 1.
      auto surface = world.commands().spawn(eng::Name{"own body surface"}, eng::Mesh3d{mesh->mesh}, std::move(own_skin),
                                            eng::NoFrustumCulling{}, eng::NotShadowCaster{}, layers, eng::Transform{},
                                            eng::ChildOf{nb.root});
      // A custom material is preferred, then the standard one; the worn look material is shared
      // only when the source has neither.
      if (custom) {
        surface.insert(eng::CustomMaterial3d{*custom});
      } else if (!standard) {
        surface.insert(eng::ExtendedMaterial3d{*worn});
      } else {
        surface.insert(eng::MeshMaterial3d{*standard});
        if (look) surface.insert(character_look::Worn{});
      }
      ++surfaces;
    }
    const auto* pawn = world.get<combat::Pawn>(p.e);
    spdlog::info("first_person: own body for {} ({} joints, {} surfaces)", pawn ? pawn->name : "slot " + std::to_string(p.slot),
                 nb.joints.size(), surfaces);
    // Last, because nb is moved from here and the log line above still reads its joint count.
    world.commands().insert(p.e, std::move(nb));
  }
}

}  // namespace first_person::body
