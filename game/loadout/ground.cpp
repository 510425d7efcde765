/*
 * Scores weapons on the ground for a pawn, swaps a chosen one into the hands and tests whether a
 * bot can reach one. A caller folds its ground weapons through the consider step, passing the best
 * so far each time, and the lowest score remains. The swap replaces the live slot in the loadout
 * and the live state together, then starts the raise, during which further pickups are not
 * allowed. Distances are metres, with limits written in inches.
 */
#include "game/loadout/ground.hpp"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace loadout {
namespace {

constexpr float kInch = 0.0254f;

// Gives nothing for coinciding points or a length that is not finite, so callers never divide by
// zero. The negated comparison also catches NaN.
std::optional<glm::vec3> unit_towards(glm::vec3 from, glm::vec3 to) {
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return d / len;
}

}  // namespace

std::optional<PickupCandidate> pickup_candidate(glm::vec3 eye, glm::vec3 view, const RayBlocked& blocked,
                                                eng::Entity entity, const GroundGun& ground,
                                                const eng::Transform& transform) {
  const glm::vec3 at = transform.translation;
  const float d = glm::distance(eye, at);
  // 128 inches is about 3.25 m, the limit itself included. Written negated so that a NaN distance
  // is refused.
  if (!(d <= 128.0f * kInch)) return std::nullopt;
  const auto dir = unit_towards(eye, at);
  if (!dir) return std::nullopt;
  // Stop two inches short, so the weapon's own resting surface does not hide it.
  if (blocked && blocked(eye, *dir, std::max(d - 2.0f * kInch, 0.0f))) return std::nullopt;
  // With a unit view vector this is the cosine of the angle off the view. A weapon 60 inches away
  // dead ahead scores 60; one at 40 inches but 60 degrees aside scores 40 + 128 * 0.5 = 104 and
  // loses.
  const float c = glm::dot(view, *dir);
  PickupCandidate out{entity,       ground.gun, ground.stats, ground.clip, ground.reserve,
                      transform, d / kInch + 128.0f * (1.0f - c)};
  return out;
}

std::optional<PickupCandidate> pickup_consider(std::optional<PickupCandidate> best,
                                               const std::set<eng::Entity>& claimed, const Loadout& loadout,
                                               const weapons::WeaponState& live, glm::vec3 eye, glm::vec3 view,
                                               const RayBlocked& blocked, eng::Entity entity,
                                               const GroundGun& ground, const eng::Transform& transform) {
  if (claimed.contains(entity)) return best;
  // Held means the same record by identity, in the hands or stored.
  for (const HeldWeapon& h : loadout_held_weapons(loadout, live))
    if (h.stats && h.stats == ground.stats) return best;
  auto c = pickup_candidate(eye, view, blocked, entity, ground, transform);
  if (!c) return best;
  if (!best || c->score < best->score) return c;
  return best;
}

SwappedOut loadout_swap_in_weapon(Loadout& l, weapons::WeaponState& live, ClassGun gun, weapons::WeaponRef stats,
                                  std::uint32_t clip, std::uint32_t reserve, float now) {
  SwappedOut out;
  const std::size_t slot = l.live_slot;
  if (slot < l.weapons.size()) out.gun = std::exchange(l.weapons[slot], std::move(gun));
  // The stats are copied in, not moved, because the code below still reads them.
  if (slot < l.stats.size()) out.stats = std::exchange(l.stats[slot], stats);
  // The old cartridges must be read before the live state is overwritten.
  out.clip = live.clip;
  out.reserve = live.reserve;
  weapons::WeaponState fresh;
  fresh.stats = stats;
  if (stats) {
    // Cartridges beyond what the record allows are lost. Without a record both counts stay at
    // their defaults.
    fresh.clip = std::min(stats->clip_size, clip);
    fresh.reserve = std::min(stats->max_ammo, reserve);
  }
  live = std::move(fresh);
  // The launcher goes with the primary it hung under.
  if (l.alt_kind == kAltUnderBarrel && slot == 0 && l.alt_slot < l.stored.size() && l.stored[l.alt_slot]) {
    // The launcher keeps its slot but has nothing left to fire.
    l.stored[l.alt_slot]->clip = 0;
    l.stored[l.alt_slot]->reserve = 0;
  }
  // Shifting a 64-bit value by 64 or more is undefined, so higher slots are not recorded.
  if (slot < 64) l.raised_slots |= std::uint64_t{1} << slot;
  float t = 0.0f;
  std::uint8_t kind = clip != 0 ? kRaiseFirst : kRaiseEmpty;
  if (stats) {
    t = clip != 0 ? stats->first_raise_time : stats->empty_raise_time;
    // A record without a first or empty raise time falls back to its ordinary one.
    if (t <= 0.0f) t = stats->raise_time;
  }
  l.switch_target = slot;
  l.phase_start = now;
  // At least 0.05 seconds, so the phase has a length even without a record.
  l.phase_end = now + std::max(t, 0.05f);
  l.raise_kind = kind;
  l.raising = true;
  l.switch_phase = kPhaseSwitching;
  return out;
}

bool loadout_allows_pickup(const Loadout& loadout) {
  return loadout.switch_phase == kPhaseIdle && !loadout.alt_in_hand();
}

bool pickup_within_reach(glm::vec3 bot, const RayBlocked& blocked, glm::vec3 weapon) {
  // Strictly under 110 inches, about 2.8 m, which is shorter than the 128 inches offered to a
  // pawn's eye.
  if (!(glm::distance(bot, weapon) < 110.0f * kInch)) return false;
  // Aims two inches above the weapon, so the surface it lies on does not block the ray.
  const glm::vec3 target = weapon + glm::vec3(0.0f, 2.0f * kInch, 0.0f);
  const auto dir = unit_towards(bot, target);
  // No direction here means the bot is at the target point, which counts as reached.
  if (!dir) return true;
  return !(blocked && blocked(bot, *dir, glm::distance(bot, target)));
}

}  // namespace loadout
