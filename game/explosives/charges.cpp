/*
 * Decides when placed charges go off. A charge is first marked Triggered with a time in its timer:
 * by its owner's input, by a shot or blast that reaches it, or by a pawn walking in front of a
 * claymore. A later run of detonate_c4 (sticky charges) or trigger_claymores (claymores) finds the
 * timer expired and appends a Blast to the shared list. apply_blasts empties that list and sends
 * Exploded messages, which chain_explosives reads, so one blast can set off the next charge.
 */
#include <cmath>
#include <limits>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include <glm/geometric.hpp>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/collision/layers.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/match_rules.hpp"
#include "game/explosives/explosives.hpp"
#include "game/explosives/weapon_input.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/weapons/shot.hpp"
#include "game/state/match_random.hpp"

namespace explosives {
namespace {

constexpr float kInch = 0.0254f;

bool placed(weapons::ExplosiveKind k) { return k == weapons::ExplosiveKind::Sticky || k == weapons::ExplosiveKind::Claymore; }

// Two pawns are friends when they are on the same side.
bool friends(const eng::World& world, eng::Entity a, eng::Entity b) {
  // An entity that is gone or has no Pawn counts as no friend, so nothing is spared on its
  // account.
  if (!world.is_alive(a) || !world.is_alive(b)) return false;
  const combat::Pawn* pa = world.get<combat::Pawn>(a);
  const combat::Pawn* pb = world.get<combat::Pawn>(b);
  return pa && pb && combat::same_side(*pa, *pb, combat::match_mode(world));
}

// Carries input and deaths from one run to the next, since detonate_c4 acts on changes: a new
// press, a double tap, a return from death.
struct DetonatorState {
  std::unordered_map<eng::Entity, bool> previous_fire;
  std::unordered_map<eng::Entity, std::pair<float, float>> f_key;  // last press, last release
  std::unordered_set<eng::Entity> dead_before;
};

struct ChainState {
  float last_trigger = 0.0f;
};

}  // namespace

// Measures from c to the nearest point of the segment. Clamping t keeps that point between the
// ends: with a at 0, b at 10 and c at 12 on one axis, t is 1 and the distance 2. The floor on len2
// lets a zero-length segment act as a point.
bool segment_hits_charge(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  const glm::vec3 ab = b - a;
  const float len2 = std::max(glm::dot(ab, ab), 0.000001f);
  const float t = std::min(std::max(glm::dot(c - a, ab) / len2, 0.0f), 1.0f);
  return glm::distance(a + ab * t, c) <= 0.1524f;
}

// Same falloff as blast_damage, but at least 5 damage must be left: inner 100, outer 0 and radius
// 200 hit at 180 inches with 10 and miss at 195 with 2.5. The radius must be above zero, which
// chain_explosives ensures.
bool sphere_hits_charge(glm::vec3 centre, float radius, float inner, float outer, glm::vec3 c) {
  const float d = glm::distance(c, centre) / kInch;
  return d <= radius && inner + (outer - inner) * d / radius >= 5.0f;
}

// Needs a facing of unit length, or the 20-inch minimum ahead would be scaled. The last test
// compares the cosine of the angle off the facing: 50 inches ahead and 100 aside gives 0.45 and is
// inside, 30 ahead and 100 aside gives 0.29 and is outside.
bool in_claymore_zone(glm::vec3 facing, glm::vec3 delta) {
  const float flat = std::sqrt(delta.x * delta.x + delta.z * delta.z) / kInch;
  if (flat > 192.0f || std::fabs(delta.y) / kInch > 192.0f) return false;
  const float ahead = glm::dot(facing, delta);
  if (ahead / kInch < 20.0f) return false;
  const float len = glm::length(delta) * glm::length(facing);
  if (!(len > 0.0f)) return false;
  return ahead / len > 0.34202015f;
}

void detonate_c4(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto& defs = world.resource<weapons::ExplosiveDefs>();
  auto& state = world.local<DetonatorState>();
  std::unordered_set<eng::Entity> respawned;
  // Must run before dead_before is refilled: an entity that was dead on the last run and has no
  // Dead now has respawned.
  for (eng::Entity e : state.dead_before)
    if (world.is_alive(e) && !world.has<movement::Dead>(e)) respawned.insert(e);
  state.dead_before.clear();
  for (auto [e, dead] : world.query<const movement::Dead>()) state.dead_before.insert(e);

  std::unordered_set<eng::Entity> detonating;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::Without<movement::Dead>{})) {
    const bool fire = pawn_fire_held(world, e);
    const auto prev = state.previous_fire.find(e);
    const bool was = prev != state.previous_fire.end() && prev->second;
    state.previous_fire[e] = fire;
    const weapons::ExplosiveDef* held = defs.find(pawn_weapon_name(world, e));
    const bool holds_detonator = held && held->kind == weapons::ExplosiveKind::Sticky;
    bool go = fire && !was && holds_detonator;
    // A local player on the keyboard and mouse double-taps its own F.
    const auto* own = world.get<splitscreen::PlayerInput>(e);
    if (own && own->device == splitscreen::kKeyboardMouse) {
      const auto* keys = &own->keys;
      constexpr float kNever = -std::numeric_limits<float>::infinity();
      // With both times at minus infinity, release - press is NaN and fails the comparison, so a
      // first tap does not count as a double. Pressed at 1.0, released at 1.1 and pressed again at
      // 1.4, the key detonates.
      auto& [press, release] = state.f_key.try_emplace(e, kNever, kNever).first->second;
      if (keys->just_pressed(eng::KeyCode::KeyF)) {
        // A double tap: the last tap was short and ended at most 0.5 s ago.
        if (release - press <= 0.5f && press <= release && now - release <= 0.5f && !holds_detonator) go = true;
        press = now;
      } else if (keys->just_released(eng::KeyCode::KeyF) || (!keys->pressed(eng::KeyCode::KeyF) && press > release)) {
        // A press and release seen in the same run take the branch above; the key being up with
        // press newer than release then closes the tap one run later.
        release = now;
      }
    }
    if (go) detonating.insert(e);
  }

  std::vector<Blast> blasts;
  for (auto [e, x, tf] : world.query<eng::Mut<Explosive>, const eng::Transform>()) {
    const weapons::ExplosiveDef* def = defs.find(x.weapon);
    if (!def || !placed(def->kind)) continue;
    // Comes before the sticky test so that it covers claymores too: charges whose owner respawned
    // or no longer exists vanish without a blast.
    if (respawned.contains(x.owner) || !world.is_alive(x.owner)) {
      world.commands().despawn(e);
      continue;
    }
    if (def->kind != weapons::ExplosiveKind::Sticky) continue;
    if (detonating.contains(x.owner) && x.state != State::Triggered) {
      x.state = State::Triggered;
      // The blast waits for a later run, in the branch below, which also sets off sticky charges
      // triggered by chain_explosives.
      x.timer = now + 0.1f;
    } else if (x.state == State::Triggered && x.timer <= now) {
      blasts.push_back({x.weapon, x.owner, tf.translation, {0, 1, 0}});
      world.commands().despawn(e);
    }
  }
  auto& out = world.resource_mut<Blasts>().list;
  out.insert(out.end(), blasts.begin(), blasts.end());
}

void chain_explosives(eng::World& world) {
  struct Source {
    eng::Entity owner;
    bool sphere;
    glm::vec3 a, b;  // segment ends, or the centre
    float radius = 0, inner = 0, outer = 0;
  };
  std::vector<Source> sources;
  // Only shots that a weapon fired (a guest's mirrored puppet shots name none).
  for (const weapons::ShotFired& s : world.read<weapons::ShotFired>())
    if (s.weapon) sources.push_back({s.shooter, false, s.origin, s.impact});
  // Inside the radius the falloff stays between the two damages, so a blast with both under 5
  // cannot hit, and a zero radius would divide by zero in sphere_hits_charge.
  for (const grenades::Exploded& x : world.read<grenades::Exploded>())
    if (x.radius > 0.0f && std::max(x.inner_damage, x.outer_damage) >= 5.0f)
      sources.push_back({x.attacker, true, x.position, {}, x.radius, x.inner_damage, x.outer_damage});
  if (sources.empty()) return;

  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto& defs = world.resource<weapons::ExplosiveDefs>();
  auto& chain = world.local<ChainState>();
  state::MatchRandom& rng = state::match_random(world);
  std::vector<eng::Entity> charges;
  for (auto [e, x, tf] : world.query<const Explosive, const eng::Transform>()) {
    const weapons::ExplosiveDef* def = defs.find(x.weapon);
    if (def && placed(def->kind) && x.state == State::Armed) charges.push_back(e);
  }
  for (eng::Entity e : charges) {
    Explosive* x = world.get_mut<Explosive>(e);
    const glm::vec3 c = world.get<eng::Transform>(e)->translation + glm::vec3(0, 0.1016f, 0);
    const bool owner_is_pawn = world.is_alive(x->owner) && world.has<combat::Pawn>(x->owner);
    for (const Source& s : sources) {
      // An owner's own shots and blasts count against its charges; others must come from an
      // existing pawn that is not a friend.
      if (s.owner != x->owner) {
        if (!world.is_alive(s.owner) || !world.has<combat::Pawn>(s.owner)) continue;
        if (owner_is_pawn && friends(world, s.owner, x->owner)) continue;
      }
      const bool hit = s.sphere ? sphere_hits_charge(s.a, s.radius, s.inner, s.outer, c) : segment_hits_charge(s.a, s.b, c);
      if (!hit) continue;
      float fuse = 0.05f;
      // Spreads out charges hit together: after a quiet spell the first gets 0.05 s, and a second
      // in the same run sees a gap of 0 and draws from 0.1 to 0.5 s.
      if (now - chain.last_trigger < 0.05f) fuse = std::uniform_real_distribution<float>(0.1f, 0.5f)(rng);
      chain.last_trigger = now;
      x->state = State::Triggered;
      x->timer = now + fuse;
      // The blast is credited to whoever set it off, and detonate_c4 then ties the charge's
      // removal to that new owner.
      x->owner = s.owner;
      break;
    }
  }
}

void trigger_claymores(eng::World& world) {
  const float now = world.resource<eng::Time>().elapsed_secs();
  const auto& defs = world.resource<weapons::ExplosiveDefs>();
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  struct Walker {
    eng::Entity e;
    glm::vec3 at;
    float speed2;
  };
  std::vector<Walker> walkers;
  for (auto [e, pawn, tf, mover] :
       world.query<const combat::Pawn, const eng::Transform, const movement::Mover>(eng::Without<movement::Dead>{}))
    walkers.push_back({e, tf.translation, glm::dot(mover.velocity, mover.velocity)});

  std::vector<eng::Entity> claymores;
  for (auto [e, x, tf] : world.query<const Explosive, const eng::Transform>()) {
    const weapons::ExplosiveDef* def = defs.find(x.weapon);
    if (def && def->kind == weapons::ExplosiveKind::Claymore) claymores.push_back(e);
  }
  std::vector<Blast> blasts;
  std::vector<glm::vec3> sounds;
  for (eng::Entity e : claymores) {
    Explosive* x = world.get_mut<Explosive>(e);
    const eng::Transform& tf = *world.get<eng::Transform>(e);
    const glm::vec3 facing = tf.rotation * glm::vec3(1, 0, 0);
    const glm::vec3 o = tf.translation + glm::vec3(0, 0.1016f, 0);
    // Also sets off claymores triggered by chain_explosives. The facing passed on here is the axis
    // of the cone test in apply_blasts.
    if (x->state == State::Triggered && x->timer <= now) {
      blasts.push_back({x->weapon, x->owner, o, facing});
      world.commands().despawn(e);
      continue;
    }
    if (x->state != State::Armed) continue;
    const bool owner_is_pawn = world.is_alive(x->owner) && world.has<combat::Pawn>(x->owner);
    for (const Walker& w : walkers) {
      if (w.e == x->owner) continue;
      if (owner_is_pawn && friends(world, w.e, x->owner)) continue;
      // Compares squared speeds, so the limit is 0.0762 per second and a pawn standing still does
      // not set it off.
      if (w.speed2 < 0.00580644f) continue;
      const glm::vec3 delta = w.at + glm::vec3(0, 0.8128f, 0) - o;
      if (!in_claymore_zone(facing, delta)) continue;
      const float len = glm::length(delta);
      if (!(len > 0.0f)) continue;
      // The ray ends at the pawn, so world geometry blocks the trigger only when it lies between
      // the two.
      if (spatial.cast_ray({o, delta / len, len, true}, eng::physics::QueryFilter::layers(collision::kMaskWorld)))
        continue;
      // One walker is enough, and leaving Armed keeps later runs from restarting the 0.75 s delay.
      x->state = State::Triggered;
      x->timer = now + 0.75f;
      sounds.push_back(tf.translation);
      break;
    }
  }
  auto& out = world.resource_mut<Blasts>().list;
  out.insert(out.end(), blasts.begin(), blasts.end());
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (glm::vec3 at : sounds) sfx.play("claymore_activated", at);
}

}  // namespace explosives
