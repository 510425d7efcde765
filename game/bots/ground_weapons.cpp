/*
 * Points bots at weapons on the ground. Each call gathers the pickups into one list, then sends
 * every living bot that is not in Engage or Cover through two steps: with clip and reserve both
 * empty it turns to a weapon in reach and presses pickup; otherwise, or when none is in reach, a
 * reserve below one clip makes it head for cartridges. Both searches share one nearest-candidate
 * helper and differ only in the test they pass to it.
 */
#include "game/bots/ground_weapons.hpp"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/movement/mover.hpp"
#include "game/pickups/records/dropped_weapons.hpp"
#include "game/weapons/state.hpp"

namespace bots {
namespace {

constexpr float kAmmoSearch = 30.48f;   // 1200 in
// A destination this close to the found weapon counts as already going there, so the route is not
// thrown away.
constexpr float kSameGoal = 1.2192f;    // 48 in

// Kinds are compared by the address of their stats, not by their values, so two equal but separate
// stats objects are different weapons. Slots without stats do not match.
bool holds(std::span<const loadout::HeldWeapon> held, const weapons::WeaponStats* w) {
  for (const auto& h : held)
    if (h.stats && h.stats.get() == w) return true;
  return false;
}

// The first candidate, then strictly nearer ones replace it.
template <class Pred>
std::optional<glm::vec3> nearest(glm::vec3 from, std::span<const GroundWeapon> ground, Pred&& ok) {
  std::optional<glm::vec3> best;
  float best_d = std::numeric_limits<float>::infinity();
  for (const GroundWeapon& g : ground) {
    // The null check comes first, which lets the tests passed in as ok use g.pickup freely.
    if (!g.pickup || !ok(g)) continue;
    const float d = glm::distance(from, g.pos);
    if (!best || d < best_d) {
      best = g.pos;
      best_d = d;
    }
  }
  return best;
}

}  // namespace

std::uint32_t weapon_max_reserve(const weapons::WeaponStats& w) {
  if (w.max_ammo >= 21) return w.max_ammo;
  // The product is taken in 64 bits and capped, so large values cannot wrap round. 4 magazines of
  // 30 give 120, while a max_ammo of 21 is returned as 21.
  const std::uint64_t n = std::uint64_t(w.max_ammo) * w.clip_size;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

std::optional<glm::vec3> bot_pick_ground_weapon(glm::vec3 eye, std::span<const loadout::HeldWeapon> held,
                                                const loadout::Loadout& kit, const loadout::RayBlocked& blocked,
                                                std::span<const GroundWeapon> ground) {
  if (!loadout::loadout_allows_pickup(kit)) return std::nullopt;
  return nearest(eye, ground, [&](const GroundWeapon& g) {
    return !holds(held, g.pickup->weapon.get()) && loadout::pickup_within_reach(eye, blocked, g.pos);
  });
}

std::optional<glm::vec3> bot_nearest_ammo_pickup(glm::vec3 feet, std::span<const loadout::HeldWeapon> held,
                                                 std::span<const GroundWeapon> ground) {
  return nearest(feet, ground, [&](const GroundWeapon& g) {
    // Widened to 64 bits so that two large counts cannot wrap to zero and look empty.
    if (std::uint64_t(g.pickup->clip) + g.pickup->reserve == 0) return false;
    if (!(glm::distance(feet, g.pos) <= kAmmoSearch)) return false;
    for (const auto& h : held)
      if (h.stats && h.stats == g.pickup->weapon && h.reserve < weapon_max_reserve(*h.stats)) return true;
    return false;
  });
}

void bots_use_ground_weapons(eng::World& world) {
  std::vector<GroundWeapon> ground;
  // The list borrows pointers to the Pickup components, so pickups must not be added or removed
  // while it is in use.
  for (auto [e, p, tf] : world.query<pickups::Pickup, eng::Transform>()) ground.push_back({e, &p, tf.translation});
  if (ground.empty()) return;
  const auto* spatial = &world.resource<eng::physics::SpatialQuery>();
  const loadout::RayBlocked blocked = [spatial](glm::vec3 from, glm::vec3 dir, float length) {
    return spatial->cast_ray({from, dir, length, true}, eng::physics::QueryFilter::layers(collision::kMaskWorld))
        .has_value();
  };
  for (auto [e, bot, tf, mover, state, kit, view, input] :
       world.query<eng::Mut<Bot>, eng::Transform, movement::Mover, weapons::WeaponState, loadout::Loadout,
                   eng::Mut<movement::ViewAngles>, eng::Mut<pickups::PickupInput>>(eng::Without<movement::Dead>{})) {
    // A bot in either state keeps its view and destination, even with an empty gun.
    if (bot.behaviour == Behaviour::Engage || bot.behaviour == Behaviour::Cover) continue;
    const glm::vec3 feet = tf.translation, eye = feet + glm::vec3(0.0f, mover.eye_height, 0.0f);
    const std::vector<loadout::HeldWeapon> held = loadout::loadout_held_weapons(kit, state);
    if (state.clip == 0 && state.reserve == 0) {
      if (auto at = bot_pick_ground_weapon(eye, held, kit, blocked, ground)) {
        const glm::vec3 d = *at - eye;
        const float len = glm::length(d);
        if (len > 0.0f && std::isfinite(len)) {
          const glm::vec3 n = d / len;
          // Yaw 0 looks along -z, so a weapon straight along +x gives -pi/2. The clamp below keeps
          // rounding from pushing asin out of its range.
          view.yaw = std::atan2(-n.x, -n.z);
          view.pitch = std::asin(std::clamp(n.y, -1.0f, 1.0f));
        } else {
          // With both arguments negative zero, atan2 gives -pi, a view along +z.
          view.yaw = std::atan2(-0.0f, -0.0f);
          view.pitch = 0.0f;
        }
        input.pressed = true;
        // A bot that presses pickup keeps its destination and route for this pass.
        continue;
      }
    }
    const std::uint32_t clip_size = state.stats ? state.stats->clip_size : 0;
    // Without stats clip_size is 0, so this skips the bot. With a clip of 30, a reserve of 29 goes
    // on and 30 stops here.
    if (state.reserve >= clip_size) continue;
    if (auto at = bot_nearest_ammo_pickup(feet, held, ground)) {
      if (!bot.destination || !(glm::distance(*bot.destination, *at) <= kSameGoal)) {
        // The old route led to the old destination, so it is cleared together with its cursor.
        bot.destination = *at;
        bot.route.clear();
        bot.route_cursor = 0;
      }
    }
  }
}

}  // namespace bots
