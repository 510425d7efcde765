/*
 * Turns gameplay messages and weapon states into sound requests on the Sfx resource. The message
 * systems copy what arrived since they last ran, build an alias name from a class word and a
 * surface or body word, and queue it with a position for sounds in the world or without one for
 * the local player. Short rays against the physics layers supply those last words, and a ray that
 * finds nothing leads to a default word, so the impact still sounds. Reloads have no message and
 * are found by watching WeaponState from run to run.
 */
#include "game/audio/events.hpp"

#include <atomic>
#include <cmath>
#include <unordered_set>

#include <glm/geometric.hpp>

#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/pawn.hpp"
#include "game/fx/bullet_impact.hpp"
#include "game/movement/landed.hpp"
#include "game/player/local_player.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"

namespace audio::events {

namespace {
// Atomic, so the setting may be changed on one thread while hit_alert_sound reads it on another.
std::atomic<bool> g_hitmarker{true};

// Layer masks for the rays: the ground mask 0x6 is the world bit 0x2 together with bit 0x4.
constexpr std::uint32_t kWorldLayer = 0x2, kGroundLayers = 0x6, kHitboxLayer = 0x8;

// Without a SpatialQuery resource the answer is the same as for a ray that meets nothing, so the
// callers need only one fallback.
std::optional<eng::physics::RayHit> cast(const eng::World& world, glm::vec3 origin, glm::vec3 dir, float length,
                                         std::uint32_t mask) {
  const auto* spatial = world.try_resource<const eng::physics::SpatialQuery>();
  if (!spatial) return std::nullopt;
  return spatial->cast_ray({origin, dir, length, true}, eng::physics::QueryFilter::layers(mask));
}

std::optional<glm::vec3> unit(glm::vec3 v) {
  float len = glm::length(v);
  // Written as a negated comparison so that NaN is turned away together with zero; the second test
  // turns away infinity.
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return v / len;
}

// The surface of a hit body. The world's per-face surface table and the
// terrain lookup are not there yet, so every hit names "default".
std::string classify(const eng::World&, const eng::physics::RayHit&) { return "default"; }
}  // namespace

void set_hitmarker_sound(bool on) { g_hitmarker.store(on); }
bool hitmarker_sound() { return g_hitmarker.load(); }

std::string_view bullet_class(int t) {
  switch (t) {
    case 1: return "bullet_small";
    case 3: return "bullet_ap";
    case 4: return "bulletspray_small";
    default: return "bullet_large";
  }
}

std::string impact_surface(const eng::World& world, glm::vec3 from, glm::vec3 point) {
  auto dir = unit(point - from);
  if (!dir) return "default";
  // Starts 0.1016 m before the point and ends 0.1016 m behind it, so an impact recorded slightly
  // off the surface still finds it.
  auto hit = cast(world, point - 0.1016f * *dir, *dir, 0.2032f, kWorldLayer);
  return hit ? classify(world, *hit) : "default";
}

std::string footstep_surface(const eng::World& world, glm::vec3 foot) {
  // Starts 0.2032 m above the foot, so ground the foot has sunk into is still met from above, and
  // reaches 0.8128 m below it.
  auto hit = cast(world, foot + glm::vec3(0, 0.2032f, 0), {0, -1, 0}, 1.016f, kGroundLayers);
  return hit ? classify(world, *hit) : "default";
}

std::optional<std::string> landing_word(float h, bool quieter) {
  // Exactly 4 gives no word, and neither does NaN. Above that, 6 is "step_walk", 8 and 10 are
  // "step_run", and 12 is already "land"; quieter turns 10 into "qstep_run".
  if (!(h > 4.0f)) return std::nullopt;
  std::string word = h < 8.0f ? "step_walk" : h < 12.0f ? "step_run" : "land";
  return quieter ? "q" + word : word;
}

namespace {
struct ShotState {
  // Far enough in the past that the first bullet to pass is not held back by the 0.03 s gap.
  float last_whizby = -1e9f;
};

// Repeats the hit as a short ray on the hitbox layer to learn whose box it was. A box whose owner
// is gone or is no Pawn, such as a practice target, sounds like metal; when no box is found the
// word stays "flesh".
std::string body_word(const eng::World& world, glm::vec3 origin, glm::vec3 end) {
  auto dir = unit(end - origin);
  if (!dir) return "flesh";
  auto hit = cast(world, end - 0.1016f * *dir, *dir, 0.2032f, kHitboxLayer);
  if (!hit) return "flesh";
  const auto* box = world.get<const combat::Hitbox>(hit->entity);
  if (!box) return "flesh";
  return world.is_alive(box->pawn) && world.has<combat::Pawn>(box->pawn) ? "flesh" : "metal";
}
}  // namespace

void shot_sounds(eng::World& world) {
  auto& state = world.local<ShotState>();
  float now = world.resource<const eng::Time>().elapsed_secs();
  std::optional<glm::vec3> listener;
  for (auto [e, gt] : world.query<const eng::GlobalTransform>(eng::With<eng::audio::SpatialListener>{})) {
    listener = gt.translation();
    break;
  }
  auto shots_range = world.read<weapons::ShotFired>();
  // Copied out first, so the loop does not read the message store while it holds Sfx for writing.
  std::vector<weapons::ShotFired> shots(shots_range.begin(), shots_range.end());
  auto& sfx = world.resource_mut<Sfx>();
  for (const weapons::ShotFired& shot : shots) {
    const auto* ws = world.get<const weapons::WeaponState>(shot.shooter);
    // The weapon named by the shot wins over the one the shooter holds now. The shooter's
    // WeaponState is needed in either case, for the clip.
    const weapons::WeaponStats* rec = shot.weapon ? shot.weapon.get() : (ws ? ws->active() : nullptr);
    if (!ws || !rec) continue;
    const auto& snd = rec->sounds;  // fire, fire (player), last shot, last shot (player), ... rechamber
    // Relies on the clip having been reduced for this shot already: zero then means this was the
    // last round.
    bool last = ws->clip == 0;
    bool local = world.has<player::LocalPlayer>(shot.shooter);
    if (local) {
      sfx.play(last && !snd[3].empty() ? snd[3] : snd[1]);
      sfx.play_after(rec->weapon_class == 4 ? "shell_eject_pistol" : "shell_eject_rifle", std::nullopt, now, 0.45f);
    } else {
      sfx.play(last && !snd[2].empty() ? snd[2] : snd[0], shot.origin);
      // The rechamber sound waits for the fire time and is left out after the last round.
      if (!last && !snd[11].empty()) sfx.play_after(snd[11], shot.origin, now, rec->fire_time);
    }
    std::optional<std::string> word;
    if (shot.hit_body) word = body_word(world, shot.origin, shot.impact);
    else if (shot.hit_world) word = impact_surface(world, shot.origin, shot.impact);
    if (word) sfx.play(std::string(bullet_class(rec->impact_type)) + "_" + *word, shot.impact);
    if (!local && listener) {
      glm::vec3 path = shot.impact - shot.origin;
      float len = glm::length(path);
      glm::vec3 dir = path / std::max(len, 1e-6f);
      // Distance along the path to the point nearest the listener. For a shot from z = -20 to z =
      // 20 past a listener at the origin, s is 20 of 40 and c is the origin.
      float s = glm::dot(*listener - shot.origin, dir);
      // The nearest point must lie at least 1.6256 m from both muzzle and impact, so shots fired
      // or landing beside the listener do not whiz. A path of zero length has s = 0 and stops
      // here.
      if (s >= 1.6256f && len >= s + 1.6256f) {
        glm::vec3 c = shot.origin + s * dir;
        // The time is the same for the whole run, so at most one bullet whizzes per run, whoever
        // fired.
        if (glm::distance(c, *listener) <= 3.556f && now - state.last_whizby > 0.03f) {
          state.last_whizby = now;
          sfx.play("whizby", c - 0.4064f * dir);
        }
      }
    }
  }
}

void hit_alert_sound(eng::World& world) {
  auto hits_range = world.read<weapons::HitConfirmed>();
  std::vector<weapons::HitConfirmed> hits(hits_range.begin(), hits_range.end());
  // Tested after the hits are read, so hits made while the setting is off are used up and do not
  // sound once it is turned on.
  if (!hitmarker_sound()) return;
  auto& sfx = world.resource_mut<Sfx>();
  for (const auto& hit : hits)
    if (world.has<player::LocalPlayer>(hit.shooter)) sfx.play("mp_hit_alert");
}

void landing_sounds(eng::World& world) {
  auto landed_range = world.read<movement::Landed>();
  std::vector<movement::Landed> landed(landed_range.begin(), landed_range.end());
  auto& sfx = world.resource_mut<Sfx>();
  for (const auto& l : landed) {
    const auto* tf = world.get<const eng::Transform>(l.pawn);
    if (!tf) continue;
    // The quiet-footsteps perk joins with the loadouts.
    auto word = landing_word(l.fall, false);
    if (!word) continue;
    std::string surface = footstep_surface(world, tf->translation);
    // The local player's own landing takes the "_plr_" alias and no position: a fall of 10 on an
    // unnamed surface is "step_run_plr_default".
    if (world.has<player::LocalPlayer>(l.pawn)) sfx.play(*word + "_plr_" + surface);
    else sfx.play(*word + "_" + surface, tf->translation);
  }
}

namespace {
// Pawns whose current reload has already been heard.
struct Reloading {
  std::unordered_set<eng::Entity> pawns;
};
}  // namespace

void reload_sounds(eng::World& world) {
  auto& reloading = world.local<Reloading>();
  auto& sfx = world.resource_mut<Sfx>();
  for (auto [e, ws, tf] : world.query<weapons::WeaponState, eng::Transform>(eng::Without<player::LocalPlayer>{})) {
    if (!ws.reloading()) {
      // Forgetting the pawn here is what lets its next reload sound again.
      reloading.pawns.erase(e);
      continue;
    }
    // insert reports false for a pawn already in the set, so a reload lasting many frames is heard
    // once.
    if (!reloading.pawns.insert(e).second) continue;
    if (ws.stats && !ws.stats->sounds[6].empty()) sfx.play(ws.stats->sounds[6], tf.translation);
  }
}

// Only kind 2 costs a ray; the other kinds are settled by number, and an unlisted one counts as
// metal.
std::string impact_word(const eng::World& world, glm::vec3 from, glm::vec3 point, int kind) {
  if (kind == 2) return impact_surface(world, from, point);
  if (kind == 0 || kind == 1 || kind == 3) return "flesh";
  return "metal";
}

void bullet_impact_sounds(eng::World& world) {
  auto range = world.read<fx::BulletImpact>();
  std::vector<fx::BulletImpact> impacts(range.begin(), range.end());
  auto& sfx = world.resource_mut<Sfx>();
  for (const auto& i : impacts)
    sfx.play(std::string(bullet_class(i.impact_type)) + "_" + impact_word(world, i.from, i.point, i.kind), i.point);
}

}  // namespace audio::events

namespace audio {
void register_events(eng::App& app) {
  app.add_message<weapons::ShotFired>();
  app.add_message<weapons::HitConfirmed>();
  app.add_message<movement::Landed>();
  app.add_message<fx::BulletImpact>();
  app.add_systems(eng::Update, {events::shot_sounds, events::hit_alert_sound, events::landing_sounds,
                                events::reload_sounds, events::bullet_impact_sounds});
}
}  // namespace audio
