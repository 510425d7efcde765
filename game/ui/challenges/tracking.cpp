/*
 * Follows the local player through a match and turns kills, landings, streak calls and results
 * into named challenge events. Three chained systems run while a match is on: the kill pass, the
 * pass over the player's own state, and the pass for round and match results. Each gathers its
 * events in a local list and appends them to the shared queue that the completion system drains.
 * Their memory is the Tracking resource, and the order matters: the kill pass must use the
 * per-life counters before the state pass clears them, and it stores the objective actors that the
 * result pass reads.
 */
#include "game/ui/challenges/tracking.hpp"
#include "drelk/generic/menu.hpp"
#include "drelk/generic/ui_zone.hpp"
#include "game/hq/hub_flags.hpp"
#include "game/pickups/pickup_set.hpp"
#include "game/state/phase.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/progression/progression_set.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/ascii.hpp"
#include "engine/core/app.hpp"
#include "engine/core/message.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/bots/spectate.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/dead.hpp"
#include "game/combat/match_rules.hpp"
#include "game/combat/pawn.hpp"
#include "game/grenades/grenades.hpp"
#include "game/killstreaks/air_support.hpp"
#include "game/killstreaks/killstreaks.hpp"
#include "game/match/records/match_state.hpp"
#include "game/match/records/objectives.hpp"
#include "game/movement/mover.hpp"
#include "game/perks/last_stand.hpp"
#include "game/player/camera.hpp"
#include "game/player/local_player.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/challenges/challenges.hpp"
#include "game/ui/progression/progression.hpp"
#include "game/ui/assets/handle.hpp"
#include "game/weapons/shot.hpp"
#include "game/weapons/state.hpp"
#include "game/weapons/weapons.hpp"
#include "game/world/load_data.hpp"

namespace ui::challenges {
namespace {

// The weapon class map, built once from the loaded tables and kept for the app.
struct WeaponClasses {
  // No value means not built yet, which is different from a built map without entries.
  std::optional<std::unordered_map<std::string, std::string>> map;
};

// This system's unread messages of type M; none where the type is not registered.
template <class M>
std::vector<M> take(eng::World& world) {
  std::vector<M> out;
  if (!world.try_resource<eng::Messages<M>>()) return out;
  // Copies, so the caller's list does not depend on the message storage while it works on the
  // world.
  for (const M& m : world.read<M>()) out.push_back(m);
  return out;
}

// All three systems return early when this finds no pawn.
std::optional<eng::Entity> local_pawn(const eng::World& world) {
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::With<movement::LocalPlayer>{})) return e;
  return std::nullopt;
}

bool free_for_all(const eng::World& world) { return combat::match_mode(world) == combat::kModeFreeForAll; }

// In free for all, teams mean nothing and only the pawn itself is no enemy; in the other modes the
// whole own team is excluded.
bool enemies(const eng::World& world, const combat::Pawn& a, const combat::Pawn& b) { return free_for_all(world) ? a.id != b.id : a.team != b.team; }

float full_health(const eng::World& world) { return combat::match_hardcore(world) ? 30.0f : 100.0f; }
// About a third of full health: 9.9 of 30 in hardcore, 33 of 100 otherwise. Exactly 33 is not low.
bool low_health(const eng::World& world, float hp) { return hp < (combat::match_hardcore(world) ? 9.9f : 33.0f); }

float now_of(const eng::World& world) {
  const auto* time = world.try_resource<const eng::Time>();
  return time ? time->elapsed_secs() : 0.0f;
}

// Keeps the order of the events. Their strings are moved out, so the caller's list must not be
// used again afterwards.
void queue_all(eng::World& world, std::vector<ChallengeEvent>& events) {
  if (events.empty()) return;
  auto& counts = world.resource_mut<Counts>().events;
  counts.insert(counts.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
}

// The weapon in hand and what the challenges ask of it.
struct InHand {
  // Borrowed from the pawn's WeaponState and null when there is none; an InHand should not be kept
  // beyond the system call that made it.
  const weapons::WeaponStats* stats = nullptr;
  std::string short_name;
  bool pistol = false;
  bool sniper = false;
};

// Returns null until the content holds the stats table, and tries again on each call until then.
// Once built, the map stays through later matches, because reset_tracking replaces only Tracking.
const std::unordered_map<std::string, std::string>* weapon_classes(eng::World& world) {
  auto& classes = world.resource_mut<WeaponClasses>();
  if (!classes.map) {
    const auto* held = world.try_resource<assets::ContentRecord>();
    if (held && held->content)
      if (auto it = held->content->string_tables.find("mp/statstable.csv"); it != held->content->string_tables.end())
        classes.map = weapon_challenge_refs(it->second);
  }
  return classes.map ? &*classes.map : nullptr;
}

InHand in_hand_of(eng::World& world, eng::Entity me) {
  InHand h;
  const auto* state = world.get<weapons::WeaponState>(me);
  h.stats = state ? state->stats.get() : nullptr;
  if (!h.stats) return h;
  h.short_name = weapon_short_name(h.stats->name);
  h.pistol = h.stats->weapon_class == 4;
  const auto* classes = weapon_classes(world);
  // Without a map the iterator is only a placeholder; it may not be compared with an end(), which
  // is why the next line tests classes first.
  const auto it = classes ? classes->find(h.short_name) : std::unordered_map<std::string, std::string>::const_iterator{};
  // A listed weapon is judged by its group alone, so one listed under another group is no sniper
  // even with an overlay. The overlay decides only for weapons the table does not list.
  h.sniper = classes && it != classes->end() ? it->second == "weapon_sniper" : h.stats->overlay.has_value();
  return h;
}

// A counter raised by one, true on the step to exactly n.
bool reaches(std::int32_t& counter, std::int32_t n) { return ++counter == n; }

// The horizontal facing of a pawn, normalised (zero when it has none).
glm::vec2 facing_of(float yaw, float pitch) {
  // Turns the forward direction, negative Z, by the view angles; the height is then dropped and
  // only x and z are kept.
  const glm::vec3 f = player::camera_rotation(yaw, pitch, 0.0f) * glm::vec3(0.0f, 0.0f, -1.0f);
  const glm::vec2 h(f.x, f.z);
  const float len = glm::length(h);
  // A view with no horizontal part has no direction to normalise; zero avoids a division by 0.
  return len > 0.0f ? h / len : glm::vec2(0.0f);
}

// Works in three steps: the messages that describe hits, blasts and landings update Tracking, then
// each kill is judged against it, then the kills of the frame are looked at together. Damage has
// to come before kills, since a kill's weapon and hit location are looked up from the damage.
void challenge_kill_tracking(eng::World& world) {
  const auto me = local_pawn(world);
  const auto damage = take<combat::Damage>(world);
  const auto penetrations = take<weapons::Penetrated>(world);
  const auto went_off = take<grenades::WentOff>(world);
  const auto landings = take<movement::Landed>(world);
  const auto kills = take<combat::Killed>(world);
  // Comes after all the queues are read, so that messages sent while there was no local pawn do
  // not show up as new ones later.
  if (!me) return;
  const float now = now_of(world);
  // Needs no null check, because local_pawn found the entity by its Pawn. It is a copy, so it
  // holds the values from the start of this pass.
  const combat::Pawn mine = *world.get<combat::Pawn>(*me);
  // The weapon held now, not the one held when the shot was fired; this is why kills are compared
  // with its label below.
  const InHand hand = in_hand_of(world, *me);
  const auto* mover = world.get<movement::Mover>(*me);
  const auto* health = world.get<combat::Health>(*me);
  const bool me_dead = world.has<movement::Dead>(*me);
  const bool me_downed = world.has<perks::Downed>(*me);
  const bool me_stunned = world.has<grenades::Stunned>(*me);
  const bool me_flashed = world.has<grenades::Flashed>(*me);
  auto& t = world.resource_mut<Tracking>();
  std::vector<ChallengeEvent> events;
  auto queue = [&](std::string name) { events.push_back({std::move(name), 1}); };

  for (const combat::Damage& d : damage) {
    // Each hit replaces the one before, whoever made it, so a kill is put down to the last damage
    // its victim took.
    t.last_damage[d.victim] = {d.weapon, static_cast<std::uint8_t>(d.location)};
    // Remembers enemies hit with the gun in hand as long as it is no pistol; a pistol kill of one
    // of them then counts as ch_fastswap.
    if (d.attacker && *d.attacker == *me && d.victim != *me && hand.stats && d.weapon == hand.stats->label &&
        !hand.pistol)
      t.fastswap_victims.insert(d.victim);
  }
  // Keeps the time of the latest hit through cover for each victim; a kill less than half a second
  // later counts as ch_xrayvision.
  for (const weapons::Penetrated& p : penetrations)
    if (p.shooter == *me) t.penetration_hits[p.victim] = now;
  for (const grenades::WentOff& g : went_off)
    if (g.thrower == *me && g.kind == 0) t.frag_releases.emplace_back(now, static_cast<std::uint8_t>(g.release));
  // Leaves only releases of the last second, so the last entry, if there is one, belongs to a
  // grenade that has just gone off.
  std::erase_if(t.frag_releases, [&](const auto& r) { return now - r.first >= 1.0f; });
  // A fall of 180 or more opens a landing that is settled later. Dying of it within half a second
  // gives ch_goodbye if the fall was at least 360; living on for longer gives ch_basejump in the
  // state pass.
  for (const movement::Landed& l : landings)
    if (l.pawn == *me && l.fall >= 180.0f) {
      t.big_landing = true;
      t.big_landing_time = now;
      t.big_landing_height = l.fall;
    }

  // The enemies present, alive or dead, and the best kill count among them.
  std::vector<eng::Entity> present;
  std::uint32_t top_kills = 0;
  for (auto [e, pawn] : world.query<const combat::Pawn>())
    if (e != *me && enemies(world, pawn, mine)) {
      present.push_back(e);
      top_kills = std::max(top_kills, pawn.kills);
    }

  // The weapon of each kill that counts, including repeats, for the tests on several kills in one
  // frame after the loop.
  std::vector<std::string> frame_kills;
  for (const combat::Killed& k : kills) {
    // Follows the kills of all pawns, so at the end of the match it names whoever made the last
    // one. Suicides and deaths without an attacker leave it as it was.
    if (k.attacker && *k.attacker != k.victim) t.last_killer = *k.attacker;
    std::string weapon;
    // 255 means that no damage is on record, so such a kill is not taken for a headshot, which is
    // location 0.
    std::uint8_t location = 255;
    if (auto it = t.last_damage.find(k.victim); it != t.last_damage.end()) std::tie(weapon, location) = it->second;
    const bool headshot = location == 0;
    if (k.victim == *me) {
      ++t.deaths;
      if (weapon == "falling" && t.big_landing && t.big_landing_height >= 360.0f && now - t.big_landing_time < 0.5f)
        queue("ch_goodbye");
      // Closes the landing, so that the state pass does not reward a fall the player did not
      // survive.
      t.big_landing = false;
      continue;
    }
    // From here on only the player's own kills count, and the enemies test below removes
    // team-mates.
    if (!k.attacker || *k.attacker != *me || !world.is_alive(k.victim)) continue;
    const auto* victim = world.get<combat::Pawn>(k.victim);
    if (!victim || !enemies(world, *victim, mine)) continue;
    frame_kills.push_back(weapon);

    if (!weapon.empty() && hand.stats && weapon == hand.stats->label) {
      // A held "m16_acog_mp" gives "ch_marksman_m16". The name has to equal a base name from the
      // tables; otherwise completion passes the event over.
      queue("ch_marksman_" + hand.short_name);
      if (headshot) queue("ch_expert_" + hand.short_name);
      if (hand.stats->name.find("silencer") != std::string::npos) queue("ch_stealth");
      if (hand.sniper && mover && mover->stance == 2) queue("ch_invisible");
      if (auto it = t.penetration_hits.find(k.victim); it != t.penetration_hits.end() && now - it->second < 0.5f)
        queue("ch_xrayvision");
      if (hand.pistol && t.fastswap_victims.contains(k.victim)) queue("ch_fastswap");
      // The counter rises only for kills made off the ground, and the state pass clears it on
      // landing. A third kill in the same jump gives nothing more, since only the step to 2
      // counts.
      if (mover && !mover->on_ground && reaches(t.air_kills, 2)) queue("ch_airborne");
    }
    // Outside the block above, so the stance counts with any weapon, not only the gun in hand.
    if (mover && mover->stance == 1) queue("ch_crouchshot");
    if (mover && mover->stance == 2) queue("ch_proneshot");

    if (weapon == "knife") {
      queue("ch_knifevet");
      if (reaches(t.life_knife_kills, 3)) queue("ch_slasher");
      const auto* view = world.get<movement::ViewAngles>(k.victim);
      const auto* at = world.get<eng::Transform>(k.victim);
      const auto* mine_at = world.get<eng::Transform>(*me);
      if (view && at && mine_at) {
        const glm::vec2 facing = facing_of(view->yaw, view->pitch);
        // From the victim to the player, with the height left out as it is in the facing.
        glm::vec2 to_me(mine_at->translation.x - at->translation.x, mine_at->translation.z - at->translation.z);
        const float len = glm::length(to_me);
        to_me = len > 0.0f ? to_me / len : glm::vec2(0.0f);
        // The dot product is 1 for a player straight ahead, 0 at the side and -1 straight behind.
        // Below -0.3 is an angle of more than about 107 degrees from where the victim looks. A
        // zero vector gives 0 and does not count.
        if (glm::dot(facing, to_me) < -0.3f) queue("ch_backstabber");
      }
    } else if (weapon == "Claymore") {
      queue("ch_claymoreshot");
    } else if (weapon == "Frag Grenade") {
      // The latest release decides how the kill is named. With none in the last second the value
      // is empty, equals none of the modes and ends in the plain ch_grenadekill, as does mode 4
      // while the player is alive.
      const std::optional<std::uint8_t> mode =
          t.frag_releases.empty() ? std::nullopt : std::optional(t.frag_releases.back().second);
      if (mode == 1) {
        queue("ch_grenadekill");
        queue("ch_masterchef");
      } else if (mode == 2) {
        queue("ch_martyrdomvet");
      } else if (mode == 4 && me_dead) {
        queue("ch_miserylovescompany");
      } else {
        queue("ch_grenadekill");
      }
    } else if (weapon == "artillery_mp") {
      queue("ch_airstrikevet");
      // The ten seconds run from the first kill and are not extended by later ones. Kills at 0, 2,
      // 4, 6 and 9 seconds make five; one at 11 seconds starts again at 1.
      if (t.carpet_active && now - t.carpet_start < 10.0f) {
        ++t.carpet_kills;
      } else {
        t.carpet_start = now;
        t.carpet_kills = 1;
      }
      t.carpet_active = true;
      // Equality, so a sixth kill in the same window does not queue it again.
      if (t.carpet_kills == 5) queue("ch_carpetbomb");
    } else if (killstreaks::streak_death_cause(weapon)) {
      queue("ch_choppervet");
    }

    if (me_downed) queue("ch_laststandvet");
    if (me_stunned) queue("ch_slowbutsure");
    if (me_flashed) queue("ch_blindfire");
    if (world.has<grenades::Stunned>(k.victim)) queue("ch_concussionvet");
    if (world.has<grenades::Flashed>(k.victim)) queue("ch_flashbangvet");
    if (const auto* vm = world.get<movement::Mover>(k.victim); vm && !vm->on_ground) queue("ch_hardlanding");
    // Counts only kills made at low health; the state pass sets the counter back once health is
    // full, so the three need not follow each other directly.
    if (health && low_health(world, health->hp) && reaches(t.low_health_kills, 3)) queue("ch_thebrink");
    if (reaches(t.life_kills, 10)) queue("ch_fearless");
    // Counted for each victim over the whole match: ten kills of one enemy queue this once, at the
    // fifth.
    if (reaches(t.victim_kills[k.victim], 5)) queue("ch_rival");
    // Ties count as leading. The test for more than 0 keeps the start of a match out, when every
    // enemy would share the top place with no kills.
    if (top_kills > 0 && victim->kills >= top_kills && reaches(t.mvp_kills, 10)) queue("ch_countermvp");
    // The carrier and the actors are those saved at the end of the previous run. By now the death
    // may already have taken the victim out of the current objectives.
    if (t.bomb_carrier && *t.bomb_carrier == k.victim) queue("ch_bombdown");
    for (const auto& [actor, action] : t.objective_actors)
      if (actor == k.victim) queue(action == 0 ? "ch_bombplanter" : "ch_bombdefender");
    // Both sets get the victim, but only this one is emptied when the player dies.
    t.life_victims.insert(k.victim);
    t.match_victims.insert(k.victim);
  }

  if (!frame_kills.empty()) {
    // Compares the weapon names of this frame alone, so two kills a frame apart are not a multiple
    // kill.
    const auto with = [&](std::string_view name) { return std::ranges::count(frame_kills, name); };
    if (with("RPG-7") >= 2) queue("ch_multirpg");
    if (with("Claymore") >= 2) queue("ch_multiclaymore");
    if (with("C4") >= 2) queue("ch_multic4");
    if (with("Frag Grenade") >= 2) queue("ch_multifrag");
    if (hand.sniper && hand.stats && with(hand.stats->label) >= 2) queue("ch_collateraldamage");
    const auto all_in = [&](const std::set<eng::Entity>& victims) {
      // True for an empty list, so the minimum of four enemies below also keeps a match without
      // enemies from counting.
      return std::ranges::all_of(present, [&](eng::Entity e) { return victims.contains(e); });
    };
    // The list of enemies is made anew each frame, so one who joins late has to be killed too. The
    // flag limits this to once a match; the one for ch_extremecruelty is cleared on death.
    if (!t.tango_down_done && present.size() >= 4 && all_in(t.match_victims)) {
      t.tango_down_done = true;
      queue("ch_tangodown");
    }
    if (!t.extreme_cruelty_done && present.size() >= 4 && all_in(t.life_victims)) {
      t.extreme_cruelty_done = true;
      queue("ch_extremecruelty");
    }
  }

  // Cleared first, so nothing old remains when there are no objectives. Must stay after the kill
  // loop, which needs the previous values.
  t.bomb_carrier.reset();
  t.objective_actors.clear();
  if (const auto* objectives = world.try_resource<const match::Objectives>()) {
    t.bomb_carrier = objectives->carrier;
    for (const match::UseProgress& u : objectives->use_progress)
      t.objective_actors.emplace_back(u.pawn, u.defusing ? 1 : 0);
  }
  queue_all(world, events);
}

// Handles what goes on between kills: assists, streaks, health, time alive, sprinting and
// landings. It also ends a life, by clearing the per-life part of Tracking while the player is
// dead.
void challenge_state_tracking(eng::World& world) {
  const auto me = local_pawn(world);
  const auto notices = take<killstreaks::StreakNotice>(world);
  const auto shot_down = take<killstreaks::helicopter::ShotDown>(world);
  if (!me) return;
  const float now = now_of(world);
  const combat::Pawn mine = *world.get<combat::Pawn>(*me);
  auto& t = world.resource_mut<Tracking>();
  std::vector<ChallengeEvent> events;
  auto queue = [&](std::string name, std::int32_t amount = 1) { events.push_back({std::move(name), amount}); };

  const auto assists = static_cast<std::int32_t>(mine.spare);
  // Queues the difference as one amount: going from 3 to 5 gives a single event of 2.
  if (assists > t.last_assists) queue("ch_assists", assists - t.last_assists);
  t.last_assists = assists;

  for (const killstreaks::StreakNotice& n : notices) {
    const auto* called = std::get_if<killstreaks::StreakNotice::CalledIn>(&n.value);
    // The notice names its caller, so it is compared with the pawn's name and not with an entity.
    if (!called || called->name != mine.name) continue;
    const auto kind = static_cast<std::uint8_t>(called->kind);
    // Not cleared on death, so the calls add up over the match. The tests below are for equality:
    // the third UAV gives ch_nosecrets and the fourth does not.
    const std::int32_t count = ++t.streak_calls[kind];
    switch (called->kind) {
      case killstreaks::StreakKind::Uav:
        queue("ch_uav");
        if (count == 3) queue("ch_nosecrets");
        queue("ch_exposed");
        break;
      case killstreaks::StreakKind::Airstrike:
        queue("ch_airstrike");
        if (count == 2) queue("ch_afterburner");
        break;
      case killstreaks::StreakKind::Helicopter:
        queue("ch_chopper");
        if (count == 2) queue("ch_airsuperiority");
        break;
      default:
        break;
    }
  }
  for (const killstreaks::helicopter::ShotDown& s : shot_down)
    if (s.attacker == *me) queue("ch_flyswatter");

  if (world.has<movement::Dead>(*me)) {
    t.life_victims.clear();
    // Moves along on every dead frame, so the clock of the next life starts at the last of them.
    t.life_start = now;
    t.life_kills = t.life_knife_kills = t.air_kills = t.low_health_kills = t.recoveries = 0;
    t.hurt = t.survivalist_done = t.extreme_cruelty_done = false;
    // Assists and streaks were gathered above and would be lost if the list were not handed over
    // before this return.
    queue_all(world, events);
    return;
  }
  if (const auto* health = world.get<combat::Health>(*me)) {
    if (health->hp < full_health(world)) {
      t.hurt = true;
    } else {
      // A recovery is the step from hurt back to full health, so the flag makes one injury count
      // once however many frames it lasts.
      if (t.hurt) {
        t.hurt = false;
        if (reaches(t.recoveries, 5)) queue("ch_invincible");
      }
      t.low_health_kills = 0;
    }
  }
  // Five minutes in one life; the flag keeps it from being queued on every later frame and is
  // cleared on death.
  if (!t.survivalist_done && now - t.life_start >= 300.0f) {
    t.survivalist_done = true;
    queue("ch_survivalist");
  }
  if (const auto* mover = world.get<movement::Mover>(*me); mover && mover->on_ground) {
    t.air_kills = 0;
    if (mover->sprinting) {
      const auto* time = world.try_resource<const eng::Time>();
      const float dt = time ? time->delta_secs() : 0.0f;
      // Metres per second over the frame time, divided by 0.0254 metres to an inch: 5.08 m/s for
      // 0.1 s adds 20. Vertical speed is left out.
      t.sprint_inches += dt * glm::length(glm::vec2(mover->velocity.x, mover->velocity.z)) / 0.0254f;
      if (t.sprint_inches >= 1.0f) {
        const float whole = std::floor(t.sprint_inches);
        queue("ch_marathon", static_cast<std::int32_t>(whole));
        // The fraction is kept for the next frame: 1.6 queues 1 and leaves 0.6, so short frames
        // lose no distance.
        t.sprint_inches -= whole;
      }
    }
  }
  // A dead player has already returned above, so whoever gets here has outlived the landing by
  // more than half a second.
  if (t.big_landing && now - t.big_landing_time > 0.5f) {
    t.big_landing = false;
    queue("ch_basejump");
  }
  queue_all(world, events);
}

// Judges the end of a round and the end of the match apart, each with its own flag, because a
// result stays visible for many frames and must count once.
void challenge_match_end(eng::World& world) {
  const auto me = local_pawn(world);
  if (!me) return;
  const combat::Pawn mine = *world.get<combat::Pawn>(*me);
  const bool ffa = free_for_all(world);
  const bool hardcore = combat::match_hardcore(world);
  auto& t = world.resource_mut<Tracking>();
  std::vector<ChallengeEvent> events;
  auto queue = [&](std::string name) { events.push_back({std::move(name), 1}); };

  if (const auto* objectives = world.try_resource<const match::Objectives>()) {
    const bool result = objectives->result_team != match::kNone;
    // The flag is still that of the previous frame here, so only the first frame of a result gets
    // in.
    if (result && !t.round_result_seen && objectives->result_team == static_cast<std::uint8_t>(mine.team)) {
      if (objectives->result_key == "MP_BOMB_DEFUSED" &&
          std::ranges::any_of(t.objective_actors, [&](const auto& a) { return a.first == *me && a.second == 1; }))
        queue("ch_hero");
      if (!world.has<movement::Dead>(*me)) {
        std::size_t mates = 0, dead_mates = 0;
        // The pointer makes Dead optional: the query gives living pawns as well, with null, so
        // both counts come from one pass.
        for (auto [e, pawn, dead] : world.query<const combat::Pawn, const movement::Dead*>())
          if (e != *me && !ffa && pawn.team == mine.team) {
            ++mates;
            dead_mates += dead != nullptr;
          }
        // Without team-mates nobody was outlived, so a team of one does not count.
        if (mates > 0 && dead_mates == mates) queue("ch_lastmanstanding");
      }
    }
    // Falls back to false when the result is gone, which makes the next round count again.
    t.round_result_seen = result;
  }

  const auto* match = world.try_resource<const match::MatchState>();
  if (match == nullptr) {
    queue_all(world, events);
    return;
  }
  if (match->outcome == match::kRunning) {
    // Arms the end-of-match part below while the match still runs.
    t.match_over_seen = false;
    // The round events above may have been queued in this frame, so each early return hands them
    // over first.
    queue_all(world, events);
    return;
  }
  if (t.match_over_seen) {
    queue_all(world, events);
    return;
  }
  t.match_over_seen = true;

  const auto score_of = [](const combat::Pawn& p) {
    // Five kills and three of the second count make 56. Widened to 64 bits before multiplying, so
    // large counts do not overflow.
    return 10 * static_cast<std::int64_t>(p.kills) + 2 * static_cast<std::int64_t>(p.spare);
  };
  const std::int64_t my_score = score_of(mine);
  bool top = true;
  std::size_t more_kills = 0;
  for (auto [e, pawn] : world.query<const combat::Pawn>()) {
    // The comparison is strict: a tie keeps the player on top, and the player's own pawn does not
    // count against them.
    if (score_of(pawn) > my_score) top = false;
    if (pawn.kills > mine.kills) ++more_kills;
  }
  const bool won = !ffa && match->outcome == static_cast<std::uint8_t>(mine.team);
  switch (match->mode) {
    case match::kWar:
    case match::kWar3p:
      // Winning on top gives both events of the rule set in use. A player on top of a losing team
      // still gets ch_mvp_tdm in normal rules but nothing in hardcore.
      if (won && !hardcore) {
        queue("ch_teamplayer");
        if (top) queue("ch_mvp_tdm");
      } else if (won) {
        queue("ch_teamplayer_hc");
        if (top) queue("ch_mvp_thc");
      } else if (!hardcore && top) {
        queue("ch_mvp_tdm");
      }
      break;
    case match::kFreeForAll:
      // Fewer than three pawns with more kills means third place or better; ties do not push the
      // player down.
      if (more_kills < 3) queue("ch_victor_dm");
      break;
    case match::kSearchDestroy:
      if (won) queue("ch_victor_sd");
      break;
    case match::kSabotage:
      if (won) queue("ch_victor_sab");
      break;
    default:
      break;
  }
  // Leaves out the two war modes, where the switch has already queued ch_mvp_thc; a win would
  // count twice otherwise.
  if (hardcore && match->mode != match::kWar && match->mode != match::kFreeForAll && match->mode != match::kWar3p && won &&
      top)
    queue("ch_mvp_thc");
  if (t.last_killer && *t.last_killer == *me) queue("ch_theedge");
  const float duration = match->end_time - match->start_time;
  const auto* progress = world.try_resource<const progression::Progress>();
  // Without a Progress resource this is 0, so a match of any positive length fails the test below.
  const float played = progress ? progress->played : 0.0f;
  // A match of 600 seconds needs at least 540 played.
  if (played >= 0.9f * duration) {
    // Only for a match that ran to its time limit, with one second of tolerance: 599 of 600 is
    // enough.
    if (t.deaths == 0 && duration >= match->time_limit - 1.0f) queue("ch_flawless");
    // At least five kills and five for each death: 12 kills pass with 2 deaths and fail with 3.
    // Without deaths, five are enough.
    if (mine.kills >= 5 && static_cast<std::int64_t>(mine.kills) >= 5 * static_cast<std::int64_t>(t.deaths))
      queue("ch_starplayer");
  }
  queue_all(world, events);
}

void reset_tracking(eng::World& world) { world.insert_resource(Tracking{}); }

}  // namespace

std::string weapon_short_name(std::string_view internal_name) {
  // Without an underscore find gives npos and substr keeps the whole name.
  return base::to_ascii_lower(internal_name.substr(0, internal_name.find('_')));
}

std::unordered_map<std::string, std::string> weapon_challenge_refs(const drelk::zone::generic::StringTable& table) {
  std::unordered_map<std::string, std::string> out;
  for (std::uint64_t r = 0; r < table.row_count; ++r) {
    const std::string* group = table.cell(r, 2);
    const std::string* ref = table.cell(r, 4);
    // A missing cell is null and is tested before use; rows without a reference have no key to
    // store.
    if (!group || !ref || ref->empty()) continue;
    const std::string_view g = base::trim_ascii(*group);
    if (g.size() < 7 || !g.starts_with("weapon_")) continue;
    // The group is trimmed but the reference is stored as written, so it has to equal the
    // lower-case short name to be found. A later row with the same reference replaces an earlier
    // one.
    out[*ref] = std::string(g);
  }
  return out;
}

// The systems are chained in the order in which they use Tracking, and the set they share places
// them before the completion system, so events are applied in the frame that queued them.
void challenge_tracking_register(eng::App& app) {
  app.init_resource<Tracking>();
  app.init_resource<WeaponClasses>();
  // Reset after the spectator's overlay is spawned and before the match's
  // content and entities, as it was.
  app.add_systems(eng::OnEnter(GameState::InGame), reset_tracking)
      .after(bots::spectate::SpectateSet::Overlay)
      .before(MatchStartSet::Content)
      .writes<ui::challenges::Tracking>();
  // The challenges count the frame's kills with the gun that made them,
  // before a pickup swaps it.
  app.add_systems(eng::Update, {challenge_kill_tracking, challenge_state_tracking, challenge_match_end})
      .in_set(state::Step::Progress)
      .in_set(ChallengeSet::Track)
      .chain()
      .run_if(eng::and_(eng::in_state(GameState::InGame), progression::progression_runs))
      .reads<world::CampaignLevelRunning>()
      .reads<hq::HubActive>()
      .reads<combat::MatchRules>()
      .reads<movement::Dead, combat::Health, combat::Pawn, eng::Messages<combat::Damage>, eng::Messages<combat::Killed>,
             eng::Messages<grenades::WentOff>, eng::Messages<killstreaks::StreakNotice>,
             eng::Messages<killstreaks::helicopter::ShotDown>, eng::Messages<movement::Landed>,
             eng::Messages<weapons::Penetrated>, eng::State<state::GameState>, eng::Time, match::Objectives,
             movement::Mover, match::MatchState, ui::assets::ContentRecord, weapons::WeaponState>()
      .writes<ui::challenges::Tracking, ui::challenges::WeaponClasses>()
      .writes<ui::challenges::Counts>();
}

}  // namespace ui::challenges
