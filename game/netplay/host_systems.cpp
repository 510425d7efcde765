/*
 * Runs the host's half of a netplay match: guests' messages and inputs become changes to their
 * pawns, and the state of the pawns goes back to the guests as roster records and snapshots.
 * HostState ties the steps together, holding input slots, early classes, passes and roster records
 * by player number. host_join_in_progress queues a roster record, from which spawn_remote_players
 * makes a pawn and its input slot; apply_remote_inputs and replay_guest_inputs then drive that
 * pawn, and send_snapshots reports it. A pawn held out of play is Dead with an infinite respawn
 * time until respawn_waiting sets a real one. Input, silence and snapshot timing runs on real_now
 * but respawn times on engine_now, so the two clocks must not be mixed.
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
#include "game/netplay/rejoin.hpp"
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

// ---- host -------------------------------------------------------------------

void assign_net_ids(eng::World& world) {
  // The pawns are gathered first and given their identity afterwards, because inserting
  // NetIdentity changes the very thing this query selects on. Running again is harmless: a pawn
  // that has an identity no longer matches.
  auto& host = world.resource_mut<HostState>();
  std::vector<eng::Entity> fresh;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::Without<NetIdentity>{})) fresh.push_back(e);
  // The host's own soldier goes to the guests under the host's lobby name
  // (its local name is the player's own word for it).
  std::optional<std::string> host_name;
  // Peer 0 is the host itself. Without a NetStart, or without that member in it, host_name stays
  // empty and the host's soldier goes out under its local name like any other pawn here.
  if (const auto* start = world.try_resource<match::NetStart>())
    for (const mp::Member& m : start->members)
      if (m.peer == 0) host_name = mp::sanitize_player_name(m.profile.name);
  for (eng::Entity e : fresh) {
    NetIdentity id;
    id.id = host.next_pawn_id++;
    // Once 0xFFFE has been handed out the counter goes back to 1, so 0xFFFF is not used as a pawn
    // id. spawn_remote_players draws from the same counter and must keep the same rule.
    if (host.next_pawn_id == 0xFFFF) host.next_pawn_id = 1;
    if (host_name && world.has<movement::LocalPlayer>(e)) id.name = *host_name;
    else if (const eng::Name* n = world.get<eng::Name>(e)) id.name = n->value;
    world.insert(e, std::move(id));
  }
}

namespace {
// A guest's class message: the sanitised class goes to the guest's pawn, and
// a pawn waiting for its class respawns with it unless its team's spawning
// is closed.
// The games a player has installed, from its lobby profile at the start or
// at its join; every game when no profile of it is known here.
std::uint8_t player_games(const eng::World& world, std::int16_t player) {
  // The entry made at a join is looked up before the member list of the start, so a number found
  // in both gets the games named at the join.
  if (const auto* host = world.try_resource<HostState>())
    if (const auto joined = host->joined_games.find(player); joined != host->joined_games.end()) return joined->second;
  if (const auto* start = world.try_resource<match::NetStart>())
    for (const mp::Member& m : start->members)
      if (m.peer == static_cast<std::uint16_t>(player)) return m.profile.games;
  return 0x0F;
}

// Whether a pawn waiting for its class may respawn now: not while its
// team's spawning is closed.
bool may_respawn(const eng::World& world, eng::Entity pawn) {
  // Something without a Pawn may not respawn. The team goes to respawn_held as an index, 1 for
  // Axis and 0 for Allies, as in the rest of these systems.
  const combat::Pawn* p = world.get<combat::Pawn>(pawn);
  return p && !combat::respawn_held(world, p->team == match::Team::Axis ? 1 : 0);
}

// A pawn dead until further notice respawns now, unless its team's spawning
// is closed or its guest is silent (it comes back when its inputs do).
void respawn_waiting(eng::World& world, eng::Entity pawn) {
  // This test comes first, so whoever brings a silent guest back must remove SilentOut before
  // calling here, as host_guest_silence does.
  if (world.has<SilentOut>(pawn)) return;
  movement::Dead* dead = world.get_mut<movement::Dead>(pawn);
  // Infinity marks a death with no end set. A finite time is a respawn already scheduled and is
  // left alone, so a class arriving in the middle of an ordinary respawn delay does not shorten
  // it. A living pawn has no Dead and passes through unchanged.
  if (!dead || dead->respawn_at != std::numeric_limits<float>::infinity() || !may_respawn(world, pawn)) return;
  // Makes the respawn due at once on the engine clock; the Dead component itself is not removed
  // here.
  dead->respawn_at = engine_now(world);
}

// A guest's class message: the class (its own, or the default one in place
// of a class the class editor could not have built) goes to the guest's
// pawn, kept for it when the pawn is not there yet. A pawn waiting for its
// class respawns with it unless its team's spawning is closed; a living
// one takes it at once where a local player would (not fired yet, early in
// the match) or when it plays on the provisional class, else at its next
// spawn.
void take_guest_class(eng::World& world, std::int16_t player, std::optional<eng::Entity> pawn,
                      const mp::Class& message) {
  // Both the catalogue and its items may be absent; host_guest_class is then given a null pointer
  // for them.
  const auto* catalogue = world.try_resource<ClassCatalogue>();
  const auto* items = catalogue ? catalogue->items.get() : nullptr;
  std::optional<HostedClass> hosted =
      host_guest_class(message, content_spec_resolver(world.try_resource<content::Content>()), items,
                       player_games(world, player));
  // With no result the message is dropped whole: the pawn keeps its class and any ClassWait goes
  // on running.
  if (!hosted) return;
  loadout::PawnClass cls = std::move(hosted->cls);
  std::vector<std::string> guns;
  for (const loadout::ClassGun& g : cls.guns) guns.push_back(g.spec);
  // A refusal still comes with a class to play. The log names both the guns asked for and the ones
  // given in their place.
  if (hosted->refused) {
    std::vector<std::string> named;
    for (const mp::Gun& g : message.guns) named.push_back(g.weapon);
    eng::log::info("netplay: a friend's class refused ({}: {}); the default class instead: {}", fmt::join(named, ", "),
                   *hosted->refused, fmt::join(guns, ", "));
  } else {
    eng::log::info("netplay: a friend's class: {}", fmt::join(guns, ", "));
  }
  if (!pawn) {
    // A later message from the same player replaces the one kept here. spawn_remote_players takes
    // the class out when it makes the pawn, and host_message_loop drops it if the player leaves
    // first.
    world.resource_mut<HostState>().early_classes[player] = std::move(cls);
    return;
  }
  // Read before the marker is removed, since the choice below between changing guns now and at the
  // next spawn still needs it.
  const bool provisional = world.has<ProvisionalClass>(*pawn);
  // Ending the wait keeps host_class_wait from later marking this pawn as provisional, and lets
  // host_guest_silence respawn it when its inputs come back.
  if (world.has<ClassWait>(*pawn)) world.remove<ClassWait>(*pawn);
  if (provisional) world.remove<ProvisionalClass>(*pawn);
  if (!world.has<movement::Dead>(*pawn)) {
    const weapons::WeaponState* state = world.get<weapons::WeaponState>(*pawn);
    // A pawn on the provisional class changes at once however much it has fired. Another living
    // pawn needs a weapon state whose shot count and the match time still allow it; with no weapon
    // state it falls through to the next spawn.
    if (provisional || (state && loadout::takes_class_now(state->shots, engine_now(world),
                                                          combat::match_start_time(world)))) {
      loadout::issue_loadout(world, *pawn, std::move(cls));
      return;
    }
  }
  // Replacing the class component alone leaves the guns in hand as they are. For a dead pawn the
  // call after it may start the respawn; for a living one that call does nothing.
  world.insert(*pawn, std::move(cls));
  respawn_waiting(world, *pawn);
}
}  // namespace

// Takes the whole inbox out in one exchange and handles it in order, so no event is seen twice.
// Team switches are put off until the loop is done, because a later event in the same batch may be
// that player leaving. The per-second input statistics are settled last.
void host_message_loop(eng::World& world) {
  const float now = real_now(world);
  std::vector<SessionEvent> events = std::exchange(world.resource_mut<SessionInbox>().events, {});
  auto& host = world.resource_mut<HostState>();
  auto& stats = world.resource_mut<NetStats>();
  auto& inbox = world.resource_mut<HostInbox>();
  // Finds a guest's pawn by its player number. The result is empty between a player's join and its
  // spawn, which callers have to allow for.
  auto pawn_of = [&](std::int16_t player) -> std::optional<eng::Entity> {
    for (auto [e, rp] : world.query<const RemotePlayer>())
      if (rp.id == player) return e;
    return std::nullopt;
  };
  std::vector<eng::Entity> switching;
  for (SessionEvent& ev : events) {
    if (auto* in = std::get_if<event::Inputs>(&ev)) {
      auto slot = host.inputs.find(in->player);
      // A slot exists from spawn_remote_players until the player leaves or is let go; inputs
      // outside that span are dropped.
      if (slot != host.inputs.end()) {
        // This is the time host_guest_silence measures from. Other messages do not move it, so a
        // guest that chats but sends no inputs still counts as silent.
        slot->second.heard_at = now;
        queue_input_records(slot->second, in->records);
      }
    } else if (auto* m = std::get_if<event::Message>(&ev)) {
      if (std::holds_alternative<mp::lobby::SwitchTeam>(m->message)) {
        const auto e = pawn_of(m->player);
        if (!e) continue;
        const auto last = host.team_switches.find(m->player);
        // The gap runs from the last switch that was taken. A refused request does not move that
        // time, so asking again and again does not lengthen the wait, and refusal_told holds the
        // log to one line per gap.
        if (last != host.team_switches.end() && now - last->second.at < kTeamSwitchGap) {
          if (!last->second.refusal_told) {
            last->second.refusal_told = true;
            const NetIdentity* id = world.get<NetIdentity>(*e);
            eng::log::info("netplay: {} asks to change team again within {:.0f} s; not taken",
                           id ? id->name : std::string("a player"), kTeamSwitchGap);
          }
          continue;
        }
        // Stored when the request is taken, before the team changes below, so a second request in
        // the same batch already meets the gap.
        host.team_switches[m->player] = {now, false};
        switching.push_back(*e);
      } else if (auto* c = std::get_if<mp::lobby::Class>(&m->message)) {
        take_guest_class(world, m->player, pawn_of(m->player), c->loadout);
      } else if (auto* g = std::get_if<mp::lobby::Game>(&m->message)) {
        auto decoded = decode_game_message(g->message);
        if (!decoded) {
          eng::log::log_to(eng::log::Level::Debug, {}, "netplay: a bad message from player {}: {}", m->player,
                           decoded.error().message());
          continue;
        }
        // A joiner's pass is kept for its join; the host's own words are no guest's.
        if (const auto* back = std::get_if<msg::Rejoin>(&*decoded)) {
          // Held until host_join_in_progress handles this player's join, where it is compared with
          // the passes of the seated guests. A second claim before that overwrites the first.
          host.claims[m->player] = back->pass;
          continue;
        }
        if (std::holds_alternative<msg::SeatPass>(*decoded) || std::holds_alternative<msg::Removed>(*decoded)) continue;
        if (!inbox.push(m->player, std::move(*decoded)))
          eng::log::log_to(eng::log::Level::Debug, {}, "netplay: the host inbox is full: a message from player {} dropped",
                           m->player);
      }
    } else if (auto* left = std::get_if<event::PlayerLeft>(&ev)) {
      const std::int16_t p = left->player;
      // Player numbers are the keys of all these records, so what stays behind would pass to a
      // later holder of the number. host.rejoined needs no erase here: host_guest_silence ends its
      // entry once it finds the slot gone.
      std::erase_if(host.joining, [&](const RosterRecord& r) { return r.player == p; });
      std::erase_if(host.players, [&](const RosterRecord& r) { return r.player == p; });
      host.inputs.erase(p);
      host.early_classes.erase(p);
      host.joined_games.erase(p);
      host.passes.erase(p);
      host.claims.erase(p);
      host.team_switches.erase(p);
      stats.peer_ping.erase(p);
      stats.peer_cmd_rate.erase(p);
      stats.peer_loss.erase(p);
      // A switch taken earlier in this batch would otherwise insert components on a pawn that is
      // about to be despawned.
      std::erase_if(switching, [&](eng::Entity e) {
        const RemotePlayer* rp = world.get<RemotePlayer>(e);
        return rp && rp->id == p;
      });
      if (auto e = pawn_of(p)) {
        const NetIdentity* id = world.get<NetIdentity>(*e);
        eng::log::info("netplay: {} left; a bot takes their place", id ? id->name : std::string("a player"));
        const combat::Pawn* pawn = world.get<combat::Pawn>(*e);
        // The team is read while the pawn still exists. A player who leaves before its pawn was
        // made has no place to fill and asks for no bot.
        world.init_resource<match::FillInRequests>().teams.push_back(pawn && pawn->team == match::Team::Axis ? 1 : 0);
        world.commands().despawn(*e);
      }
    }
  }
  for (eng::Entity e : switching) {
    combat::Pawn* pawn = world.get_mut<combat::Pawn>(e);
    if (!pawn) continue;
    pawn->team = pawn->team == match::Team::Allies ? match::Team::Axis : match::Team::Allies;
    const NetIdentity* id = world.get<NetIdentity>(e);
    eng::log::info("netplay: {} switched to {}", id ? id->name : std::string(),
                   pawn->team == match::Team::Axis ? "Axis" : "Allies");
    // The pawn leaves play with a fresh ClassWait. It returns when the guest's next class message
    // arrives, or with the class it already has when host_class_wait gives up.
    world.commands().insert(e, waiting_dead(), ClassWait{});
  }
  for (auto& [player, slot] : host.inputs) {
    const float elapsed = now - slot.stats_time;
    if (elapsed < 1.0f) continue;
    stats.peer_cmd_rate[player] = static_cast<float>(slot.received) / elapsed;
    // The divisor is at least 1, so a second without any input gives a loss of 0 and not a
    // division by zero. With 57 received and 3 lost over one second the rate is 57 and the loss 3
    // / 60 = 0.05.
    stats.peer_loss[player] = static_cast<float>(slot.lost) / static_cast<float>(std::max(slot.received + slot.lost, 1u));
    slot.received = slot.lost = 0;
    slot.stats_time = now;
  }
}

// Returns an index into the given span, or nothing when the team has no bot. A bot named in
// replaces is taken whichever team it is on; a name that matches none falls back to the search by
// team.
std::optional<std::size_t> bot_to_make_way(std::span<const BotCandidate> bots, std::uint8_t team,
                                           const std::optional<std::string>& replaces) {
  if (replaces)
    for (std::size_t i = 0; i < bots.size(); ++i)
      if (bots[i].name == *replaces) return i;
  // Dead goes before living, then fewer kills win, among living bots too; the strict comparison
  // keeps the earlier one on a tie. Take four bots of the team: living with 2 kills, living with
  // 0, dead with 5, dead with 5. best moves from 0 to 1 on kills, to 2 because that one is dead,
  // and stays there as 5 is not less than 5.
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < bots.size(); ++i) {
    if (bots[i].team != team) continue;
    // The first dead bot with the fewest kills, else the first living one.
    if (!best || (bots[i].dead && !bots[*best].dead) ||
        (bots[i].dead == bots[*best].dead && bots[i].kills < bots[*best].kills))
      best = i;
  }
  return best;
}

// Drops an earlier record of the same player first, so host.players holds one per player and the
// guest gets one snapshot per round. Emptying sent_pawns makes the next send_snapshots treat all
// pawns as changed, which is how a newcomer learns of those already there. host.joining is the
// queue for spawn_remote_players.
void join_in_progress(HostState& host, const RosterRecord& record) {
  std::erase_if(host.players, [&](const RosterRecord& r) { return r.player == record.player; });
  host.players.push_back(record);
  host.sent_pawns.clear();
  host.joining.push_back(record);
}

// Reports changes only: a guest already out and still silent gives Keep, so the log line and the
// kill happen once per silence. Silence of exactly kGuestSilenceOut counts as silent.
SilenceStep guest_silence_step(float silent_for, bool out) {
  const bool silent = !(silent_for < kGuestSilenceOut);
  if (silent && !out) return SilenceStep::TakeOut;
  if (!silent && out) return SilenceStep::BringBack;
  return SilenceStep::Keep;
}

// Returns the index of the place the shown pass belongs to. A seated guest without a pass cannot
// match, since an empty optional is unequal to one with a value, and the joining player is skipped
// so that it does not replace itself.
std::optional<std::size_t> rejoin_replaces(std::span<const SeatedGuest> seated, std::optional<std::uint64_t> shown,
                                           std::int16_t joining) {
  if (!shown) return std::nullopt;
  for (std::size_t i = 0; i < seated.size(); ++i)
    if (seated[i].player != joining && seated[i].pass == shown) return i;
  return std::nullopt;
}

// Works in two passes. The first removes the old pawn of a player who is back under a new number;
// the second takes silent guests out of play and brings back those sending again. A pawn removed
// in the first pass needs no fill-in bot, as its player already has a new one.
void host_guest_silence(eng::World& world) {
  const float now = real_now(world);
  auto& host = world.resource_mut<HostState>();
  // Old connections of players back on new ones: let go once silent.
  for (auto it = host.rejoined.begin(); it != host.rejoined.end();) {
    const std::int16_t player = it->first, old = it->second.old;
    const auto old_slot = host.inputs.find(old);
    const auto new_slot = host.inputs.find(player);
    // The entry lives only while both slots do. The new slot is made by spawn_remote_players, so
    // that has to run between host_join_in_progress and this function; otherwise the entry would
    // be dropped here before the old connection was let go.
    if (old_slot == host.inputs.end() || new_slot == host.inputs.end()) {
      it = host.rejoined.erase(it);
      continue;
    }
    // The 4-s rule (the relay's word that it left ends the entry above).
    if (now - old_slot->second.heard_at >= kGuestSilenceOut) {
      std::string name = "a player";
      for (auto [e, rp, id] : world.query<const RemotePlayer, const NetIdentity*>()) {
        if (rp.id != old) continue;
        if (id) name = id->name;
        world.commands().despawn(e);
      }
      eng::log::info("netplay: {}'s old connection (player {}) is silent; let go", name, old);
      // Should it still be there, it hears why it is out.
      online_send_lobby_message(world, old, mp::lobby::Game{encode_game_message(msg::Removed{msg::kRemovedReplaced})});
      // Taken away with the place itself, so the old pass no longer matches a seat. The player got
      // a new one when its new pawn was made.
      host.passes.erase(old);
      std::erase_if(host.joining, [&](const RosterRecord& r) { return r.player == old; });
      std::erase_if(host.players, [&](const RosterRecord& r) { return r.player == old; });
      host.inputs.erase(old_slot);
      auto& stats = world.resource_mut<NetStats>();
      stats.peer_ping.erase(old);
      stats.peer_cmd_rate.erase(old);
      stats.peer_loss.erase(old);
      it = host.rejoined.erase(it);
      continue;
    }
    ++it;
  }
  // What is to be done to a pawn once the query is over: the changes add and remove SilentOut,
  // which the query itself reads.
  struct Change {
    eng::Entity pawn;
    SilenceStep step;
    std::string name;
    float silent_for;
  };
  std::vector<Change> changes;
  for (auto [e, rp, id, out] : world.query<const RemotePlayer, const NetIdentity*, const SilentOut*>()) {
    auto slot = host.inputs.find(rp.id);
    // Without a slot there is no time of last hearing, so nothing can be said about silence and
    // the pawn stays as it is.
    if (slot == host.inputs.end()) continue;
    const float silent_for = now - slot->second.heard_at;
    const SilenceStep step = guest_silence_step(silent_for, out != nullptr);
    if (step == SilenceStep::Keep) continue;
    if (step == SilenceStep::TakeOut) {
      // Its last input does not go on driving the soldier.
      slot->second.queue.clear();
      // apply_remote_inputs skips the guest until a new record arrives, and host_class_wait does
      // not start a count for it.
      slot->second.has_latest = false;
      slot->second.latched_buttons = 0;
    }
    changes.push_back({e, step, id ? id->name : std::string("a player"), silent_for});
  }
  for (const Change& c : changes) {
    if (c.step == SilenceStep::TakeOut) {
      eng::log::info("netplay: {} sent nothing for {:.0f} s; out of the match until they do", c.name, c.silent_for);
      // The blank weapon and move inputs let go of whatever was held, such as a trigger still down
      // from the last record. waiting_dead replaces any earlier Dead, so a respawn that was
      // already due does not bring the pawn back meanwhile.
      world.commands().insert(c.pawn, SilentOut{}, waiting_dead(), weapons::WeaponInput{}, movement::MoveInput{});
      continue;
    }
    eng::log::info("netplay: {} is sending again; back in the match", c.name);
    // Has to come before respawn_waiting, which returns at once while the marker is there.
    world.remove<SilentOut>(c.pawn);
    // One still waiting for its class goes on waiting for it.
    if (!world.has<ClassWait>(c.pawn)) respawn_waiting(world, c.pawn);
  }
}

// Turns join events into roster records and makes room for them; the pawns come later from
// spawn_remote_players. Guests and bots are listed once up front, and each place used is struck
// from the list, so two joins handled together cannot take the same bot or the same old seat.
void host_join_in_progress(eng::World& world) {
  std::vector<netplay::JoinInProgress> joins;
  for (const netplay::JoinInProgress& j : world.read<netplay::JoinInProgress>()) joins.push_back(j);
  if (joins.empty()) return;
  // The guests in the match, for a player coming back on a new connection.
  const float now = real_now(world);
  std::vector<SeatedGuest> seated;
  {
    const auto& host = world.resource<HostState>();
    for (auto [e, rp, pawn] : world.query<const RemotePlayer, const combat::Pawn>()) {
      const auto pass = host.passes.find(rp.id);
      seated.push_back({rp.id, pass == host.passes.end() ? std::nullopt : std::optional(pass->second),
                        static_cast<std::uint8_t>(pawn.team == match::Team::Axis ? 1 : 0)});
    }
  }
  std::vector<BotCandidate> bots;
  std::vector<eng::Entity> entities;
  // bots and entities are parallel: the index that bot_to_make_way returns for one finds the
  // entity in the other. Erasing from one without the other would despawn the wrong bot for the
  // next join.
  for (auto [e, pawn, dead] : world.query<const combat::Pawn, const movement::Dead*>(eng::With<bots::Bot>{})) {
    bots.push_back({pawn.name, static_cast<std::uint8_t>(pawn.team == match::Team::Axis ? 1 : 0), dead != nullptr,
                    pawn.kills});
    entities.push_back(e);
  }
  auto& host = world.resource_mut<HostState>();
  for (const netplay::JoinInProgress& j : joins) {
    const std::string name = mp::sanitize_player_name(j.name);
    eng::log::info("netplay: {} joins the match in progress", name);
    // Read by player_games when this player's class message is judged, as a player joining midway
    // need not be in the member list of the start.
    host.joined_games[j.player] = j.games;
    std::optional<std::uint64_t> shown;
    if (const auto claim = host.claims.find(j.player); claim != host.claims.end()) {
      shown = claim->second;
      // A claim is used up by the join whether or not it matches a place.
      host.claims.erase(claim);
    }
    const auto back = rejoin_replaces(seated, shown, j.player);
    if (shown && !back) eng::log::info("netplay: {} showed a pass no place in the match has; they join anew", name);
    if (back) {
      // Its place is its own: no bot makes way, and its old connection is
      // let go once silent (host_guest_silence).
      const SeatedGuest old = seated[*back];
      // Copied out, because the element is erased from seated a few lines below and its team and
      // number are still needed.
      eng::log::info("netplay: {} is back on a new connection (their old one was player {}); they play on {}", name,
                     old.player, old.team == 0 ? "Allies" : "Axis");
      host.rejoined[j.player] = {old.player, now};
      seated.erase(seated.begin() + static_cast<std::ptrdiff_t>(*back));
      // The team is that of the old pawn and not the one the join names, so a returning player
      // stays on its side.
      join_in_progress(host, {name, j.value, j.player, old.team});
      continue;
    }
    const std::uint8_t team = j.team == 0 ? 0 : 1;
    // When no bot can make way the player joins all the same, and the team is one larger.
    if (auto i = bot_to_make_way(bots, team, j.replaces)) {
      eng::log::info("netplay: {} makes way for {}", bots[*i].name, name);
      world.commands().despawn(entities[*i]);
      bots.erase(bots.begin() + static_cast<std::ptrdiff_t>(*i));
      entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(*i));
    }
    join_in_progress(host, {name, j.value, j.player, j.team});
  }
}

// Makes a pawn, an identity, an input slot and a pass for each queued record. The queue is taken
// out whole, so a record is spawned once.
void spawn_remote_players(eng::World& world) {
  auto& host = world.resource_mut<HostState>();
  if (host.joining.empty()) return;
  const std::vector<RosterRecord> joining = std::exchange(host.joining, {});
  const float now = real_now(world);
  // Where the bodies go: a test's fixed row, else the map's spawn points.
  const RemoteSpawn* row = world.try_resource<RemoteSpawn>();
  std::vector<content::SpawnPoint> points;
  if (const auto* map = world.try_resource<world::MapInfo>()) points = map->spawn_points;
  // Starts with the pawns already standing and grows with each place chosen below, so guests
  // spawning in the same call are counted against each other as well.
  std::vector<glm::vec3> occupied;
  for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>()) occupied.push_back(tf.translation);
  eng::Commands commands = world.commands();
  for (const RosterRecord& r : joining) {
    const std::string name = mp::sanitize_player_name(r.name);
    const match::Team team = r.team == 0 ? match::Team::Allies : match::Team::Axis;
    combat::SpawnPlace place{};
    if (row) {
      // With a base of (0, 0, 0) and a spacing of (2, 0, 0), player 3 stands at (6, 0, 0). The
      // place depends on the player number and not on the order of joining.
      const glm::vec3 at = row->base + row->spacing * static_cast<float>(r.player);
      place = {at.x, at.y, at.z, 0.0f};
    } else {
      place = combat::spawn_place(combat::choose_spawn_point(
          points,
          combat::first_spawn_request(team, combat::match_mode(world), combat::sd_attacking_side(world), occupied),
          state::match_random(world)));
    }
    occupied.emplace_back(place[0], place[1], place[2]);
    // An ordinary body of the match (health, hit boxes, a weapon), driven by
    // the guest's inputs. It waits dead, frozen and hidden for the guest's
    // class and spawns with it (at once with one that came first); with the
    // provisional class when the wait runs out (host_class_wait).
    const eng::Entity pawn = combat::spawn_pawn(commands, name, team, place);
    NetIdentity id;
    // The identity goes in along with the pawn's other parts, so assign_net_ids, which looks for
    // pawns lacking one, has nothing to add here.
    id.id = host.next_pawn_id++;
    if (host.next_pawn_id == 0xFFFF) host.next_pawn_id = 1;
    id.name = name;
    commands.insert(pawn, std::move(id), movement::NetDriven{}, RemotePlayer{r.player},
                    lagcomp::Rewind{now * kTicksPerSecond}, weapons::WeaponInput{}, cover::CoverTap{},
                    movement::Frozen{}, eng::Visibility::Hidden);
    const auto early = host.early_classes.find(r.player);
    if (early != host.early_classes.end()) {
      // A class that came first means no ClassWait: the pawn is due at once, or stays dead with an
      // infinite time while its team's spawning is closed.
      const bool held = combat::respawn_held(world, r.team == 0 ? 0 : 1);
      commands.insert(pawn, std::move(early->second),
                      movement::Dead{std::nullopt, held ? std::numeric_limits<float>::infinity() : engine_now(world),
                                     false});
      host.early_classes.erase(early);
    } else {
      // The default class is already on the pawn, so host_class_wait has only to end the wait for
      // the guest to play with it.
      commands.insert(pawn, default_guest_class(), waiting_dead(), ClassWait{});
    }
    RemoteInputs slot;
    slot.stats_time = now;
    // Counting from the spawn gives a new guest the full silence limit to send its first input.
    // Left unset, the time would not tell how long this guest has been quiet.
    slot.heard_at = now;
    host.inputs[r.player] = std::move(slot);
    // Its pass back into this place, should its program have to start again.
    const std::uint64_t pass = new_rejoin_pass();
    // A fresh pass is made for every seating, a return included, and goes to that player alone.
    host.passes[r.player] = pass;
    online_send_lobby_message(world, r.player, mp::lobby::Game{encode_game_message(msg::SeatPass{pass})});
    eng::log::info("netplay: {} joined the match on {}", name, r.team == 0 ? "Allies" : "Axis");
  }
}

// Ends the wait of guests whose class did not come in time. The count starts with the guest's
// first input and not with its spawn, so one that has sent nothing yet is not timed here.
void host_class_wait(eng::World& world) {
  const float now = real_now(world);
  const auto& host = world.resource<HostState>();
  std::vector<std::pair<eng::Entity, float>> due;
  for (auto [e, rp, wait] : world.query<const RemotePlayer, eng::Mut<ClassWait>>()) {
    const auto slot = host.inputs.find(rp.id);
    // heard_at is set once and then kept; from there on the count runs even if the slot loses its
    // latest record in a silence.
    if (!wait.heard_at) {
      if (slot == host.inputs.end() || !slot->second.has_latest) continue;
      wait.heard_at = now;
    }
    if (now - *wait.heard_at >= kClassWait) due.emplace_back(e, now - *wait.heard_at);
  }
  // Handled after the query, since removing ClassWait changes what that query selects on.
  for (const auto& [e, waited] : due) {
    const NetIdentity* id = world.get<NetIdentity>(e);
    const loadout::PawnClass* cls = world.get<loadout::PawnClass>(e);
    std::vector<std::string> guns;
    if (cls)
      for (const loadout::ClassGun& g : cls->guns) guns.push_back(g.spec);
    eng::log::info("netplay: no class from {} {:.0f} s after their first input; they play with {}",
                   id ? id->name : std::string("a player"), waited, fmt::join(guns, ", "));
    // Done even for a silent guest, whom respawn_waiting then leaves dead. With the wait gone,
    // host_guest_silence is free to respawn it when its inputs return. ProvisionalClass lets a
    // class that arrives late be taken at once.
    world.remove<ClassWait>(e);
    world.insert(e, ProvisionalClass{});
    respawn_waiting(world, e);
  }
}

cover::CoverTap cover_tap_from(const cover::CoverTap& before, std::uint16_t newest, std::uint16_t since_last) {
  // A tap in any input since the last frame counts, so a host frame that
  // takes in several inputs does not lose it.
  cover::CoverTap out;
  // Only a press that was not already held counts. If two inputs arrive in one frame, the first
  // with the button down and the second with it up, tapped is true and held false. If the button
  // stays down, the next frame gives tapped false and held true.
  out.tapped = (since_last & button::kCoverTap) != 0 && !before.held;
  out.held = (newest & button::kCoverTap) != 0;
  return out;
}

// Copies the newest record of each guest onto its pawn's input components. The queue of records is
// not touched here; replay_guest_inputs works through it for movement.
void apply_remote_inputs(eng::World& world) {
  const float now_ticks = real_now(world) * kTicksPerSecond;
  const auto* overrides = world.try_resource<NetOverrides>();
  // Lag compensation is on unless an override switches it off.
  const bool on = !overrides || overrides->lag_compensation;
  auto& host = world.resource_mut<HostState>();
  struct Buttons {
    eng::Entity pawn;
    std::uint16_t current = 0, combined = 0;
  };
  std::vector<std::pair<eng::Entity, cover::CoverTap>> taps;
  std::vector<Buttons> buttons;
  // A remote pawn is drawn on the host once it plays (it waits for its class hidden).
  std::vector<eng::Entity> shown;
  // Picks living guests not yet shown, so visibility is written once per appearance and not on
  // every frame.
  for (auto [e, rp, vis] : world.query<const RemotePlayer, const eng::Visibility>(eng::Without<movement::Dead>{}))
    if (vis != eng::Visibility::Inherited) shown.push_back(e);
  for (eng::Entity e : shown) *world.get_mut<eng::Visibility>(e) = eng::Visibility::Inherited;
  // A guest's pawn that was dead at the last look and lives now has respawned
  // facing its spawn; until the guest's inputs were made on a view of that
  // life, their angles are the old life's.
  std::set<std::int16_t> dead;
  for (auto [e, rp] : world.query<const RemotePlayer>(eng::With<movement::Dead>{})) dead.insert(rp.id);
  const float now = real_now(world);
  // Compares the guests dead at the last run with those living now, so it must come before
  // host.dead_guests is replaced just below.
  for (auto [e, rp] : world.query<const RemotePlayer>(eng::Without<movement::Dead>{}))
    if (host.dead_guests.contains(rp.id)) host.respawn_views[rp.id] = {now_ticks, now + kRespawnViewHold};
  host.dead_guests = std::move(dead);
  for (auto [e, rp, rewind, view, input, tap, weapon] :
       world.query<const RemotePlayer, eng::Mut<lagcomp::Rewind>, eng::Mut<movement::ViewAngles>,
                   eng::Mut<movement::MoveInput>, const cover::CoverTap*, const weapons::WeaponState*>()) {
    auto slot = host.inputs.find(rp.id);
    if (slot == host.inputs.end() || !slot->second.has_latest) continue;
    const InputRecord& latest = slot->second.latest;
    if (const auto held = host.respawn_views.find(rp.id); held != host.respawn_views.end()) {
      // For a respawn at tick 600, a record made on a view of tick 590 belongs to the old life and
      // its angles are skipped; one of tick 600 or later ends the hold. The until time ends it as
      // well, so a guest whose view tick lags on is not locked out of turning.
      if (static_cast<float>(latest.view_tick) < held->second.tick && now < held->second.until) {
        // The spawn's view stands; the rest of the input is taken.
      } else {
        host.respawn_views.erase(held);
        view = {latest.yaw, latest.pitch};
      }
    } else {
      view = {latest.yaw, latest.pitch};
    }
    // The weapon's blend slows or quickens the pace; a pawn without a weapon state moves at 1.0.
    // replay_guest_inputs uses the same value, so the two must be kept alike.
    input = rebuilt_input(latest, weapon ? weapons::lasergun_speed_blend(*weapon) : 1.0f);
    rewind.view_tick = lagcomp::rewind_tick(latest.view_tick, now_ticks, on);
    taps.emplace_back(e, cover_tap_from(tap ? *tap : cover::CoverTap{}, latest.buttons, slot->second.latched_buttons));
    buttons.push_back({e, latest.buttons, static_cast<std::uint16_t>(latest.buttons | slot->second.latched_buttons)});
    // Cleared after both the cover tap and the button list have read it. Left set, one press would
    // act again on the next frame; cleared earlier, a press shorter than a frame would be lost.
    slot->second.latched_buttons = 0;
  }
  for (const auto& [e, tap] : taps) world.set_if_changed(e, tap);
  // The trigger, grenades, use and weapon switch: held flags from the newest
  // input, presses from any input since the last frame.
  for (const Buttons& b : buttons) {
    if (auto* trigger = world.get_mut<weapons::WeaponInput>(b.pawn)) {
      trigger->fire = (b.current & button::kFire) != 0;
      trigger->aim = (b.current & button::kAim) != 0;
      // Reload travels on the kWeapon3 bit. Inspecting has no button taken from the guest here, so
      // it is held at false.
      trigger->reload = (b.combined & button::kWeapon3) != 0;
      trigger->inspect = false;
    }
    if (auto* nades = world.get_mut<grenades::GrenadeInput>(b.pawn)) {
      nades->frag = (b.combined & button::kGrenade1) != 0;
      nades->special = (b.combined & button::kGrenade2) != 0;
    }
    // Use is a held action, so it follows the newest record alone and a release shows on the next
    // frame. The same flag serves objectives and crates.
    const bool use = (b.current & button::kUse) != 0;
    if (auto* u = world.get_mut<match::UseObjective>(b.pawn)) u->value = use;
    if (auto* u = world.get_mut<killstreaks::carepackage::UseCrate>(b.pawn)) u->value = use;
    if (!(b.combined & button::kSwitch)) continue;
    const auto* kit = world.get<loadout::Loadout>(b.pawn);
    auto* request = world.get_mut<loadout::SwitchInput>(b.pawn);
    // Switching toggles between slots 0 and 1. It is ignored when another slot is live or fewer
    // than two weapons are carried, so the request does not name a slot the loadout lacks.
    if (kit && request && kit->live_slot <= 1 && kit->weapons.size() >= 2) request->slot = kit->live_slot == 0 ? 1 : 0;
  }
}

// Moves each guest's pawn by the records queued for it. The pawn's state is put into a ReplayPawn,
// replay_guest_inputs_for advances that, and the result is written back to the components.
void replay_guest_inputs(eng::World& world) {
  const float now = real_now(world), dt = real_dt(world);
  const movement::MoveContext ctx = movement::move_context(world);
  // Pawns planting or defusing stand still, as a local pawn does.
  std::vector<eng::Entity> busy;
  if (const auto* objectives = world.try_resource<match::Objectives>())
    for (const match::UseProgress& u : objectives->use_progress) busy.push_back(u.pawn);
  auto& host = world.resource_mut<HostState>();
  std::vector<movement::Landed> landed;
  for (auto [e, rp, tf, mover, input, view, frozen, dead, weapon] :
       world.query<const RemotePlayer, eng::Mut<eng::Transform>, eng::Mut<movement::Mover>,
                   eng::Mut<movement::MoveInput>, eng::Mut<movement::ViewAngles>, const movement::Frozen*,
                   const movement::Dead*, const weapons::WeaponState*>()) {
    auto slot = host.inputs.find(rp.id);
    if (slot == host.inputs.end()) continue;
    // The gun in hand and its aim set the pace, as they do for the guest's own prediction.
    const bool at_objective = std::find(busy.begin(), busy.end(), e) != busy.end();
    const float speed = weapon ? weapons::lasergun_speed_blend(*weapon) : 1.0f;
    // A frozen or dead pawn is passed as held, one busy at an objective by a flag of its own,
    // since the two are treated differently below.
    ReplayPawn p{tf.translation, mover, input, view, frozen || dead, at_objective, speed};
    std::vector<float> falls;
    replay_guest_inputs_for(slot->second, p, ctx, now, dt, &falls);
    mover = p.mover;
    input = p.input;
    view = p.view;
    // A held pawn keeps its place and facing in the world, though its mover, input and view are
    // still taken over from the replay.
    if (!p.held) {
      tf.translation = p.position;
      tf.rotation = yaw_rotation(p.view.yaw);
    }
    // One host frame can replay several records and so give several landings; each becomes its own
    // event, sent once the query is done.
    for (float f : falls) landed.push_back({e, f});
  }
  for (const auto& l : landed) world.send(l);
}

// Adds one pose per pawn per call, for bots and the host's soldier as well as guests. Times are in
// ticks of the real clock, the same measure apply_remote_inputs passes to rewind_tick, so the two
// can be compared.
void record_pose_history(eng::World& world) {
  const float t = real_now(world) * kTicksPerSecond;
  std::vector<std::pair<eng::Entity, lagcomp::PoseSample>> fresh;
  for (auto [e, pawn, tf, mover, view, history] :
       world.query<const combat::Pawn, const eng::Transform, const movement::Mover, const movement::ViewAngles,
                   eng::Mut<lagcomp::PoseHistory>*>()) {
    lagcomp::PoseSample s{t, tf.translation, view.yaw, mover.lean, mover.stance};
    if (history) lagcomp::record(*history, s);
    else fresh.emplace_back(e, s);
  }
  // A pawn seen for the first time gets its history with this sample already in it, so no frame is
  // missing at its start.
  for (auto& [e, s] : fresh) world.commands().insert(e, lagcomp::PoseHistory{{s}});
}

// Has two halves with different rhythms. Roster changes go out on any call that finds some; the
// snapshot of positions and states waits for its interval and for the host's world to settle. The
// roster therefore has to stay above the early return.
void send_snapshots(eng::World& world) {
  const float now = real_now(world);
  // Roster: every pawn's record, sent when it changed; gone pawns announced.
  std::vector<std::pair<std::uint16_t, PawnInfo>> roster;
  for (auto [e, pawn, id, rp, local, kit, state] :
       world.query<const combat::Pawn, const NetIdentity, const RemotePlayer*, const movement::LocalPlayer*,
                   const loadout::Loadout*, const weapons::WeaponState*>()) {
    PawnInfo info;
    // Takes the gun in the live slot, or the name in the weapon's stats when the slot is out of
    // range or there is no loadout. With neither, the weapon field stays at its default.
    if (kit && kit->live_slot < kit->weapons.size()) info.weapon = gunmodel::weapon_spec_filter(kit->weapons[kit->live_slot].spec, 48);
    else if (state && state->stats) info.weapon = gunmodel::weapon_spec_filter(state->stats->name, 48);
    info.id = id.id;
    // A guest's pawn carries its player number, the host's own carries 0, and a pawn that is
    // neither, such as a bot, carries 0xFFFF.
    info.peer = rp ? static_cast<mp::PeerId>(rp->id) : local ? 0 : 0xFFFF;
    info.name = mp::sanitize_player_name(id.name);
    info.team = pawn.team == match::Team::Axis ? 1 : 0;
    // Capped before narrowing: 70000 is sent as 65535, where a plain cast would wrap to 4464.
    info.kills = static_cast<std::uint16_t>(std::min<std::uint32_t>(id.kills, 65535));
    info.deaths = static_cast<std::uint16_t>(std::min<std::uint32_t>(id.deaths, 65535));
    roster.emplace_back(id.id, std::move(info));
  }
  {
    auto& host = world.resource_mut<HostState>();
    std::vector<PawnInfo> changed;
    std::vector<std::uint16_t> gone;
    for (auto& [id, info] : roster) {
      auto it = host.sent_pawns.find(id);
      // An unchanged record is not sent again. The copy in sent_pawns is updated along with the
      // send, so it mirrors what was last announced.
      if (it != host.sent_pawns.end() && it->second == info) continue;
      host.sent_pawns[id] = info;
      changed.push_back(info);
    }
    // An id announced earlier that no pawn bears now is reported gone and forgotten. The iterator
    // moves on through the result of erase, as the erased one is no longer valid.
    for (auto it = host.sent_pawns.begin(); it != host.sent_pawns.end();) {
      const bool seen = std::any_of(roster.begin(), roster.end(), [&](const auto& r) { return r.first == it->first; });
      if (seen) { ++it; continue; }
      gone.push_back(it->first);
      it = host.sent_pawns.erase(it);
    }
    for (PawnInfo& info : changed) online_send_lobby_message(world, kEveryone, mp::lobby::Pawn{std::move(info)});
    for (std::uint16_t id : gone) online_send_lobby_message(world, kEveryone, mp::lobby::PawnGone{id});
  }
  auto& host = world.resource_mut<HostState>();
  // While its own world settles behind the loading card the host's match
  // has not begun: no snapshot starts a guest's count of its silence.
  if (!world_settled(world) || now < host.next_snapshot) return;
  const float interval = 1.0f / snapshot_hz(world.try_resource<NetOverrides>(), tune::get(tunable::kSnapshotHz));
  // A small delay keeps the rhythm and a long one restarts it. At an interval of 0.05 s and a
  // snapshot due at 10.00, running at 10.01 sets the next to 10.05; running at 10.20 sets it to
  // 10.25, so missed snapshots are not sent in a burst.
  host.next_snapshot = now - host.next_snapshot > interval ? now + interval : host.next_snapshot + interval;

  std::vector<PawnState> states;
  std::size_t examined = 0;
  for (auto [e, pawn, id, tf, mover, view, dead, frozen, in_cover, weapon, trigger, hp] :
       world.query<const combat::Pawn, const NetIdentity, const eng::Transform, const movement::Mover,
                   const movement::ViewAngles, const movement::Dead*, const movement::Frozen*, const cover::InCover*,
                   const weapons::WeaponState*, const weapons::WeaponInput*, const combat::Health*>()) {
    // Counts the pawns looked at and not those added, so the list stays within kMaxPawns even if
    // all of them yield a state.
    if (examined++ >= mp::kMaxPawns) break;
    PawnFacts f;
    f.id = id.id;
    f.position = tf.translation;
    f.velocity = mover.velocity;
    f.yaw = view.yaw;
    f.pitch = view.pitch;
    // The pawn's own health; the identity's copy is what a guest was told.
    f.health = hp ? hp->hp : id.health;
    f.stance = mover.stance;
    f.dead = dead != nullptr;
    f.shots = weapon ? weapon->shots : 0;
    // Parts a pawn may lack, such as a trigger or a weapon, leave their flags clear.
    f.flags = (trigger && trigger->aim ? pawn_flag::kAim : 0) | (mover.sprinting ? pawn_flag::kSprinting : 0) |
              (mover.on_ground ? pawn_flag::kOnGround : 0) |
              (weapon && weapon->busy != 0 ? pawn_flag::kWeaponBusy : 0) | (frozen ? pawn_flag::kFrozen : 0);
    // The cover's side bit tells standing (high) cover from low cover: the
    // one thing of the cover that a remote body's pose shows.
    if (in_cover) f.flags |= pawn_flag::kInCover | (in_cover->high ? pawn_flag::kCoverSide : 0);
    // A pawn for which build_pawn_state returns nothing is left out of this snapshot; the others
    // still go.
    if (auto s = build_pawn_state(f)) states.push_back(*s);
  }
  std::uint64_t cover = 0;
  for (const PawnState& s : states)
    if (s.flags & pawn_flag::kInCover) ++cover;
  // Logged when the number changes, not with every snapshot.
  if (cover != host.cover_count) {
    eng::log::info("netplay: {} pawn(s) in cover in the snapshot", cover);
    host.cover_count = cover;
  }
  // Extra: the world-state block, then the kill-streak objects as far as
  // the budget goes.
  std::vector<std::uint8_t> extra;
  append_world_state(extra, host_world_source(world));
  // Comes after the world state because its budget depends on the bytes already written and on the
  // number of pawns. The subtraction is unsigned, so append_world_state must have written at least
  // 2 bytes.
  write_mirror_section(extra, streaks::streak_mirrors_build(world), mirror_budget(extra.size() - 2, states.size()));
  const std::uint32_t tick = tick_of(now);
  std::vector<std::pair<std::int16_t, Snapshot>> out;
  for (const RosterRecord& r : host.players) {
    auto slot = host.inputs.find(r.player);
    // A player in the roster without an input slot has no pawn made for it yet and gets no
    // snapshot.
    if (slot == host.inputs.end()) continue;
    // Each guest has its own count, which goes up only with snapshots built for it and wraps from
    // 65535 to 0.
    slot->second.snapshot_sequence = static_cast<std::uint16_t>(slot->second.snapshot_sequence + 1);
    Snapshot s;
    s.tick = tick;
    s.sequence = slot->second.snapshot_sequence;
    s.ack = slot->second.last_applied;
    // Milliseconds since the acknowledged input was applied, in one byte: 0.0123 s becomes 12 and
    // half a second becomes 255. The clamp keeps the value within what the cast can hold.
    s.delay = static_cast<std::uint8_t>(std::clamp((now - slot->second.applied_at) * 1000.0f, 0.0f, 255.0f));
    // Pawn states and the extra block are the same for all guests of this round; the sequence, ack
    // and delay are the guest's own.
    s.pawns = states;
    s.extra = extra;
    out.emplace_back(r.player, std::move(s));
  }
  for (auto& [player, s] : out) session_send_snapshot(world, player, std::move(s));
}

}  // namespace netplay
