/*
 * Turns held grenade keys into queued throws and blasts. A grenade in hand is an Offhand on the
 * pawn that steps by elapsed time through Drop, Pin, Hold while the key stays down, Throw and
 * Raise. The keys fill GrenadeInput, the throw step finds new presses in it, spends the stock in
 * Grenades and moves the phases on, and the restock step hands that stock out at first and again
 * after a death. Grenades that leave a pawn are appended as requests to the shared Pending
 * resource, from the throw step and from the drop on death alike.
 */
#include <algorithm>
#include <random>
#include <unordered_set>

#include <glm/geometric.hpp>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/weapons/state.hpp"
#include "game/state/match_random.hpp"

namespace grenades {
namespace {

constexpr std::uint32_t kWorldMask = collision::kMaskWorld;

float now_secs(const eng::World& world) { return world.resource<eng::Time>().elapsed_secs(); }

// The quick drop and raise times (seconds) of the gun in hand; the off-hand
// phases take at least 0.05 s.
float gun_quick_drop(const weapons::WeaponState* s) { return s && s->stats ? s->stats->quick_drop_time : 0.0f; }
float gun_quick_raise(const weapons::WeaponState* s) { return s && s->stats ? s->stats->quick_raise_time : 0.0f; }

// The pawns that were dead when restock_grenades last ran, kept between runs so that a return to
// life shows as a difference.
struct DeadBefore {
  std::unordered_set<eng::Entity> pawns;
};

}  // namespace

void grenade_keys(eng::World& world) {
  // With a GrenadeTest resource present the inputs stay as they are, so values set by hand are not
  // overwritten by the keyboard.
  if (world.has_resource<GrenadeTest>()) return;
  std::vector<std::pair<eng::Entity, GrenadeInput>> writes;
  // Each local player's own keys, when its slot plays on the keyboard.
  for (auto [e, input, own] : world.query<const GrenadeInput, const splitscreen::PlayerInput>()) {
    // A slot on another device keeps this default-built input, which replaces whatever its keys
    // last wrote.
    GrenadeInput now;
    if (own.device == splitscreen::kKeyboardMouse) {
      now.frag = own.key_held(eng::KeyCode::KeyG);
      now.special = own.key_held(eng::KeyCode::Digit4);
    }
    if (now != input) writes.emplace_back(e, now);
  }
  for (auto [e, input] : writes) *world.get_mut<GrenadeInput>(e) = input;
}

void restock_grenades(eng::World& world) {
  auto& before = world.local<DeadBefore>();
  std::vector<eng::Entity> respawned;
  // This has to read the old set before it is cleared and refilled below; a pawn in it that is
  // alive without Dead has come back since the last run.
  for (eng::Entity e : before.pawns)
    if (world.is_alive(e) && !world.has<movement::Dead>(e)) respawned.push_back(e);
  before.pawns.clear();
  for (auto [e, dead] : world.query<const movement::Dead>()) before.pawns.insert(e);
  for (eng::Entity e : respawned)
    if (Grenades* g = world.get_mut<Grenades>(e)) g->restock = true;

  struct Work {
    eng::Entity e;
    Stock stock;
    bool has;
    bool restock;
  };
  std::vector<Work> work;
  for (auto [e, pawn, g] : world.query<const combat::Pawn, const Grenades*>(eng::Without<movement::Dead>{})) {
    // A pawn without Grenades passes as well as a flagged one: the first gets new components
    // below, the second has its counts refilled.
    if (g && !g->restock) continue;
    const auto loadout = combat::loadout_of(world, e);
    Stock s = loadout ? stock_for(true, loadout->has_perk("specialty_fraggrenade"),
                                  loadout->has_perk("specialty_specialgrenade"), loadout->special_grenade)
                      : stock_for(false, false, false, std::nullopt);
    work.push_back({e, s, g != nullptr, g != nullptr && g->restock});
  }
  for (const Work& w : work) {
    if (!w.has) {
      Grenades g;
      g.frags = w.stock.frags;
      g.specials = w.stock.specials;
      g.special_kind = w.stock.special_kind;
      // GrenadeInput goes in together with the stock, because grenade_throw passes over a pawn
      // that lacks either.
      world.commands().insert(w.e, std::move(g), GrenadeInput{});
    } else if (w.restock) {
      Grenades* g = world.get_mut<Grenades>(w.e);
      // The counts are overwritten in place and the was-held flags are left alone, so a key held
      // down through a respawn does not count as a new press.
      g->frags = w.stock.frags;
      g->specials = w.stock.specials;
      g->special_kind = w.stock.special_kind;
      g->restock = false;
    }
  }
}

void grenade_throw(eng::World& world) {
  const float now = now_secs(world);
  const auto& defs = world.resource<GrenadeDefs>();
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  std::vector<eng::Entity> pawns;
  // The entities are listed first and their components fetched one by one afterwards, since the
  // loop below changes Grenades and Offhand while it works.
  for (auto [e, tf, mover, angles, g, input] :
       world.query<const eng::Transform, const movement::Mover, const movement::ViewAngles, const Grenades,
                   const GrenadeInput>())
    pawns.push_back(e);

  std::vector<ThrowRequest> throws;
  std::vector<DetonationRequest> detonations;
  for (eng::Entity e : pawns) {
    const GrenadeInput input = *world.get<GrenadeInput>(e);
    Grenades* g = world.get_mut<Grenades>(e);
    // A press is a key down now that was up at the last run. The was-held flags are updated before
    // the early exits below, so a key pressed while dead or in the middle of a throw is used up
    // and does not take a grenade later.
    const bool frag_pressed = input.frag && !g->frag_was_held;
    const bool special_pressed = input.special && !g->special_was_held;
    g->frag_was_held = input.frag;
    g->special_was_held = input.special;
    const bool dead = world.has<movement::Dead>(e);
    const auto* weapon_state = world.get<weapons::WeaponState>(e);

    if (world.has<Offhand>(e)) {
      Offhand* off = world.get_mut<Offhand>(e);
      const GrenadeDef* def = defs.find(off->kind);
      if (!def) {
        world.commands().remove<Offhand>(e);
        continue;
      }
      const eng::Transform& tf = *world.get<eng::Transform>(e);
      const movement::Mover& mover = *world.get<movement::Mover>(e);
      const movement::ViewAngles& view = *world.get<movement::ViewAngles>(e);
      const glm::vec3 eye = tf.translation + glm::vec3(0, mover.eye_height, 0);
      const glm::vec3 hand = eye - glm::vec3(0, 0.2032f, 0);
      if (dead) {
        // A grenade already cooking falls from the hand and keeps its deadline. One not yet
        // cooking is lost, as its count was spent when it was taken.
        if (off->cooking && !off->released)
          throws.push_back({e, hand, {0, -0.1f, 0}, off->cook_deadline, off->kind, Release::Dropped});
        world.commands().remove<Offhand>(e);
        continue;
      }
      // The fuse ran out in the hand. Marking it released keeps the throw branch from sending the
      // same grenade again, and the phase jumps straight to Raise.
      if (off->cooking && !off->released && now >= off->cook_deadline) {
        detonations.push_back({e, hand, off->kind, Release::InHand});
        off->released = true;
        off->phase = Phase::Raise;
        off->phase_start = now;
        off->phase_end = now + std::max(gun_quick_raise(weapon_state), 0.05f);
      } else if (!off->released && off->phase == Phase::Throw && now >= off->phase_start + def->fire_delay) {
        off->released = true;
        const glm::vec3 forward = movement::view_direction(view.yaw, view.pitch);
        float spawn = 0.4064f;
        const float len = glm::length(forward);
        // A zero or non-finite view direction cannot be normalised for the ray, so the spawn
        // distance then stays at 0.4064.
        if (len > 0.0f && std::isfinite(len)) {
          const glm::vec3 dir = forward / len;
          if (auto hit = spatial.cast_ray({eye, dir, 0.4064f, true}, eng::physics::QueryFilter::layers(kWorldMask)))
            spawn = std::max(hit->distance - 0.1016f, 0.0f);
        }
        const float explode_at = off->cooking ? off->cook_deadline : now + def->fuse;
        Release code = Release::Thrown;
        if (off->call_in) code = Release::CallIn;
        else if (def->fuse - 1.0f >= explode_at - now) code = Release::Cooked;
        // The pawn's own motion adds speed just along the view, and backing away does not slow the
        // throw. The factor 0.0254 turns inches into metres, so a speed of 100 gives 2.54.
        const glm::vec3 velocity = forward * (def->speed * 0.0254f + std::max(0.0f, glm::dot(mover.velocity, forward))) +
                                   glm::vec3(0, def->speed_up * 0.0254f, 0);
        throws.push_back({e, eye + forward * spawn, velocity, explode_at, off->kind, code});
      }
      // At most one phase ends per run, and the next is timed from now, not from the end of the
      // last.
      if (now >= off->phase_end) {
        switch (off->phase) {
          case Phase::Drop:
            // Cooking starts once the gun is down, so the time spent in Pin, Hold and Throw all
            // comes off the fuse.
            if (def->cook) {
              off->cooking = true;
              off->cook_deadline = now + def->fuse;
            }
            off->phase = Phase::Pin;
            off->phase_start = now;
            off->phase_end = now + std::max(def->hold_time, 0.05f);
            break;
          case Phase::Pin:
          case Phase::Hold: {
            const bool held = off->kind == static_cast<std::uint8_t>(GrenadeKind::Frag) ? input.frag : input.special;
            if (!off->call_in && held) {
              off->phase = Phase::Hold;
              // Ending the phase at once makes the next run test the key again, until it is let
              // go.
              off->phase_end = now;
            } else {
              const float fire_time = off->weapon ? off->weapon->fire_time : 0.0f;
              off->phase = Phase::Throw;
              off->phase_start = now;
              off->phase_end = now + std::max({fire_time, def->fire_delay, 0.05f});
            }
            break;
          }
          case Phase::Throw:
            off->phase = Phase::Raise;
            off->phase_start = now;
            off->phase_end = now + std::max(gun_quick_raise(weapon_state), 0.05f);
            break;
          case Phase::Raise: world.commands().remove<Offhand>(e); break;
        }
      }
      continue;
    }

    if (dead) continue;
    // A loadout whose switch_variant is not 2 takes no grenade; a pawn without a loadout is let
    // through.
    if (const auto loadout = combat::loadout_of(world, e); loadout && loadout->switch_variant != 2) continue;
    std::optional<std::uint8_t> take;
    // The frag wins when both keys are pressed together. If frags are left but their definition is
    // missing, nothing is taken and the special is not tried.
    if (frag_pressed && g->frags > 0) {
      if (defs.find(static_cast<std::uint8_t>(GrenadeKind::Frag))) {
        g->frags -= 1;
        take = static_cast<std::uint8_t>(GrenadeKind::Frag);
      }
    } else if (special_pressed && g->specials > 0 && g->special_kind != kNoKind && defs.find(g->special_kind)) {
      g->specials -= 1;
      take = g->special_kind;
    }
    if (!take) continue;
    // Taking a grenade ends what the gun was doing (a reload in progress).
    if (world.has<weapons::WeaponState>(e)) world.get_mut<weapons::WeaponState>(e)->busy = 0;
    Offhand off;
    // Both branches above have looked this kind up, so find does not return null here.
    off.weapon = defs.find(*take)->weapon;
    off.phase_start = now;
    off.phase_end = now + std::max(gun_quick_drop(weapon_state), 0.05f);
    off.kind = *take;
    off.phase = Phase::Drop;
    world.commands().insert(e, std::move(off));
  }
  auto& pending = world.resource_mut<Pending>();
  // Appended, not assigned, so requests already waiting in Pending are kept.
  pending.throws.insert(pending.throws.end(), throws.begin(), throws.end());
  pending.detonations.insert(pending.detonations.end(), detonations.begin(), detonations.end());
}

void martyrdom_drop(eng::World& world) {
  const float now = now_secs(world);
  const float fuse = world.resource<GrenadeDefs>().short_fuse;
  std::vector<ThrowRequest> drops;
  state::MatchRandom& rng = state::match_random(world);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  // The Added filter picks a pawn up when it gains Dead, so a body that stays dead does not drop
  // again. The stock is neither checked nor spent.
  for (auto [e, dead, tf] : world.query<const movement::Dead, const eng::Transform>(eng::Added<movement::Dead>{})) {
    if (!combat::pawn_has_perk(world, e, "specialty_grenadepulldeath")) continue;
    // Three separate draws fix which random number goes to which axis; as arguments of one call
    // their order would be open. A draw of 0.5 gives 2.032 on its axis.
    const float a = unit(rng), b = unit(rng), c = unit(rng);
    drops.push_back({e, tf.translation + glm::vec3(0, 1.016f, 0), glm::vec3(a, b, c) * 4.064f, now + fuse,
                     static_cast<std::uint8_t>(GrenadeKind::Frag), Release::Martyrdom});
  }
  auto& pending = world.resource_mut<Pending>();
  pending.throws.insert(pending.throws.end(), drops.begin(), drops.end());
}

}  // namespace grenades
