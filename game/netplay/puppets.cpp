/*
 * Keeps a guest's copies of remote pawns in step with the host's snapshots and turns the host's
 * health figures into hit markers. sync_puppets poses the puppets at a render tick behind the
 * newest snapshot, collects what changed, applies it after the query, then spawns puppets for
 * pawns that have none. confirm_puppet_hits queues this guest's hits and sends HitConfirmed when a
 * later snapshot shows lower health. Both work on GuestState, which holds the newest snapshot, the
 * pawn table and the waiting hits.
 */
#include "game/netplay/netplay.hpp"
#include "game/netplay/frame_helpers.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/bots/bot.hpp"
#include "game/collision/collision.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/hitbox.hpp"
#include "game/combat/live_grenade.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/combat/spawn.hpp"
#include "game/content/content.hpp"
#include "game/cover/cover.hpp"
#include "game/explosives/explosives.hpp"
#include "game/grenades/grenades.hpp"
#include "game/gunmodel/text_filters.hpp"
#include "game/killcam/killcam.hpp"
#include "game/killstreaks/airstrike.hpp"
#include "game/killstreaks/carepackage.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/killstreaks/sentry.hpp"
#include "game/loadout/loadout.hpp"
#include "game/loadout/stats.hpp"
#include "game/match/fill_in.hpp"
#include "game/match/match.hpp"
#include "game/match/records/objectives.hpp"
#include "game/match/records/role.hpp"
#include "game/modes/koth.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/movement/net_posed.hpp"
#include "game/netplay/chat.hpp"
#include "game/netplay/graph.hpp"
#include "game/netplay/guest_class.hpp"
#include "game/netplay/join_in_progress.hpp"
#include "game/netplay/mirrors.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/netplay/predict.hpp"
#include "game/netplay/records.hpp"
#include "game/netplay/relays.hpp"
#include "game/netplay/streaks.hpp"
#include "game/netplay/tunables.hpp"
#include "game/netplay/world_events.hpp"
#include "game/netplay/world_state.hpp"
#include "game/thirdperson/records/body.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/award.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/killstreaks/records/helicopter.hpp"
#include "game/killstreaks/records/streaks.hpp"
#include "game/weapons/fire.hpp"
#include "game/weapons/record.hpp"
#include "game/weapons/rewind.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/spread.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/records.hpp"
#include "multiplayer/transport/timers.hpp"

namespace netplay {

namespace mp = multiplayer::protocol;
using multiplayer::protocol::PawnInfo;

// Existing puppets are posed from the ring at the delayed tick, while new ones are spawned from
// the newest snapshot. Shots, cover and death are found by comparing the sample with what the
// puppet carries, so a change acts once.
void sync_puppets(eng::World& world) {
  const float dt = real_dt(world), now = real_now(world);
  auto& guest = world.resource_mut<GuestState>();
  if (!guest.latest) return;
  // The delay comes first, since the render tick is steered by it: newest tick 100 and delay 3
  // give 97.
  update_delay(guest.clock, guest.stream, dt);
  const float extrapolate = update_render_tick(guest.clock, guest.latest->tick, dt);
  const float r = *guest.clock.render_tick;
  const float n = static_cast<float>(guest.latest->tick);
  // The tick is split for the ring: 97.25 gives tick 97 and fraction 0.25. 4294967040 is the
  // largest float below 2^32; a larger one would not fit the cast, which is undefined in C++.
  const std::uint32_t whole = r <= 0 ? 0 : r >= 4294967040.0f ? 4294967295u : static_cast<std::uint32_t>(std::floor(r));
  const float fraction = r - std::trunc(r);
  std::vector<std::uint16_t> seen;
  std::vector<eng::Entity> dead_now, alive_now;
  std::vector<std::pair<eng::Entity, std::string>> rearm;
  std::vector<std::pair<eng::Entity, bool>> cover_taken;  // with the cover's side (high cover)
  std::vector<eng::Entity> cover_left;
  std::vector<std::pair<eng::Entity, combat::Pawn>> roster;  // the pawn table's name, score and team
  struct Fired {
    eng::Entity puppet;
    std::uint32_t count;
    glm::vec3 origin, end;
  };
  std::vector<Fired> fired;
  for (auto [e, puppet, tf, mover, view, id, health, dead, in_cover, trigger, visibility] :
       world.query<eng::Mut<Puppet>, eng::Mut<eng::Transform>, eng::Mut<movement::Mover>,
                   eng::Mut<movement::ViewAngles>, eng::Mut<NetIdentity>, eng::Mut<combat::Health>*,
                   const movement::Dead*, const cover::InCover*, eng::Mut<weapons::WeaponInput>*,
                   eng::Mut<eng::Visibility>*>()) {
    // Noted before the sample is looked for: a puppet with no sample keeps its last pose and must
    // not be spawned a second time below.
    seen.push_back(puppet.id);
    auto sample = snapshot_buffer_sample(guest.ring, puppet.id, whole, fraction);
    if (!sample) continue;
    glm::vec3 pos(sample->position[0], sample->position[1], sample->position[2]);
    const bool is_dead = dead_of(*sample) != 0;
    // Past the newest snapshot a living pawn coasts on its last velocity: 6 m/s over 9 ticks moves
    // it 6 * 9 / 60 = 0.9 m. Height stays as sampled, so a jump or fall is not carried on.
    if (r > n && !is_dead) {
      pos.x += sample->velocity[0] * extrapolate / 60.0f;
      pos.z += sample->velocity[2] * extrapolate / 60.0f;
    }
    // A puppet first seen dead stays hidden until it lives.
    if (!is_dead && !puppet.shown) {
      puppet.shown = true;
      if (visibility) *visibility = eng::Visibility::Inherited;
    }
    if (auto it = guest.pawn_table.find(puppet.id); it != guest.pawn_table.end()) {
      id.name = it->second.name;
      id.kills = it->second.kills;
      id.deaths = it->second.deaths;
      roster.emplace_back(e, combat::Pawn{.name = it->second.name,
                                          .kills = it->second.kills,
                                          .deaths = it->second.deaths,
                                          .team = it->second.team == 1 ? match::Team::Axis : match::Team::Allies});
      if (it->second.weapon != puppet.weapon) {
        // The spec is recorded before it is built, so one that does not build is tried once per
        // change and not on each frame.
        puppet.weapon = it->second.weapon;
        rearm.emplace_back(e, puppet.weapon);
      }
    }
    tf.translation = pos;
    tf.rotation = yaw_rotation(sample->yaw);
    mover.velocity = {sample->velocity[0], sample->velocity[1], sample->velocity[2]};
    mover.stance = stance_of(*sample) == 1 ? 1 : stance_of(*sample) == 2 ? 2 : 0;
    mover.sprinting = (sample->flags & pawn_flag::kSprinting) != 0;
    mover.on_ground = (sample->flags & pawn_flag::kOnGround) != 0;
    view = {sample->yaw, sample->pitch};
    id.health = health_of(*sample);
    // The host's word is the only one on a puppet's health (combat leaves
    // the net-posed bodies alone), read by the tags, the HUD and the killcam.
    if (health && health->hp != id.health) health->hp = id.health;
    if (trigger) trigger->aim = (sample->flags & pawn_flag::kAim) != 0;
    // The host's shot count went up: one shot message for this frame's
    // shots; a jump of 32 or more is a resynchronisation, not shots.
    if (const std::uint8_t diff = static_cast<std::uint8_t>(shots_of(*sample) - puppet.shots);
        !is_dead && diff != 0 && diff < 32) {
      // The shot starts at eye height, at least 1 m up, and runs 60 m along -z, turned by pitch
      // first and then by yaw.
      const glm::vec3 origin = pos + glm::vec3(0.0f, std::max(mover.eye_height, 1.0f), 0.0f);
      const glm::quat aim = yaw_rotation(sample->yaw) * glm::angleAxis(sample->pitch, glm::vec3(1, 0, 0));
      fired.push_back({e, diff, origin, origin + aim * glm::vec3(0.0f, 0.0f, -60.0f)});
    }
    // Cover as the host has it: taken once while the living pawn is in cover
    // there, left as soon as it is not (or dies).
    const bool covered = (sample->flags & pawn_flag::kInCover) != 0 && !is_dead;
    // in_cover is the puppet's own component, so these two branches act on a change alone; a flag
    // that stays the same adds no command and no log line.
    if (covered && !in_cover) {
      eng::log::info("netplay: puppet {} takes cover", puppet.id);
      cover_taken.emplace_back(e, (sample->flags & pawn_flag::kCoverSide) != 0);
    } else if (!covered && in_cover) {
      eng::log::info("netplay: puppet {} leaves cover", puppet.id);
      cover_left.push_back(e);
    }
    if (is_dead && !dead) dead_now.push_back(e);
    if (!is_dead && dead) alive_now.push_back(e);
    // The count is taken over from dead pawns and large jumps too, so that shots passed over now
    // are not fired later.
    puppet.shots = shots_of(*sample);
  }
  // A weapon that does not build here keeps the one the puppet holds.
  const content::Content* catalogue = world.try_resource<content::Content>();
  for (const auto& [e, spec] : rearm) {
    weapons::WeaponRef stats = puppet_weapon(catalogue, spec);
    if (!stats) continue;
    // Only the stats are swapped in a state that exists; its shot count and other fields carry on.
    if (weapons::WeaponState* state = world.get_mut<weapons::WeaponState>(e)) state->stats = std::move(stats);
    else world.commands().insert(e, loadout::weapon_slot_from_stats(std::move(stats), false));
  }
  for (const auto& [e, from_table] : roster) {
    const combat::Pawn* pawn = world.get<combat::Pawn>(e);
    if (!pawn || (pawn->name == from_table.name && pawn->kills == from_table.kills &&
                  pawn->deaths == from_table.deaths && pawn->team == from_table.team))
      continue;
    combat::Pawn* out = world.get_mut<combat::Pawn>(e);
    out->name = from_table.name;
    out->kills = from_table.kills;
    out->deaths = from_table.deaths;
    out->team = from_table.team;
  }
  // The shot ends 60 m out along the aim, or at the first wall or prop on
  // the way, so that what reads shots (glass, charges, effects) sees no shot
  // through walls.
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  for (Fired& f : fired) {
    const glm::vec3 dir = glm::normalize(f.end - f.origin);
    // Hit boxes are masked out, so they do not stop the ray. dir has unit length, so the hit
    // distance can scale it directly.
    if (auto hit = spatial.cast_ray(eng::physics::Ray{f.origin, dir, 60.0f, true},
                                    eng::physics::QueryFilter::layers(weapons::kShotMask & ~combat::kHitboxLayer)))
      f.end = f.origin + dir * hit->distance;
  }
  for (const Fired& f : fired) {
    weapons::WeaponState* state = world.get_mut<weapons::WeaponState>(f.puppet);
    // One message stands for all the frame's shots, while the counter takes the full number: 3 new
    // shots add 3 and send one. A puppet without a weapon state sends a shot with no weapon.
    if (state) state->shots += f.count;
    weapons::ShotFired shot;
    shot.weapon = state ? state->stats : nullptr;
    shot.shooter = f.puppet;
    shot.origin = f.origin;
    shot.impact = f.end;
    shot.normal = glm::vec3(0.0f);
    world.send(shot);
  }
  for (const auto& [e, high] : cover_taken) {
    cover::InCover c;
    c.since = now;
    c.high = high;
    world.commands().insert(e, c);
  }
  for (eng::Entity e : cover_left) world.commands().remove<cover::InCover>(e);
  for (eng::Entity e : dead_now) world.commands().insert(e, waiting_dead());
  for (eng::Entity e : alive_now) world.commands().remove<movement::Dead>(e);
  // Pawns the query did not meet get a body here. The guest's own is left out, and one with no
  // table row waits for it, as name, team and weapon come from there.
  for (const PawnState& p : guest.latest->pawns) {
    if (std::find(seen.begin(), seen.end(), p.id) != seen.end()) continue;
    if (guest.own_pawn && *guest.own_pawn == p.id) continue;
    auto info = guest.pawn_table.find(p.id);
    if (info == guest.pawn_table.end()) continue;
    // A pawn body like every other (its hit boxes take this guest's shots
    // for what is seen of them), posed and judged by the host alone.
    const bool dead = dead_of(p) != 0;
    const match::Team team = info->second.team == 1 ? match::Team::Axis : match::Team::Allies;
    eng::Commands commands = world.commands();
    const eng::Entity e =
        combat::spawn_pawn(commands, info->second.name, team, {p.position[0], p.position[1], p.position[2], p.yaw});
    auto tf = eng::Transform::from_xyz(p.position[0], p.position[1], p.position[2]);
    tf.rotation = yaw_rotation(p.yaw);
    auto spawned = commands.entity(e);
    // The puppet starts with the host's present shot count, so a pawn first met at 40 shots does
    // not fire them. shown agrees with the visibility, which lets the first living sample reveal a
    // pawn met dead.
    spawned.insert(tf, combat::Health{static_cast<float>(health_of(p)), -100.0f}, movement::ViewAngles{p.yaw, p.pitch},
                   NetIdentity{p.id, info->second.name, info->second.kills, info->second.deaths,
                               static_cast<float>(health_of(p))},
                   movement::Frozen{}, weapons::WeaponInput{}, dead ? eng::Visibility::Hidden : eng::Visibility::Inherited,
                   Puppet{info->second.weapon, p.id, !dead, shots_of(p)});
    if (dead) spawned.insert(waiting_dead());
    if (weapons::WeaponRef stats = puppet_weapon(catalogue, info->second.weapon))
      spawned.insert(loadout::weapon_slot_from_stats(std::move(stats), false));
  }
}

// Ages each waiting hit, drops those past the wait and returns, oldest first, the headshot flag of
// those whose pawn is now below the health marked for it. A hit at exactly kHitConfirmWait still
// counts.
std::vector<bool> take_confirmed_hits(std::vector<PendingHit>& pending, std::span<const PawnState> pawns, float frame) {
  // A frame that is not finite counts as the longest allowed and a negative one as 0, so the wait
  // cannot turn into NaN or run backwards.
  const float counted = std::isfinite(frame) ? std::clamp(frame, 0.0f, kMaxSilentFrame) : kMaxSilentFrame;
  std::vector<bool> confirmed;
  for (std::size_t i = 0; i < pending.size();) {
    PendingHit& hit = pending[i];
    hit.waited += counted;
    if (!(hit.waited <= kHitConfirmWait)) {
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const auto state = std::find_if(pawns.begin(), pawns.end(), [&](const PawnState& p) { return p.id == hit.id; });
    // A pawn absent from the snapshot proves nothing; the hit stays, with its wait running on.
    if (state == pawns.end()) {
      ++i;
      continue;
    }
    const std::uint8_t health = health_of(*state);
    // The mark follows a health that rose: marked 80, seen 90, a later 85 confirms the hit.
    if (health >= hit.health) {
      hit.health = health;
      ++i;
      continue;
    }
    confirmed.push_back(hit.headshot);
    // One drop confirms one hit. With two hits marked 100 and a health of 70, the first is
    // confirmed and the second now needs less than 70.
    for (std::size_t j = i + 1; j < pending.size(); ++j)
      if (pending[j].id == hit.id) pending[j].health = std::min(pending[j].health, health);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return confirmed;
}

void confirm_puppet_hits(eng::World& world) {
  std::vector<combat::Damage> damage;
  for (const combat::Damage& d : world.read<combat::Damage>()) damage.push_back(d);
  const std::optional<eng::Entity> own = sole_local_pawn(world);
  auto& guest = world.resource_mut<GuestState>();
  // The hits already waiting wait this frame too, whatever it brought: those
  // the host's newest snapshot confirms show; this frame's own hits start
  // their wait after them.
  const float frame = real_dt(world);
  // With no pawn or snapshot to judge by, the empty list lets waiting hits age without confirming
  // any.
  if (!own || !guest.latest) {
    (void)take_confirmed_hits(guest.pending_hits, {}, frame);
    return;
  }
  const std::vector<bool> confirmed = take_confirmed_hits(guest.pending_hits, guest.latest->pawns, frame);
  const combat::Pawn* shooter = world.get<combat::Pawn>(*own);
  const std::uint8_t mode = combat::match_mode(world);
  // The frame's own shots on living enemy puppets (the host's news of a kill
  // comes as damage of no amount, and what the host did to this guest names
  // it as the victim).
  for (const combat::Damage& d : damage) {
    if (d.attacker != own || !(d.amount > 0.0f) || !world.is_alive(d.victim) || world.has<movement::Dead>(d.victim))
      continue;
    const Puppet* puppet = world.get<Puppet>(d.victim);
    const combat::Pawn* victim = world.get<combat::Pawn>(d.victim);
    if (!puppet || !shooter || !victim || combat::same_side(*shooter, *victim, mode)) continue;
    const auto& pawns = guest.latest->pawns;
    const auto state = std::find_if(pawns.begin(), pawns.end(), [&](const PawnState& p) { return p.id == puppet->id; });
    // The puppet is drawn behind the newest snapshot, so it can still look alive when the host has
    // it dead; such a hit is not queued.
    if (state == pawns.end() || dead_of(*state) != 0) continue;
    if (guest.pending_hits.size() >= kMaxPendingHits) guest.pending_hits.erase(guest.pending_hits.begin());
    // The mark is the newest snapshot's health, not what the puppet shows. If it shows 100 while
    // the host is already at 70, a mark of 100 would take that earlier drop for this hit.
    guest.pending_hits.push_back({puppet->id, health_of(*state), 0.0f, d.location == combat::HitLocation::Head});
  }
  for (bool headshot : confirmed) world.send(weapons::HitConfirmed{*own, headshot});
}

// Null means no weapon: the callers then keep the one held or leave the body without a slot. An
// empty spec is answered before the catalogue, which may be null, is passed on.
weapons::WeaponRef puppet_weapon(const content::Content* catalogue, std::string_view spec) {
  if (spec.empty()) return nullptr;
  return build_weapon_from_spec(catalogue, resolve_weapon_spec(catalogue, spec));
}

}  // namespace netplay
