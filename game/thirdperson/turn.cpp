/*
 * Turns each body's root, spine, neck and head toward where its pawn looks, on top of the pose the
 * animator has written. turn_bodies gathers the pawns, lets the legs chase the movement heading
 * through legs_step, and hands the angle between view and legs to the spine as twist. Prone bodies
 * also tilt with the ground, from ray casts fed to prone_tilt_targets. Leg yaw and tilt are kept
 * per pawn between frames, while Gaits supplies the strafe angle and takes back the turn rate.
 */
#include "game/thirdperson/turn.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/dead.hpp"
#include "game/killcam/killcam.hpp"
#include "game/models/anim_player.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/perf/spans.hpp"
#include "game/thirdperson/records/body.hpp"

namespace thirdperson {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDeg = kPi / 180.0f;
constexpr std::uint32_t kWorldLayers = collision::kMaskWorld;

struct SpineRow {
  const char* bone;
  float pitch, yaw, roll;
};
// The yaw shares add up to 1, so the three bones together make up the whole twist: 40 degrees
// splits into 16, 16 and 8. The negative roll on the last bone takes back part of the lean.
constexpr SpineRow kSpine[] = {
    {"j_spinelower", 0.2f, 0.4f, 0.5f},
    {"j_spineupper", 0.3f, 0.4f, 0.5f},
    {"j_spine4", 0.5f, 0.2f, -0.6f},
};

struct Locals {
  std::unordered_map<eng::Entity, LegsState> legs;
  std::unordered_map<eng::Entity, Tilt> tilt;
};

// The ray starts 0.6096 above the point and is 1.2192 long, so it finds ground up to 0.6096 higher
// or lower. Beyond that, or without a spatial query, the result is empty.
std::optional<float> ground_below(const eng::physics::SpatialQuery* spatial, glm::vec3 at) {
  if (spatial == nullptr) return std::nullopt;
  const glm::vec3 origin = at + glm::vec3(0, 0.6096f, 0);
  const auto hit = spatial->cast_ray(eng::physics::Ray{origin, glm::vec3(0, -1, 0), 1.2192f, true},
                                     eng::physics::QueryFilter::layers(kWorldLayers));
  if (!hit) return std::nullopt;
  return origin.y - hit->distance;
}

glm::quat rotation_of(const glm::mat4& m) {
  const glm::vec3 x(m[0]), y(m[1]), z(m[2]);
  const float sx = glm::length(x), sy = glm::length(y), sz = glm::length(z);
  // A zero or NaN length would spoil the division that strips the scale, so such a matrix counts
  // as unrotated.
  if (!(sx > 0 && sy > 0 && sz > 0)) return glm::quat(1, 0, 0, 0);
  return glm::normalize(glm::quat_cast(glm::mat3(x / sx, y / sy, z / sz)));
}

}  // namespace

// Maps an angle into the half turn either side of zero. fmod keeps its input's sign, hence the
// extra turn for negatives: -190 degrees becomes -10, then 350, then 170.
float wrap_angle(float a) {
  const float two_pi = 2.0f * kPi;
  float x = std::fmod(a + kPi, two_pi);
  if (x < 0) x += two_pi;
  return x - kPi;
}

// Moves the legs' yaw toward the target and returns the signed turn speed in radians per second,
// which stays 0 while prone.
float legs_step(LegsState& legs, float target, bool moving, bool prone, float dt) {
  const float twist = wrap_angle(target - legs.legs_yaw);
  float rate = 0;
  if (prone) {
    legs.legs_yaw += twist * (1.0f - std::exp(-12.0f * dt));
  } else {
    // Feet stay planted until the twist passes 20 degrees or the pawn moves. The flag then holds,
    // so the legs go on to within 0.01 radians instead of stopping at the threshold.
    if (std::abs(twist) > 0.34906584f || moving) legs.turning = true;
    if (legs.turning) {
      // Speed grows with the twist above a floor: 40 degrees gives 400 degrees a second, anything
      // under 10 gives 100. The min below keeps a long frame from overshooting.
      const float limit = std::max(std::abs(twist) / kDeg * 0.05f, 0.5f) * 200.0f * kDeg * dt;
      const float move = std::copysign(std::min(std::abs(twist), limit), twist);
      legs.legs_yaw += move;
      rate = move / std::max(dt, 0.0001f);
      legs.turning = moving || std::abs(wrap_angle(target - legs.legs_yaw)) > 0.01f;
    }
    const float lag = wrap_angle(legs.legs_yaw - target);
    if (std::abs(lag) > 150.0f * kDeg) legs.legs_yaw = target + std::copysign(150.0f * kDeg, lag);
  }
  legs.legs_yaw = wrap_angle(legs.legs_yaw);
  return rate;
}

// Ground 0.4572 higher ahead and level behind gives a chest of 45 degrees and legs of 0. The clamp
// limits the bend between them to 50 degrees one way and 70 the other; a missing sample ahead or
// behind counts as level.
Tilt prone_tilt_targets(std::optional<float> under, std::optional<float> ahead, std::optional<float> behind) {
  if (!under) return {};
  Tilt t;
  t.chest = ahead ? std::atan2(*ahead - *under, 0.4572f) : 0.0f;
  const float back = behind ? std::atan2(-(*behind - *under), 1.0414f) : 0.0f;
  t.legs = t.chest + std::clamp(back - t.chest, -0.87266463f, 1.2217305f);
  return t;
}

void bone_rotate_named(eng::World& world, const models::Skeleton& skeleton, std::string_view name, float up,
                       float pitch, float roll, glm::vec3 right, glm::vec3 forward) {
  const auto bone = models::skeleton_bone_entity(skeleton, name);
  if (!bone) return;
  const auto* parent = world.get<eng::ChildOf>(*bone);
  if (parent == nullptr) return;
  const auto* parent_global = world.get<eng::GlobalTransform>(parent->parent);
  if (parent_global == nullptr || world.get<eng::Transform>(*bone) == nullptr) return;
  const glm::quat d = glm::angleAxis(up, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, right) *
                      glm::angleAxis(roll, forward);
  const glm::quat p = rotation_of(parent_global->matrix);
  auto* tf = world.get_mut<eng::Transform>(*bone);
  // The turn d is in world space but the bone's rotation is relative to its parent, so d is
  // carried into the parent's frame: p times the new rotation equals d times p times the old one.
  tf->rotation = glm::normalize(glm::inverse(p) * d * p * tf->rotation);
}

void turn_bodies(eng::World& world) {
  perf::ScopedSpan span("turn_bodies");
  const float dt = world.resource<eng::Time>().delta_secs();
  const auto* spatial = &world.resource<eng::physics::SpatialQuery>();
  Locals& local = world.local<Locals>();
  auto& gaits = world.resource_mut<thirdperson::Gaits>();

  struct Pawn {
    eng::Entity pawn, root;
    float yaw, pitch, lean;
    std::uint8_t stance;
    bool dead;
  };
  std::vector<Pawn> pawns;
  for (auto [e, body, mover, view, dead] :
       world.query<thirdperson::Body, movement::Mover, movement::ViewAngles, const movement::Dead*>())
    pawns.push_back({e, body.root, view.yaw, view.pitch, mover.lean, mover.stance, dead != nullptr});

  // A pawn the killcam replays takes its recorded angles, lean, death and
  // body turn; its legs do not step and it lies flat.
  const auto& replay = world.resource<killcam::ReplayPoses>();
  // Each row is a copy, so the replay values written into it below do not reach the pawn's own
  // components.
  for (Pawn p : pawns) {
    if (!world.is_alive(p.root)) continue;
    const bool prone = p.stance == 2;
    const killcam::ReplayPose* recorded = nullptr;
    if (auto it = replay.by_body.find(p.root); it != replay.by_body.end()) recorded = &it->second;
    thirdperson::Gait& gait = gaits.by_pawn[p.pawn];
    // A pawn seen for the first time starts with its legs under its view, so it does not swing
    // round from zero.
    LegsState& legs = local.legs.try_emplace(p.pawn, LegsState{p.yaw, false}).first->second;
    float twist = 0;
    if (recorded) {
      p.yaw = recorded->view_yaw;
      p.pitch = recorded->view_pitch;
      p.lean = recorded->lean;
      p.dead = recorded->dead;
      twist = recorded->body_yaw_offset;
    } else {
      const float target = wrap_angle(p.yaw + gait.strafe_angle);
      if (p.dead) {
        legs.legs_yaw = wrap_angle(p.yaw);
      } else {
        const float rate = legs_step(legs, target, gait.moving, prone, dt);
        if (!prone) gait.turn_rate = rate;
      }
      twist = wrap_angle(p.yaw - legs.legs_yaw);
    }

    // The slope under a prone body, along the legs' heading.
    Tilt want;
    if (prone && !p.dead && !recorded) {
      if (const auto* g = world.get<eng::GlobalTransform>(p.root)) {
        const glm::vec3 at = g->translation();
        const glm::vec3 heading(-std::sin(legs.legs_yaw), 0, -std::cos(legs.legs_yaw));
        want = prone_tilt_targets(ground_below(spatial, at), ground_below(spatial, at + heading * 0.4572f),
                                  ground_below(spatial, at - heading * 1.0414f));
      }
    }
    // A new entry starts at its target; later frames ease toward it, and back to level once the
    // pawn is no longer prone.
    Tilt& tilt = local.tilt.try_emplace(p.pawn, want).first->second;
    const float k = 1.0f - std::exp(-8.0f * dt);
    tilt.chest += (want.chest - tilt.chest) * k;
    tilt.legs += (want.legs - tilt.legs) * k;

    // Taking the twist off the root points the body along the legs' heading; the spine's yaw
    // shares add it back higher up.
    if (auto* tf = world.get_mut<eng::Transform>(p.root))
      tf->rotation = recorded ? recorded->body_rotation
                              : glm::angleAxis(kPi / 2 - twist, glm::vec3(0, 1, 0)) *
                                    glm::angleAxis(tilt.chest, glm::vec3(0, 0, 1));
    if (p.dead) continue;

    // The bones turn on top of this frame's animated pose; without a clip
    // nothing rewrites that pose, so the turns would pile up.
    const auto* animator = world.get<models::AnimPlayer>(p.root);
    const auto* skeleton = world.get<models::Skeleton>(p.root);
    if (animator == nullptr || !animator->clip || skeleton == nullptr) continue;
    const glm::vec3 right(std::cos(p.yaw), 0, -std::sin(p.yaw));
    const glm::vec3 forward(-std::sin(p.yaw), 0, -std::cos(p.yaw));
    if (std::abs(tilt.legs - tilt.chest) > 0.001f)
      bone_rotate_named(world, *skeleton, "pelvis", 0, tilt.legs - tilt.chest, 0, right, forward);
    // Upright, the spine takes the whole pitch. Prone, it takes half when looking up and a quarter
    // when looking down.
    const float spine_pitch = !prone ? p.pitch : p.pitch > 0 ? p.pitch * 0.5f : p.pitch * 0.25f;
    const float lean_roll = p.lean * 57.8125f * kDeg;
    for (const SpineRow& row : kSpine) {
      float pitch = row.pitch * spine_pitch;
      // Prone, the top spine bone takes all of the spine's pitch and the lowest one gets the
      // opposite of the pelvis turn, so the bend between legs and chest is not carried upward.
      if (prone) {
        const std::string_view bone = row.bone;
        pitch = bone == "j_spine4" ? spine_pitch : bone == "j_spinelower" ? tilt.chest - tilt.legs : 0.0f;
      }
      bone_rotate_named(world, *skeleton, row.bone, row.yaw * twist, pitch, row.roll * lean_roll, right, forward);
    }
    // The neck and head share what the spine did not take: prone at 20 degrees up, 10 are left
    // over, 3 for the neck and 7 for the head. Upright nothing is left, and the head just rolls
    // back against the lean.
    const float left_over = p.pitch - spine_pitch;
    if (std::abs(lean_roll) > 0.001f || std::abs(left_over) > 0.001f) {
      bone_rotate_named(world, *skeleton, "j_neck", 0, 0.3f * left_over, 0, right, forward);
      bone_rotate_named(world, *skeleton, "j_head", 0, 0.7f * left_over, -0.3f * lean_roll, right, forward);
    }
  }
  // Entries of despawned pawns are dropped here, or both maps would keep growing.
  std::erase_if(local.legs, [&](const auto& kv) { return !world.is_alive(kv.first); });
  std::erase_if(local.tilt, [&](const auto& kv) { return !world.is_alive(kv.first); });
}

}  // namespace thirdperson
