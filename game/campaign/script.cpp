/*
 * Runs a mission's level scripts inside the game and carries what they ask for into the world. A
 * background job loads the common zone; once it has ended, a LevelRunner is built from it and the
 * level zone, and the functions below share that runner. In a frame, game poses and health go into
 * the level's records, the level and its script machine step, and the queued requests are then
 * carried out as pawns, sounds, effects and mission results. Hits on staged models travel back as
 * level damage. Level space is in inches with z up, game space has y up, so values crossing over
 * are converted.
 */
#include "game/campaign/script.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/ascii.hpp"
#include "base/debug_text.hpp"
#include "base/env.hpp"
#include "base/number.hpp"
#include "base/utf8.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/install.hpp"
#include "drelk/generic/access.hpp"
#include "drelk/generic/value.hpp"
#include "drelk/install/paths.hpp"
#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
#include "game/audio/bank.hpp"
#include "game/campaign/campaign_flags.hpp"
#include "game/common_zone/common_zone.hpp"
#include "game/campaign/shock.hpp"
#include "game/campaign/tunables.hpp"
#include "game/campaign/walk.hpp"
#include "game/campaign/friends.hpp"
#include "game/campaign/soldiers.hpp"
#include "game/collision/layers.hpp"
#include "game/grenades/grenades.hpp"
#include "game/campaign/script_summary.hpp"
#include "game/campaign/commands.hpp"
#include "game/campaign/player_input.hpp"
#include "game/mapfx/tunables.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/campaign_lookups.hpp"
#include "game/content/content.hpp"
#include "game/content/zone_routines.hpp"
#include "game/fire/fire.hpp"
#include "game/fx/fx.hpp"
#include "game/gunmodel/lookups.hpp"
#include "game/gunmodel/sources.hpp"
#include "game/loadout/variants.hpp"
#include "game/mapfx/mapfx.hpp"
#include "game/models/skeleton.hpp"
#include "game/movement/mover.hpp"
#include "game/player/local_player.hpp"
#include "engine/input/input.hpp"
#include "game/player/fov_override.hpp"
#include "game/player/main_camera.hpp"
#include "game/combat/hitbox.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/tune/store.hpp"
#include "game/vision/script_vision.hpp"
#include "game/weapons/record.hpp"
#include "game/weapons/weapons.hpp"
#include "lsc/level_zone/level_run.hpp"

namespace campaign::script {
namespace {

namespace lvl = lsc::level;
// Game lengths per level unit: 100 level units become 2.54. Multiply on the way into the game,
// divide on the way back.
constexpr float kInch = 0.0254f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;

// Ray masks of the level's trace kinds: sight, physics, ground and the rest.
std::uint32_t trace_mask(std::uint8_t kind) {
  switch (kind) {
    case 1: return collision::kMaskWorldShotClipSightBlock;
    case 2: return collision::kMaskWorldPlayerClip;
    case 3: return collision::kMaskWorld;
    // Kind 0 and every value above 3 end here, so an unknown kind still traces against the shot
    // geometry.
    default: return collision::kMaskWorldShotClip;
  }
}

// The physics' ray casts lent to the level while it steps.
class PhysicsTrace : public lvl::TraceService {
 public:
  explicit PhysicsTrace(const eng::physics::SpatialQuery& spatial) : spatial_(spatial) {}
  // Casts from start towards end in game space and answers in level space. The fraction is hit
  // distance over full length, so it needs no unit conversion: a hit halfway along gives 0.5.
  std::optional<lvl::TraceHit> trace(const lvl::Vec3& start, const lvl::Vec3& end, std::uint8_t kind) override {
    const glm::vec3 a = level_to_game(start), b = level_to_game(end);
    const float dist = glm::length(b - a);
    // Written as a negated comparison so that NaN fails too. A zero length would otherwise be
    // divided by when the direction is made.
    if (!(dist > 0.0f) || !std::isfinite(dist)) return std::nullopt;
    const auto hit = spatial_.cast_ray({a, (b - a) / dist, dist, true}, eng::physics::QueryFilter::layers(trace_mask(kind)));
    if (!hit) return std::nullopt;
    lvl::TraceHit h;
    h.fraction = hit->distance / dist;
    h.position = game_to_level(hit->point);
    // The axes are turned but not scaled, because a normal is a direction. game_to_level would
    // divide it by kInch and spoil its unit length.
    h.normal = {hit->normal.x, -hit->normal.z, hit->normal.y};
    return h;
  }

 private:
  // Borrowed, so a tracer must not outlive the query. run_level_scripts builds one for a single
  // step and drops it straight after.
  const eng::physics::SpatialQuery& spatial_;
};

// Adds to the end of `out` and leaves what is there, so the caller decides by call order which
// zone's scripts are compiled first.
void append_zone_scripts(const drelk::Zone& zone, std::vector<LevelScript>& out) {
  for (const drelk::ZoneAsset& a : zone.assets)
    if (auto s = zone_rawfile_lsc(a)) out.push_back(std::move(*s));
}

// Switches unit at one second: 0.25 gives "250.00ms" and 1.5 gives "1.50s".
std::string elapsed_text(double seconds) {
  return seconds >= 1.0 ? fmt::format("{:.2f}s", seconds) : fmt::format("{:.2f}ms", seconds * 1000.0);
}

// Game yaw 0 is level yaw 90, and the pitch signs are opposite. Code going the other way subtracts
// the same 90 degrees before turning to radians, so both directions must change together.
lvl::Vec3 level_angles_of(const movement::ViewAngles& v) {
  return {-v.pitch * kRadToDeg, v.yaw * kRadToDeg + 90.0f, 0.0f};
}

// Converting an out-of-range float to an integer is undefined in C++, so the ends are handled
// before the rounding. NaN gives 0, and halves round away from zero: 2.5 gives 3.
std::int32_t saturate_i32(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(std::lround(v));
}

// Poses and health of the game into the level, and the game's kills as deaths.
void mirror_into_level(eng::World& world, LevelRunner& r, eng::Entity player) {
  // Has to run before the level steps, so that the scripts see this frame's poses and losses.
  if (const auto* tf = world.get<eng::Transform>(player)) {
    lvl::Vec3 p = game_to_level(tf->translation);
    // Takes off the one inch that player_call adds when scripts place the player, so a position
    // set by a script reads back at the same height.
    p[2] -= 1.0f;
    const auto* view = world.get<movement::ViewAngles>(player);
    lvl::level_set_entity_pose(r.level, lvl::PLAYER_ID, p, view ? level_angles_of(*view) : lvl::Vec3{});
  }
  for (auto [e, tf, view, health] :
       world.query<const eng::Transform, const movement::ViewAngles, const combat::Health>()) {
    const auto it = r.script_ents.find(e);
    if (it == r.script_ents.end()) continue;
    // While the level runs its actors itself, their records lead and the pawns
    // follow, except for pawns walking to a goal of the scripts.
    if (!r.level_actors || world.has<Goal>(e))
      lvl::level_set_entity_pose(r.level, it->second, game_to_level(tf.translation), level_angles_of(view));
    // A pawn seen for the first time has no stored health and is compared with itself, which gives
    // no damage. Later a drop from 100 to 70 becomes 30 points of level damage, credited to the
    // player. A rise only updates the stored value.
    const auto last = r.last_health.find(e);
    const float previous = last == r.last_health.end() ? health.hp : last->second;
    r.last_health[e] = health.hp;
    // Dead pawns are left out here because their end arrives through the Killed events below.
    if (!world.has<movement::Dead>(e) && previous > health.hp) {
      // Remembered for actors_follow_records, which counts a kill only for actors the player has
      // hurt.
      r.hurt_by_player.insert(it->second);
      lvl::level_damage_torso_upper(r.level, r.vm, it->second, saturate_i32(previous - health.hp), lvl::PLAYER_ID,
                                    {}, {});
    }
  }
  for (const combat::Killed& k : world.read<combat::Killed>()) {
    const auto it = r.script_ents.find(k.victim);
    if (it == r.script_ents.end()) continue;
    const lvl::LevelEntity* rec = lvl::level_entity_record(r.level, it->second);
    // The full remaining health is dealt, so the level's record dies with the pawn, and at least 1
    // when the record already stands at zero or below. Without a record the amount is 0 and
    // nothing is sent.
    const std::int32_t amount = rec ? std::max(rec->health, 1) : 0;
    std::optional<std::uint64_t> attacker;
    // Only the player is named as attacker; a kill by anyone else reaches the scripts without one.
    if (k.attacker && *k.attacker == player) attacker = lvl::PLAYER_ID;
    if (attacker) r.hurt_by_player.insert(it->second);
    if (amount > 0) lvl::level_damage_torso_upper(r.level, r.vm, it->second, amount, attacker, {}, {});
  }
}

// The level's sight questions answered with ray casts, eye to eye.
void answer_sight_tests(LevelRunner& r, const eng::physics::SpatialQuery& spatial) {
  if (!r.level.actor_think) return;
  // Built from nothing each time, so answers for pairs the level no longer asks about disappear
  // when this replaces the old map.
  decltype(r.level.sight_results) results;
  for (const auto& pair : lvl::level_sight_pairs(r.level, r.vm)) {
    const lvl::LevelEntity* a = lvl::level_entity_record(r.level, pair.first);
    const lvl::LevelEntity* b = lvl::level_entity_record(r.level, pair.second);
    if (!a || !b) continue;
    auto eye = [](const lvl::LevelEntity& e) {
      lvl::Vec3 p = e.origin;
      // Origins are at the feet, so the eye is raised: 60 units for the player, 56 for the others.
      p[2] += e.id == lvl::PLAYER_ID ? 60.0f : 56.0f;
      return level_to_game(p);
    };
    const glm::vec3 from = eye(*a), to = eye(*b);
    const float dist = glm::length(to - from);
    // Stays false when both eyes share one point or a position is not finite, since no direction
    // could be formed for the ray.
    bool visible = false;
    if (dist > 0.0f && std::isfinite(dist))
      visible = !spatial.cast_ray({from, (to - from) / dist, dist, true},
                                  eng::physics::QueryFilter::layers(collision::kMaskWorldShotClipSightBlock));
    results[pair] = visible;
  }
  r.level.sight_results = std::move(results);
}

// The pawn of an actor the level spawned: its display name, its gun (the
// script's "weapon" field, else its class name), a target name for actors
// of the other side and, with a model, the body (the model, then the weapon
// models that this frame's attach calls gave it, which are taken out of
// `attached`).
void spawn_actor(eng::World& world, LevelRunner& r, const lvl::req::SpawnAi& s, AttachedWeaponModels& attached) {
  // Every team name other than "allies" lands on the Axis side.
  const bool allied = s.team == "allies";
  const combat::Team team = allied ? combat::Team::Allies : combat::Team::Axis;
  const glm::vec3 at = level_to_game(s.origin);
  const float yaw = (s.angles[1] - 90.0f) * kDegToRad;
  eng::Commands commands = world.commands();
  const std::string name = campaign_friend_default_name(s.classname, s.ai);
  const eng::Entity pawn = combat::spawn_pawn(commands, name, team, {at.x, at.y, at.z, yaw});
  const auto obj = lsc::vm::vm_entity_object(r.vm, s.ai);
  // Reads a script field only when it holds a string. A missing script object, a number or an
  // undefined value all count as no text, so the callers' fallbacks apply.
  const auto text_field = [&](std::string_view field) -> std::optional<std::string> {
    if (!obj) return std::nullopt;
    const lsc::ScriptValue v = lsc::vm::vm_get_field(r.vm, *obj, field);
    if (!v.is(lsc::ValueTag::Str) && !v.is(lsc::ValueTag::IStr)) return std::nullopt;
    return lsc::vm_value_to_text(v);
  };
  std::string weapon = text_field("weapon").value_or(std::string());
  if (weapon.empty()) weapon = s.classname;
  commands.insert(pawn, ScriptEnt{s.ai}, actor_pawn_class(content::campaign_weapon_key(weapon)), weapons::WeaponInput{});
  // Only actors of the other side enter hostile_actors, which is what lets their deaths count as
  // the player's kills.
  if (!allied) {
    commands.insert(pawn, Actor{text_field("targetname").value_or(std::string()), false});
    r.hostile_actors.insert(s.ai);
  }
  if (!s.model.empty()) {
    std::vector<std::string> models{s.model};
    if (const auto it = attached.find(s.ai); it != attached.end()) {
      models.insert(models.end(), it->second.begin(), it->second.end());
      // Taken out once used, so a second spawn of the same id in this batch does not get the
      // weapon models again.
      attached.erase(it);
    }
    commands.insert(pawn, thirdperson::BodyModels{std::move(models), false});
  }
  // The two maps are each other's inverse and are filled together. delete_actor has to clear both,
  // or events on a gone pawn would still find a level id.
  r.ent_by_id[s.ai] = pawn;
  r.script_ents[pawn] = s.ai;
  eng::log::info("campaign: actor {} ({}, {}) spawned", s.ai, s.classname, s.team);
}

// Ends the looped script sound of a level entity (none: the loop without one).
void stop_loop_sound(eng::World& world, LevelRunner& r, std::optional<std::uint64_t> ent) {
  const auto it = r.loop_sounds.find(ent);
  if (it == r.loop_sounds.end()) return;
  // The carrier may have gone already, for instance along with the entity it hung on, so the map
  // entry is dropped whether or not there is something left to despawn.
  if (world.is_alive(it->second)) world.commands().despawn(it->second);
  r.loop_sounds.erase(it);
}

// Sound and effect loops are ended before the pawn lookup, because level entities without a pawn
// can own them too and the function returns early for those.
void delete_actor(eng::World& world, LevelRunner& r, std::uint64_t id) {
  stop_loop_sound(world, r, id);
  if (const auto fx = r.loop_fx.find(id); fx != r.loop_fx.end()) {
    if (world.is_alive(fx->second)) world.commands().despawn(fx->second);
    r.loop_fx.erase(fx);
  }
  const auto it = r.ent_by_id.find(id);
  if (it == r.ent_by_id.end()) return;
  // The entity is read through the iterator here, so its own map entry must be erased last.
  // Dropping the stored health keeps a later entity from being compared with this one's.
  r.script_ents.erase(it->second);
  r.last_health.erase(it->second);
  if (world.is_alive(it->second)) world.commands().despawn(it->second);
  r.ent_by_id.erase(it);
}

}  // namespace

std::optional<eng::Entity> staged_tag(const eng::World& world, const stage::StageMap& staged, std::uint64_t id,
                                      std::string_view tag) {
  // Gives none when the id has no staged model, the model's entity is gone or it has no skeleton
  // yet. Callers treat none as "no effect" or try another tag.
  const auto it = staged.find(id);
  if (it == staged.end() || !world.is_alive(it->second)) return std::nullopt;
  const auto* skeleton = world.get<models::Skeleton>(it->second);
  if (!skeleton) return std::nullopt;
  return models::skeleton_bone_entity(*skeleton, base::to_ascii_lower(tag));
}

void actor_bodies_sync(eng::World& world, const std::map<std::uint64_t, eng::Entity>& ent_by_id,
                       const stage::StageMap& staged) {
  // An actor can have two bodies, the pawn's own and the staged model. The pawn's is hidden while
  // a live staged one is drawn and comes back when that goes, so one actor is not shown twice.
  for (const auto& [id, pawn] : ent_by_id) {
    if (!world.is_alive(pawn)) continue;
    const auto* body = world.get<thirdperson::Body>(pawn);
    if (!body || !world.is_alive(body->root)) continue;
    const auto s = staged.find(id);
    const bool stage_draws = s != staged.end() && world.is_alive(s->second) && world.has<stage::StageEnt>(s->second);
    // Inherited and not a forced visible state, so a hidden parent still hides the body.
    const eng::Visibility want = stage_draws ? eng::Visibility::Hidden : eng::Visibility::Inherited;
    const auto* vis = world.get<eng::Visibility>(body->root);
    if (!vis) continue;
    // Written only on a difference, which leaves the component untouched in frames where nothing
    // changes.
    if (*vis != want) *world.get_mut<eng::Visibility>(body->root) = want;
  }
}

namespace {

}  // namespace

// Turns a script's weapon name into the name that game damage carries: trailing colons go, then
// "_mp" is added, so a key of "ak47:" ends as "ak47_mp".
std::string actor_hit_weapon(std::string_view weapon) {
  std::string key(content::campaign_weapon_key(base::to_ascii_lower(weapon)));
  while (!key.empty() && key.back() == ':') key.pop_back();
  return key + "_mp";
}

namespace {

// An actor's shot: the hit roll, then damage to the player's pawn (from the
// shooter's pawn, with its gun, so that his hit-direction marks point to
// the shooter and his death line names him) or to the level's target record
// (from the shooter, with the means of its weapon).
void actor_shot(eng::World& world, LevelRunner& r, eng::Entity player, const lvl::req::Shoot& s) {
  const lvl::LevelEntity* shooter = lvl::level_entity_record(r.level, s.ai);
  // Without a record of the shooter the aimed point stands in for his position, which makes the
  // direction below zero.
  const lvl::Vec3 from = shooter ? shooter->origin : s.at;
  // The cap leaves even the best shooter one miss in twenty on average, however high the tunable
  // is set.
  const float chance = std::clamp(s.accuracy * tune::get(tunable::kCampaignAiHit), 0.0f, 0.95f);
  // Keeps the upper 24 bits of the random number, as many as a float holds exactly, and divides by
  // 2 to the 24th. The roll is therefore at least 0 and always below 1.
  const float roll = static_cast<float>(r.rng.next_u32() >> 8) * (1.0f / 16777216.0f);
  // The strict comparison means that a chance of 0 never hits, not even on a roll of 0.
  const bool hit = chance > roll;
  const float damage = tune::get(tunable::kCampaignAiDamage);
  if (hit && s.target) {
    if (*s.target == lvl::PLAYER_ID) {
      std::optional<eng::Entity> attacker;
      if (const auto it = r.ent_by_id.find(s.ai); it != r.ent_by_id.end() && world.is_alive(it->second))
        attacker = it->second;
      world.send(combat::Damage{player, actor_hit_weapon(s.weapon), attacker, damage, combat::HitLocation::Torso});
    } else {
      const lvl::Vec3 dir = {s.at[0] - from[0], s.at[1] - from[1], s.at[2] - from[2]};
      // Truncated first because saturate_i32 rounds: a damage of 12.9 arrives as 12 and not 13.
      lvl::level_actor_hit(r.level, r.vm, s.ai, *s.target, saturate_i32(std::trunc(damage)), s.weapon, dir, s.at);
    }
  }
  // Flash and sound follow for misses and for shots without a target as well. Both maps are keyed
  // by lower-case names, hence the conversion before each lookup.
  if (const auto flash = r.weapon_flash_fx.find(base::to_ascii_lower(s.weapon)); flash != r.weapon_flash_fx.end()) {
    auto bone = staged_tag(world, r.model_ents, s.ai, "tag_flash");
    if (!bone) bone = staged_tag(world, r.model_ents, s.ai, "tag_weapon_right");
    if (bone) fx::fx_queue_play(world, flash->second, fx::AttachedPlacement{*bone});
  }
  if (const auto snd = r.weapon_fire_sounds.find(base::to_ascii_lower(s.weapon));
      snd != r.weapon_fire_sounds.end() && !snd->second.empty())
    world.resource_mut<audio::Sfx>().play(snd->second, level_to_game({from[0], from[1], from[2] + 50}));
  eng::log::debug("script: {} shoots {} with {} (hit {})", s.ai,
                  s.target ? fmt::format("Some({})", *s.target) : std::string("None"), s.weapon, hit);
}

// The builtins the level forwards for its other entities: teleports, goals,
// snaps to the record's origin and thrown grenades. Calls on entities
// without a pawn, with arguments that are not vectors, or of other names
// change nothing.
void actor_call(eng::World& world, LevelRunner& r, const lvl::req::Call& c) {
  const auto vector_arg = [&](std::size_t i) -> std::optional<lvl::Vec3> {
    if (i >= c.args.size() || !c.args[i].is(lsc::ValueTag::Vector)) return std::nullopt;
    const float* v = c.args[i].vec();
    return lvl::Vec3{v[0], v[1], v[2]};
  };
  const auto pawn_it = r.ent_by_id.find(c.ent);
  const std::optional<eng::Entity> pawn =
      pawn_it != r.ent_by_id.end() && world.is_alive(pawn_it->second) ? std::optional(pawn_it->second) : std::nullopt;
  // Places a pawn one inch above the given point, the same lift that actors_follow_records uses,
  // so both agree on the height.
  const auto raised = [](const lvl::Vec3& p) { return level_to_game(p) + glm::vec3(0, kInch, 0); };
  if (c.name == "teleport" || c.name == "forceteleport" || c.name == "setorigin") {
    if (!pawn || !world.has<eng::Transform>(*pawn) || !world.has<movement::ViewAngles>(*pawn)) return;
    const auto p = vector_arg(0);
    if (!p) return;
    world.get_mut<eng::Transform>(*pawn)->translation = raised(*p);
    // The angles are optional: without a second vector the pawn keeps the way it faces. Only the
    // yaw is taken over.
    if (const auto a = vector_arg(1)) world.get_mut<movement::ViewAngles>(*pawn)->yaw = ((*a)[1] - 90.0f) * kDegToRad;
  } else if (c.name == "setgoalpos") {
    const auto v = vector_arg(0);
    if (!pawn || !v) return;
    const glm::vec3 goal = level_to_game(*v);
    // A goal within 8 inches of the one walked to already keeps that one and its route.
    if (const auto* old = world.get<Goal>(*pawn); old && glm::length(old->goal - goal) < 8 * kInch) return;
    Goal g;
    g.goal = goal;
    world.commands().insert(*pawn, std::move(g));
  } else if (c.name == "unlink" || c.name == "field:origin") {
    // These calls carry no place of their own here; the level's record is the source, and without
    // one the pawn stays where it is.
    const lvl::LevelEntity* rec = lvl::level_entity_record(r.level, c.ent);
    if (!pawn || !rec) return;
    if (auto* tf = world.get_mut<eng::Transform>(*pawn)) tf->translation = raised(rec->origin);
  } else if (c.name == "throwgrenade") {
    const auto from = vector_arg(0), velocity = vector_arg(1);
    if (!from || !velocity) return;
    std::optional<eng::Entity> thrower;
    // The staged model comes first as thrower. If it is gone the pawn takes its place, and with
    // neither the grenade is not thrown.
    if (const auto staged = r.model_ents.find(c.ent); staged != r.model_ents.end() && world.is_alive(staged->second))
      thrower = staged->second;
    else
      thrower = pawn;
    if (!thrower) return;
    const grenades::GrenadeDef* frag = world.resource<grenades::GrenadeDefs>().find(0);
    // Fuse time in seconds, with 3.5 when no definition of kind 0 is loaded.
    const float fuse = frag ? frag->fuse : 3.5f;
    grenades::ThrowRequest t;
    t.thrower = *thrower;
    t.position = level_to_game(*from);
    // level_to_game only scales and swaps axes, with no offset, so it serves for velocities as
    // well as for points.
    t.velocity = level_to_game(*velocity);
    // On the game's clock, not on the level clock that the scripts run by.
    t.explode_at = world.resource<eng::Time>().elapsed_secs() + fuse;
    t.kind = 0;
    world.resource_mut<grenades::Pending>().throws.push_back(t);
  }
}

// The player's builtins: his script gun list and the unarmed flag, his
// position and view, and his link (which holds him still).
// Answers whether the name is one of the player's; the others go to the
// rules of the level's other entities.
bool player_call(eng::World& world, LevelRunner& r, eng::Entity player, const lvl::req::Call& c) {
  const auto vector_arg = [&](std::size_t i) -> std::optional<lvl::Vec3> {
    if (i >= c.args.size() || !c.args[i].is(lsc::ValueTag::Vector)) return std::nullopt;
    const float* v = c.args[i].vec();
    return lvl::Vec3{v[0], v[1], v[2]};
  };
  const auto text = [&](std::size_t i) {
    if (i >= c.args.size()) return std::string();
    return base::to_ascii_lower(lsc::vm_value_to_text(c.args[i]));
  };
  // Without guns the player is unarmed and has none in hand to show; with
  // one he has, however the mission began. While he mans a turret, the value
  // the turret gives back afterwards follows instead.
  auto unarmed = [&](bool v) {
    set_campaign_flag(world, &CampaignFlags::weapons_taken, v);
    // The value 2 means that no turret is manned, so the flag can be set directly. While one is
    // manned, 0 or 1 holds what campaign_player_turret_fire will restore.
    if (r.saved_gun_hidden == 2) set_campaign_flag(world, &CampaignFlags::gun_hidden, v);
    else r.saved_gun_hidden = v ? 1 : 0;
  };
  if (c.name == "giveweapon" || c.name == "takeweapon" || c.name == "switchtoweapon") {
    const std::string gun = text(0);
    // A name that is no known gun still counts as handled, so it does not fall through to the
    // rules for other entities.
    if (gun.empty() || !parse_weapon_with_attachments(gun)) return true;
    // Looked up before the list changes. Adding a gun can invalidate this iterator, but each
    // branch below tests a different call name, so it is not used after that.
    const auto at = std::find(r.guns.begin(), r.guns.end(), gun);
    if (c.name == "giveweapon" && at == r.guns.end()) r.guns.push_back(gun);
    if (c.name == "takeweapon" && at != r.guns.end()) r.guns.erase(at);
    if (c.name == "switchtoweapon" && at != r.guns.end()) {
      // Brings the gun to the front and keeps the order of the rest: from a, b, c a switch to c
      // gives c, a, b.
      std::rotate(r.guns.begin(), at, at + 1);
      // The class lists a rifle before a pistol, so the gun goes into the
      // hand by a switch once the rebuilt loadout exists.
      r.pending_switch = gun;
    }
    // Only marks the change. run_level_scripts rebuilds the class once after all requests, so
    // several gun calls in one frame cost a single rebuild.
    r.guns_changed = true;
    unarmed(r.guns.empty());
  } else if (c.name == "takeallweapons") {
    // Asks for no rebuild, since a class cannot be made from an empty list; the flags alone disarm
    // him.
    r.guns.clear();
    unarmed(true);
  } else if (c.name == "openmenu") {
    // The game shows none of the scripts' menus: the axis and difficulty
    // questions are answered at once, the others wait (the developer driver
    // can answer them).
    const std::string menu = c.args.empty() ? std::string() : lsc::vm_value_to_text(c.args[0]);
    if (menu.find("invert_axis") != std::string::npos || menu == "select_difficulty") {
      eng::log::info("campaign: menu {} not shown yet: answered \"continue\"", menu);
      lvl::level_menu_response(r.level, r.vm, menu, "continue");
    } else {
      eng::log::info("campaign: menu {} not shown yet (debug: TARNWICK_CAMPAIGN_MENU=<response>@<s>)", menu);
    }
  } else if (c.name == "setorigin") {
    if (const auto p = vector_arg(0))
      if (auto* tf = world.get_mut<eng::Transform>(player)) {
        tf->translation = level_to_game(*p);
        tf->translation.y += kInch;
      }
  } else if (c.name == "setplayerangles") {
    if (const auto a = vector_arg(0))
      if (auto* view = world.get_mut<movement::ViewAngles>(player)) {
        view->yaw = ((*a)[1] - 90.0f) * kDegToRad;
        view->pitch = -(*a)[0] * kDegToRad;
      }
  } else if (c.name == "playerlinkto") {
    // Cleared first, so a link call without arguments does not leave the target of an earlier link
    // behind.
    r.player_link_target.reset();
    if (!c.args.empty()) r.player_link_target = lsc::vm::value_entity_id(r.vm, c.args[0]);
    world.commands().insert(player, movement::Frozen{});
    set_campaign_flag(world, &CampaignFlags::player_linked, true);
  } else if (c.name == "unlink") {
    r.player_link_target.reset();
    set_campaign_flag(world, &CampaignFlags::player_linked, false);
    world.commands().remove<movement::Frozen>(player);
  } else {
    // Tells carry_out to try the same call under the rules of the other entities.
    return false;
  }
  return true;
}

// A script sound on its entity (an actor's pawn, the player without a place)
// or at its point; the level learns when a sound it waits for ends.
void script_sound(eng::World& world, LevelRunner& r, const lvl::req::PlaySound& s) {
  // Works out how long the sound lasts only when the scripts named both an entity and an event to
  // wait for. Without the bank or the audio sources no end is announced to the level.
  if (s.ent && s.notify) {
    auto* bank = world.try_resource_mut<audio::SoundBank>();
    auto* sources = world.try_resource_mut<eng::Assets<eng::audio::AudioSource>>();
    if (bank && sources)
      if (const auto length = audio::bank::sound_bank_resolve_timed(*bank, s.alias, *sources)) {
        if (base::env_present("TARNWICK_SOUND_TRACE"))
          eng::log::info("campaign: sound {} on {} lasts {:.2f} s ({})", s.alias, *s.ent, *length, *s.notify);
        lvl::level_set_sound_end(r.level, *s.ent, *s.notify, *length);
      }
  }
  // On the staged model or the pawn the sound follows it; the player hears his
  // own sounds without a place; anything else plays at the request's point.
  audio::SfxRequest sound{s.alias, level_to_game(s.at), std::nullopt, 1.0f, 1.0f, false};
  if (s.ent) {
    const auto alive = [&](eng::Entity e) { return world.is_alive(e) ? std::optional(e) : std::nullopt; };
    if (auto staged = r.model_ents.find(*s.ent); staged != r.model_ents.end()) {
      sound.entity = alive(staged->second);
    } else if (auto it = r.ent_by_id.find(*s.ent); it != r.ent_by_id.end()) {
      sound.entity = alive(it->second);
    } else if (*s.ent == lvl::PLAYER_ID) {
      sound.position.reset();
    }
    // On a live game entity the sound has no point of its own; an entity that
    // is gone leaves it at the request's point.
    if (sound.entity) sound.position.reset();
  }
  if (s.looped) {
    // A looped sound repeats until the scripts stop it: it plays on a carrier
    // of its own, on its entity or at its point, which a stop, a newer loop of
    // the same entity or the entity's deletion despawns.
    stop_loop_sound(world, r, s.ent);
    // The zero point is a placeholder for sounds without a place; for those the carrier's position
    // does not matter, as they are marked flat below.
    eng::Transform at = eng::Transform::from_translation(sound.position.value_or(glm::vec3(0)));
    const eng::Entity carrier =
        sound.entity ? world.spawn(eng::Name{fmt::format("script sound {}", s.alias)}, eng::Transform{},
                                   eng::ChildOf{*sound.entity})
                     : world.spawn(eng::Name{fmt::format("script sound {}", s.alias)}, at);
    // Without a place (the player's own) it stays unplaced.
    if (!sound.entity && !sound.position) sound.flat = true;
    // From here the request plays on the carrier alone, so despawning the carrier is enough to end
    // the loop.
    sound.entity = carrier;
    sound.position.reset();
    sound.loop = true;
    r.loop_sounds[s.ent] = carrier;
  }
  world.resource_mut<audio::Sfx>().requests.push_back(std::move(sound));
}

// Fog effects that the map's tunable switches off are never played.
bool hidden_fog_effect(const Campaign& campaign, std::string_view fx) {
  // A tunable value of 0.5 or less counts as off. It is read for the current level, so maps can
  // differ, and other effects are not affected.
  return mapfx::is_fog_effect_name(base::to_ascii_lower(fx)) &&
         tune::get(mapfx::tunable::kMapfxFog, campaign.mission.level) <= 0.5f;
}

// With TARNWICK_FX_TRACE: the effect, its place and direction in whole level units.
void trace_effect(std::string_view what, std::string_view fx, const lvl::Vec3& at, const lvl::Vec3& forward) {
  if (!base::env_present("TARNWICK_FX_TRACE")) return;
  eng::log::info("{}: {} at ({}, {}, {}) facing ({}, {}, {})", what, fx, std::lround(at[0]), std::lround(at[1]),
                 std::lround(at[2]), std::lround(forward[0]), std::lround(forward[1]), std::lround(forward[2]));
}

// A one-shot script effect facing its direction; fog effects that the map's
// tunable switches off are not played.
void script_effect(eng::World& world, const Campaign& campaign, const lvl::req::PlayFx& f) {
  if (hidden_fog_effect(campaign, f.fx)) return;
  trace_effect("script fx", f.fx, f.at, f.forward);
  // The same axis change as level_to_game without its scale. A zero direction would have no length
  // to normalise, so it becomes straight up.
  glm::vec3 d{f.forward[0], f.forward[2], -f.forward[1]};
  d = glm::length(d) > 0 ? glm::normalize(d) : glm::vec3(0, 1, 0);
  // A direction close to vertical is nearly parallel to the up axis, and their cross product would
  // be close to zero. The x axis replaces it there: for d = (0, 1, 0) this gives left (0, 0, 1)
  // and a third axis of (1, 0, 0).
  const glm::vec3 up = std::fabs(d.y) >= 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  const glm::vec3 left = glm::normalize(glm::cross(up, d));
  fx::fx_queue_play(world, f.fx, fx::WorldPlacement{level_to_game(f.at), d, left, glm::cross(d, left)});
}

// A level entity's looped effect: an effect carrier entity facing the
// effect's direction, replacing the entity's earlier looped effect.
void script_loop_effect(eng::World& world, LevelRunner& r, const Campaign& campaign, const lvl::req::LoopFx& f) {
  if (hidden_fog_effect(campaign, f.fx)) return;
  if (const auto old = r.loop_fx.find(f.ent); old != r.loop_fx.end()) {
    if (world.is_alive(old->second)) world.commands().despawn(old->second);
    r.loop_fx.erase(old);
  }
  trace_effect("script loop fx", f.fx, f.at, f.forward);
  auto* fx_state = world.try_resource_mut<fx::FxState>();
  if (!fx_state) return;
  eng::Transform tf;
  tf.translation = level_to_game(f.at);
  tf.rotation = loop_effect_rotation(f.forward);
  const eng::Entity carrier = world.spawn(eng::Name{fmt::format("script fx {}", f.fx)}, tf);
  fx::FxRequest req;
  // Leading commas go before the request is made, and the fire list below reads this cleaned name.
  // That lookup must stay ahead of the move into the request list.
  req.name = std::string(fx::trim_commas(f.fx));
  req.placement = fx::AttachedPlacement{carrier};
  req.endless = true;
  // A burning effect is a fire on its carrier, for the fire lights and embers.
  if (auto* fires = world.try_resource_mut<fire::FireList>())
    fire::fire_effect_light_class(*fires, std::get<std::string>(req.name), fire::Entity{carrier});
  fx_state->requests.push_back(std::move(req));
  // Kept under the level entity's id, so that a newer loop or delete_actor can find the carrier
  // and end it.
  r.loop_fx[f.ent] = carrier;
}

// Carries one request out; true when the mission was won.
bool carry_out(eng::World& world, LevelRunner& r, eng::Entity player, Campaign& campaign,
               const lvl::LevelRequest& request, AttachedWeaponModels& attached, float now) {
  using namespace lvl::req;
  // Each request matches at most one branch. Kinds that change only the mission's own state match
  // none here and are dealt with by the last line.
  if (const auto* shot = std::get_if<Shoot>(&request)) {
    actor_shot(world, r, player, *shot);
  } else if (const auto* s = std::get_if<SpawnAi>(&request)) {
    spawn_actor(world, r, *s, attached);
  } else if (const auto* d = std::get_if<Delete>(&request)) {
    delete_actor(world, r, d->id);
  } else if (const auto* b = std::get_if<Blur>(&request)) {
    script_blur_set(world, b->radius, b->time, now);
  } else if (const auto* sh = std::get_if<Shellshock>(&request)) {
    // The shock texts are stored under lower-case names. An unknown name still starts a shock,
    // only without a text for it.
    const auto it = r.shellshocks.find(base::to_ascii_lower(sh->name));
    script_shellshock_set(world, sh->duration,
                          it == r.shellshocks.end() ? std::nullopt : std::optional<std::string_view>(it->second), now);
  } else if (const auto* v = std::get_if<Vision>(&request)) {
    vision::script_vision_request(world, v->name, v->time);
  } else if (const auto* snd = std::get_if<PlaySound>(&request)) {
    script_sound(world, r, *snd);
  } else if (const auto* stop = std::get_if<StopSound>(&request)) {
    stop_loop_sound(world, r, stop->id);
  } else if (const auto* loop = std::get_if<LoopFx>(&request)) {
    script_loop_effect(world, r, campaign, *loop);
  } else if (const auto* fx = std::get_if<PlayFx>(&request)) {
    script_effect(world, campaign, *fx);
  } else if (const auto* on_tag = std::get_if<PlayFxOnTag>(&request)) {
    // The effect follows the tag's bone on the entity's staged model.
    if (const auto bone = staged_tag(world, r.model_ents, on_tag->ent, on_tag->tag))
      fx::fx_queue_play(world, on_tag->fx, fx::AttachedPlacement{*bone});
  } else if (const auto* m = std::get_if<Music>(&request)) {
    if (m->alias) world.resource_mut<audio::Sfx>().play(*m->alias);
  } else if (const auto* c = std::get_if<Call>(&request)) {
    std::string args;
    for (const lsc::ScriptValue& v : c->args) args += (args.empty() ? "" : ", ") + lsc::value_debug(v);
    eng::log::debug("script: {} {} [{}]", c->ent == lvl::PLAYER_ID ? std::string("player") : std::to_string(c->ent),
                    c->name, args);
    // The player's calls go to player_call first and reach actor_call only when that does not know
    // the name.
    if (c->ent != lvl::PLAYER_ID || !player_call(world, r, player, *c)) actor_call(world, r, *c);
  }
  // Runs for every request, also for those handled above. It answers true only for one that wins
  // the mission.
  return apply_mission_request(campaign, request, r.level, now);
}

// The name of the asset a single-reference member names, without its leading commas.
std::string trimmed_ref(const drelk::Zone& zone, const drelk::GenericStruct& d, std::string_view member) {
  // Gives an empty string for a missing member, for one that is no asset, for an empty link and
  // for an index past the zone's list. The emptiness test must come before the index is read.
  const drelk::GenericValue* v = drelk::generic_struct_member(d, member);
  const auto* a = v ? std::get_if<drelk::gv::Asset>(v) : nullptr;
  if (!a || a->link.empty() || *a->link.index >= zone.assets.size()) return {};
  return content::asset_name_trimmed(zone.assets, *a->link.index);
}

// Zero, negative, infinite and NaN distances all count as not given.
float distance_or(float v, float fallback) { return std::isfinite(v) && v > 0 ? v : fallback; }

}  // namespace

TurretSounds turret_sounds(const WeaponPlayerUse& use) {
  // A weapon without a blast sound of its own uses the player's firing sound for the blast.
  return {use.fire_sound, !use.blast.sound.empty() ? use.blast.sound : use.player_sound};
}

// Never below 20, so a turret whose definition gives little or no damage still hurts.
float turret_bullet_damage(const WeaponPlayerUse& use) { return std::max(use.damage, 20.0f); }

// Fills four tables keyed by lower-case weapon name. Zones are read in order and the first one
// holding a name wins, so `after` only adds weapons that the earlier zones lack.
ActorWeapons actor_weapons_from_zones(std::span<const drelk::Zone> zones, const drelk::Zone* after) {
  ActorWeapons out;
  const std::size_t count = zones.size() + (after ? 1 : 0);
  for (std::size_t z = 0; z < count; ++z) {
    // The second of the given zones is passed over. With one zone and `after`, index 1 is `after`
    // itself and is still read, because the size test fails: 1 < 1.
    if (z == 1 && z < zones.size()) continue;
    const drelk::Zone& zone = z < zones.size() ? zones[z] : *after;
    for (const drelk::ZoneAsset& a : zone.assets) {
      const auto* g = a.type == 23 ? std::get_if<drelk::GenericAsset>(&a.value) : nullptr;
      if (!g || g->name.empty() || g->name.front() == ',') continue;
      const std::string key = base::to_ascii_lower(g->name);
      // The defs entry is made at the very end of the body, so this test also stands for the other
      // tables: a name is filled from one zone or not at all.
      if (out.defs.contains(key)) continue;
      const weapons::WeaponStats stats = weapons::weapon_stats_from_def(zone, g->value);
      const drelk::GenericStruct& d = g->value;
      out.fire_sounds[key] = stats.sounds[0];
      WeaponPlayerUse use;
      use.player_sound = stats.sounds[1];
      // The player's own firing sound when there is one, else the one heard from others, so a
      // turret is silent only when both are empty.
      use.fire_sound = !stats.sounds[1].empty() ? stats.sounds[1] : stats.sounds[0];
      use.blast = lvl::Explosion{trimmed_ref(zone, d, "projExplosionEffect"), gunmodel::weapdef_sound_field(d, "projExplosionSound"),
                                 static_cast<float>(drelk::generic_get_int(d, "iExplosionRadius")),
                                 drelk::generic_get_float(d, "iExplosionInnerDamage"),
                                 drelk::generic_get_float(d, "iExplosionOuterDamage")};
      use.damage = stats.damage;
      out.player_use[key] = std::move(use);
      if (std::string fx = trimmed_ref(zone, d, "worldFlashEffect"); !fx.empty()) out.flash_fx[key] = fx;
      lvl::WeaponDef w;
      w.weapon_class = lvl::weapon_class_name(drelk::generic_get_int(d, "weapClass"));
      // Divided by 1000 and held to at least 0.01: a stored 100 becomes 0.1 and a stored 0 becomes
      // 0.01, so no weapon gets an interval of zero.
      w.fire_time = std::max(static_cast<float>(drelk::generic_get_int(d, "iFireTime")) / 1000.0f, 0.01f);
      w.fire_type = static_cast<std::int32_t>(drelk::generic_get_int(d, "fireType"));
      // Clamped while still 64 bits wide, so the narrowing cast cannot wrap. A clip holds at least
      // one round.
      w.clip_size = static_cast<std::int32_t>(std::clamp<std::int64_t>(drelk::generic_get_int(d, "iClipSize"), 1, INT32_MAX));
      w.bolt_action = drelk::generic_get_int(d, "bBoltAction") != 0;
      w.fight_dist = distance_or(drelk::generic_get_float(d, "fightDist"), 768);
      w.max_dist = distance_or(drelk::generic_get_float(d, "maxDist"), 4096);
      w.model = trimmed_ref(zone, d, "worldModel");
      w.max_ammo = static_cast<std::int32_t>(std::clamp<std::int64_t>(drelk::generic_get_int(d, "maxAmmo"), INT32_MIN, INT32_MAX));
      w.projectile_speed =
          static_cast<std::int32_t>(std::clamp<std::int64_t>(drelk::generic_get_int(d, "iProjectileSpeed"), 0, INT32_MAX));
      const std::int64_t radius = drelk::generic_get_int(d, "iExplosionRadius");
      // An explosion exists only from a radius of 1 upwards. campaign_player_turret_fire takes its
      // absence as the sign of a weapon that fires bullets.
      if (radius >= 1)
        w.explosion = lvl::Explosion{trimmed_ref(zone, d, "projExplosionEffect"), gunmodel::weapdef_sound_field(d, "projExplosionSound"),
                                     static_cast<float>(radius), drelk::generic_get_float(d, "iExplosionInnerDamage"),
                                     drelk::generic_get_float(d, "iExplosionOuterDamage")};
      out.defs.emplace(key, std::move(w));
    }
  }
  return out;
}

// The class as the mission lists it, with its guns in the given order. rebuild_player_class starts
// from the same record but replaces the guns by those the scripts handed out.
loadout::PawnClass mission_pawn_class(const Mission& mission) {
  loadout::PawnClass pc;
  pc.name = mission.title;
  for (const StartWeapon& w : mission.start_weapons) pc.guns.push_back({w.spec, w.display, std::nullopt, 0});
  pc.special = mission.offhand;
  return pc;
}

namespace {

// Harnak's weapon names by prefix, the first match winning: the base weapon
// and the name shown.
struct BaseWeaponName {
  std::string_view prefix, base, display;
};
// Longer names must stand before their own beginnings. "m40a3" comes before "m4", and "g36c"
// before "g3"; the other way round an m40a3 would be taken for an M4A1.
constexpr BaseWeaponName kBaseWeaponNames[] = {
    {"m14_scoped", "m21", "M21"},
    {"m4m203", "m4", "M4A1"},
    {"m4_", "m4", "M4A1"},
    {"m40a3", "m40a3", "R700"},
    {"m16", "m16", "M16A4"},
    {"m4", "m4", "M4A1"},
    {"ak74u", "ak74u", "AK-74u"},
    {"ak47", "ak47", "AK-47"},
    {"g36c", "g36c", "G36C"},
    {"g3", "g3", "G3"},
    {"m14", "m14", "M14"},
    {"m21", "m21", "M21"},
    {"mp5", "mp5", "MP5"},
    {"mp44", "mp44", "MP44"},
    {"p90", "p90", "P90"},
    {"uzi", "uzi", "Mini-Uzi"},
    {"skorpion", "skorpion", "Skorpion"},
    {"rpd", "rpd", "RPD"},
    {"saw", "saw", "M249 SAW"},
    {"m60", "m60e4", "M60E4"},
    {"dragunov", "dragunov", "Dragunov"},
    {"barrett", "barrett", "Barrett .50cal"},
    {"remington700", "remington700", "R700"},
    {"winchester1200", "winchester1200", "W1200"},
    {"m1014", "m1014", "M1014"},
    {"usp", "usp", "USP .45"},
    {"beretta", "beretta", "M9"},
    {"colt45", "colt45", "M1911 .45"},
    {"deserteagle", "deserteagle", "Desert Eagle"},
};

// Expects a lower-case name, since the prefixes are compared as they stand. The pointer leads into
// the constant table and stays valid.
const BaseWeaponName* base_weapon_name(std::string_view lower) {
  for (const BaseWeaponName& row : kBaseWeaponNames)
    if (lower.starts_with(row.prefix)) return &row;
  return nullptr;
}

}  // namespace

// Gives the gun as a base weapon, a colon and attachments joined by '+', or none for an unknown
// name. The colon is there even without attachments: "ak47" becomes "ak47:".
std::optional<loadout::ClassGun> parse_weapon_with_attachments(std::string_view name) {
  const std::string lower = base::to_ascii_lower(name);
  // A gun already written as this program's spec (a base weapon, a colon and
  // its attachments) stays as written.
  if (const auto colon = lower.find(':'); colon != std::string::npos) {
    const gunmodel::WeaponSpec parts = gunmodel::split_weapon_spec(lower);
    const auto bases = loadout::base_variant_weapons();
    // A colon alone is not enough. If the part before it is no known base weapon, the name goes on
    // to the prefix table below like any other.
    if (std::find(bases.begin(), bases.end(), parts.weapon) != bases.end()) {
      std::string text = std::string(parts.weapon) + ":";
      for (std::size_t i = 0; i < parts.attachments.size(); ++i)
        text += (i ? "+" : "") + std::string(parts.attachments[i]);
      const BaseWeaponName* row = base_weapon_name(parts.weapon);
      return loadout::ClassGun{text, row ? std::string(row->display) : base::to_ascii_upper(parts.weapon), std::nullopt, 0};
    }
  }
  const BaseWeaponName* row = base_weapon_name(lower);
  if (!row) return std::nullopt;
  const auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
  std::vector<std::string_view> attachments;
  // Attachments are found by words anywhere in the name and listed in a fixed order, not in the
  // order written: "m4_grip_silencer" becomes "m4:silencer+grip". Three different words stand for
  // "gl", but it is added once.
  if (has("m203") || has("grenadier") || has("_gl")) attachments.push_back("gl");
  for (std::string_view a : {"silencer", "reflex", "acog", "grip"})
    if (has(a)) attachments.push_back(a);
  // Applies to the bare name alone: "g36c" becomes "g36c:reflex", while "g36c_silencer" stays
  // "g36c:silencer".
  if (lower == "g36c" && std::find(attachments.begin(), attachments.end(), "reflex") == attachments.end())
    attachments.push_back("reflex");
  std::string text = std::string(row->base) + ":";
  for (std::size_t i = 0; i < attachments.size(); ++i) text += (i ? "+" : "") + std::string(attachments[i]);
  return loadout::ClassGun{text, std::string(row->display), std::nullopt, 0};
}

// Picks at most two guns: the first that is no pistol, then the first pistol, then whatever fills
// a free place. From usp, ak47, mp5 it gives ak47 and usp; from ak47, mp5 it gives both. Names
// that do not parse are dropped beforehand and cannot take up a place.
std::vector<std::string> player_guns_from_script(std::span<const std::string> guns) {
  auto pistol = [](std::string_view n) {
    const std::string l = base::to_ascii_lower(n);
    return l.starts_with("usp") || l.starts_with("beretta") || l.starts_with("colt45") || l.starts_with("deserteagle");
  };
  std::vector<std::string> valid;
  for (const std::string& g : guns)
    if (parse_weapon_with_attachments(g)) valid.push_back(g);
  std::vector<std::string> out;
  // Skips repeats and stops at two. The last loop below can therefore offer every gun again
  // without checking which ones were already chosen.
  auto take = [&](const std::string& g) {
    if (out.size() < 2 && std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
  };
  if (const auto it = std::find_if(valid.begin(), valid.end(), [&](const std::string& g) { return !pistol(g); });
      it != valid.end())
    take(*it);
  if (const auto it = std::find_if(valid.begin(), valid.end(), pistol); it != valid.end()) take(*it);
  for (const std::string& g : valid) take(g);
  return out;
}

// Reads the first two numbers of a text and leaves the third angle at 0: "0 90 45" gives 0, 90, 0.
// Words that are no numbers are skipped without using up a place, and missing numbers stay 0.
lvl::Vec3 parse_angles_pair(std::string_view text) {
  lvl::Vec3 out{0, 0, 0};
  std::size_t found = 0, pos = 0;
  while (found < 2 && pos < text.size()) {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    std::size_t end = pos;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    if (end > pos)
      if (const auto v = base::parse_f32(text.substr(pos, end - pos))) out[found++] = *v;
    pos = end;
  }
  return out;
}

// Gives none both without a link and when the linked entity's record is gone; hold_player_link
// takes either as the end of the link.
std::optional<PlayerLinkPose> player_link_pose(const lvl::LevelState& level) {
  if (!level.player_link) return std::nullopt;
  const lvl::PlayerLink& link = *level.player_link;
  const lvl::LevelEntity* rec = lvl::level_entity_record(level, link.ent);
  if (!rec) return std::nullopt;
  PlayerLinkPose pose;
  pose.right = link.right;
  pose.left = link.left;
  pose.top = link.top;
  pose.bottom = link.bottom;
  pose.delta = link.delta;
  // A tag gives its own place and angles on the entity; without one the entity's origin and angles
  // are used.
  if (link.tag) {
    std::tie(pose.position, pose.angles) = lvl::level_tag_world_origin(*rec, *link.tag);
  } else {
    pose.position = rec->origin;
    pose.angles = rec->angles;
  }
  // A ridden turret uses the angles the map placed it with. Its record is turned to the camera
  // while manned, so taking those angles would feed the player's own view back into the centre of
  // his limits.
  if (link.ride && rec->classname == "misc_turret")
    if (const auto placed = lvl::level_spawn_key_value(*rec, "angles")) pose.angles = parse_angles_pair(*placed);
  // The offset turns with the linked entity's yaw only (a NaN component counts as set).
  const lvl::Vec3& off = link.offset;
  if (!(off[0] == 0 && off[1] == 0 && off[2] == 0))
    pose.position = lvl::local_to_world(pose.position, {0, pose.angles[1], 0}, off);
  return pose;
}

// Finds the turn that brings the x axis onto the direction. Level direction (0, 0, 1) becomes (0,
// 1, 0) in the game, which gives a quarter turn about the z axis.
glm::quat loop_effect_rotation(const lvl::Vec3& forward) {
  glm::vec3 d{forward[0], forward[2], -forward[1]};
  if (!(glm::length(d) > 0.0f) || !std::isfinite(glm::length(d))) return glm::quat(1, 0, 0, 0);
  d = glm::normalize(d);
  const glm::vec3 x{1, 0, 0};
  const float c = glm::dot(x, d);
  // Along the x axis or against it the cross product below is zero and gives no axis to turn
  // about. These cases are answered directly: no turn, or half a turn about y.
  if (c >= 1.0f - 1e-6f) return glm::quat(1, 0, 0, 0);
  if (c <= -1.0f + 1e-6f) return glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0));
  return glm::angleAxis(std::acos(c), glm::normalize(glm::cross(x, d)));
}

// Level x, y, z become game x, -z, y: (100, 200, 50) turns into (2.54, 1.27, -5.08). The function
// below is its exact inverse, so the two must be changed together.
glm::vec3 level_to_game(const lvl::Vec3& p) { return {p[0] * kInch, p[2] * kInch, -p[1] * kInch}; }
lvl::Vec3 game_to_level(const glm::vec3& p) { return {p.x / kInch, -p.z / kInch, p.y / kInch}; }

std::optional<LevelScript> zone_rawfile_lsc(const drelk::ZoneAsset& asset) {
  const auto* raw = std::get_if<drelk::RawFileAsset>(&asset.value);
  // The ending is compared with its case. Bytes that are not UTF-8 do not lose the script, since
  // the text is converted leniently.
  if (!raw || !raw->name.ends_with(".lsc")) return std::nullopt;
  return LevelScript{raw->name, base::utf8_lossy(raw->bytes)};
}

namespace {

CommonZoneScripts common_zone_scripts(common_zone::CommonScriptContent common) {
  CommonZoneScripts out;
  out.scripts.reserve(common.scripts.size());
  for (auto& [name, text] : common.scripts) out.scripts.push_back(LevelScript{std::move(name), std::move(text)});
  // The tables are read from the zone before the next line moves it away, so these two lines
  // cannot change places.
  out.string_tables = drelk::zone::generic::zone_string_tables(common.zone);
  out.zone = std::make_shared<const drelk::Zone>(std::move(common.zone));
  return out;
}

}  // namespace

base::Result<CommonZoneScripts> campaign_common_zone_load_from(const std::filesystem::path& install) {
  // TW_TRY returns a failed load's error to the caller at once, so the conversion only ever sees
  // complete content.
  return common_zone_scripts(TW_TRY(common_zone::load_common_script_content_from(install)));
}

base::Result<CommonZoneScripts> campaign_common_zone_load() {
  return common_zone_scripts(TW_TRY(common_zone::load_common_script_content()));
}

// Seconds since the runner's start time: started at 12.5, a game clock of 15.0 reads 2.5. Kept as
// a double so that small steps are not lost in long sessions.
double level_clock(const eng::Time& time, const LevelRunner& r) { return time.elapsed_secs_f64() - r.start_time; }

base::Result<std::pair<std::unique_ptr<LevelRunner>, LevelStartReport>> build_level_runner(
    const LevelStartInputs& in, double start_time) {
  // Scripts come first, then the level state, then the tables and settings, and the map's entities
  // after those. The main function starts last, when everything it may ask for is in place.
  auto runner = std::make_unique<LevelRunner>(start_time, in.level_actors);
  LevelStartReport report;
  std::vector<LevelScript> scripts = in.common.scripts;
  level_run::LoadedMap map;
  if (in.level_zone) {
    append_zone_scripts(*in.level_zone, scripts);
    map = level_run::map_from_zone(*in.level_zone);
  }
  report.scripts = scripts.size();
  for (const LevelScript& s : scripts)
    if (!lsc::vm::lsc_compile_script(runner->vm, s.path, s.source)) ++report.unreadable;
  // Links after all scripts are compiled, since a script may call into one that comes later in the
  // list. Calls that find no target are counted for the report and do not stop the start.
  report.missing_calls = lsc::vm::vm_link(runner->vm).size();

  // Replaces the whole level state, so every setting made on runner->level has to come after this
  // line.
  runner->level = level_run::level_state_from_map(map);
  auto add_tables = [&](const std::vector<drelk::zone::generic::StringTable>& tables) {
    for (const auto& t : tables) {
      std::string key = base::to_ascii_lower(t.name);
      // Table names are stored in lower case with forward slashes, so "MP\Ranks.csv" is found as
      // "mp/ranks.csv".
      std::replace(key.begin(), key.end(), '\\', '/');
      std::vector<std::vector<std::string>> rows;
      // The counts come from the zone: no more rows or columns than the stored cells fill.
      const std::uint64_t columns = std::min<std::uint64_t>(t.column_count, t.values.size());
      // With 10 cells, 4 columns and a stated 5 rows this gives 2 rows, and the two cells left
      // over are not used. Zero columns are tested first to avoid a division by zero.
      const std::uint64_t row_end = columns ? std::min<std::uint64_t>(t.row_count, t.values.size() / columns) : 0;
      for (std::uint64_t row = 0; row < row_end; ++row) {
        std::vector<std::string> cells;
        for (std::uint64_t col = 0; col < columns; ++col) {
          const std::string* cell = t.cell(row, col);
          cells.push_back(cell ? *cell : std::string());
        }
        rows.push_back(std::move(cells));
      }
      // An assignment, so a table of the level zone replaces one of the same name from the common
      // zone, which is added first.
      runner->level.string_tables[key] = std::move(rows);
    }
  };
  add_tables(in.common.string_tables);
  if (in.level_zone) add_tables(drelk::zone::generic::zone_string_tables(*in.level_zone));
  runner->level.actor_think = in.level_actors;
  if (in.start_point) {
    runner->level.dvars["jumpto"] = *in.start_point;
    runner->level.dvars["start"] = *in.start_point;
  }
  runner->level.notetrack_filter = in.note_filter;
  runner->level.dvars["mapname"] = in.level;
  // The saved progress goes in as ordinary level variables. The scripts change them there, and a
  // won mission is saved from the same map.
  for (const auto& [k, v] : in.progress) runner->level.dvars[k] = v;
  {
    // The common zone is read after the loaded ones, once: level start lists it last.
    const drelk::Zone* common = in.common.zone.get();
    const bool listed = common && !in.zones.empty() && &in.zones.back() == common;
    ActorWeapons weapons = actor_weapons_from_zones(in.zones, listed ? nullptr : common);
    runner->level.weapon_defs = std::move(weapons.defs);
    runner->weapon_fire_sounds = std::move(weapons.fire_sounds);
    runner->weapon_player_use = std::move(weapons.player_use);
    runner->weapon_flash_fx = std::move(weapons.flash_fx);
  }
  if (in.level_zone)
    for (const auto& [name, text] : content::collect_shock_files(in.level_zone->assets))
      runner->shellshocks[base::to_ascii_lower(name)] = text;
  // The common zone's animations, then the level zone's (a name of both is the level's).
  runner->clips = stage::anim_clip_cache_from_zones(
      in.level_zone ? std::span<const drelk::Zone>(in.level_zone, 1) : std::span<const drelk::Zone>(),
      in.common.zone.get());
  runner->level.anim_source = std::make_shared<stage::StageAnimSource>(runner->clips);
  lvl::level_spawn_map_objects(runner->level, runner->vm, map.entities);

  const auto main = lsc::vm::vm_find_function(runner->vm, "maps/" + in.level, "main");
  // A level without this function cannot run, so the runner built so far is given up and only the
  // error goes back.
  if (!main) return base::fail(fmt::format("maps/{}.lsc has no main", in.level));
  lsc::vm::vm_thread_function(runner->vm, *main, lsc::ScriptValue::of_object(runner->vm.level_obj), {});
  return std::pair{std::move(runner), report};
}

bool apply_mission_request(Campaign& c, const lvl::LevelRequest& request, const lvl::LevelState& level, float now) {
  using namespace lvl::req;
  if (const auto* p = std::get_if<Print>(&request)) {
    // Handles the requests that change nothing but the mission's own record. The answer is true
    // only for the request that completes it, which tells run_level_scripts to save.
    campaign_add_message(c, p->text, now);
  } else if (const auto* o = std::get_if<lvl::req::Objective>(&request)) {
    c.objectives[o->index] = ScriptObjective{o->state, o->text, o->at};
  } else if (const auto* cur = std::get_if<ObjectiveCurrent>(&request)) {
    c.current_objective = cur->index;
  } else if (std::holds_alternative<MissionFailed>(request)) {
    // The first ending stands: once the mission has failed or is complete, a later failure or
    // success is ignored.
    if (c.state != MissionState::Playing) return false;
    c.state = MissionState::Failed;
    c.end_time = now;
    const auto q = level.dvars.find("ui_deadquote");
    // Cleared before the lookup, so a quote from an earlier failure is not shown again when the
    // scripts set none this time.
    c.dead_quote.reset();
    if (q != level.dvars.end() && !q->second.empty()) c.dead_quote = q->second;
    eng::log::info("campaign: the scripts failed the mission ({})",
                   c.dead_quote ? fmt::format("Some(\"{}\")", *c.dead_quote) : std::string("None"));
  } else if (std::holds_alternative<MissionSuccess>(request) || std::holds_alternative<ChangeLevel>(request)) {
    if (c.state != MissionState::Playing) return false;
    const auto* change = std::get_if<ChangeLevel>(&request);
    eng::log::info("campaign: mission complete ({})",
                   change ? fmt::format("ChangeLevel(\"{}\")", change->level) : std::string("MissionSuccess"));
    // Only a level change names a successor; a plain success leaves next_level as it was.
    if (change) c.next_level = change->level;
    c.state = MissionState::Complete;
    c.end_time = now;
    return true;
  }
  return false;
}

void campaign_script_reset(eng::World& world) {
  auto& host = world.resource_mut<ScriptRunnerState>();
  host.job = {};  // a running thread ends on its own
  // The level script's field of view and its looped sounds go with it.
  if (host.runner) {
    player::set_fov_override(world, 0.0f);
    for (const auto& [ent, carrier] : host.runner->loop_sounds)
      if (world.is_alive(carrier)) world.commands().despawn(carrier);
  }
  host.runner.reset();
  input::set_campaign_force_input(world, false, 0);
}

void campaign_common_zone_start(eng::World& world) {
  campaign_script_reset(world);
  const auto* c = world.try_resource<Campaign>();
  // Level scripts are loaded only for campaigns whose level runs the actors; for others the reset
  // above is all that happens.
  if (!c || !c->level_actors) return;
  world.resource_mut<ScriptRunnerState>().job.start(campaign_common_zone_load,
                                                     {.owner = "campaign",
                                                      .not_in_starting_frame = true,
                                                      .detach_on_drop = true,
                                                      .thrown = "the common zone's loader stopped"});
}

void campaign_level_start(eng::World& world) {
  auto& host = world.resource_mut<ScriptRunnerState>();
  // Meant to be called again and again: until the loader has ended it returns at once, and a
  // result is taken a single time.
  auto ended = host.job.poll();
  if (!ended) return;
  auto& done = ended->result;
  if (!done) {
    eng::log::warn("campaign: common.ff's scripts: {}", done.error().to_string());
    return;
  }
  const auto* campaign = world.try_resource<Campaign>();
  if (!campaign) return;
  LevelStartInputs in;
  in.common = std::move(*done);
  // The common zone joins the loaded content, last, so that lookups through
  // the content find what only it holds; it stays there whatever follows.
  auto* content = world.try_resource_mut<content::Content>();
  // Asked before the common zone is added. With nothing else loaded, that zone would become the
  // front one and pass for the level's.
  const bool loaded = content && content->zone_count() > 0;
  if (content && in.common.zone) in.common.zone = content::content_append_zone(*content, *in.common.zone);
  in.level_zone = loaded ? &content->zones->front() : nullptr;
  if (in.level_zone) in.zones = *content->zones;
  in.level = campaign->mission.level;
  in.level_actors = campaign->mission.level_actors;
  in.progress = campaign_progress_dvars();
  in.start_point = base::env_text("TARNWICK_CAMPAIGN_START");
  in.note_filter = base::env_text("TARNWICK_NOTE_TRACE");
  const auto began = std::chrono::steady_clock::now();
  // The game time given here becomes zero on the level clock, so the time spent on loading the
  // common zone does not count.
  auto built = build_level_runner(in, world.resource<eng::Time>().elapsed_secs_f64());
  if (!built) {
    eng::log::warn("campaign: {}", built.error().to_string());
    return;
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const LevelStartReport& rep = built->second;
  eng::log::info("campaign: {} scripts ({} unreadable) compiled and linked in {}; {} calls into missing scripts",
                 rep.scripts, rep.unreadable, elapsed_text(took), rep.missing_calls);
  built->first->vm.print_sink = [](std::string_view line) { eng::log::info("script: {}", line); };
  built->first->vm.debug_sink = [](std::string_view line) { eng::log::debug("script: {}", line); };
  // From here on run_level_scripts and run_script_runtime find a runner and begin to work; without
  // one both return at once.
  world.resource_mut<ScriptRunnerState>().runner = std::move(built->first);
}

namespace {

// The player's class from the scripts' guns; the loadout builds his weapons anew.
void rebuild_player_class(eng::World& world, LevelRunner& r, eng::Entity player, const Mission& mission) {
  // Needs at least one gun in the list, as the front one is read below; the caller checks this.
  // The mission's class supplies everything except the guns.
  loadout::PawnClass pc = mission_pawn_class(mission);
  pc.guns.clear();
  for (const std::string& name : player_guns_from_script(r.guns))
    if (auto gun = parse_weapon_with_attachments(name)) pc.guns.push_back(std::move(*gun));
  // The front gun is the one last switched to. The class may still list a rifle before it, as
  // player_guns_from_script sorts by kind.
  r.current_gun = r.guns.front();
  r.gun_in_hand.reset();  // the rebuilt loadout's first gun in hand is no switch of the player's
  std::string list;
  for (const std::string& g : r.guns) list += (list.empty() ? "" : ", ") + base::debug_quote(g);
  eng::log::info("campaign: the player's guns [{}]", list);
  eng::Commands commands = world.commands();
  commands.insert(player, std::move(pc));
  commands.remove<loadout::Loadout>(player);
}

// The player held where the level links him, looking within the link's
// limits; a link that is gone frees him once.
void hold_player_link(eng::World& world, LevelRunner& r, eng::Entity player) {
  const auto pose = player_link_pose(r.level);
  if (!pose) {
    // True only in the first frame after a link ends. The reset below empties both values, so the
    // player is not unfrozen again later, when something else may hold him.
    if (r.link_view.link || r.player_link_target) {
      r.player_link_target.reset();
      const bool frozen = world.has<movement::Frozen>(player);
      eng::log::info("campaign: the player's link is gone: free to move ({})", frozen ? "unfrozen" : "was free");
      if (frozen) world.commands().remove<movement::Frozen>(player);
      set_campaign_flag(world, &CampaignFlags::player_linked, false);
    }
    r.link_view = {};
    return;
  }
  if (!world.has<movement::Frozen>(player)) world.commands().insert(player, movement::Frozen{});
  set_campaign_flag(world, &CampaignFlags::player_linked, true);
  lvl::Vec3 at = pose->position;
  const lvl::PlayerLink& link = *r.level.player_link;
  if (const lvl::LevelEntity* rec = lvl::level_entity_record(r.level, link.ent); rec && rec->classname == "misc_turret") {
    const auto* mover = world.get<movement::Mover>(player);
    // On a turret the linked point is where the eye belongs, so the feet go one eye height lower:
    // 1.524 / 0.0254 is 60 level units.
    at[2] -= (mover ? mover->eye_height : 1.524f) / kInch;
  }
  if (auto* tf = world.get_mut<eng::Transform>(player)) tf->translation = level_to_game(at);
  std::pair<std::uint64_t, std::optional<std::string>> identity{link.ent, link.tag};
  // Another entity or another tag counts as a new link and starts with a centred view, so the look
  // gathered on the old one is not carried over.
  if (r.link_view.link != identity) {
    r.link_view = {};
    r.link_view.link = identity;
  }
  if (auto* view = world.get_mut<movement::ViewAngles>(player)) {
    const auto [yaw, pitch] = link_view_step(r.link_view, *pose, {view->yaw, view->pitch});
    view->yaw = yaw;
    view->pitch = pitch;
  }
}

// The frame's presses as the scripts' commands: the use key, the pad's use
// button (and a forced use press) run the level's use action first; the
// forced commands follow the player's own.
void player_commands(eng::World& world, LevelRunner& r, eng::Entity player) {
  // Takes the first player input found and ignores further ones. With none, the keyboard and
  // forced commands still work.
  const splitscreen::PlayerInput* input = nullptr;
  for (auto [e, in] : world.query<const splitscreen::PlayerInput>()) {
    input = &in;
    break;
  }
  const commands::PadButtons* pad = input ? commands::player_pad_buttons(world, *input) : nullptr;
  const auto* keys = world.try_resource<eng::ButtonInput<eng::KeyCode>>();
  const input::ForcedInput& forced = input::forced_input(world);
  const bool use = (keys && keys->just_pressed(eng::KeyCode::KeyF)) || commands::pad_use_pressed(pad) || forced.use;
  // Runs before the commands are built, so a turret is mounted or left before they are applied.
  if (use) lvl::level_mount_turret(r.level, r.vm);
  std::vector<std::string> cmds = commands::input_commands(use, input, pad);
  cmds.insert(cmds.end(), forced.commands.begin(), forced.commands.end());
  if (cmds.empty()) return;
  // Without a transform or view angles the commands still run, from 60 units above the level's
  // origin, looking along its y axis.
  lvl::Vec3 eye{}, facing{0, 1, 0};
  if (const auto* tf = world.get<eng::Transform>(player)) eye = game_to_level(tf->translation);
  eye[2] += 60.0f;
  if (const auto* view = world.get<movement::ViewAngles>(player)) facing = commands::level_facing(view->yaw, view->pitch);
  commands::apply_commands(r, cmds, eye, facing, forced.commands_cycle_guns);
}

}  // namespace

// Turns the free look into an offset from the link's own direction and clamps that. Say the link
// faces level yaw 90 with 45 degrees to each side, and the last view was 0: a look of 1.0 radian
// is an offset of 1.0, is cut to 0.785 and comes back as yaw 0.785.
std::pair<float, float> link_view_step(LevelRunner::LinkView& view, const PlayerLinkPose& pose,
                                       std::pair<float, float> look) {
  if (view.last_view) {
    // Only the change since the view returned last time is added. A turning entity therefore
    // carries the view along without using up the limits, and the first call, with no last view,
    // starts centred.
    view.yaw_offset += look.first - view.last_view->first;
    view.pitch_offset += look.second - view.last_view->second;
  }
  // Limits that are not numbers, or cross, must not stop the game: they leave the offset as it is.
  auto clamp = [](float v, float lo, float hi) {
    if (!(lo <= hi)) return v;
    return std::min(std::max(v, lo), hi);
  };
  view.yaw_offset = clamp(view.yaw_offset, -pose.right * kDegToRad, pose.left * kDegToRad);
  view.pitch_offset = clamp(view.pitch_offset, -pose.bottom * kDegToRad, pose.top * kDegToRad);
  const float yaw = (pose.angles[1] - 90.0f) * kDegToRad + view.yaw_offset;
  const float pitch = view.pitch_offset - pose.angles[0] * kDegToRad;
  view.last_view = std::pair{yaw, pitch};
  return {yaw, pitch};
}

// A look along game -z gives level yaw 90 and pitch 0, and looking up gives a negative pitch, as
// level angles are signed.
lvl::Vec3 turret_angles_for(glm::vec3 f) {
  // Game axes (x, y up, z back) into the level's (x, y, z up).
  const float fx = f.x, fy = -f.z, fz = f.y;
  return {-std::atan2(fz, std::hypot(fx, fy)) * kRadToDeg, std::atan2(fy, fx) * kRadToDeg, 0.0f};
}

float turret_fire_interval(const lvl::LevelState& level, const std::string& weapon) {
  const auto it = level.weapon_defs.find(base::to_ascii_lower(weapon));
  // An unknown weapon fires four times a second, and no weapon faster than twenty times.
  if (it == level.weapon_defs.end()) return 0.25f;
  return std::max(it->second.fire_time, 0.05f);
}

void campaign_player_turret_fire(eng::World& world) {
  static constexpr const char* kLocationNames[] = {"Head", "Neck", "Torso", "TorsoLower", "Legs"};
  auto* host = world.try_resource_mut<ScriptRunnerState>();
  if (!host || !host->runner) return;
  LevelRunner& r = *host->runner;
  const auto manned = lvl::level_player_vehicle(r.level, r.vm);
  // When no turret is manned, the flag saved at mounting is put back once. The marker 2 then keeps
  // later frames from overwriting what others set.
  if (!manned) {
    if (r.saved_gun_hidden != 2) set_campaign_flag(world, &CampaignFlags::gun_hidden, r.saved_gun_hidden == 1);
    r.saved_gun_hidden = 2;
    return;
  }
  const auto& [vehicle, weapon] = *manned;
  // First frame on the turret: the present flag is saved before it is forced on, so that leaving
  // restores the earlier state.
  if (r.saved_gun_hidden == 2) {
    r.saved_gun_hidden = campaign_active(world) && campaign_flags(world).gun_hidden ? 1 : 0;
    set_campaign_flag(world, &CampaignFlags::gun_hidden, true);
    eng::log::info("campaign: the player mans {} on vehicle {}", weapon, vehicle);
  }
  const std::optional<eng::GlobalTransform> camera = campaign_camera(world);
  const lvl::LevelEntity* rec = lvl::level_entity_record(r.level, vehicle);
  // Turns the turret with the camera on every call, not just while firing. Its origin is passed
  // back as it is.
  if (camera && rec && rec->classname == "misc_turret")
    lvl::level_set_entity_pose(r.level, vehicle, rec->origin, turret_angles_for(camera->forward()));

  if (!campaign_fire_held(world)) return;
  const double now = level_clock(world.resource<eng::Time>(), r);
  if (now < r.next_turret_shot) return;
  // Counted from now and not from the planned time, so a pause in firing builds up no shots to
  // catch up on, and one call fires at most once.
  r.next_turret_shot = now + turret_fire_interval(r.level, weapon);
  // The scripts hear of the shot before the camera is checked, so they are told even when no ray
  // can be cast.
  lvl::level_notify_turret_fire(r.vm, vehicle);
  if (!camera) return;

  std::optional<eng::Entity> player;
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer>{})) player = e;
  const glm::vec3 origin = camera->translation(), dir = camera->forward();
  // 8000 level units. If nothing is struck, the impact stays at the end of this range, and an
  // exploding round goes off there.
  constexpr float kRange = 203.2f;
  std::optional<combat::Hitbox> struck;
  glm::vec3 impact = origin + dir * kRange;
  if (const auto hit = campaign_camera_ray(world, origin, dir, kRange)) {
    impact = hit->point;
    struck = hit->hitbox;
  }
  const auto def = r.level.weapon_defs.find(base::to_ascii_lower(weapon));
  if (def == r.level.weapon_defs.end()) return;
  const auto use_it = r.weapon_player_use.find(def->first);
  const WeaponPlayerUse use = use_it != r.weapon_player_use.end() ? use_it->second : WeaponPlayerUse{};
  const TurretSounds sounds = turret_sounds(use);
  if (!sounds.fire.empty()) world.resource_mut<audio::Sfx>().play(sounds.fire);
  const std::optional<lvl::Explosion>& boom = def->second.explosion;
  // Without a blast radius of at least 1 the round is a bullet and harms only the pawn whose hit
  // box was struck. Otherwise the blast below deals the damage around the impact.
  if (!boom || boom->radius < 1) {
    if (!struck) return;
    if (input::forced_input(world).fire) {
      const auto id = r.script_ents.find(struck->pawn);
      eng::log::info("campaign: {} struck {} ({})", weapon,
                     id == r.script_ents.end() ? std::string("None") : fmt::format("Some({})", id->second),
                     kLocationNames[static_cast<std::size_t>(struck->location) % 5]);
    }
    // The damage carries this fixed weapon name whatever turret is manned, with the player as
    // attacker.
    world.send(combat::Damage{struck->pawn, "saw_mp", player, turret_bullet_damage(use), struck->location});
    return;
  }
  const std::string effect = boom->fx.empty() ? std::string("explosions/grenadeexp_default") : boom->fx;
  fx::fx_queue_play(world, effect, fx::effect_transform(impact, -dir, 0.0f));
  const std::string blast = !boom->sound.empty() ? boom->sound : sounds.blast;
  if (!blast.empty()) world.resource_mut<audio::Sfx>().play(blast, impact);
  // The larger value is passed as the inner damage, so the blast weakens with distance even if a
  // definition lists the two the other way round.
  lvl::level_radius_damage_player(r.level, r.vm, game_to_level(impact), boom->radius,
                                  std::max(boom->inner, boom->outer), std::min(boom->inner, boom->outer));
}

// Looks through the whole batch before any request is carried out, so an attach call queued behind
// an actor's spawn still reaches spawn_actor. Models keep their call order, and names without the
// "weapon_" prefix are left out.
AttachedWeaponModels attached_weapon_models(std::span<const lvl::LevelRequest> requests) {
  AttachedWeaponModels out;
  for (const lvl::LevelRequest& request : requests) {
    const auto* c = std::get_if<lvl::req::Call>(&request);
    if (!c || c->name != "attach" || c->args.empty()) continue;
    const lsc::ScriptValue& model = c->args[0];
    if (!model.is(lsc::ValueTag::Str) && !model.is(lsc::ValueTag::IStr)) continue;
    std::string name = lsc::vm_value_to_text(model);
    if (name.starts_with("weapon_")) out[c->ent].push_back(std::move(name));
  }
  return out;
}

bool drain_level_requests(eng::World& world, LevelRunner& r, eng::Entity player, Campaign* campaign,
                          std::span<const lvl::LevelRequest> requests, float now) {
  // Weapon models named for actors that get no pawn this frame are dropped with the map.
  AttachedWeaponModels attached = attached_weapon_models(requests);
  bool won = false;
  for (const lvl::LevelRequest& request : requests) {
    eng::log::debug("script: {}", lvl::level_request_debug(request));
    // Goes on after a win, so the requests queued behind it still take effect. Without a campaign
    // the requests are logged and otherwise dropped.
    if (campaign && carry_out(world, r, player, *campaign, request, attached, now)) won = true;
  }
  return won;
}

// Linked actors, and every actor not walking to a goal while the level moves
// them, stand where their records are; linked ones do not walk. A dead
// actor's pawn stops where it fell: its goal is dropped, its input let go and
// it is frozen, so no walk or stale input carries the body on.
void actors_follow_records(eng::World& world, LevelRunner& r, Campaign* campaign) {
  for (const auto& [id, pawn] : r.ent_by_id) {
    const lvl::LevelEntity* rec = lvl::level_entity_record(r.level, id);
    if (!world.is_alive(pawn)) continue;
    if (rec && !rec->alive) {
      // A level actor dies in the level, whether its pawn fell to the game's
      // damage or the level's own record gave out first: the player's kill
      // when he hurt it and it was of the other side, counted once.
      if (campaign && r.hostile_actors.contains(id) && r.hurt_by_player.contains(id) && r.kills_counted.insert(id).second)
        ++campaign->kills;
      if (world.has<Goal>(pawn)) world.commands().remove<Goal>(pawn);
      // Tested first so that a body already frozen is not given the component again in every
      // frame.
      if (!world.has<movement::Frozen>(pawn)) world.commands().insert(pawn, movement::Frozen{});
      if (auto* input = world.get<movement::MoveInput>(pawn);
          input && (input->forward != 0.0f || input->right != 0.0f || input->sprint)) {
        auto* held_input = world.get_mut<movement::MoveInput>(pawn);
        held_input->forward = held_input->right = 0.0f;
        held_input->sprint = false;
      }
      continue;
    }
    const bool held = rec && rec->link;
    // Adds or removes the marker only when the link state has changed since the last frame.
    if (held != world.has<HeldByLink>(pawn)) {
      if (held) world.commands().insert(pawn, HeldByLink{});
      else world.commands().remove<HeldByLink>(pawn);
    }
    // Pawns walking to a goal lead their records in mirror_into_level and must not be set back
    // here, unless a link holds them. Pawns without a record are left alone.
    if (!rec || !(held || (r.level_actors && !world.has<Goal>(pawn)))) continue;
    if (auto* tf = world.get_mut<eng::Transform>(pawn)) {
      tf->translation = level_to_game(rec->origin);
      tf->translation.y += kInch;
    }
    // Facing follows the record only while the level runs the actors; otherwise a linked pawn
    // keeps its own view.
    if (r.level_actors)
      if (auto* view = world.get_mut<movement::ViewAngles>(pawn)) view->yaw = (rec->angles[1] - 90.0f) * kDegToRad;
  }
}

void place_player(lvl::LevelState& level, const std::array<float, 4>& at) {
  // Queued as the calls a script would make, so player_call applies the same conversion and
  // one-inch lift. The four numbers are x, y, z and yaw, and the pitch is levelled.
  level.requests.push_back(lvl::req::Call{lvl::PLAYER_ID, "setorigin", {lsc::ScriptValue::of_vector(at[0], at[1], at[2])}});
  level.requests.push_back(lvl::req::Call{lvl::PLAYER_ID, "setplayerangles", {lsc::ScriptValue::of_vector(0, at[3], 0)}});
  eng::log::info("campaign: placed the player at [{}]", fmt::join(at, ", "));
}

void run_level_scripts(eng::World& world) {
  auto& host = world.resource_mut<ScriptRunnerState>();
  if (!host.runner) return;
  LevelRunner& r = *host.runner;
  std::optional<eng::Entity> player;
  std::size_t players = 0;
  for (auto [e, tf, view] : world.query<const eng::Transform, const movement::ViewAngles>(eng::With<movement::LocalPlayer>{})) {
    player = e;
    ++players;
  }
  // Scripts run only with exactly one local player. With none or several the level stands still
  // for this frame and its requests stay queued.
  if (players != 1) return;
  const float now = world.resource<eng::Time>().elapsed_secs();
  const double t = level_clock(world.resource<eng::Time>(), r);

  // Game state goes in first, then the player's commands, menu answers and sight results, so the
  // step below works on this frame's input throughout.
  mirror_into_level(world, r, *player);
  player_commands(world, r, *player);
  for (const std::string& response : input::forced_input(world).menu_responses)
    lvl::level_menu_response(r.level, r.vm, "", response);
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  answer_sight_tests(r, spatial);
  {
    PhysicsTrace tracer(spatial);
    // The ray casts are lent for the length of this block only. Both the level's thinking and the
    // script machine need them, so both calls must stay inside it.
    lvl::TraceLend lend(&tracer);
    lvl::level_think_frame(r.level, r.vm, t);
    lsc::vm::vm_run_frame(r.vm, r.level, t);
  }
  auto* campaign = world.try_resource_mut<Campaign>();
  if (campaign) campaign->use_hint = lvl::level_use_trigger_hint(r.level);
  {
    const auto& d = r.level.dvars;
    const auto compass = d.find("compass"), ammo = d.find("ammocounterhide");
    // The HUD is hidden only when the scripts have set both variables; one of them alone, or one
    // that is missing, leaves it shown.
    set_campaign_flag(world, &CampaignFlags::hud_hidden,
                      compass != d.end() && compass->second == "0" && ammo != d.end() && ammo->second == "1");
  }

  for (const std::array<float, 4>& at : input::forced_input(world).placements) place_player(r.level, at);
  // Taken out as a whole after the forced placements were added. Requests that arise while these
  // are carried out go into the level's queue and wait for the next frame.
  const std::vector<lvl::LevelRequest> requests = r.level.requests.take();
  if (drain_level_requests(world, r, *player, campaign, requests, now)) campaign_progress_save(r.level.dvars);
  if (r.guns_changed) {
    // Cleared even when the list is empty and nothing is rebuilt; the next gun call sets it again.
    r.guns_changed = false;
    if (!r.guns.empty() && campaign) rebuild_player_class(world, r, *player, campaign->mission);
  }
  // Link and record positions are applied last, so they win over any move made by this frame's
  // requests.
  hold_player_link(world, r, *player);
  actors_follow_records(world, r, campaign);
}

std::optional<std::string> actor_weapon_model(const lvl::LevelState& level,
                                              std::map<std::string, std::optional<std::string>>& cache,
                                              std::string_view weapon) {
  // Looks each weapon up once per lower-case name. A weapon without a model is remembered as none
  // too, so the cache must not outlive the level's weapon definitions.
  const std::string key = base::to_ascii_lower(weapon);
  if (key.empty() || key == "none") return std::nullopt;
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  std::optional<std::string> model;
  if (const auto def = level.weapon_defs.find(key); def != level.weapon_defs.end() && !def->second.model.empty())
    model = def->second.model;
  cache.emplace(key, model);
  return model;
}

std::string_view damage_location_name(std::uint8_t location) {
  static constexpr std::string_view kNames[] = {"head", "neck", "torso_upper", "torso_lower", "left_leg_upper"};
  // Numbers past the list count as the upper torso: 0 is "head", 4 is "left_leg_upper" and 9 is
  // "torso_upper".
  return location < std::size(kNames) ? kNames[location] : kNames[2];
}

namespace {

// The stage trace's line of the player: where he stands, his eye height and
// the main camera, in level inches.
void stage_trace_player(const eng::World& world, eng::Entity player) {
  // Without a mover the eye height falls back to 1.524, shown as 60.0 level units.
  const auto* tf = world.get<eng::Transform>(player);
  if (!tf) return;
  const auto inches = [](const lvl::Vec3& v) {
    return fmt::format("({}, {}, {})", std::lround(v[0]), std::lround(v[1]), std::lround(v[2]));
  };
  const auto* mover = world.get<movement::Mover>(player);
  std::string camera = "None";
  for (auto [e, cam] : world.query<const eng::GlobalTransform>(eng::With<player::MainCamera>{})) {
    camera = "Some" + inches(game_to_level(cam.translation()));
    break;
  }
  eng::log::info("stage: player at {} eye {:.1f} camera {}", inches(game_to_level(tf->translation)),
                 (mover ? mover->eye_height : 1.524f) / kInch, camera);
}

}  // namespace

void run_script_runtime(eng::World& world) {
  auto& host = world.resource_mut<ScriptRunnerState>();
  if (!host.runner) return;
  LevelRunner& r = *host.runner;
  const auto& time = world.resource<eng::Time>();
  const double t = level_clock(time, r);

  std::optional<eng::Entity> player;
  std::size_t players = 0;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) {
    player = e;
    ++players;
  }
  // Damage the game did to staged models becomes level damage.
  for (const combat::Damage& d : world.read<combat::Damage>()) {
    std::optional<std::uint64_t> id;
    // Searches the map by its value, since the damage names the game entity and the level wants
    // its id. Victims that are no staged models are skipped here; pawns pass their losses on
    // through mirror_into_level.
    for (const auto& [level_id, staged] : r.model_ents)
      if (staged == d.victim) id = level_id;
    if (!id) continue;
    const lvl::LevelEntity* victim = lvl::level_entity_record(r.level, *id);
    if (!victim) continue;
    std::optional<std::uint64_t> attacker;
    lvl::Vec3 dir{};
    // Only the player is passed on as attacker. The direction then runs level from him to the
    // victim; for other attackers it stays zero.
    if (player && d.attacker && *d.attacker == *player) {
      attacker = lvl::PLAYER_ID;
      if (const lvl::LevelEntity* p = lvl::level_entity_record(r.level, lvl::PLAYER_ID))
        dir = {victim->origin[0] - p->origin[0], victim->origin[1] - p->origin[1], 0};
    }
    // The exact point of the hit is not known here, so 48 units above the victim's feet stands in
    // for it.
    const lvl::Vec3 point = {victim->origin[0], victim->origin[1], victim->origin[2] + 48};
    if (attacker) r.hurt_by_player.insert(*id);
    lvl::level_damage_entity(r.level, r.vm, *id, saturate_i32(std::round(d.amount)), attacker, dir, point,
                             damage_location_name(static_cast<std::uint8_t>(d.location)));
  }
  // Hit boxes of staged actors that died or went away.
  {
    // Turned round once, so each hit box finds its owner without a search. Boxes whose owner is no
    // longer in the map are not touched here.
    std::map<eng::Entity, std::uint64_t> owners;
    for (const auto& [level_id, staged] : r.model_ents) owners[staged] = level_id;
    eng::Commands cmds = world.commands();
    for (auto [e, hb] : world.query<const stage::StageHitbox>()) {
      const auto owner = owners.find(hb.owner);
      if (owner == owners.end()) continue;
      const lvl::LevelEntity* rec = lvl::level_entity_record(r.level, owner->second);
      if (!rec || !rec->alive) cmds.despawn(e);
    }
  }
  if (summary_due(t, time.delta_secs()))
    for (const std::string& line : script_summary_lines(r, t)) eng::log::info("{}", line);
  // The gun each actor holds, as a model for the stage.
  std::unordered_map<std::uint64_t, std::string> weapon_models;
  for (const lvl::LevelEntity& rec : r.level.entities) {
    // Actors whose weapon field holds no string, or names a weapon without a model, get no entry
    // and so no gun on the stage.
    if (rec.kind != lvl::EntityKind::Actor) continue;
    const auto obj = lsc::vm::vm_entity_object(r.vm, rec.id);
    if (!obj) continue;
    const lsc::ScriptValue w = lsc::vm::vm_get_field(r.vm, *obj, "weapon");
    if (!w.is(lsc::ValueTag::Str) && !w.is(lsc::ValueTag::IStr)) continue;
    if (auto model = actor_weapon_model(r.level, r.weapon_models, lsc::vm_value_to_text(w)))
      weapon_models.emplace(rec.id, std::move(*model));
  }
  // The stage is brought up to date first, because actor_bodies_sync decides from the staged
  // models which pawn bodies to hide.
  stage::stage_sync(world, r.level, r.model_ents, *r.clips, weapon_models, t, time.delta_secs());
  actor_bodies_sync(world, r.ent_by_id, r.model_ents);
  // True when the level clock has passed a half second since the last frame: from 1.49 to 1.51 the
  // doubled value goes from 2 to 3. The line therefore appears about twice a second.
  if (players == 1 && base::env_present("TARNWICK_STAGE_TRACE") &&
      std::floor(2 * t) != std::floor(2 * (t - time.delta_secs())))
    stage_trace_player(world, *player);
}

}  // namespace campaign::script
