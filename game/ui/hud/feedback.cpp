/*
 * Turns a frame's combat messages into timed marks on the HUD records of split-screen slots 1 to
 * 3, and tests by ray whether a slot's crosshair rests on a living enemy. Both functions write to
 * ExtraHuds, where slot s sits at index s - 1 and the list grows when a higher slot is first
 * written; slot 0's crosshair flag goes to the HudState resource instead. Both ask is_enemy who
 * counts as hostile.
 */
#include "game/ui/hud/feedback.hpp"

#include <array>
#include <optional>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/splitscreen/slot_camera.hpp"
#include "game/ui/hud/hud_state.hpp"
#include "game/weapons/shot.hpp"

namespace ui::hud {
namespace {

constexpr float kCrosshairRange = 8192 * combat::kInch;
constexpr std::uint32_t kCrosshairMask = collision::kMaskWorldShotClipHitbox;  // layers 1, 3 and 5

}  // namespace

// Free-for-all compares ids alone and other modes compare teams alone: ids 1 and 2 on team 0 are
// enemies in the first and not in the second.
bool is_enemy(std::uint8_t mode, std::uint8_t viewer_team, std::uint32_t viewer_id, std::uint8_t other_team,
              std::uint32_t other_id) {
  if (mode == combat::kModeFreeForAll) return viewer_id != other_id;
  return viewer_team != other_team;
}

void extra_view_feedback(eng::World& world, const FrameCombat& frame) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const std::uint8_t mode = combat::match_mode(world);
  const bool hardcore = combat::match_hardcore(world);
  auto& extra = world.resource_mut<ExtraHuds>();
  // Needs a slot of at least 1, since slot 0 would wrap the index; the loops below check the range
  // first. Slot 3 on an empty list makes three records and returns the last. A later growth can
  // move the records, so the reference is not kept across calls.
  auto record = [&](std::uint64_t slot) -> HudState& {
    if (extra.views.size() < slot) extra.views.resize(slot);
    return extra.views[slot - 1];
  };
  for (const combat::Damage& d : frame.damage) {
    const auto* slot = world.get<splitscreen::LocalSlot>(d.victim);
    if (!slot || slot->slot < 1 || slot->slot > 3) continue;
    if (!d.attacker || *d.attacker == d.victim) continue;
    const auto* tf = world.get<eng::Transform>(*d.attacker);
    const auto* attacker = world.get<combat::Pawn>(*d.attacker);
    if (!tf || !attacker) continue;
    const auto* victim = world.get<combat::Pawn>(d.victim);
    // A victim without a Pawn is no one's enemy here, so its damage is marked in hardcore only,
    // where teammates' damage counts too.
    const bool enemy = victim && is_enemy(mode, static_cast<std::uint8_t>(victim->team), victim->id,
                                          static_cast<std::uint8_t>(attacker->team), attacker->id);
    // The attacker's position is copied now, so the mark stays where the shot came from even if
    // the attacker moves on.
    if (enemy || hardcore) record(slot->slot).damage_directions.push_back(TimedPoint{tf->translation, now});
  }
  // Slots 2-4 mark their hitmarkers as slot 0's HUD update does: one hit
  // per frame per view, a new pop when the last hit is over 0.7 s old, and a
  // kill by the view's pawn makes the marker a kill marker.
  std::array<bool, 4> hit{};
  for (const weapons::HitConfirmed& h : frame.hits) {
    const auto* slot = world.get<splitscreen::LocalSlot>(h.shooter);
    if (!slot || slot->slot < 1 || slot->slot > 3) continue;
    hit[slot->slot] = true;
  }
  for (std::uint64_t s = 1; s <= 3; ++s) {
    if (!hit[s]) continue;
    HudState& v = record(s);
    // The gap must be measured before hit_time is overwritten. With the last hit at 1.0, a hit at
    // 1.5 keeps the old start and one at 1.8 begins a new pop.
    if (now - v.hit_time > 0.7f) v.hit_start_time = now;
    v.hit_time = now;
  }
  // Runs after the hits so that a kill restarts the pop even when the previous hit was moments
  // ago. A kill without a hit message still sets all three times.
  for (const combat::Killed& k : frame.kills) {
    const std::optional<eng::Entity> killer = combat::kill_killer(world, k);
    if (!killer) continue;
    const auto* slot = world.get<splitscreen::LocalSlot>(*killer);
    if (!slot || slot->slot < 1 || slot->slot > 3) continue;
    HudState& v = record(slot->slot);
    v.hit_time = v.kill_time = v.hit_start_time = now;
  }
  // Ageing covers the views that got nothing this frame as well; an entry exactly 2 s old goes.
  for (HudState& v : extra.views)
    std::erase_if(v.damage_directions, [&](const TimedPoint& t) { return now - t.time >= 2; });
}

void crosshair_target_update(eng::World& world) {
  // Without a spatial query the flags keep their last values.
  const auto* space = world.try_resource<eng::physics::SpatialQuery>();
  if (!space) return;
  const std::uint8_t mode = combat::match_mode(world);
  struct Result {
    std::uint64_t slot;
    bool on_enemy;
  };
  std::vector<Result> results;
  for (auto [cam, sc, g] : world.query<const splitscreen::SlotCamera, const eng::GlobalTransform>()) {
    std::optional<std::pair<eng::Entity, combat::Pawn>> own;
    for (auto [e, ls, pawn] : world.query<const splitscreen::LocalSlot, const combat::Pawn>())
      if (ls.slot == sc.slot) {
        own = {e, pawn};
        break;
      }
    // A camera whose slot has no pawn yields no result, so that view's flag stays as it was.
    if (!own) continue;
    const eng::Entity self = own->first;
    glm::vec3 forward = -glm::vec3(g.matrix[2]);
    const float len = glm::length(forward);
    // Written as a negation so that a NaN length is skipped too, which a test for len <= 0 would
    // let through.
    if (!(len > 0)) continue;
    forward /= len;
    eng::physics::QueryFilter filter = eng::physics::QueryFilter::layers(kCrosshairMask);
    // The ray starts at the player's own camera, so the player's body and hitboxes are passed
    // over; otherwise they could stop it first.
    filter.predicate = [&](eng::physics::BodyEntity b) {
      if (b == self) return false;
      const auto* hb = world.get<combat::Hitbox>(b);
      return !(hb && hb->pawn == self);
    };
    bool on_enemy = false;
    // A hit on something without a Hitbox, such as a wall, leaves the flag false, as does a dead
    // pawn.
    if (auto hit = space->cast_ray({g.translation(), forward, kCrosshairRange, true}, filter))
      if (const auto* hb = world.get<combat::Hitbox>(hit->entity))
        if (const auto* pawn = world.get<combat::Pawn>(hb->pawn); pawn && !world.has<movement::Dead>(hb->pawn))
          on_enemy = is_enemy(mode, static_cast<std::uint8_t>(own->second.team), own->second.id,
                              static_cast<std::uint8_t>(pawn->team), pawn->id);
    results.push_back({sc.slot, on_enemy});
  }
  for (const Result& r : results) {
    if (r.slot == 0) {
      if (world.resource<HudState>().on_enemy != r.on_enemy) world.resource_mut<HudState>().on_enemy = r.on_enemy;
      continue;
    }
    auto& extra = world.resource_mut<ExtraHuds>();
    if (extra.views.size() < r.slot) extra.views.resize(r.slot);
    extra.views[r.slot - 1].on_enemy = r.on_enemy;
  }
}

}  // namespace ui::hud
