/*
 * Carries match events from the host to its guests. The host systems read kill, launch and
 * explosion messages, newly added grenades and the match state, turn entities into network ids and
 * send lobby messages to everyone. On a guest, guest_apply_match_message picks a handler that
 * turns ids back into entities and replays the event as local messages, pending throws or match
 * state. Grenade times cross as a remaining fuse, since each side counts on its own engine clock.
 * guest_match_restart takes back what guest_match_over set.
 */
#include "game/netplay/relays.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "game/combat/combat.hpp"
#include "game/combat/pawn.hpp"
#include "game/weapons/explosive_defs.hpp"
#include "game/explosives/explosives.hpp"
#include "game/grenades/grenades.hpp"
#include "game/grenades/live.hpp"
#include "game/gunmodel/text_filters.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/message.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/session.hpp"
#include "game/player/local_player.hpp"
#include "game/match/match.hpp"

namespace netplay {

namespace mp = multiplayer::protocol;

namespace {

// Also what an entity without a NetIdentity gets, so on the wire a pawn with no id and no pawn at
// all look the same.
constexpr std::uint16_t kNoPawn = 0xFFFF;
// Sending and matching must use the same limit: the guest filters its own shown names with it and
// compares them with the name that arrived, so a differing limit could stop long names from
// matching.
constexpr std::size_t kWireWeaponName = 48;

mp::Vec3 wire_vec(glm::vec3 v) { return {v.x, v.y, v.z}; }
glm::vec3 vec_of_wire(const mp::Vec3& v) { return {v[0], v[1], v[2]}; }

// An entity that is not a pawn counts as none, even if it carries a network id.
std::uint16_t id_or_none(const eng::World& world, std::optional<eng::Entity> e) {
  if (!e || !world.has<combat::Pawn>(*e)) return kNoPawn;
  return pawn_id_of_entity(world, *e);
}

std::string pawn_name(const eng::World& world, std::optional<eng::Entity> e) {
  if (!e) return {};
  const combat::Pawn* p = world.get<combat::Pawn>(*e);
  return p ? p->name : std::string();
}

}  // namespace

std::uint8_t wire_hit_location(combat::HitLocation location) {
  const auto v = static_cast<std::uint8_t>(location);
  return v < combat::kHitLocationCount ? v : 0;
}

combat::HitLocation hit_location_of_wire(std::uint8_t wire) {
  return wire < combat::kHitLocationCount ? static_cast<combat::HitLocation>(wire) : combat::HitLocation::Torso;
}

std::string outcome_text(std::uint8_t outcome) {
  return outcome == 0 ? "Some(Allies)" : outcome == 1 ? "Some(Axis)" : "None";
}

std::uint16_t pawn_id_of_entity(const eng::World& world, eng::Entity e) {
  const NetIdentity* id = world.get<NetIdentity>(e);
  return id ? id->id : kNoPawn;
}

std::optional<eng::Entity> pawn_entity_by_id(eng::World& world, std::uint16_t id) {
  for (auto [e, puppet] : world.query<const Puppet>())
    if (puppet.id == id) return e;
  return std::nullopt;
}

// Counts past the first pawn to tell one from several; with two, `found` holds the last one seen
// and is discarded.
std::optional<eng::Entity> sole_local_pawn(eng::World& world) {
  std::optional<eng::Entity> found;
  std::size_t n = 0;
  for (auto [e, lp, pawn] : world.query<const movement::LocalPlayer, const combat::Pawn>()) {
    found = e;
    ++n;
  }
  return n == 1 ? found : std::nullopt;
}

// If the id is the guest's own but there is not exactly one local pawn, the search falls through
// to the puppets.
std::optional<eng::Entity> pawn_entity_by_id_or_own(eng::World& world, std::uint16_t id) {
  if (const auto* g = world.try_resource<GuestState>(); g && g->own_pawn && *g->own_pawn == id)
    if (auto own = sole_local_pawn(world)) return own;
  return pawn_entity_by_id(world, id);
}

// The tests run from fixed names to looked-up ones and the first match decides. `kind`, `source`
// and the restored shown name are set in the matching branch alone, so a gun's kill leaves with
// the record's default kind.
combat::Killed guest_kill_record(const eng::World& world, eng::Entity victim, std::optional<eng::Entity> attacker,
                                 std::string_view weapon, std::uint8_t wire_location) {
  combat::Killed kill{victim, std::string(weapon), attacker, hit_location_of_wire(wire_location)};
  const auto filtered = [](std::string_view name) { return gunmodel::weapon_spec_filter(name, kWireWeaponName); };
  if (weapon == "falling") {
    kill.kind = combat::DamageKind::Fall;
  } else if (weapon == "knife") {
    kill.kind = combat::DamageKind::Melee;
  } else if (combat::killstreak_display_name(weapon) != weapon) {
    kill.kind = combat::DamageKind::Streak;
    kill.source = std::string(weapon);
  } else {
    // The shown name is filtered before comparing, since "FragGrenade" from the wire would not
    // equal "Frag Grenade". Grenades are tried before explosive definitions, so a name fitting
    // both counts as a grenade.
    for (grenades::GrenadeKind g : grenades::kKinds)
      if (filtered(grenades::display_name(g)) == weapon) {
        kill.kind = combat::DamageKind::Grenade;
        kill.weapon = std::string(grenades::display_name(g));
        return kill;
      }
    // The first definition by key whose shown name filters to the wire's.
    const std::string* key = nullptr;
    const weapons::ExplosiveDef* def = nullptr;
    // Several definitions may filter to one name. Keeping the smallest key makes the choice
    // independent of the order in which the definitions are visited: with "a" and "b" both
    // matching, "a" wins either way. An empty wire name matches none, even a definition whose
    // shown name is empty.
    if (const auto* defs = world.try_resource<weapons::ExplosiveDefs>())
      for (const auto& [k, d] : defs->defs)
        if (!weapon.empty() && filtered(d.display_name) == weapon && (!key || k < *key)) {
          key = &k;
          def = &d;
        }
    if (def) {
      kill.kind = combat::DamageKind::Explosive;
      kill.source = *key;
      kill.weapon = def->display_name;
    }
  }
  return kill;
}

// ---- host ----------------------------------------------------------------------

void relay_kills(eng::World& world) {
  // Copied out first, so that sending, which takes the world as mutable, does not happen while its
  // messages are being read.
  std::vector<combat::Killed> kills;
  for (const combat::Killed& k : world.read<combat::Killed>()) kills.push_back(k);
  for (const combat::Killed& k : kills) {
    if (!world.has<combat::Pawn>(k.victim)) continue;
    const std::uint16_t attacker = id_or_none(world, k.attacker);
    // The log shows "-" for an attacker without a network id too, in line with what the guests are
    // sent.
    const std::string attacker_name = attacker == kNoPawn ? std::string("-") : pawn_name(world, k.attacker);
    eng::log::info("netplay: kill: {} [{}] {}", attacker_name, k.weapon, pawn_name(world, k.victim));
    mp::lobby::Kill msg;
    msg.victim = pawn_id_of_entity(world, k.victim);
    msg.attacker = attacker;
    msg.weapon = gunmodel::weapon_spec_filter(k.weapon, kWireWeaponName);
    msg.location = wire_hit_location(k.location);
    online_send_lobby_message(world, kEveryone, std::move(msg));
  }
}

void relay_throws_and_launches(eng::World& world) {
  // A grenade's go-off time is on the engine clock, so its fuse is taken there.
  const float now = engine_now(world);
  std::vector<mp::lobby::Throw> throws;
  // The Added filter picks grenades whose LiveGrenade is new, so one already in flight is not
  // announced again on later runs.
  for (auto [e, g, tf] : world.query<const combat::LiveGrenade, const eng::Transform>(eng::Added<combat::LiveGrenade>{})) {
    mp::lobby::Throw t;
    t.thrower = id_or_none(world, g.thrower);
    t.kind = g.kind;
    t.at = wire_vec(tf.translation);
    t.velocity = wire_vec(g.velocity);
    // With explode_at 4.0 and the clock at 1.0 the fuse sent is 3.0; a guest whose clock reads
    // 20.0 then sets 23.0. An overdue grenade gives 0. The finite test is needed because clamp
    // passes NaN through.
    const float fuse = g.explode_at - now;
    t.fuse = std::isfinite(fuse) ? std::clamp(fuse, 0.0f, 60.0f) : 0.0f;
    throws.push_back(t);
  }
  std::vector<mp::lobby::Launch> launches;
  for (const weapons::Launch& l : world.read<weapons::Launch>()) {
    mp::lobby::Launch m;
    m.shooter = id_or_none(world, l.shooter);
    m.weapon = gunmodel::weapon_spec_filter(l.weapon, kWireWeaponName);
    m.from = wire_vec(l.origin);
    m.dir = wire_vec(l.direction);
    m.yaw = l.yaw;
    launches.push_back(std::move(m));
  }
  for (auto& t : throws) online_send_lobby_message(world, kEveryone, t);
  for (auto& l : launches) online_send_lobby_message(world, kEveryone, std::move(l));
}

void announce_match_over(eng::World& world) {
  // Kept between runs, so the result is sent once and not on each frame after the end. A running
  // or absent match clears it, which lets the next match in the same world be announced as well.
  bool& announced = world.local<bool>();
  const auto* m = world.try_resource<match::MatchState>();
  if (!m || m->outcome == match::kRunning) {
    announced = false;
    return;
  }
  if (announced) return;
  announced = true;
  eng::log::info("netplay: the match is over: {} won", outcome_text(m->outcome));
  online_send_lobby_message(world, kEveryone, mp::lobby::MatchOver{m->outcome});
}

void relay_charge_explosions(eng::World& world) {
  std::vector<msg::ExplosiveGone> gone;
  for (const grenades::Exploded& x : world.read<grenades::Exploded>())
    if (x.weapon == "claymore_mp" || x.weapon == "c4_mp") gone.push_back({x.weapon, x.position});
  for (const msg::ExplosiveGone& g : gone)
    online_send_lobby_message(world, kEveryone, mp::lobby::Game{encode_game_message(g)});
}

// ---- guest ---------------------------------------------------------------------

namespace {

void guest_match_over(eng::World& world, std::uint8_t winner, float now) {
  auto* m = world.try_resource_mut<match::MatchState>();
  // A match already decided is left alone, so a repeated MatchOver does not move end_time, which
  // would shift whatever is timed from it.
  if (!m || m->outcome != match::kRunning) return;
  // Winner bytes 0 and 1 are the teams; a higher value, such as 7, is stored as no team.
  m->outcome = winner <= 1 ? winner : match::kNoTeam;
  eng::log::info("netplay: the match is over: {} won", outcome_text(m->outcome));
  // The match's times are on the engine clock, as the match end and the
  // killcam read them.
  (void)now;
  m->end_time = engine_now(world);
  // The guest's copy stands decided as the host's does: damage that the host
  // still reports after the end (a grenade landing late) hurts nobody here.
  if (!world.has_resource<combat::MatchDecided>()) world.insert_resource(combat::MatchDecided{});
  std::vector<eng::Entity> locals;
  // Covers all local pawns, not just a sole one. guest_match_restart uses the same query to remove
  // Frozen again.
  for (auto [e, lp, pawn] : world.query<const movement::LocalPlayer, const combat::Pawn>()) locals.push_back(e);
  for (eng::Entity e : locals) world.commands().insert(e, movement::Frozen{});
}

}  // namespace

void guest_match_restart(eng::World& world, float start) {
  auto* m = world.try_resource_mut<match::MatchState>();
  // Does nothing while the match runs, so calling it again with another `start` leaves start_time
  // as it was.
  if (!m || m->outcome == match::kRunning) return;
  m->winner.reset();
  m->outcome = match::kRunning;
  m->end_time = 0.0f;
  m->start_time = start;
  m->lobby_raised = false;
  // Must go along with the outcome: left in place, it would keep the guest's copy standing as
  // decided after play resumes.
  if (world.has_resource<combat::MatchDecided>()) world.remove_resource<combat::MatchDecided>();
  if (auto* feed = world.try_resource_mut<combat::KillFeed>()) *feed = combat::KillFeed{};
  std::vector<eng::Entity> locals;
  for (auto [e, lp, pawn] : world.query<const movement::LocalPlayer, const combat::Pawn>()) locals.push_back(e);
  for (eng::Entity e : locals) world.commands().remove<movement::Frozen>(e);
}

namespace {

// A kill whose victim is unknown here is dropped whole, while an unknown attacker just leaves the
// record without one.
void guest_kill(eng::World& world, const mp::lobby::Kill& k, float now) {
  const std::optional<eng::Entity> victim = pawn_entity_by_id_or_own(world, k.victim);
  if (!victim) return;
  auto& guest = world.resource_mut<GuestState>();
  if (guest.own_pawn && *guest.own_pawn == k.victim) {
    // Cleared before the lookup, so that a death by one's own hand or by an id missing from the
    // table does not show the previous killer's name. The name comes from pawn_table, so it is
    // found even when the killer has no puppet here.
    guest.killer_name.reset();
    if (k.attacker != k.victim)
      if (auto it = guest.pawn_table.find(k.attacker); it != guest.pawn_table.end()) guest.killer_name = it->second.name;
  }
  const std::optional<eng::Entity> attacker =
      k.attacker == kNoPawn ? std::nullopt : pawn_entity_by_id_or_own(world, k.attacker);
  const combat::Killed kill = guest_kill_record(world, *victim, attacker, k.weapon, k.location);
  // Both messages are built from one record, so weapon, kind and source agree. The damage amount
  // is 0 because the wire message carries none.
  world.send(combat::Damage{kill.victim, kill.weapon, kill.attacker, 0.0f, kill.location, kill.kind, kill.source});
  world.send(kill);
  eng::log::info("netplay: kill: {}", combat::tell_kill(world, kill, now));
}

void guest_throw(eng::World& world, const mp::lobby::Throw& t) {
  if (t.kind > 3) return;
  // Searches the puppets alone. The guest's own soldier is not one, so the host's echo of its
  // throw finds nobody and stops here; pawn_entity_by_id_or_own would find it and throw a second
  // grenade.
  const std::optional<eng::Entity> thrower = pawn_entity_by_id(world, t.thrower);
  if (!thrower) return;
  auto* pending = world.try_resource_mut<grenades::Pending>();
  if (!pending) return;
  grenades::ThrowRequest r;
  r.thrower = *thrower;
  r.position = vec_of_wire(t.at);
  r.velocity = vec_of_wire(t.velocity);
  // Bounded again on arrival, so that explode_at stays finite and at most 60 seconds ahead,
  // whatever number the message held.
  const float fuse = std::isfinite(t.fuse) ? std::clamp(t.fuse, 0.0f, 60.0f) : 0.0f;
  // The grenade goes off by the engine clock, as the flight system reads it.
  r.explode_at = engine_now(world) + fuse;
  r.kind = t.kind;
  pending->throws.push_back(r);
  eng::log::debug("netplay: a {} from {}", t.kind, t.thrower);
}

void guest_launch(eng::World& world, const mp::lobby::Launch& l) {
  std::optional<eng::Entity> shooter;
  // No shooter and an unknown shooter differ: kNoPawn still launches, with the null entity, while
  // an id without a puppet is dropped. That also drops the echo of the guest's own launches, as
  // with throws.
  if (l.shooter != kNoPawn) {
    shooter = pawn_entity_by_id(world, l.shooter);
    if (!shooter) return;
  }
  // A launch from the world has no shooter: the null entity.
  world.send(weapons::Launch{l.weapon, shooter.value_or(eng::Entity{}), vec_of_wire(l.from), vec_of_wire(l.dir), l.yaw});
}

}  // namespace

// True means the message was of a kind handled here, not that it had an effect: a throw from an
// unknown pawn also returns true. `now` serves the kill's log line; fuses and the match end read
// the engine clock instead.
bool guest_apply_match_message(eng::World& world, const mp::LobbyMessage& message, float now) {
  if (auto* m = std::get_if<mp::lobby::MatchOver>(&message)) {
    guest_match_over(world, m->winner, now);
  } else if (auto* k = std::get_if<mp::lobby::Kill>(&message)) {
    guest_kill(world, *k, now);
  } else if (auto* s = std::get_if<mp::lobby::Scores>(&message)) {
    // Scores overwrite the guest's totals rather than adding to them, so a repeated message does
    // no harm; without a MatchState they are ignored.
    if (auto* state = world.try_resource_mut<match::MatchState>()) {
      state->allies_score = s->allies;
      state->axis_score = s->axis;
    }
  } else if (auto* t = std::get_if<mp::lobby::Throw>(&message)) {
    guest_throw(world, *t);
  } else if (auto* l = std::get_if<mp::lobby::Launch>(&message)) {
    guest_launch(world, *l);
  } else {
    return false;
  }
  return true;
}

}  // namespace netplay
