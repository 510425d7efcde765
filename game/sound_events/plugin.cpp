/*
 * Turns what happened in the frame (shots, hits, falls, kills) and the pawns' current state into
 * sound requests in audio::Sfx, plus a few footstep effects. Each system either copies its
 * messages or compares a component with the value it kept in a world.local state, and makes a
 * sound on the change. Small pure helpers build the alias from a word, a surface and a prefix, and
 * short ray probes find the surface. A local player's own gun, steps and gear play without a
 * position, other pawns' with one. The systems run as one chain, placed before pickups and before
 * view model assembly.
 */
#include "game/sound_events/events.hpp"

#include <atomic>
#include <cmath>
#include <unordered_set>

#include <glm/geometric.hpp>

#include <random>
#include <unordered_map>

#include <fmt/format.h>

#include "base/random.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/bank.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/loadout_view.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/factions.hpp"
#include "game/fx/bullet_impact.hpp"
#include "game/fx/fx.hpp"
#include "game/grenades/grenades.hpp"
#include "game/loadout/loadout.hpp"
#include "game/models/anim_player.hpp"
#include "game/movement/landed.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/pickups/pickup_set.hpp"
#include "game/player/local_player.hpp"
#include "game/splitscreen/local_slot.hpp"
#include "game/settings/settings.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/terrain/terrain_index.hpp"
#include "game/viewmodel/records/root.hpp"
#include "game/viewmodel/order_set.hpp"
#include "game/viewmodel/viewmodel.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"

namespace sound_events {

namespace {
// Bullet probes see only the world, foot probes also what the player clip mask adds, and body
// probes only hitboxes. Widening one of these changes which surface word comes out.
constexpr std::uint32_t kWorldLayer = collision::kMaskWorld, kGroundLayers = collision::kMaskWorldPlayerClip,
                        kHitboxLayer = collision::bits(collision::Layer::Hitbox);

// The direction must already have length one, because the length is given in world units along it.
// Without a SpatialQuery resource the answer is the same as a miss, so callers fall back to their
// default word.
std::optional<eng::physics::RayHit> cast(const eng::World& world, glm::vec3 origin, glm::vec3 dir, float length,
                                         std::uint32_t mask) {
  const auto* spatial = world.try_resource<const eng::physics::SpatialQuery>();
  if (!spatial) return std::nullopt;
  return spatial->cast_ray({origin, dir, length, true}, eng::physics::QueryFilter::layers(mask));
}

// Gives nothing for a zero, infinite or NaN length. The negated test is what catches NaN, since
// every comparison with NaN is false.
std::optional<glm::vec3> unit(glm::vec3 v) {
  float len = glm::length(v);
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return v / len;
}

// The surface of a hit body: its per-face surface table, else the terrain's
// surface at the probe's point.
std::string classify(const eng::World& world, const eng::physics::RayHit& hit, glm::vec3 probe_point) {
  // The entity of a hit may be gone by now, so it is checked before its component is looked up. A
  // body without a surface table falls through to the terrain, and then to "default".
  if (world.is_alive(hit.entity))
    if (const auto* surfaces = world.get<const collision::Surfaces>(hit.entity))
      return std::string(collision::surface_name_for_hit(*surfaces, hit.normal));
  if (auto name = terrain::terrain_surface_at(world, probe_point)) return std::string(*name);
  return "default";
}

// The one local player, when there is exactly one.
std::optional<eng::Entity> sole_local_player(const eng::World& world) {
  std::optional<eng::Entity> found;
  for (auto [e] : world.query<>(eng::With<movement::LocalPlayer>{})) {
    // A second local player makes the answer empty, so in split screen breathing, dry fire and
    // weapon switch sounds stay silent, and view model notes go without a weapon name.
    if (found) return std::nullopt;
    found = e;
  }
  return found;
}

bool has_perk(const eng::World& world, eng::Entity pawn, std::string_view perk) {
  auto view = combat::loadout_of(world, pawn);
  return view && view->has_perk(perk);
}
}  // namespace

bool hitmarker_sound(const eng::World& world) { return settings::settings_of(world).hitmarker_sound; }

std::string_view bullet_class(int t) {
  switch (t) {
    case 1: return "bullet_small";
    case 3: return "bullet_ap";
    case 4: return "bulletspray_small";
    default: return "bullet_large";
  }
}

// The probe starts 0.1016 before the point and is 0.2032 long, so it reaches equally far past it.
// That tolerates an impact point lying slightly in front of or behind the surface. When both
// points coincide there is no direction, and the word is "default".
std::string impact_surface(const eng::World& world, glm::vec3 from, glm::vec3 point) {
  auto dir = unit(point - from);
  if (!dir) return "default";
  auto hit = cast(world, point - 0.1016f * *dir, *dir, 0.2032f, kWorldLayer);
  return hit ? classify(world, *hit, point) : "default";
}

// Starts 0.2032 above the foot so that a foot sunk a little into the floor still finds it, and
// reaches 0.8128 below the foot for steps and slopes.
std::string footstep_surface(const eng::World& world, glm::vec3 foot) {
  auto hit = cast(world, foot + glm::vec3(0, 0.2032f, 0), {0, -1, 0}, 1.016f, kGroundLayers);
  return hit ? classify(world, *hit, foot) : "default";
}

// Falls up to 4 are silent, below 8 sound like a walking step, below 12 like a running step, and
// from 12 on like a landing: 10 gives "step_run". A NaN fall is silent too.
std::optional<std::string> landing_word(float h, bool quieter) {
  if (!(h > 4.0f)) return std::nullopt;
  std::string word = h < 8.0f ? "step_walk" : h < 12.0f ? "step_run" : "land";
  return quieter ? "q" + word : word;
}

// For example "step_run" on "mud", local and quieter, gives "qstep_run_plr_mud"; for another pawn
// without the perk it is "step_run_mud".
std::string step_alias(std::string_view gait, std::string_view surface, bool local, bool quieter) {
  std::string out = quieter ? "q" : "";
  out += gait;
  out += local ? "_plr_" : "_";
  out += surface;
  return out;
}

bool step_cycle_crossed(float prev, float c) {
  auto half = [](float v) { return static_cast<long long>(std::floor((v + 0.25f) * 2.0f)); };
  return (half(prev) & 1) != (half(c) & 1);
}

// The first number is the health below which hurt breathing starts, the second the health at which
// it ends. The gap between them keeps the sound from flickering on and off around one value.
std::pair<float, float> breathing_thresholds(bool hardcore) {
  return hardcore ? std::pair{15.0f, 30.0f} : std::pair{50.0f, 100.0f};
}

// The "sndnt#" prefix is cut before the weapon is looked at, so the alias key functions get the
// bare note. A weapon with neither prefix, or an empty weapon name, leaves the note as it is.
std::string note_alias(std::string_view note, std::string_view weapon) {
  if (note.size() > 5 && note.starts_with("sndnt#")) note.remove_prefix(6);
  if (weapon.starts_with("ulkor_")) return audio::bank::ostvald_alias_key(note);
  if (weapon.starts_with("tosvik_")) return audio::bank::sorrel_alias_key(note);
  return std::string(note);
}

namespace {
struct ShotState {
  float last_whizby = -1e9f;
};

// "metal" needs proof: a hitbox was found and its owner is gone or is not a Pawn. Every failed
// lookup on the way answers "flesh".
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
  std::vector<weapons::ShotFired> shots(shots_range.begin(), shots_range.end());
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const weapons::ShotFired& shot : shots) {
    const auto* ws = world.get<const weapons::WeaponState>(shot.shooter);
    // The weapon carried by the shot wins over the one active now, which may have changed since.
    // The shooter's WeaponState is still required, because the clip count comes from it.
    const weapons::WeaponStats* rec = shot.weapon ? shot.weapon.get() : (ws ? ws->active() : nullptr);
    if (!ws || !rec) continue;
    const auto& snd = rec->sounds;  // fire, fire (player), last shot, last shot (player), ... rechamber
    // Several shots of one shooter in the same run all see the same clip count, so each of them
    // counts as the last when it is zero.
    bool last = ws->clip == 0;
    // Every split-screen player hears its own gun as the player does.
    bool local = world.has<splitscreen::LocalSlot>(shot.shooter);
    if (local) {
      // A weapon without a last shot alias falls back to its ordinary fire sound.
      sfx.play(last && !snd[3].empty() ? snd[3] : snd[1]);
      sfx.play_after(rec->weapon_class == 4 ? "shell_eject_pistol" : "shell_eject_rifle", std::nullopt, now, 0.45f);
    } else {
      sfx.play(last && !snd[2].empty() ? snd[2] : snd[0], shot.origin);
      // Only other pawns get the delayed rechamber sound here, and only while rounds remain; it
      // starts once the weapon's fire time has passed.
      if (!last && !snd[11].empty()) sfx.play_after(snd[11], shot.origin, now, rec->fire_time);
    }
    std::optional<std::string> word;
    // A body hit takes precedence over a world hit, and a shot that hit neither makes no impact
    // sound.
    if (shot.hit_body) word = body_word(world, shot.origin, shot.impact);
    else if (shot.hit_world) word = impact_surface(world, shot.origin, shot.impact);
    if (word) sfx.play(std::string(bullet_class(rec->impact_type)) + "_" + *word, shot.impact);
    // Finds the point of the shot's path nearest to the listener. For a path from 0 to 20 along x
    // and a listener at x 10, 2 to the side, s is 10 and the distance 2, so the sound plays at
    // about x 9.59. The listener must lie at least 1.6256 beyond the muzzle and short of the
    // impact, so shots fired or landing right beside it are left out.
    if (!local && listener) {
      glm::vec3 path = shot.impact - shot.origin;
      float len = glm::length(path);
      // The lower bound avoids a division by zero. A path of no length gives a zero direction, so
      // s is 0 and fails the next test.
      glm::vec3 dir = path / std::max(len, 1e-6f);
      float s = glm::dot(*listener - shot.origin, dir);
      if (s >= 1.6256f && len >= s + 1.6256f) {
        glm::vec3 c = shot.origin + s * dir;
        // One time is shared by all shooters, so a burst of passing bullets yields at most one
        // whizby per 0.03 seconds.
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
  if (!hitmarker_sound(world)) return;
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const auto& hit : hits)
    if (world.has<splitscreen::LocalSlot>(hit.shooter)) sfx.play("mp_hit_alert");
}

std::optional<std::string_view> footstep_effect(std::string_view surface) {
  if (surface == "mud") return "impacts/footstep_mud";
  if (surface == "water") return "impacts/footstep_water";
  return std::nullopt;
}

void landing_sounds(eng::World& world) {
  auto landed_range = world.read<movement::Landed>();
  std::vector<movement::Landed> landed(landed_range.begin(), landed_range.end());
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const auto& l : landed) {
    const auto* tf = world.get<const eng::Transform>(l.pawn);
    if (!tf) continue;
    // Always asks for the plain word: step_alias adds the "q" itself, and asking for it here too
    // would double it.
    auto word = landing_word(l.fall, false);
    if (!word) continue;
    const bool quieter = has_perk(world, l.pawn, "specialty_quieter");
    std::string surface = footstep_surface(world, tf->translation);
    if (world.has<movement::LocalPlayer>(l.pawn)) sfx.play(step_alias(*word, surface, true, quieter));
    else sfx.play(step_alias(*word, surface, false, quieter), tf->translation);
    if (auto effect = footstep_effect(surface)) fx::fx_queue_play(world, *effect, fx::WorldPlacement{tf->translation});
  }
}


namespace {
struct OffhandPhases {
  std::unordered_map<eng::Entity, std::uint8_t> phase;
};
struct StepCycles {
  std::unordered_map<eng::Entity, float> cycle;
};
struct PainState {
  std::unordered_map<eng::Entity, float> health;
  std::unordered_map<eng::Entity, float> last_pain;
};
struct BreathState {
  bool hurt = false;
  float next_hurt = 0.0f;
  bool was_sprinting = false;
};
struct NoteState {
  std::optional<std::pair<const void*, float>> last;  // clip, time
};
struct DryFireState {
  bool prev_fire = false;
};
struct SwitchSoundState {
  std::uint8_t state = 0;
};

float now_of(const eng::World& world) { return world.resource<const eng::Time>().elapsed_secs(); }

// Empty when the TeamFactions resource is absent. Every team other than Allies gets the axis name.
std::optional<std::string_view> voice_of(const eng::World& world, const combat::Pawn& pawn) {
  const auto* factions = world.try_resource<const content::TeamFactions>();
  if (!factions) return std::nullopt;
  return pawn.team == combat::Team::Allies ? factions->allies_name : factions->axis_name;
}
}  // namespace

void offhand_sounds(eng::World& world) {
  auto& phases = world.local<OffhandPhases>();
  auto& sfx = world.resource_mut<audio::Sfx>();
  std::unordered_map<eng::Entity, std::uint8_t> seen;
  for (auto [e, off, tf] : world.query<const grenades::Offhand, const eng::Transform>()) {
    const auto p = static_cast<std::uint8_t>(off.phase);
    seen[e] = p;
    auto it = phases.phase.find(e);
    // A pawn seen for the first time only has its phase noted, so one that appears in mid throw is
    // silent. The phase was stored above in any case, so a change without a weapon is not made up
    // for later.
    if (it == phases.phase.end() || it->second == p || !off.weapon) continue;
    const bool local = world.has<movement::LocalPlayer>(e);
    const auto& snd = off.weapon->sounds;  // fire, fire (player), ..., pull back, pull back (player)
    const glm::vec3 at = tf.translation + glm::vec3(0, 1.2192f, 0);
    const std::string* alias = nullptr;
    if (p == static_cast<std::uint8_t>(grenades::Phase::Pin)) alias = local ? &snd[10] : &snd[9];
    else if (p == static_cast<std::uint8_t>(grenades::Phase::Throw)) alias = local ? &snd[1] : &snd[0];
    if (!alias || alias->empty()) continue;
    if (local) sfx.play(*alias);
    else sfx.play(*alias, at);
  }
  // Replacing the whole map drops the pawns that left the query. One that returns counts as new.
  phases.phase = std::move(seen);
}

void footstep_sounds(eng::World& world) {
  auto& cycles = world.local<StepCycles>();
  auto& sfx = world.resource_mut<audio::Sfx>();
  std::unordered_map<eng::Entity, float> seen;
  for (auto [e, mover, tf] :
       world.query<const movement::Mover, const eng::Transform>(eng::Without<movement::Dead>{})) {
    const float c = mover.bob_phase;
    auto it = cycles.cycle.find(e);
    // A mover not seen in the last run is compared with itself, so it cannot step in its first
    // frame.
    const float prev = it == cycles.cycle.end() ? c : it->second;
    // Stored before the tests below, so a step passed in the air, crouched or aiming is dropped
    // rather than played late.
    seen[e] = c;
    if (!mover.on_ground || !step_cycle_crossed(prev, c) || mover.stance != 0) continue;
    if (std::hypot(mover.velocity.x, mover.velocity.z) < 0.508f) continue;
    // Aiming more than halfway silences the steps, except during a reload.
    if (const auto* ws = world.get<const weapons::WeaponState>(e); ws && ws->ads > 0.5f && !ws->reloading()) continue;
    const std::string_view gait = mover.sprinting ? "step_sprint" : "step_run";
    const bool quieter = has_perk(world, e, "specialty_quieter");
    const std::string surface = footstep_surface(world, tf.translation);
    if (world.has<movement::LocalPlayer>(e)) sfx.play(step_alias(gait, surface, true, quieter));
    else sfx.play(step_alias(gait, surface, false, quieter), tf.translation);
    if (auto effect = footstep_effect(surface))
      fx::fx_queue_play(world, *effect, fx::effect_transform(tf.translation, {0, 1, 0}, 0.0f));
  }
  cycles.cycle = std::move(seen);
}

void pain_and_death_sounds(eng::World& world) {
  // The voice lookups below are dereferenced without a check, and they come back empty when this
  // resource is missing.
  if (!world.try_resource<const content::TeamFactions>()) return;
  auto& st = world.local<PainState>();
  const float now = now_of(world);
  // The voice lines' numbers: a cosmetic stream of the match.
  constexpr std::uint64_t kVoiceSalt = 0x7061696e766f6963ull;
  // Pain and death lines draw from this one stream in turn, so adding, removing or moving a draw
  // changes the numbers of the lines after it.
  auto& rng = world.local<state::CosmeticRandom>().at(world.try_resource<state::MatchRandom>(), kVoiceSalt);
  std::vector<audio::SfxRequest> voices;
  for (auto [e, pawn, health, tf] :
       world.query<const combat::Pawn, const combat::Health, const eng::Transform>()) {
    const float h = health.hp;
    // try_emplace leaves an existing entry alone, so prev is the health of the last run, or the
    // current health for a new pawn, which therefore shows no loss.
    auto [it, fresh] = st.health.try_emplace(e, h);
    const float prev = it->second;
    it->second = h;
    if (fresh || world.has<movement::LocalPlayer>(e) || world.has<movement::Dead>(e)) continue;
    // The loss within one run must be more than 1, and small losses do not add up because the
    // stored health has already moved on: 100 to 99.5 is silent, 100 to 80 is heard. A killing
    // blow is left to the death line below.
    if (!(h > 0.0f && h < prev - 1.0f)) continue;
    auto last = st.last_pain.find(e);
    // At most one pain line per pawn in 0.6 seconds. A hit inside that time is skipped, not
    // postponed, and does not extend the wait.
    if (now - (last == st.last_pain.end() ? -10.0f : last->second) <= 0.6f) continue;
    st.last_pain[e] = now;
    const auto voice = voice_of(world, pawn);
    voices.push_back({fmt::format("generic_pain_{}_{}", *voice, rng.uniform_index(1, 9)),
                      tf.translation + glm::vec3(0, 1.524f, 0), std::nullopt, 1.0f, 1.0f, false});
  }
  auto killed_range = world.read<combat::Killed>();
  std::vector<combat::Killed> killed(killed_range.begin(), killed_range.end());
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (auto& v : voices) sfx.requests.push_back(std::move(v));
  for (const combat::Killed& k : killed) {
    // The victim may already have been removed by the time its message is read. Unlike the pain
    // lines, death lines are not withheld for a local player.
    if (!world.is_alive(k.victim) || !world.has<combat::Health>(k.victim)) continue;
    const auto* pawn = world.get<const combat::Pawn>(k.victim);
    const auto* tf = world.get<const eng::Transform>(k.victim);
    if (!pawn || !tf) continue;
    sfx.play(fmt::format("generic_death_{}_{}", *voice_of(world, *pawn), rng.uniform_index(1, 9)),
             tf->translation + glm::vec3(0, 1.524f, 0));
    sfx.play_after("bodyfall_flesh_large", tf->translation, now, 0.8f);
  }
}

void breathing_sounds(eng::World& world) {
  auto& st = world.local<BreathState>();
  auto local = sole_local_player(world);
  if (!local) return;
  const auto* health = world.get<const combat::Health>(*local);
  const auto* mover = world.get<const movement::Mover>(*local);
  if (!health || !mover) return;
  auto& sfx = world.resource_mut<audio::Sfx>();
  // Death clears the hurt state, so a respawn at full health does not play "breathing_better". The
  // sprint flag is still followed, so a sprint cut short by death causes no gasp later.
  if (world.has<movement::Dead>(*local)) {
    st.hurt = false;
    st.was_sprinting = mover->sprinting;
    return;
  }
  const float now = now_of(world);
  const auto [low, calm] = breathing_thresholds(combat::match_hardcore(world));
  // Outside hardcore, health 40 repeats the hurt breath every 1.8 seconds. At 60 the repeats stop
  // but the state stays hurt, and only at 100 does "breathing_better" play, once.
  if (health->hp < low) {
    if (now >= st.next_hurt) {
      sfx.play("breathing_hurt");
      st.next_hurt = now + 1.8f;
    }
    st.hurt = true;
  } else if (st.hurt && health->hp >= calm) {
    sfx.play("breathing_better");
    st.hurt = false;
  }
  // The gasp needs a sprint that ended with less than 0.2 of it left; stopping earlier is silent.
  if (st.was_sprinting && !mover->sprinting && mover->sprint_left < 0.2f) sfx.play("sprint_gasp");
  st.was_sprinting = mover->sprinting;
}

void viewmodel_note_sounds(eng::World& world) {
  auto& st = world.local<NoteState>();
  const models::AnimPlayer* player = nullptr;
  for (auto [e, slot, anim] :
       world.query<const viewmodel::ViewModelSlot, const models::AnimPlayer>(eng::With<viewmodel::ViewModelRoot>{})) {
    if (slot.slot != 0) continue;
    player = &anim;
    break;
  }
  if (!player || !player->clip) return;
  const auto* bank = world.try_resource<const audio::bank::SoundBank>();
  if (!bank) return;
  const drelk::DecodedAnim& clip = *player->clip;
  // Note times are fractions of the clip, so they need its length in seconds: 60 frames at a rate
  // of 30 last 2 seconds. The floor of 0.001 also covers a clip without a frame rate.
  const float duration =
      clip.framerate > 0.0f ? std::max(static_cast<float>(clip.numframes) / clip.framerate, 0.001f) : 0.001f;
  const float t = player->time;
  // A new clip, or one whose time went backwards, starts from -1 so that a note at time 0 is
  // included. The stored clip pointer is only compared, never followed.
  const float from = st.last && st.last->first == &clip && st.last->second <= t ? st.last->second : -1.0f;
  std::string weapon;
  if (auto local = sole_local_player(world))
    if (const auto* ws = world.get<const weapons::WeaponState>(*local); ws && ws->stats) weapon = ws->stats->name;
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const drelk::AnimNotify& note : clip.notifies) {
    const float at = note.time * duration;
    // Open at the start and closed at the end, so a note is played by exactly one of two
    // successive frames. With a length of 2, a note at 0.25 falls at 0.5 and plays when the time
    // goes from 0.48 to 0.51.
    if (!(from < at && at <= t)) continue;
    const std::string alias = note_alias(note.name, weapon);
    if (audio::bank::sound_bank_lookup(*bank, alias)) sfx.play(alias);
    else eng::log::debug("audio: viewmodel note {} has no sound", alias);
  }
  st.last = std::pair<const void*, float>{&clip, t};
}

void dry_fire_sound(eng::World& world) {
  auto& st = world.local<DryFireState>();
  auto local = sole_local_player(world);
  if (!local) return;
  const auto* ws = world.get<const weapons::WeaponState>(*local);
  const auto* input = world.get<const weapons::WeaponInput>(*local);
  if (!ws || !input || world.has<movement::Dead>(*local)) return;
  const bool pressed = input->fire && !st.prev_fire;
  // Stored before the ammunition is checked, so a trigger held while the last round leaves does
  // not click; it must be released and pressed again. The click also needs an empty reserve.
  st.prev_fire = input->fire;
  if (!pressed || ws->clip != 0 || ws->reserve != 0 || !ws->stats) return;
  if (const std::string& click = ws->stats->sounds[5]; !click.empty()) world.resource_mut<audio::Sfx>().play(click);
}

// Gives 2 when no switch is under way, 1 while a weapon is raised and 0 while one is put away.
// weapon_switch_sounds picks its alias by these numbers.
std::uint8_t switch_sound_state(const loadout::Loadout& l) {
  if (l.switch_phase == loadout::kPhaseIdle) return 2;
  return l.raising ? 1 : 0;
}

void weapon_switch_sounds(eng::World& world) {
  auto& st = world.local<SwitchSoundState>();
  auto local = sole_local_player(world);
  if (!local) return;
  const auto* l = world.get<const loadout::Loadout>(*local);
  const auto* ws = world.get<const weapons::WeaponState>(*local);
  if (!l || !ws) return;
  const std::uint8_t state = switch_sound_state(*l);
  // Only a change makes a sound: going from 2 to 0 plays the put away alias, then 0 to 1 the raise
  // alias, and the return to 2 is silent.
  if (state == st.state) return;
  st.state = state;
  if (state == 2 || !ws->stats) return;
  const std::string& alias = ws->stats->sounds[state == 1 ? 7 : 8];  // raise (player), put away (player)
  if (!alias.empty()) world.resource_mut<audio::Sfx>().play(alias);
}

namespace {
struct Reloading {
  std::unordered_set<eng::Entity> pawns;
};
}  // namespace

void reload_sounds(eng::World& world) {
  auto& reloading = world.local<Reloading>();
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (auto [e, ws, tf] : world.query<const weapons::WeaponState, const eng::Transform>(
           eng::Without<movement::LocalPlayer>{}, eng::Without<movement::Dead>{})) {
    if (!ws.reloading()) {
      reloading.pawns.erase(e);
      continue;
    }
    // insert succeeds only in the first run of a reload, so the sound plays once. The entry is
    // erased when the pawn is seen not reloading, which arms the next one.
    if (!reloading.pawns.insert(e).second) continue;
    if (ws.stats && !ws.stats->sounds[6].empty()) sfx.play(ws.stats->sounds[6], tf.translation);
  }
}

// Only kind 2 is probed for its surface; kinds 0, 1 and 3 are "flesh" and all others "metal". With
// impact type 1, kind 0 becomes "bullet_small_flesh".
std::string impact_word(const eng::World& world, glm::vec3 from, glm::vec3 point, int kind) {
  if (kind == 2) return impact_surface(world, from, point);
  if (kind == 0 || kind == 1 || kind == 3) return "flesh";
  return "metal";
}

void bullet_impact_sounds(eng::World& world) {
  auto range = world.read<fx::BulletImpact>();
  std::vector<fx::BulletImpact> impacts(range.begin(), range.end());
  auto& sfx = world.resource_mut<audio::Sfx>();
  for (const auto& i : impacts)
    sfx.play(std::string(bullet_class(i.impact_type)) + "_" + impact_word(world, i.from, i.point, i.kind), i.point);
}

}  // namespace sound_events

namespace sound_events {
void register_matchflow(eng::App& app);

namespace {
// The order, set and access declarations apply to the whole chain, not to single systems. Because
// of the chain, requests enter Sfx in the listed order, shots first.
void register_events(eng::App& app) {
  app.add_message<weapons::ShotFired>();
  app.add_message<weapons::HitConfirmed>();
  app.add_message<movement::Landed>();
  app.add_message<fx::BulletImpact>();
  app.add_message<combat::Killed>();
  app.add_systems(
         eng::Update,
         {sound_events::shot_sounds, sound_events::hit_alert_sound, sound_events::offhand_sounds,
          sound_events::footstep_sounds, sound_events::landing_sounds, sound_events::pain_and_death_sounds,
          sound_events::breathing_sounds, sound_events::viewmodel_note_sounds, sound_events::reload_sounds,
          sound_events::dry_fire_sound, sound_events::weapon_switch_sounds, sound_events::bullet_impact_sounds})
      .chain()
      .in_set(state::Step::Effects)
      // The frame's sounds are those of the gun in hand before a pickup swaps it.
      .before(pickups::PickupSet::Take)
      // The sounds read the view models' places and animation notes before
      // the frame's view models are assembled (and so before the effects,
      // the killcam and the clutter after them).
      .before(viewmodel::ViewmodelOrder::AssembleViewModels)
      .reads<settings::Settings>()
      .reads<combat::MatchRules, state::MatchRandom>()
      .reads<audio::bank::SoundBank, combat::Health, combat::Pawn, content::TeamFactions, eng::GlobalTransform,
             eng::Time, eng::Transform, grenades::Offhand, loadout::Loadout, models::AnimPlayer, movement::Mover,
             viewmodel::ViewModelSlot, weapons::WeaponInput, weapons::WeaponState>()
      .reads<terrain::MapTerrainIndex>()
      .writes<audio::Sfx>()
      .reads<eng::physics::SpatialQuery, combat::Hitbox, collision::Surfaces, combat::LoadoutFacts>()
      .reads<eng::Messages<combat::Killed>, eng::Messages<fx::BulletImpact>, eng::Messages<movement::Landed>,
             eng::Messages<weapons::HitConfirmed>, eng::Messages<weapons::ShotFired>>();
}
}  // namespace

// The message types and the sound systems are registered before register_matchflow adds its own
// part.
void SoundEventsPlugin::build(eng::App& app) {
  register_events(app);
  register_matchflow(app);
}
}  // namespace sound_events
