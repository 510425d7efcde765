/*
 * Looks up a pawn's recorded pose at a past time and tests a shot ray against one hitbox placed by
 * that pose. The rewind time passes down to the history lookup, and its missing sample comes back
 * as an empty optional, which makes the ray test use the collider's current place. The other
 * helpers read five damage multipliers by formatted member name and write a pickup's text line. No
 * state is kept between calls.
 */
#include "game/combat/pose_history.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/number.hpp"
#include "drelk/generic/access.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/pawn.hpp"

namespace combat {

PoseSample lagcomp_history_at(std::span<const PoseSample> history, float t) {
  if (history.empty()) {
    PoseSample missing;
    missing.stance = PoseSample::kMissingStance;
    return missing;
  }
  // Earlier times clamp to the oldest sample, and among equal oldest times the first one wins.
  if (t <= history.front().time) return history.front();
  for (std::size_t i = 0; i + 1 < history.size(); ++i) {
    const PoseSample& a = history[i];
    const PoseSample& b = history[i + 1];
    // Written as a negation so that a NaN time matches no pair and ends at the newest sample.
    if (!(a.time <= t && t <= b.time)) continue;
    // The floor on the divisor keeps two samples with equal times from dividing by zero.
    float f = (t - a.time) / std::max(b.time - a.time, 0.0001f);
    f = std::min(std::max(f, 0.0f), 1.0f);
    const PoseSample& nearer = f < 0.5f ? a : b;
    // A move of more than 3 units between samples counts as a jump, so the pawn is never placed on
    // the path between them.
    if (glm::distance(a.pos, b.pos) > 3.0f) return nearer;
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    // Wraps the turn into -pi to pi so the blend goes the short way. From 3.0 to -3.0 the raw
    // difference is -6, which becomes about 0.283. The blended yaw itself is not wrapped back.
    float delta = std::fmod(b.yaw - a.yaw + std::numbers::pi_v<float>, kTwoPi);
    if (delta < 0.0f) delta += kTwoPi;
    delta -= std::numbers::pi_v<float>;
    PoseSample out;
    out.time = t;
    out.pos = a.pos + (b.pos - a.pos) * f;
    out.yaw = a.yaw + f * delta;
    out.lean = a.lean + (b.lean - a.lean) * f;
    out.stance = nearer.stance;
    return out;
  }
  return history.back();
}

std::optional<eng::physics::Pose> rewound_location_pose(HitLocation location, std::span<const PoseSample> history,
                                                        float t) {
  const PoseSample pose = lagcomp_history_at(history, t);
  if (pose.missing()) return std::nullopt;
  const glm::quat pawn_rot = glm::angleAxis(pose.yaw, glm::vec3(0, 1, 0));
  const eng::Transform local = hitbox_pose(location, pose.stance, pose.lean);
  // The hitbox pose is relative to the pawn, so its offset must be turned by the pawn's yaw before
  // the position is added.
  return eng::physics::Pose{pose.pos + pawn_rot * local.translation, pawn_rot * local.rotation};
}

std::optional<eng::physics::RayHit> rewound_ray_hit(const eng::World& world,
                                                    const eng::physics::SpatialQuery& spatial,
                                                    const eng::physics::Ray& ray,
                                                    const eng::physics::QueryFilter& filter, eng::Entity target,
                                                    std::optional<float> rewind_time,
                                                    std::span<const PoseSample> target_history) {
  const Hitbox* box = world.is_alive(target) ? world.get<Hitbox>(target) : nullptr;
  const eng::physics::Shape* shape = spatial.world().shape(target);
  if (rewind_time && box && shape) {
    if (const auto at = rewound_location_pose(box->location, target_history, *rewind_time)) {
      eng::physics::Ray solid = ray;
      solid.solid = true;
      auto hit = eng::physics::ray_against_shape(*shape, *at, solid);
      if (hit) hit->entity = target;
      // A miss at the past pose is final; falling through would let the shot hit the target's
      // current place too.
      return hit;
    }
  }
  eng::physics::QueryFilter only = filter;
  // Refers to the caller's predicate, which outlives the cast. Referring to the copy's own
  // predicate would make the lambda call itself.
  const auto& outer = filter.predicate;
  only.predicate = [&outer, target](eng::Entity e) { return e == target && (!outer || outer(e)); };
  return spatial.cast_ray(ray, only);
}

std::array<float, 5> weapon_location_multipliers(const std::array<std::uint32_t, 5>& indices,
                                                 const std::function<float(std::string_view)>& get_float) {
  std::array<float, 5> out{};
  for (std::size_t i = 0; i < indices.size(); ++i)
    out[i] = get_float(fmt::format("locationDamageMultipliers[{}]", indices[i]));
  return out;
}

std::array<float, 5> weapon_location_multipliers(const std::array<std::uint32_t, 5>& indices,
                                                 const drelk::GenericStruct& weapon_def) {
  return weapon_location_multipliers(
      indices, [&](std::string_view member) { return drelk::generic_get_float(weapon_def, member); });
}

std::string pickup_hint_line(glm::vec3 viewer_feet, float eye_height, const PickupHint& p) {
  const glm::vec3 eye = viewer_feet + glm::vec3(0, eye_height, 0);
  const float from_eye = glm::distance(eye, p.position) / kInch;
  const float above_feet = (p.position.y - viewer_feet.y) / kInch;
  return fmt::format("{} (model {}) {}+{} at {} u from the eye, {} u above the feet", p.weapon, p.model, p.magazine,
                     p.reserve, base::format_shortest(std::round(from_eye * 10.0f) / 10.0f),
                     base::format_shortest(std::round(above_feet * 10.0f) / 10.0f));
}

}  // namespace combat
