/*
 * Starts, steers and lands knife swings. A key press read into MeleeInput makes melee_attack put a
 * Melee on the pawn, and its times then drive the aim pull, one knife sweep and the end of the
 * swing. choose_target picks whom to aim and lunge at, but the sweep decides who is hurt, so a
 * swing without a target can still hit. Damage, sounds and component changes are gathered during
 * the loop over pawns and applied after it.
 */
#include "game/melee/melee.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/plugin_needs.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/input/button_input.hpp"
#include "engine/input/key_code.hpp"
#include "engine/physics/collision_world.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/match_rules.hpp"
#include "game/content/content.hpp"
#include "game/grenades/grenades.hpp"
#include "game/grenades/order_set.hpp"
#include "game/loadout/loadout.hpp"
#include "game/melee/order_set.hpp"
#include "game/movement/mantle.hpp"
#include "game/movement/mover.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/phase.hpp"
#include "game/weapons/record.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace melee {
namespace {

namespace ph = eng::physics;
constexpr float kPi = 3.14159265358979f;

glm::quat view_rotation(float yaw, float pitch) {
  return glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0));
}

// Brings an angle into [-pi, pi), up to rounding: 3pi/2 shifts to 5pi/2, leaves pi/2 after fmod
// and comes out as -pi/2. A negative remainder needs one more turn first, since fmod keeps the
// sign of its input.
float wrap_pi(float a) {
  float m = std::fmod(a + kPi, 2.0f * kPi);
  if (m < 0.0f) m += 2.0f * kPi;
  return m - kPi;
}

// The larger of the two; a NaN `candidate` leaves `value`.
float later(float value, float candidate) { return candidate > value ? candidate : value; }

struct Sounds {
  std::optional<std::string> swing, hit;
};
using SoundCache = std::map<std::string, Sounds, std::less<>>;

}  // namespace

// Both times count from now: a plain swing begun at 10.0 lands at 10.129 and ends at 10.8, a lunge
// lands at 10.159 and ends at 11.159.
Melee swing(std::optional<eng::Entity> target, float now, bool lunge) {
  Melee m;
  m.target = target;
  m.started_at = now;
  m.hit_at = now + (lunge ? 0.159f : 0.129f);
  m.ends_at = now + (lunge ? 1.159f : 0.8f);
  m.lunge = lunge;
  m.kind = lunge ? kLunge : kSwing;
  return m;
}

// Gives the index into list of the nearest pawn of another side that is within kRange, inside the
// view cone and not hidden by the world. On equal distances the earlier entry stays.
std::optional<std::size_t> choose_target(const ph::CollisionWorld& space, std::span<const Candidate> list,
                                         eng::Entity self, const combat::Pawn& self_pawn, glm::vec3 eye,
                                         glm::vec3 forward, std::uint8_t mode) {
  std::optional<std::size_t> best;
  float best_d = 0.0f;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Candidate& c = list[i];
    if (c.entity == self || combat::same_side(c.pawn, self_pawn, mode)) continue;
    const glm::vec3 to = c.aim_point - eye;
    const float d = glm::length(to);
    // The negated comparison also turns away a NaN distance, which d >= kRange would let through.
    if (!(d < kRange)) continue;
    const float dot = d > 0.0f ? glm::dot(to / d, forward) : 0.0f;
    if (!(dot > kCone)) continue;
    ph::Ray ray{eye, to / d, d, true};
    if (space.cast_ray(ray, ph::QueryFilter::layers(kWorldMask))) continue;
    if (!best || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

// No lunge up to kStandOff + kLungeExtra. Past that the speed grows with the square root of the
// distance left to the stand-off: 1 left gives about 7.8, 4 left about 15.6.
std::optional<float> lunge_speed(float horizontal) {
  if (!(horizontal - kStandOff > kLungeExtra)) return std::nullopt;
  return std::sqrt(60.96f * (horizontal - kStandOff));
}

// Moves the view the fraction k of the way to the target: 0 leaves it, 1 snaps to it. Yaw 0 looks
// along -Z, hence the negated x and z, and the wrapped difference makes yaw turn the short way
// round.
void aim_pull(float& yaw, float& pitch, glm::vec3 eye, glm::vec3 target, float k) {
  const glm::vec3 d = target - eye;
  const float want_yaw = std::atan2(-d.x, -d.z);
  const float want_pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
  yaw += k * wrap_pi(want_yaw - yaw);
  pitch += k * (want_pitch - pitch);
}

// Casts a thin plate, turned with the view, forward from the eye. own_hitbox filters inside the
// query, so the swinger's own body cannot stop the plate before it reaches someone else.
std::optional<eng::Entity> knife_sweep(const ph::CollisionWorld& space, glm::vec3 eye, float yaw, float pitch,
                                       const std::function<bool(eng::Entity)>& own_hitbox) {
  const glm::quat rot = view_rotation(yaw, pitch);
  glm::vec3 dir = rot * glm::vec3(0, 0, -1);
  const float len = glm::length(dir);
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  dir /= len;
  const ph::Shape plate = ph::Shape::box(glm::vec3(5 * kInch, 5 * kInch, 0.5f * kInch));
  ph::QueryFilter filter = ph::QueryFilter::layers(kSweepMask);
  filter.predicate = [&](ph::BodyEntity e) { return !own_hitbox(e); };
  auto hit = space.cast_shape(plate, ph::Pose{eye, rot}, dir, kSweep, ph::CastMode::StopAtStart, filter);
  if (!hit) return std::nullopt;
  return hit->entity;
}

// Follows weapon, member, "name" and "soundName" through the weapon's definition; a missing step
// gives nullopt, and the attack then plays nothing.
std::optional<std::string> melee_weapon_sound(std::span<const drelk::Zone> zones, std::string_view weapon,
                                              std::string_view member) {
  auto found = weapons::find_weapon_def(zones, weapon);
  if (!found) return std::nullopt;
  const drelk::GenericStruct* sound = drelk::generic_get_struct(*found->def, member);
  if (!sound) return std::nullopt;
  const drelk::GenericStruct* name = drelk::generic_get_struct(*sound, "name");
  if (!name) return std::nullopt;
  return drelk::generic_get_string(*name, "soundName");
}

void melee_insert_input(eng::World& world) {
  std::vector<eng::Entity> missing;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::Without<MeleeInput>{})) missing.push_back(e);
  for (eng::Entity e : missing) world.commands().insert(e, MeleeInput{});
}

// Sets held alone: melee_attack keeps was_held and finds the press by comparing the two. An
// inactive player counts as not holding the key.
void melee_read_key(eng::World& world) {
  for (auto [e, input, keys] : world.query<eng::Mut<MeleeInput>, const splitscreen::PlayerInput>())
    input.held = keys.active && keys.key_held(eng::KeyCode::KeyV);
}

void melee_attack(eng::World& world) {
  const auto& time = world.resource<eng::Time>();
  const float now = time.elapsed_secs();
  // Makes the aim pull independent of frame rate: a 1/60 s frame gives k = 0.4 and a 1/30 s frame
  // 0.64, the same as two short ones (1 - 0.6 * 0.6).
  const float k = 1.0f - std::pow(0.6f, 60.0f * time.delta_secs());
  const std::uint8_t mode = combat::match_mode(world);
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  const auto* content = world.try_resource<content::Content>();
  auto& sounds = world.local<SoundCache>();

  // A swing never outlives its swinger's death: a pawn that respawns must not
  // land the rest of a swing begun before it died.
  std::vector<eng::Entity> dead;
  for (auto [e, m] : world.query<const Melee>(eng::With<movement::Dead>{})) dead.push_back(e);
  for (eng::Entity e : dead) world.commands().remove<Melee>(e);

  // The living pawns a swing may aim at. The aim point sits at three quarters of eye height: eyes
  // at 1.6 put it 1.2 above the pawn's origin.
  std::vector<Candidate> list;
  for (auto [e, pawn, tf, mover] :
       world.query<const combat::Pawn, const eng::Transform, const movement::Mover>(
           eng::With<movement::ViewAngles, weapons::WeaponState, weapons::WeaponInput, MeleeInput>{},
           eng::Without<movement::Dead>{}))
    list.push_back({e, pawn, tf.translation + glm::vec3(0, 0.75f * mover.eye_height, 0)});
  // Pawns in the middle of a weapon switch start no swing.
  std::vector<eng::Entity> switching;
  // This list blocks the start of a swing; one already running goes on to its hit and its end.
  for (auto [e, kit] : world.query<const loadout::Loadout>())
    if (kit.switch_phase != loadout::kPhaseIdle) switching.push_back(e);
  // Nor do frozen pawns (a match or round that is over, a dummy): a knife
  // must not kill after the end any more than a gun.
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::Frozen>{})) switching.push_back(e);
  std::unordered_map<eng::Entity, eng::Entity> hitbox_owner;
  for (auto [e, box] : world.query<const combat::Hitbox>()) hitbox_owner.emplace(e, box.pawn);

  auto find = [&](eng::Entity e) -> const Candidate* {
    for (const Candidate& c : list)
      if (c.entity == e) return &c;
    return nullptr;
  };

  std::vector<combat::Damage> damage;
  std::vector<weapons::HitConfirmed> confirmed;
  std::vector<std::pair<std::string, glm::vec3>> sfx;
  std::vector<std::pair<eng::Entity, Melee>> started;
  std::vector<eng::Entity> ended;

  for (auto [e, pawn, tf, mover, angles, state, input, melee_input, swing_on, offhand] :
       world.query<const combat::Pawn, const eng::Transform, eng::Mut<movement::Mover>,
                   eng::Mut<movement::ViewAngles>, eng::Mut<weapons::WeaponState>, eng::Mut<weapons::WeaponInput>,
                   eng::Mut<MeleeInput>, eng::Mut<Melee>*, const grenades::Offhand*>(eng::Without<movement::Dead>{})) {
    // A swing starts on the press, not while the key stays down, so this must be worked out before
    // was_held is updated. A press made during a swing, a weapon switch or an Offhand is used up:
    // the key has to be released first.
    const bool start = melee_input.held && !melee_input.was_held && !offhand;
    melee_input.was_held = melee_input.held;
    const glm::vec3 eye = tf.translation + glm::vec3(0, mover.eye_height, 0);

    const std::string weapon = state.stats ? state.stats->name : std::string();
    auto cached = sounds.find(weapon);
    if (cached == sounds.end()) {
      Sounds s;
      if (content && content->zones) {
        s.swing = melee_weapon_sound(*content->zones, weapon, "meleeSwipeSound");
        s.hit = melee_weapon_sound(*content->zones, weapon, "meleeHitSound");
      }
      cached = sounds.emplace(weapon, std::move(s)).first;
    }
    const Sounds& names = cached->second;

    if (swing_on) {
      Melee& m = *swing_on;
      // While the swing runs, the weapon input is wiped each frame and the next shot held back to
      // the swing's end; later never brings a shot forward.
      input = weapons::WeaponInput{};
      state.next_shot_at = later(state.next_shot_at, m.ends_at);
      // The view follows the target up to the hit moment. A target that has died is no longer in
      // list, and the pull stops.
      if (m.target && now < m.hit_at)
        if (const Candidate* t = find(*m.target)) aim_pull(angles.yaw, angles.pitch, eye, t->aim_point, k);
      // hit_done allows a swing one sweep, however many frames follow hit_at; a miss uses it up
      // too.
      if (!m.hit_done && now >= m.hit_at) {
        m.hit_done = true;
        std::optional<eng::Entity> met;
        met = knife_sweep(spatial.world(), eye, angles.yaw, angles.pitch, [&](eng::Entity hit) {
          auto it = hitbox_owner.find(hit);
          return it != hitbox_owner.end() && it->second == e;
        });
        if (met) {
          auto owner = hitbox_owner.find(*met);
          if (owner != hitbox_owner.end()) {
            const Candidate* victim = find(owner->second);
            if (!victim || !combat::same_side(victim->pawn, pawn, mode)) {
              damage.push_back({owner->second, "knife", e, kDamage, combat::HitLocation::Torso, combat::DamageKind::Melee});
              confirmed.push_back({e, false});
              if (names.hit) sfx.emplace_back(*names.hit, eye);
            }
          }
        }
      }
      // Tested after the hit, so a frame long enough to pass both times still lands the blow.
      if (now >= m.ends_at) ended.push_back(e);
      continue;
    }

    if (!start || std::find(switching.begin(), switching.end(), e) != switching.end()) continue;
    if (state.ads >= 1.0f && state.stats && state.stats->overlay) continue;
    const glm::vec3 forward = movement::view_direction(angles.yaw, angles.pitch);
    std::optional<eng::Entity> target;
    bool lunge = false;
    if (auto i = choose_target(spatial.world(), list, e, pawn, eye, forward, mode)) {
      target = list[*i].entity;
      const glm::vec3 to = list[*i].aim_point - eye;
      const float h = std::sqrt(to.x * to.x + to.z * to.z);
      // Push and distance are horizontal, leaving height out. A target too near for a lunge is
      // still kept for the aim pull.
      if (auto speed = lunge_speed(h)) {
        mover.push = glm::vec3(to.x / h, 0.0f, to.z / h) * *speed;
        lunge = true;
      }
    }
    const Melee m = swing(target, now, lunge);
    started.emplace_back(e, m);
    state.busy = 0;
    state.ammo_add_at.reset();
    // The Melee is inserted after the loop, so the running-swing branch does not see it this
    // frame; the shot and the input have to be held back here as well.
    state.next_shot_at = later(state.next_shot_at, m.ends_at);
    if (mover.sprinting) {
      mover.sprinting = false;
      mover.sprint_end = mover.clock;
    }
    input = weapons::WeaponInput{};
    if (names.swing) sfx.emplace_back(*names.swing, eye);
  }

  for (auto& [e, m] : started) world.commands().insert(e, m);
  for (eng::Entity e : ended) world.commands().remove<Melee>(e);
  for (combat::Damage& d : damage) world.send(std::move(d));
  for (const weapons::HitConfirmed& h : confirmed) world.send(h);
  if (!sfx.empty()) {
    auto& queue = world.resource_mut<audio::Sfx>();
    for (auto& [name, at] : sfx) queue.play(name, at);
  }
}

void MeleePlugin::build(eng::App& app) {
  // A swing finds its target and meets hit locations in the collision world.
  eng::needs<MeleePlugin, eng::physics::PhysicsPlugin>(app);
  // A swing queues its sounds.
  eng::needs<MeleePlugin, audio::SfxPlugin>(app);
  app.add_message<combat::Damage>();
  app.add_message<weapons::HitConfirmed>();
  // Chained so that pawns without a MeleeInput are dealt with before the key is read into it.
  app.add_systems(eng::Update, {melee_insert_input, melee_read_key})
      .chain()
      .in_set(player::InputSet::Read)
      .in_set(state::Step::Players)
      .reads<combat::Pawn, splitscreen::PlayerInput>()
      .writes<melee::MeleeInput>()
      .in_set(melee_read_key, melee::MeleeOrder::MeleeReadKey);
  // The attack reads the match's content after the mantle's animations are
  // loaded into it, and turns the view before the frame's throws and the
  // stuns' slowdown do.
  app.add_systems(eng::Update, melee_attack)
      .before(grenades::GrenadesOrder::StunSlowdown)
      .in_set(state::Step::Move)
      .reads<combat::MatchRules>()
      .reads<combat::Hitbox, combat::Pawn, content::Content, eng::Time, eng::Transform, eng::physics::SpatialQuery,
             grenades::Offhand, loadout::Loadout>()
      .writes<melee::Melee, melee::MeleeInput, movement::Mover, movement::ViewAngles, weapons::WeaponInput,
              weapons::WeaponState>()
      .sends<combat::Damage, weapons::HitConfirmed>()
      .in_set(melee::MeleeOrder::MeleeAttack);
}

}  // namespace melee
