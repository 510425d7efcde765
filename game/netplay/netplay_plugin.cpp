#include "game/netplay/netplay.hpp"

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
#include "game/match_record/objectives.hpp"
#include "game/match_record/role.hpp"
#include "game/modes/koth.hpp"
#include "game/modes/objectives.hpp"
#include "game/movement/movement.hpp"
#include "game/movement/mover.hpp"
#include "game/movement/net_posed.hpp"
#include "game/netplay/chat.hpp"
#include "game/netplay/graph.hpp"
#include "game/netplay/class_trace.hpp"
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
#include "game/pawn_body/body.hpp"
#include "game/player/awaiting_class.hpp"
#include "game/player/input_set.hpp"
#include "game/player/local_player.hpp"
#include "game/player/net_role.hpp"
#include "game/splitscreen/player_input.hpp"
#include "game/state/award.hpp"
#include "game/state/game_state.hpp"
#include "game/state/match_random.hpp"
#include "game/state/phase.hpp"
#include "game/streak_records/helicopter.hpp"
#include "game/streak_records/streaks.hpp"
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

float real_now(const eng::World& w) {
  if (const auto* t = w.try_resource<eng::RealTime>()) return static_cast<float>(t->elapsed_secs_f64());
  return 0.0f;
}
float engine_now(const eng::World& w) {
  if (const auto* t = w.try_resource<eng::Time>()) return t->elapsed_secs();
  return 0.0f;
}

namespace {

float real_dt(const eng::World& w) {
  if (const auto* t = w.try_resource<eng::RealTime>()) return t->delta_secs();
  return 0.0f;
}
// Dead with no respawn due locally: the host decides when the pawn is back.
movement::Dead waiting_dead(std::optional<std::string> killer = std::nullopt) {
  return movement::Dead{std::move(killer), std::numeric_limits<float>::infinity(), false};
}
glm::quat yaw_rotation(float yaw) { return glm::angleAxis(yaw, glm::vec3(0, 1, 0)); }

}  // namespace

float snapshot_hz(const NetOverrides* overrides, float tuning_hz) {
  float hz = tuning_hz;
  if (overrides && overrides->snapshot_hz && !std::isnan(*overrides->snapshot_hz)) hz = *overrides->snapshot_hz;
  return std::clamp(hz, 10.0f, 60.0f);
}

// ---- start and end ----------------------------------------------------------

void start_networked_match(eng::World& world) {
  const match_record::NetStart* start = world.try_resource<match_record::NetStart>();
  if (start && start->player == 0) world.init_resource<matchmaking::AcceptsJoinInProgress>();
  else world.remove_resource<matchmaking::AcceptsJoinInProgress>();
  if (!start) return;
  world.insert_resource(NetStats{});
  world.init_resource<SessionInbox>();
  if (start->player == 0) {
    const std::size_t friends = start->members.empty() ? 0 : start->members.size() - 1;
    eng::log::info("netplay: hosting {} friends", friends);
    HostState host;
    const auto* overrides = world.try_resource<NetOverrides>();
    const std::size_t bots = overrides ? std::min(overrides->host_bots, kMaxHostBotsPerTeam) : 0;
    for (const mp::Member& m : start->members)
      if (m.peer != 0) host.players.push_back({m.profile.name, 0, static_cast<std::int16_t>(m.peer), m.team});
    host.joining = host.players;
    match::FillInRequests fill_ins;
    fill_ins.teams.insert(fill_ins.teams.end(), bots, 0);
    fill_ins.teams.insert(fill_ins.teams.end(), bots, 1);
    world.insert_resource(std::move(host));
    world.insert_resource(std::move(fill_ins));
  } else {
    eng::log::info("netplay: joining the host's match as player {}", start->player);
    world.insert_resource(GuestState{});
    world.insert_resource(predict::Prediction{});
  }
}

void netplay_exit_cleanup(eng::World& world) {
  publish_ping_table(world, {});
  world.remove_resource<matchmaking::AcceptsJoinInProgress>();
  if (world.has_resource<match_record::NetStart>() && world.resource<match_record::NetStart>().player != 0) {
    // A guest's holds came from the host's match; they end with it.
    world.insert_resource(combat::RespawnHolds{});
  }
  world.insert_resource(ChatEcho{});
  world.resource_mut<HostInbox>().entries.clear();
  world.resource_mut<GuestInbox>().messages.clear();
  world.remove_resource<match_record::NetStart>();
  world.remove_resource<HostState>();
  world.remove_resource<match::FillInRequests>();
  world.remove_resource<GuestState>();
  world.remove_resource<predict::Prediction>();
  world.insert_resource(LinkNotice{});
}

namespace {
// The lower layers' view of the networked match (auto-lean off, a guest's
// dead view waits for the host, a guest's cover, modes and kill streaks
// follow the host), before the players' input reads it.
void publish_net_role(eng::World& world) {
  world.set_resource_if_changed(player::NetRole{world.has_resource<match_record::NetStart>(), match_record::is_guest(world)});
}
}  // namespace

// ---- host -------------------------------------------------------------------

void assign_net_ids(eng::World& world) {
  auto& host = world.resource_mut<HostState>();
  std::vector<eng::Entity> fresh;
  for (auto [e, pawn] : world.query<const combat::Pawn>(eng::Without<NetIdentity>{})) fresh.push_back(e);
  // The host's own soldier goes to the guests under the host's lobby name
  // (its local name is the player's own word for it).
  std::optional<std::string> host_name;
  if (const auto* start = world.try_resource<match_record::NetStart>())
    for (const mp::Member& m : start->members)
      if (m.peer == 0) host_name = mp::sanitize_player_name(m.profile.name);
  for (eng::Entity e : fresh) {
    NetIdentity id;
    id.id = host.next_pawn_id++;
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
// The games a player has installed, from its lobby profile; every game when
// no profile of it is known here.
std::uint8_t player_games(const eng::World& world, std::int16_t player) {
  if (const auto* start = world.try_resource<match_record::NetStart>())
    for (const mp::Member& m : start->members)
      if (m.peer == static_cast<std::uint16_t>(player)) return m.profile.games;
  if (const auto* facts = world.try_resource<HostClassFacts>())
    for (const auto& [peer, games] : facts->lobby_games)
      if (peer == static_cast<std::uint16_t>(player)) return games;
  return 0x0F;
}

// Whether a pawn waiting for its class may respawn now: not while its
// team's spawning is closed.
bool may_respawn(const eng::World& world, eng::Entity pawn) {
  const combat::Pawn* p = world.get<combat::Pawn>(pawn);
  return p && !combat::respawn_held(world, p->team == match::Team::Axis ? 1 : 0);
}

// A pawn dead until further notice respawns now, unless its team's spawning
// is closed or its guest is silent (it comes back when its inputs do).
void respawn_waiting(eng::World& world, eng::Entity pawn) {
  if (world.has<SilentOut>(pawn)) return;
  movement::Dead* dead = world.get_mut<movement::Dead>(pawn);
  if (!dead || dead->respawn_at != std::numeric_limits<float>::infinity() || !may_respawn(world, pawn)) return;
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
  const auto* facts = world.try_resource<HostClassFacts>();
  const auto* items = facts ? facts->items.get() : nullptr;
  std::optional<HostedClass> hosted =
      host_guest_class(message, content_spec_resolver(world.try_resource<content::Content>()), items,
                       player_games(world, player));
  if (!hosted) return;
  loadout::PawnClass cls = std::move(hosted->cls);
  std::vector<std::string> guns;
  for (const loadout::ClassGun& g : cls.guns) guns.push_back(g.spec);
  if (hosted->refused) {
    std::vector<std::string> named;
    for (const mp::Gun& g : message.guns) named.push_back(g.weapon);
    eng::log::info("netplay: a friend's class refused ({}: {}); the default class instead: {}", fmt::join(named, ", "),
                   *hosted->refused, fmt::join(guns, ", "));
  } else {
    eng::log::info("netplay: a friend's class: {}", fmt::join(guns, ", "));
  }
  if (!pawn) {
    world.resource_mut<HostState>().early_classes[player] = std::move(cls);
    return;
  }
  const bool provisional = world.has<ProvisionalClass>(*pawn);
  if (world.has<ClassWait>(*pawn)) world.remove<ClassWait>(*pawn);
  if (provisional) world.remove<ProvisionalClass>(*pawn);
  if (!world.has<movement::Dead>(*pawn)) {
    const weapons::WeaponState* state = world.get<weapons::WeaponState>(*pawn);
    if (provisional || (state && loadout::takes_class_now(state->shots, engine_now(world),
                                                          combat::match_start_time(world)))) {
      loadout::issue_loadout(world, *pawn, std::move(cls));
      return;
    }
  }
  world.insert(*pawn, std::move(cls));
  respawn_waiting(world, *pawn);
}
}  // namespace

void host_message_loop(eng::World& world) {
  const float now = real_now(world);
  std::vector<SessionEvent> events;
  if (auto* inbox = world.try_resource_mut<SessionInbox>()) events = std::exchange(inbox->events, {});
  auto& host = world.resource_mut<HostState>();
  auto& stats = world.resource_mut<NetStats>();
  auto& inbox = world.resource_mut<HostInbox>();
  auto pawn_of = [&](std::int16_t player) -> std::optional<eng::Entity> {
    for (auto [e, rp] : world.query<const RemotePlayer>())
      if (rp.id == player) return e;
    return std::nullopt;
  };
  std::vector<eng::Entity> switching;
  for (SessionEvent& ev : events) {
    if (auto* in = std::get_if<event::Inputs>(&ev)) {
      auto slot = host.inputs.find(in->player);
      if (slot != host.inputs.end()) {
        slot->second.heard_at = now;
        queue_input_records(slot->second, in->records);
      }
    } else if (auto* m = std::get_if<event::Message>(&ev)) {
      if (std::holds_alternative<mp::lobby::SwitchTeam>(m->message)) {
        if (auto e = pawn_of(m->player)) switching.push_back(*e);
      } else if (auto* c = std::get_if<mp::lobby::Class>(&m->message)) {
        take_guest_class(world, m->player, pawn_of(m->player), c->loadout);
      } else if (auto* g = std::get_if<mp::lobby::Game>(&m->message)) {
        auto decoded = decode_game_message(g->message);
        if (!decoded) {
          eng::log::log_to(eng::log::Level::Debug, {}, "netplay: a bad message from player {}: {}", m->player,
                           decoded.error().message());
          continue;
        }
        if (!inbox.push(m->player, std::move(*decoded)))
          eng::log::log_to(eng::log::Level::Debug, {}, "netplay: the host inbox is full: a message from player {} dropped",
                           m->player);
      }
    } else if (auto* left = std::get_if<event::PlayerLeft>(&ev)) {
      const std::int16_t p = left->player;
      std::erase_if(host.joining, [&](const RosterRecord& r) { return r.player == p; });
      std::erase_if(host.players, [&](const RosterRecord& r) { return r.player == p; });
      host.inputs.erase(p);
      host.early_classes.erase(p);
      stats.peer_ping.erase(p);
      stats.peer_cmd_rate.erase(p);
      stats.peer_loss.erase(p);
      std::erase_if(switching, [&](eng::Entity e) {
        const RemotePlayer* rp = world.get<RemotePlayer>(e);
        return rp && rp->id == p;
      });
      if (auto e = pawn_of(p)) {
        const NetIdentity* id = world.get<NetIdentity>(*e);
        eng::log::info("netplay: {} left; a bot takes their place", id ? id->name : std::string("a player"));
        const combat::Pawn* pawn = world.get<combat::Pawn>(*e);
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
    world.commands().insert(e, waiting_dead(), ClassWait{});
  }
  for (auto& [player, slot] : host.inputs) {
    const float elapsed = now - slot.stats_time;
    if (elapsed < 1.0f) continue;
    stats.peer_cmd_rate[player] = static_cast<float>(slot.received) / elapsed;
    stats.peer_loss[player] = static_cast<float>(slot.lost) / static_cast<float>(std::max(slot.received + slot.lost, 1u));
    slot.received = slot.lost = 0;
    slot.stats_time = now;
  }
}

std::optional<std::size_t> bot_to_make_way(std::span<const BotCandidate> bots, std::uint8_t team,
                                           const std::optional<std::string>& replaces) {
  if (replaces)
    for (std::size_t i = 0; i < bots.size(); ++i)
      if (bots[i].name == *replaces) return i;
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

void join_in_progress(HostState& host, const RosterRecord& record) {
  std::erase_if(host.players, [&](const RosterRecord& r) { return r.player == record.player; });
  host.players.push_back(record);
  host.sent_pawns.clear();
  host.joining.push_back(record);
}

SilenceStep guest_silence_step(float silent_for, bool out) {
  const bool silent = !(silent_for < kGuestSilenceOut);
  if (silent && !out) return SilenceStep::TakeOut;
  if (!silent && out) return SilenceStep::BringBack;
  return SilenceStep::Keep;
}

std::optional<std::size_t> rejoin_replaces(std::span<const SeatedGuest> seated, std::string_view name,
                                           std::int16_t joining) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < seated.size(); ++i) {
    const SeatedGuest& g = seated[i];
    if (g.player == joining || g.name != name) continue;
    if (!best || g.silent_for > seated[*best].silent_for) best = i;
  }
  return best;
}

void host_guest_silence(eng::World& world) {
  const float now = real_now(world);
  auto& host = world.resource_mut<HostState>();
  // Old connections of players back on new ones: let go once silent.
  for (auto it = host.rejoined.begin(); it != host.rejoined.end();) {
    const std::int16_t player = it->first, old = it->second.old;
    const auto old_slot = host.inputs.find(old);
    const auto new_slot = host.inputs.find(player);
    if (old_slot == host.inputs.end() || new_slot == host.inputs.end()) {
      it = host.rejoined.erase(it);
      continue;
    }
    if (now - old_slot->second.heard_at >= kRejoinSilence) {
      std::string name = "a player";
      for (auto [e, rp, id] : world.query<const RemotePlayer, const NetIdentity*>()) {
        if (rp.id != old) continue;
        if (id) name = id->name;
        world.commands().despawn(e);
      }
      eng::log::info("netplay: {}'s old connection (player {}) is silent; let go", name, old);
      std::erase_if(host.joining, [&](const RosterRecord& r) { return r.player == old; });
      std::erase_if(host.players, [&](const RosterRecord& r) { return r.player == old; });
      host.inputs.erase(old_slot);
      if (auto* stats = world.try_resource_mut<NetStats>()) {
        stats->peer_ping.erase(old);
        stats->peer_cmd_rate.erase(old);
        stats->peer_loss.erase(old);
      }
      it = host.rejoined.erase(it);
      continue;
    }
    // Still sending long after the new one came: another player of that name.
    if (now - it->second.at > kRejoinWait) {
      it = host.rejoined.erase(it);
      continue;
    }
    ++it;
  }
  struct Change {
    eng::Entity pawn;
    SilenceStep step;
    std::string name;
    float silent_for;
  };
  std::vector<Change> changes;
  for (auto [e, rp, id, out] : world.query<const RemotePlayer, const NetIdentity*, const SilentOut*>()) {
    auto slot = host.inputs.find(rp.id);
    if (slot == host.inputs.end()) continue;
    const float silent_for = now - slot->second.heard_at;
    const SilenceStep step = guest_silence_step(silent_for, out != nullptr);
    if (step == SilenceStep::Keep) continue;
    if (step == SilenceStep::TakeOut) {
      // Its last input does not go on driving the soldier.
      slot->second.queue.clear();
      slot->second.has_latest = false;
      slot->second.latched_buttons = 0;
    }
    changes.push_back({e, step, id ? id->name : std::string("a player"), silent_for});
  }
  for (const Change& c : changes) {
    if (c.step == SilenceStep::TakeOut) {
      eng::log::info("netplay: {} sent nothing for {:.0f} s; out of the match until they do", c.name, c.silent_for);
      world.commands().insert(c.pawn, SilentOut{}, waiting_dead(), weapons::WeaponInput{}, movement::MoveInput{});
      continue;
    }
    eng::log::info("netplay: {} is sending again; back in the match", c.name);
    world.remove<SilentOut>(c.pawn);
    // One still waiting for its class goes on waiting for it.
    if (!world.has<ClassWait>(c.pawn)) respawn_waiting(world, c.pawn);
  }
}

void host_join_in_progress(eng::World& world) {
  std::vector<matchmaking::JoinInProgress> joins;
  for (const matchmaking::JoinInProgress& j : world.read<matchmaking::JoinInProgress>()) joins.push_back(j);
  if (joins.empty()) return;
  // The guests in the match, for a player coming back on a new connection.
  const float now = real_now(world);
  std::vector<SeatedGuest> seated;
  std::vector<eng::Entity> seated_pawns;
  {
    const auto& host = world.resource<HostState>();
    for (auto [e, rp, pawn, id] : world.query<const RemotePlayer, const combat::Pawn, const NetIdentity*>()) {
      const auto slot = host.inputs.find(rp.id);
      const float silent_for = slot == host.inputs.end() ? 0.0f : now - slot->second.heard_at;
      seated.push_back({rp.id, id ? id->name : pawn.name,
                        static_cast<std::uint8_t>(pawn.team == match::Team::Axis ? 1 : 0), silent_for});
      seated_pawns.push_back(e);
    }
  }
  std::vector<BotCandidate> bots;
  std::vector<eng::Entity> entities;
  for (auto [e, pawn, dead] : world.query<const combat::Pawn, const movement::Dead*>(eng::With<bots::Bot>{})) {
    bots.push_back({pawn.name, static_cast<std::uint8_t>(pawn.team == match::Team::Axis ? 1 : 0), dead != nullptr,
                    pawn.kills});
    entities.push_back(e);
  }
  auto& host = world.resource_mut<HostState>();
  for (const matchmaking::JoinInProgress& j : joins) {
    const std::string name = mp::sanitize_player_name(j.name);
    eng::log::info("netplay: {} joins the match in progress", name);
    if (auto back = rejoin_replaces(seated, name, j.player)) {
      // Its place is its own: no bot makes way, and its old connection is
      // let go once silent (host_guest_silence).
      const SeatedGuest old = seated[*back];
      eng::log::info("netplay: {} is back on a new connection (their old one was player {}); they play on {}", name,
                     old.player, old.team == 0 ? "Allies" : "Axis");
      host.rejoined[j.player] = {old.player, now};
      seated.erase(seated.begin() + static_cast<std::ptrdiff_t>(*back));
      seated_pawns.erase(seated_pawns.begin() + static_cast<std::ptrdiff_t>(*back));
      join_in_progress(host, {name, j.value, j.player, old.team});
      continue;
    }
    const std::uint8_t team = j.team == 0 ? 0 : 1;
    if (auto i = bot_to_make_way(bots, team, j.replaces)) {
      eng::log::info("netplay: {} makes way for {}", bots[*i].name, name);
      world.commands().despawn(entities[*i]);
      bots.erase(bots.begin() + static_cast<std::ptrdiff_t>(*i));
      entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(*i));
    }
    join_in_progress(host, {name, j.value, j.player, j.team});
  }
}

void spawn_remote_players(eng::World& world) {
  auto& host = world.resource_mut<HostState>();
  if (host.joining.empty()) return;
  const std::vector<RosterRecord> joining = std::exchange(host.joining, {});
  const float now = real_now(world);
  // Where the bodies go: a test's fixed row, else the map's spawn points.
  const RemoteSpawn* row = world.try_resource<RemoteSpawn>();
  std::vector<content::SpawnPoint> points;
  if (const auto* map = world.try_resource<world::MapInfo>()) points = map->spawn_points;
  std::vector<glm::vec3> occupied;
  for (auto [e, pawn, tf] : world.query<const combat::Pawn, const eng::Transform>()) occupied.push_back(tf.translation);
  eng::Commands commands = world.commands();
  for (const RosterRecord& r : joining) {
    const std::string name = mp::sanitize_player_name(r.name);
    const match::Team team = r.team == 0 ? match::Team::Allies : match::Team::Axis;
    combat::SpawnPlace place{};
    if (row) {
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
    id.id = host.next_pawn_id++;
    if (host.next_pawn_id == 0xFFFF) host.next_pawn_id = 1;
    id.name = name;
    commands.insert(pawn, std::move(id), movement::NetDriven{}, RemotePlayer{r.player},
                    lagcomp::Rewind{now * kTicksPerSecond}, weapons::WeaponInput{}, cover::CoverTap{},
                    movement::Frozen{}, eng::Visibility::Hidden);
    const auto early = host.early_classes.find(r.player);
    if (early != host.early_classes.end()) {
      const bool held = combat::respawn_held(world, r.team == 0 ? 0 : 1);
      commands.insert(pawn, std::move(early->second),
                      movement::Dead{std::nullopt, held ? std::numeric_limits<float>::infinity() : engine_now(world),
                                     false});
      host.early_classes.erase(early);
    } else {
      commands.insert(pawn, default_guest_class(), waiting_dead(), ClassWait{});
    }
    RemoteInputs slot;
    slot.stats_time = now;
    slot.heard_at = now;
    host.inputs[r.player] = std::move(slot);
    eng::log::info("netplay: {} joined the match on {}", name, r.team == 0 ? "Allies" : "Axis");
  }
}

void host_class_wait(eng::World& world) {
  const float now = real_now(world);
  const auto& host = world.resource<HostState>();
  std::vector<std::pair<eng::Entity, float>> due;
  for (auto [e, rp, wait] : world.query<const RemotePlayer, eng::Mut<ClassWait>>()) {
    const auto slot = host.inputs.find(rp.id);
    if (!wait.heard_at) {
      if (slot == host.inputs.end() || !slot->second.has_latest) continue;
      wait.heard_at = now;
    }
    if (now - *wait.heard_at >= kClassWait) due.emplace_back(e, now - *wait.heard_at);
  }
  for (const auto& [e, waited] : due) {
    const NetIdentity* id = world.get<NetIdentity>(e);
    const loadout::PawnClass* cls = world.get<loadout::PawnClass>(e);
    std::vector<std::string> guns;
    if (cls)
      for (const loadout::ClassGun& g : cls->guns) guns.push_back(g.spec);
    eng::log::info("netplay: no class from {} {:.0f} s after their first input; they play with {}",
                   id ? id->name : std::string("a player"), waited, fmt::join(guns, ", "));
    world.remove<ClassWait>(e);
    world.insert(e, ProvisionalClass{});
    respawn_waiting(world, e);
  }
}

cover::CoverTap cover_tap_from(const cover::CoverTap& before, std::uint16_t newest, std::uint16_t since_last) {
  // A tap in any input since the last frame counts, so a host frame that
  // takes in several inputs does not lose it.
  cover::CoverTap out;
  out.tapped = (since_last & button::kCoverTap) != 0 && !before.held;
  out.held = (newest & button::kCoverTap) != 0;
  return out;
}

void apply_remote_inputs(eng::World& world) {
  const float now_ticks = real_now(world) * kTicksPerSecond;
  const auto* overrides = world.try_resource<NetOverrides>();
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
  for (auto [e, rp, vis] : world.query<const RemotePlayer, const eng::Visibility>(eng::Without<movement::Dead>{}))
    if (vis != eng::Visibility::Inherited) shown.push_back(e);
  for (eng::Entity e : shown) *world.get_mut<eng::Visibility>(e) = eng::Visibility::Inherited;
  for (auto [e, rp, rewind, view, input, tap, weapon] :
       world.query<const RemotePlayer, eng::Mut<lagcomp::Rewind>, eng::Mut<movement::ViewAngles>,
                   eng::Mut<movement::MoveInput>, const cover::CoverTap*, const weapons::WeaponState*>()) {
    auto slot = host.inputs.find(rp.id);
    if (slot == host.inputs.end() || !slot->second.has_latest) continue;
    const InputRecord& latest = slot->second.latest;
    view = {latest.yaw, latest.pitch};
    input = rebuilt_input(latest, weapon ? weapons::lasergun_speed_blend(*weapon) : 1.0f);
    rewind.view_tick = lagcomp::rewind_tick(latest.view_tick, now_ticks, on);
    taps.emplace_back(e, cover_tap_from(tap ? *tap : cover::CoverTap{}, latest.buttons, slot->second.latched_buttons));
    buttons.push_back({e, latest.buttons, static_cast<std::uint16_t>(latest.buttons | slot->second.latched_buttons)});
    slot->second.latched_buttons = 0;
  }
  for (const auto& [e, tap] : taps) world.set_if_changed(e, tap);
  // The trigger, grenades, use and weapon switch: held flags from the newest
  // input, presses from any input since the last frame.
  for (const Buttons& b : buttons) {
    if (auto* trigger = world.get_mut<weapons::WeaponInput>(b.pawn)) {
      trigger->fire = (b.current & button::kFire) != 0;
      trigger->aim = (b.current & button::kAim) != 0;
      trigger->reload = (b.combined & button::kWeapon3) != 0;
      trigger->inspect = false;
    }
    if (auto* nades = world.get_mut<grenades::GrenadeInput>(b.pawn)) {
      nades->frag = (b.combined & button::kGrenade1) != 0;
      nades->special = (b.combined & button::kGrenade2) != 0;
    }
    const bool use = (b.current & button::kUse) != 0;
    if (auto* u = world.get_mut<match_record::UseObjective>(b.pawn)) u->value = use;
    if (auto* u = world.get_mut<streak_records::carepackage::UseCrate>(b.pawn)) u->value = use;
    if (!(b.combined & button::kSwitch)) continue;
    const auto* kit = world.get<loadout::Loadout>(b.pawn);
    auto* request = world.get_mut<loadout::SwitchInput>(b.pawn);
    if (kit && request && kit->live_slot <= 1 && kit->weapons.size() >= 2) request->slot = kit->live_slot == 0 ? 1 : 0;
  }
}

void replay_guest_inputs(eng::World& world) {
  const float now = real_now(world), dt = real_dt(world);
  const movement::MoveContext ctx = movement::move_context(world);
  // Pawns planting or defusing stand still, as a local pawn does.
  std::vector<eng::Entity> busy;
  if (const auto* objectives = world.try_resource<match_record::Objectives>())
    for (const match_record::UseProgress& u : objectives->use_progress) busy.push_back(u.pawn);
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
    ReplayPawn p{tf.translation, mover, input, view, frozen || dead, at_objective, speed};
    std::vector<float> falls;
    replay_guest_inputs_for(slot->second, p, ctx, now, dt, &falls);
    mover = p.mover;
    input = p.input;
    view = p.view;
    if (!p.held) {
      tf.translation = p.position;
      tf.rotation = yaw_rotation(p.view.yaw);
    }
    for (float f : falls) landed.push_back({e, f});
  }
  for (const auto& l : landed) world.send(l);
}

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
  for (auto& [e, s] : fresh) world.commands().insert(e, lagcomp::PoseHistory{{s}});
}

void send_snapshots(eng::World& world) {
  const float now = real_now(world);
  // Roster: every pawn's record, sent when it changed; gone pawns announced.
  std::vector<std::pair<std::uint16_t, PawnInfo>> roster;
  for (auto [e, pawn, id, rp, local, kit, state] :
       world.query<const combat::Pawn, const NetIdentity, const RemotePlayer*, const movement::LocalPlayer*,
                   const loadout::Loadout*, const weapons::WeaponState*>()) {
    PawnInfo info;
    if (kit && kit->live_slot < kit->weapons.size()) info.weapon = gunmodel::weapon_spec_filter(kit->weapons[kit->live_slot].spec, 48);
    else if (state && state->stats) info.weapon = gunmodel::weapon_spec_filter(state->stats->name, 48);
    info.id = id.id;
    info.peer = rp ? static_cast<mp::PeerId>(rp->id) : local ? 0 : 0xFFFF;
    info.name = mp::sanitize_player_name(id.name);
    info.team = pawn.team == match::Team::Axis ? 1 : 0;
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
      if (it != host.sent_pawns.end() && it->second == info) continue;
      host.sent_pawns[id] = info;
      changed.push_back(info);
    }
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
  if (now < host.next_snapshot) return;
  const float interval = 1.0f / snapshot_hz(world.try_resource<NetOverrides>(), tune::get(tunable::kSnapshotHz));
  host.next_snapshot = now - host.next_snapshot > interval ? now + interval : host.next_snapshot + interval;

  std::vector<PawnState> states;
  std::size_t examined = 0;
  for (auto [e, pawn, id, tf, mover, view, dead, frozen, in_cover, weapon, trigger, hp] :
       world.query<const combat::Pawn, const NetIdentity, const eng::Transform, const movement::Mover,
                   const movement::ViewAngles, const movement::Dead*, const movement::Frozen*, const cover::InCover*,
                   const weapons::WeaponState*, const weapons::WeaponInput*, const combat::Health*>()) {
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
    f.flags = (trigger && trigger->aim ? pawn_flag::kAim : 0) | (mover.sprinting ? pawn_flag::kSprinting : 0) |
              (mover.on_ground ? pawn_flag::kOnGround : 0) |
              (weapon && weapon->busy != 0 ? pawn_flag::kWeaponBusy : 0) | (frozen ? pawn_flag::kFrozen : 0);
    // The cover's side bit tells standing (high) cover from low cover: the
    // one thing of the cover that a remote body's pose shows.
    if (in_cover) f.flags |= pawn_flag::kInCover | (in_cover->high ? pawn_flag::kCoverSide : 0);
    if (auto s = build_pawn_state(f)) states.push_back(*s);
  }
  std::uint64_t cover = 0;
  for (const PawnState& s : states)
    if (s.flags & pawn_flag::kInCover) ++cover;
  if (cover != host.cover_count) {
    eng::log::info("netplay: {} pawn(s) in cover in the snapshot", cover);
    host.cover_count = cover;
  }
  // Extra: the world-state block, then the kill-streak objects as far as
  // the budget goes.
  std::vector<std::uint8_t> extra;
  append_world_state(extra, host_world_source(world));
  write_mirror_section(extra, streaks::streak_mirrors_build(world), mirror_budget(extra.size() - 2, states.size()));
  const std::uint32_t tick = tick_of(now);
  std::vector<std::pair<std::int16_t, Snapshot>> out;
  for (const RosterRecord& r : host.players) {
    auto slot = host.inputs.find(r.player);
    if (slot == host.inputs.end()) continue;
    slot->second.snapshot_sequence = static_cast<std::uint16_t>(slot->second.snapshot_sequence + 1);
    Snapshot s;
    s.tick = tick;
    s.sequence = slot->second.snapshot_sequence;
    s.ack = slot->second.last_applied;
    s.delay = static_cast<std::uint8_t>(std::clamp((now - slot->second.applied_at) * 1000.0f, 0.0f, 255.0f));
    s.pawns = states;
    s.extra = extra;
    out.emplace_back(r.player, std::move(s));
  }
  for (auto& [player, s] : out) session_send_snapshot(world, player, std::move(s));
}

// ---- guest ------------------------------------------------------------------

std::string link_notice_text(std::optional<float> silent_for, float loss, std::string_view shown) {
  if (silent_for && *silent_for >= kHostSilenceNotice)
    return fmt::format("{}{} s", kSilentLinkText, static_cast<long long>(std::min(*silent_for, 9999.0f)));
  if (loss > (shown == kPoorLinkText ? kFairLinkLoss : kPoorLinkLoss)) return std::string(kPoorLinkText);
  return {};
}

namespace {

bool match_running(const eng::World& world) {
  const auto* match = world.try_resource<match_record::MatchState>();
  return match && match->outcome == match_record::kRunning;
}

// Real seconds since the host's last snapshot was taken in, while the match
// runs and once one has come.
std::optional<float> host_silence(const eng::World& world, const GuestState& guest, float now) {
  if (!guest.last_arrival || !match_running(world)) return std::nullopt;
  return std::max(now - *guest.last_arrival, 0.0f);
}

// A snapshot from the host that can't be used: the first of a run is logged.
void note_unusable_snapshot(GuestState& guest, float now, std::string why) {
  if (!guest.unusable_since) {
    eng::log::warn("netplay: a snapshot from the host can't be used: {}", why);
    guest.unusable_since = now;
  }
  guest.unusable_reason = std::move(why);
}

// The HUD's line on the link, and a log line when it changes.
void tell_of_the_link(eng::World& world, std::optional<float> silent_for, float loss) {
  const std::string& shown = world.resource<LinkNotice>().text;
  std::string text = link_notice_text(silent_for, loss, shown);
  if (shown == text) return;
  const bool was_silent = shown.starts_with(kSilentLinkText);
  const bool silent = text.starts_with(kSilentLinkText);
  // The count of seconds is news only when the silence begins.
  if (text.empty()) eng::log::info("netplay: the host's snapshots come as they should again");
  else if (silent && !was_silent)
    eng::log::info("netplay: no snapshot from the host for {:.1f} s", silent_for.value_or(0.0f));
  else if (!silent)
    eng::log::info("netplay: poor connection to the host: {:.0f}% of its snapshots lost", loss * 100.0f);
  world.resource_mut<LinkNotice>().text = std::move(text);
}

}  // namespace

void guest_message_loop(eng::World& world) {
  const float now = real_now(world);
  std::vector<SessionEvent> events;
  if (auto* inbox = world.try_resource_mut<SessionInbox>()) events = std::exchange(inbox->events, {});
  const std::uint16_t own_peer = world.resource<match_record::NetStart>().player;
  auto& guest = world.resource_mut<GuestState>();
  auto& inbox = world.resource_mut<GuestInbox>();
  std::vector<std::uint16_t> gone;
  for (SessionEvent& ev : events) {
    if (auto* in = std::get_if<event::SnapshotIn>(&ev)) {
      const Snapshot& s = in->snapshot;
      count_snapshot_sequence(guest.sequences, guest.stream.loss, s.sequence);
      const std::optional<std::uint32_t> newest = guest.latest ? std::optional(guest.latest->tick) : std::nullopt;
      const float since_newest = guest.last_arrival ? now - *guest.last_arrival : 0.0f;
      const TickVerdict verdict = judge_snapshot_tick(guest.ticks, newest, s.tick, since_newest);
      if (verdict == TickVerdict::Refuse) {
        // A late one is the stream's own; one far from it follows on from nothing.
        const std::int32_t lead = newest ? seq_diff(s.tick, *newest) : 0;
        if (lead > 0 || lead < -kLateTickWindow) note_unusable_snapshot(guest, now, "its ticks follow on from nothing");
        continue;
      }
      if (auto why = snapshot_extra_error(s.extra)) note_unusable_snapshot(guest, now, *why);
      else guest.unusable_since.reset();
      if (verdict == TickVerdict::Restart) {
        // The newest accepted was the odd one out: what came after it is the stream.
        eng::log::warn("netplay: the host's snapshots went from tick {} to {}; following them from there",
                       guest.latest->tick, s.tick);
        guest.latest.reset();
        guest.ring = {};
        guest.last_arrival.reset();
        // The odd one's arrival told nothing of the stream's gaps and jitter.
        const float loss = guest.stream.loss;
        guest.stream = StreamQuality{};
        guest.stream.loss = loss;
      }
      if (guest.latest) {
        const std::int32_t d = seq_diff(s.tick, guest.latest->tick);
        if (guest.last_arrival) {
          if (d >= 1 && d <= 29) guest.stream.tick_gap += (static_cast<float>(d) - guest.stream.tick_gap) * 0.1f;
          guest.stream.jitter =
              std::fabs((now - *guest.last_arrival) - static_cast<float>(d) / 60.0f) * 0.1f + guest.stream.jitter * 0.9f;
        }
      }
      guest.last_arrival = now;
      guest.host_silent_live = 0;
      guest.arrivals.push_back(now);
      (void)snapshot_buffer_push(guest.ring, s);
      guest.latest = s;
    } else if (auto* m = std::get_if<event::Message>(&ev)) {
      // Only the host (player 0) speaks for the match; anything else is dropped.
      if (m->player != 0) continue;
      if (guest_apply_match_message(world, m->message, now)) continue;
      if (auto* p = std::get_if<mp::lobby::Pawn>(&m->message)) {
        if (p->info.peer == own_peer) guest.own_pawn = p->info.id;
        guest.pawn_table[p->info.id] = p->info;
      } else if (auto* g = std::get_if<mp::lobby::PawnGone>(&m->message)) {
        guest.pawn_table.erase(g->id);
        gone.push_back(g->id);
      } else if (auto* game = std::get_if<mp::lobby::Game>(&m->message)) {
        auto decoded = decode_game_message(game->message);
        if (!decoded) {
          eng::log::warn("netplay: a bad message from the host: {}", decoded.error().message());
          continue;
        }
        inbox.messages.push_back(std::move(*decoded));
      }
    }
  }
  // The host's silence counts while this game's own link is up.
  const auto* session = world.try_resource<OnlineSession>();
  if (guest.last_arrival && match_running(world) && !(session && session->relay_quiet))
    guest.host_silent_live += real_dt(world);
  while (!guest.arrivals.empty() && guest.arrivals.front() < now - 1.0f) guest.arrivals.pop_front();
  auto& stats = world.resource_mut<NetStats>();
  stats.snap_rate = static_cast<float>(guest.arrivals.size());
  const float l = guest.stream.loss;
  stats.loss = std::clamp(l / (l + 1.0f), 0.0f, 1.0f);
  stats.jitter_ms = guest.stream.jitter * 1000.0f;
  stats.interp_ms = guest.clock.delay / 60.0f * 1000.0f;
  tell_of_the_link(world, host_silence(world, guest, now), stats.loss);
  for (std::uint16_t id : gone)
    for (auto [e, puppet] : world.query<const Puppet>())
      if (puppet.id == id) world.commands().despawn(e);
  if (now >= guest.next_ping) {
    guest.next_ping = now + 2.0f;
    if (const auto* p = world.try_resource<predict::Prediction>(); p && p->latency) {
      const auto ms = static_cast<std::uint16_t>(std::clamp(std::round(*p->latency * 1000.0f), 0.0f, 9999.0f));
      online_send_lobby_message(world, 0, mp::lobby::Game{encode_game_message(msg::Ping{ms})});
    }
  }
}

void send_guest_inputs(eng::World& world) {
  const float now = real_now(world), dt = real_dt(world);
  std::optional<LocalSample> local;
  std::optional<std::uint64_t> slot_now;
  bool has_loadout = false;
  int count = 0;
  for (auto [e, input, view, trigger, nades, kit] :
       world.query<const movement::MoveInput, const movement::ViewAngles, const weapons::WeaponInput*,
                   const grenades::GrenadeInput*, const loadout::Loadout*>(eng::With<movement::LocalPlayer>{})) {
    ++count;
    const auto* keys = world.get<splitscreen::PlayerInput>(e);
    const bool keyboard = keys && keys->active && keys->device == splitscreen::kKeyboardMouse;
    const bool cover_key = keyboard && keys->key_pressed(eng::KeyCode::KeyX);
    const auto* use_objective = world.get<match_record::UseObjective>(e);
    const bool use = (keyboard && keys->key_held(eng::KeyCode::KeyF)) || (use_objective && use_objective->value);
    std::uint16_t bits = (input.jump ? button::kJump : 0) | (input.sprint ? button::kSprint : 0) |
                         (cover_key ? button::kCoverTap : 0) | (use ? button::kUse : 0);
    if (trigger)
      bits |= (trigger->fire ? button::kFire : 0) | (trigger->aim ? button::kAim : 0) |
              (trigger->reload ? button::kWeapon3 : 0);
    if (nades) bits |= (nades->frag ? button::kGrenade1 : 0) | (nades->special ? button::kGrenade2 : 0);
    has_loadout = kit != nullptr;
    if (kit) slot_now = kit->live_slot;
    local = LocalSample{input, view, bits, {}};
  }
  if (count != 1) return;
  // A switch to the first or second slot since the last frame.
  auto& prediction = world.resource_mut<predict::Prediction>();
  if (!has_loadout) {
    prediction.weapon_slot_seen.reset();
  } else {
    if (prediction.weapon_slot_seen && *prediction.weapon_slot_seen != *slot_now && *slot_now <= 1)
      local->buttons |= button::kSwitch;
    prediction.weapon_slot_seen = slot_now;
  }
  if (auto* scripted = world.try_resource_mut<ScriptedCoverTap>(); scripted && scripted->pending) {
    local->buttons |= button::kCoverTap;
    scripted->pending = false;
  }
  local->render_tick = world.resource<GuestState>().clock.render_tick;
  auto packet = sample_guest_input(prediction, *local, now, dt);
  if (packet) session_send_inputs(world, std::move(*packet));
}

void predict_local_pawn(eng::World& world) {
  const float now = real_now(world), dt = real_dt(world);
  std::vector<eng::Entity> locals;
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer, movement::Mover>{}))
    locals.push_back(e);
  if (locals.size() != 1) return;
  const eng::Entity e = locals[0];
  if (!world.has<movement::NetDriven>(e)) world.insert(e, movement::NetDriven{});
  const movement::MoveContext ctx = movement::move_context(world);
  const auto& guest = world.resource<GuestState>();
  const Snapshot* latest = guest.latest ? &*guest.latest : nullptr;
  const PawnState* own = nullptr;
  if (latest && guest.own_pawn)
    for (const PawnState& p : latest->pawns)
      if (p.id == *guest.own_pawn) own = &p;
  LocalPawn pawn;
  pawn.position = world.get<eng::Transform>(e)->translation;
  pawn.mover = *world.get<movement::Mover>(e);
  if (const auto* in = world.get<movement::MoveInput>(e)) pawn.input = *in;
  if (const auto* v = world.get<movement::ViewAngles>(e)) pawn.view = *v;
  pawn.frozen = world.has<movement::Frozen>(e);
  pawn.dead = world.has<movement::Dead>(e);
  pawn.in_cover = world.has<cover::InCover>(e);
  auto r = predict_local_pawn_frame(world.resource_mut<predict::Prediction>(), ctx, pawn, latest, own, now, dt);
  eng::Transform* tf = world.get_mut<eng::Transform>(e);
  tf->translation = pawn.position;
  tf->rotation = yaw_rotation(pawn.view.yaw);
  *world.get_mut<movement::Mover>(e) = pawn.mover;
  if (r.landed) world.send(movement::Landed{e, r.fall});
}

void sync_puppets(eng::World& world) {
  const float dt = real_dt(world), now = real_now(world);
  auto& guest = world.resource_mut<GuestState>();
  if (!guest.latest) return;
  update_delay(guest.clock, guest.stream, dt);
  const float extrapolate = update_render_tick(guest.clock, guest.latest->tick, dt);
  const float r = *guest.clock.render_tick;
  const float n = static_cast<float>(guest.latest->tick);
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
  for (auto [e, puppet, tf, mover, view, id, dead, in_cover, trigger, visibility] :
       world.query<eng::Mut<Puppet>, eng::Mut<eng::Transform>, eng::Mut<movement::Mover>,
                   eng::Mut<movement::ViewAngles>, eng::Mut<NetIdentity>, const movement::Dead*,
                   const cover::InCover*, eng::Mut<weapons::WeaponInput>*, eng::Mut<eng::Visibility>*>()) {
    seen.push_back(puppet.id);
    auto sample = snapshot_buffer_sample(guest.ring, puppet.id, whole, fraction);
    if (!sample) continue;
    glm::vec3 pos(sample->position[0], sample->position[1], sample->position[2]);
    const bool is_dead = dead_of(*sample) != 0;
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
    if (trigger) trigger->aim = (sample->flags & pawn_flag::kAim) != 0;
    // The host's shot count went up: one shot message for this frame's
    // shots; a jump of 32 or more is a resynchronisation, not shots.
    if (const std::uint8_t diff = static_cast<std::uint8_t>(shots_of(*sample) - puppet.shots);
        !is_dead && diff != 0 && diff < 32) {
      const glm::vec3 origin = pos + glm::vec3(0.0f, std::max(mover.eye_height, 1.0f), 0.0f);
      const glm::quat aim = yaw_rotation(sample->yaw) * glm::angleAxis(sample->pitch, glm::vec3(1, 0, 0));
      fired.push_back({e, diff, origin, origin + aim * glm::vec3(0.0f, 0.0f, -60.0f)});
    }
    // Cover as the host has it: taken once while the living pawn is in cover
    // there, left as soon as it is not (or dies).
    const bool covered = (sample->flags & pawn_flag::kInCover) != 0 && !is_dead;
    if (covered && !in_cover) {
      eng::log::info("netplay: puppet {} takes cover", puppet.id);
      cover_taken.emplace_back(e, (sample->flags & pawn_flag::kCoverSide) != 0);
    } else if (!covered && in_cover) {
      eng::log::info("netplay: puppet {} leaves cover", puppet.id);
      cover_left.push_back(e);
    }
    if (is_dead && !dead) dead_now.push_back(e);
    if (!is_dead && dead) alive_now.push_back(e);
    puppet.shots = shots_of(*sample);
  }
  // A weapon that does not build here keeps the one the puppet holds.
  const content::Content* catalogue = world.try_resource<content::Content>();
  for (const auto& [e, spec] : rearm) {
    weapons::WeaponRef stats = puppet_weapon(catalogue, spec);
    if (!stats) continue;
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
  const auto* spatial = world.try_resource<eng::physics::SpatialQuery>();
  for (Fired& f : fired) {
    const glm::vec3 dir = glm::normalize(f.end - f.origin);
    if (spatial)
      if (auto hit = spatial->cast_ray(eng::physics::Ray{f.origin, dir, 60.0f, true},
                                       eng::physics::QueryFilter::layers(weapons::kShotMask & ~combat::kHitboxLayer)))
        f.end = f.origin + dir * hit->distance;
  }
  for (const Fired& f : fired) {
    weapons::WeaponState* state = world.get_mut<weapons::WeaponState>(f.puppet);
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
  for (const PawnState& p : guest.latest->pawns) {
    if (std::find(seen.begin(), seen.end(), p.id) != seen.end()) continue;
    if (guest.own_pawn && *guest.own_pawn == p.id) continue;
    auto info = guest.pawn_table.find(p.id);
    if (info == guest.pawn_table.end()) continue;
    NetIdentity id{p.id, info->second.name, info->second.kills, info->second.deaths, static_cast<float>(health_of(p))};
    auto tf = eng::Transform::from_xyz(p.position[0], p.position[1], p.position[2]);
    tf.rotation = yaw_rotation(p.yaw);
    auto spawned = world.commands().spawn(
        tf, combat::Pawn{.name = info->second.name, .team = info->second.team == 1 ? match::Team::Axis : match::Team::Allies},
        std::move(id), eng::Name{info->second.name}, movement::Mover{}, movement::MoveInput{},
        movement::ViewAngles{p.yaw, p.pitch}, movement::Frozen{}, weapons::WeaponInput{},
        dead_of(p) == 0 ? eng::Visibility::Inherited : eng::Visibility::Hidden,
        Puppet{info->second.weapon, p.id, dead_of(p) == 0, shots_of(p)});
    if (weapons::WeaponRef stats = puppet_weapon(catalogue, info->second.weapon))
      spawned.insert(loadout::weapon_slot_from_stats(std::move(stats), false));
    // Its hit locations, which the guest's own shots are traced against (its hit markers).
    eng::Commands commands = world.commands();
    combat::spawn_hitboxes(commands, spawned.id());
  }
}

weapons::WeaponRef puppet_weapon(const content::Content* catalogue, std::string_view spec) {
  if (spec.empty()) return nullptr;
  return build_weapon_from_spec(catalogue, resolve_weapon_spec(catalogue, spec));
}

void guest_cover_sync(eng::World& world) {
  const float now = real_now(world);
  const auto& guest = world.resource<GuestState>();
  if (!guest.latest || !guest.own_pawn) return;
  const PawnState* own = nullptr;
  for (const PawnState& p : guest.latest->pawns)
    if (p.id == *guest.own_pawn) own = &p;
  if (!own) return;
  std::vector<eng::Entity> locals;
  for (auto [e, tf] : world.query<const eng::Transform>(eng::With<movement::LocalPlayer, movement::Mover>{}))
    locals.push_back(e);
  if (locals.size() != 1) return;
  const eng::Entity e = locals[0];

  // Health and counts: the scoreboard and HUD read them from the pawn.
  if (const combat::Health* h = world.get<combat::Health>(e)) {
    combat::Health health = *h;
    health.hp = static_cast<float>(health_of(*own));
    world.set_if_changed(e, health);
  }
  NetIdentity id = world.has<NetIdentity>(e) ? *world.get<NetIdentity>(e) : NetIdentity{};
  id.id = own->id;
  id.health = health_of(*own);
  const auto info = guest.pawn_table.find(own->id);
  if (info != guest.pawn_table.end()) {
    id.name = info->second.name;
    id.kills = info->second.kills;
    id.deaths = info->second.deaths;
    if (const combat::Pawn* p = world.get<combat::Pawn>(e)) {
      combat::Pawn pawn = *p;
      pawn.kills = info->second.kills;
      pawn.deaths = info->second.deaths;
      pawn.team = info->second.team != 0 ? match::Team::Axis : match::Team::Allies;
      world.set_if_changed(e, std::move(pawn));
    }
  }
  world.set_if_changed(e, std::move(id));

  const glm::vec3 host_position(own->position[0], own->position[1], own->position[2]);
  const bool dead_here = world.has<movement::Dead>(e);
  // The host moved the pawn: the inputs recorded so far no longer lead to
  // where it is.
  auto drop_prediction = [&] {
    auto& p = world.resource_mut<predict::Prediction>();
    p.history.clear();
    p.unsent_ms = 0;
  };
  // Back on the host: appear where it put the pawn, facing its way.
  auto respawn = [&] {
    world.commands().remove<movement::Dead, player::AwaitingClass, movement::Frozen>(e);
    world.get_mut<eng::Transform>(e)->translation = host_position;
    *world.get_mut<movement::Mover>(e) = movement::Mover{};
    if (world.has<movement::ViewAngles>(e)) *world.get_mut<movement::ViewAngles>(e) = {own->yaw, 0.0f};
    drop_prediction();
  };

  const bool covered = (own->flags & pawn_flag::kInCover) != 0;
  if (covered && dead_of(*own) == 0) {
    if (!world.has<cover::InCover>(e)) {
      eng::log::info("netplay: our soldier is in cover on the host");
      cover::InCover c;
      c.since = now;
      c.high = (own->flags & pawn_flag::kCoverSide) != 0;
      world.commands().insert(e, c);
    }
    if (dead_here) {
      respawn();
      return;
    }
    // Closes in on the host's position over a few frames rather than jumping.
    eng::Transform* tf = world.get_mut<eng::Transform>(e);
    tf->translation = 0.6f * tf->translation + 0.4f * host_position;
    world.get_mut<movement::Mover>(e)->velocity = glm::vec3(0.0f);
    drop_prediction();
    return;
  }
  if (world.has<cover::InCover>(e)) {
    eng::log::info("netplay: our soldier left cover on the host");
    world.commands().remove<cover::InCover>(e);
  }
  if (dead_of(*own) == 1) {
    if (!dead_here) world.commands().insert(e, waiting_dead(guest.killer_name), movement::Frozen{});
    return;
  }
  if (dead_here) respawn();
}

float guest_end_wait(bool restarts_in_place) {
  // The host leaves or restarts match::kLeaveDelay after the end. A host that
  // vanishes then instead sends nothing more; the relay ends its connection
  // the transport's idle timeout later and closes the room, which the guest
  // sees as its host leaving. Waiting no less than that for a promised
  // restart keeps a slow restart from being taken for a missing one.
  constexpr float kIdle = std::chrono::duration<float>(multiplayer::transport::kDefaultIdleTimeout).count();
  return restarts_in_place ? match::kLeaveDelay + kIdle : match::kLeaveDelay;
}

void guest_leave_match(eng::World& world) {
  bool& done = world.local<bool>();
  if (world.has_resource<match_record::MatchOver>()) return;
  // The match's end and the killcam's are on the engine clock.
  const float now = engine_now(world);
  const auto* match = world.try_resource<match_record::MatchState>();
  const float killcam_end = killcam::killcam_finish_time(world);
  // A host that restarts its match in place keeps its guest: the guest
  // waits for the restart (netplay::guest_match_restart) and plays on; a
  // promised restart that has not come by guest_end_wait will not come, and
  // the guest leaves as at any other end.
  const float wait = guest_end_wait(match && match->restarts_in_place);
  const bool over = match && match->outcome != match_record::kRunning &&
                    now - std::max(match->end_time, std::isnan(killcam_end) ? match->end_time : killcam_end) > wait;
  const auto* session = world.try_resource<OnlineSession>();
  const bool connected = session && session->connected;
  const auto* guest = world.try_resource<GuestState>();
  const bool running = match_running(world);
  const std::optional<float> silent =
      guest && guest->last_arrival && running ? std::optional(guest->host_silent_live) : std::nullopt;
  const std::optional<float> broken_for = guest && guest->unusable_since && running
                                              ? std::optional(real_now(world) - *guest->unusable_since)
                                              : std::nullopt;
  std::string reason, message;
  if (over && connected && killcam::killcam_busy(world)) {
    done = false;
    return;
  }
  if (!connected) {
    // A connection that ended while the relay had gone quiet was this game's own link.
    reason = session && session->relay_quiet ? "lost the connection to the relay; back to the menus"
                                             : "the host left; back to the menus";
  } else if (over) {
    reason = "match over";
  } else if (broken_for && *broken_for >= kBrokenHostLimit) {
    // Snapshots come, but none can be used: a broken host, not a silent one.
    reason = fmt::format("the host's snapshots can't be used ({}) for {:.0f} s; back to the menus",
                         guest->unusable_reason, kBrokenHostLimit);
    message = std::string(kBrokenHostText);
  } else if (silent && *silent >= kHostSilenceLimit) {
    // This game's link to the relay is up, and the relay still has the
    // host, but the host sends nothing.
    reason = fmt::format("nothing from the host for {:.0f} s; back to the menus", kHostSilenceLimit);
    message = std::string(kHostSilentText);
  }
  if (reason.empty()) {
    done = false;
    return;
  }
  if (done) return;
  done = true;
  eng::log::info("netplay: {}", reason);
  world.insert_resource(LeftMatch{reason, message});
  // The match's own end does not run on a guest: the guest goes back itself.
  if (auto* next = world.try_resource_mut<eng::NextState<GameState>>()) next->set(GameState::Frontend);
}

std::string pawn_debug_line(const eng::World& world, eng::Entity e) {
  const NetIdentity* id = world.get<NetIdentity>(e);
  const eng::Name* name = world.get<eng::Name>(e);
  const char* kind = world.has<movement::LocalPlayer>(e) ? "me"
                     : world.has<RemotePlayer>(e)     ? "friend"
                     : world.has<Puppet>(e)           ? "puppet"
                                                      : "bot";
  const glm::vec3 p = world.has<eng::Transform>(e) ? world.get<eng::Transform>(e)->translation : glm::vec3(0.0f);
  const weapons::WeaponState* weapon = world.get<weapons::WeaponState>(e);
  const weapons::WeaponInput* trigger = world.get<weapons::WeaponInput>(e);
  // The pawn's own health where it has one (the identity's copy is only
  // what a guest was told, and never moves on the host).
  const combat::Health* hp = world.get<combat::Health>(e);
  const float health = hp ? hp->hp : id ? id->health : 100.0f;
  return fmt::format("{} ({}{}) {:.1f},{:.1f},{:.1f} hp {} {} clip {} fire {}",
                     id     ? id->name
                     : name ? name->value
                            : std::string(),
                     kind, world.has<movement::Dead>(e) ? ", dead" : "", p.x, p.y, p.z, health,
                     weapon && weapon->stats ? weapon->stats->name : std::string("none"), weapon ? weapon->clip : 0u,
                     trigger && trigger->fire);
}

void log_pawn_roster(eng::World& world) {
  float& next = world.local<float>();
  const float now = real_now(world);
  if (now < next) return;
  next = now + 2.0f;
  if (!eng::log::enabled(eng::log::Level::Debug)) return;
  std::vector<std::string> lines;
  for (auto [e, pawn] : world.query<const combat::Pawn>()) lines.push_back(pawn_debug_line(world, e));
  eng::log::log_to(eng::log::Level::Debug, {}, "netplay: {}", fmt::join(lines, "; "));
}

// ---- plugin -----------------------------------------------------------------

namespace {

// The net resources and the messages the relays read.
void add_net_resources(eng::App& app) {
  app.init_resource<NetStats>();
  app.init_resource<LinkNotice>();
  app.init_resource<HostInbox>();
  app.init_resource<GuestInbox>();
  app.init_resource<SessionInbox>();
  app.init_resource<ChatEcho>();
  app.init_resource<PingTable>();
  app.add_message<ChatLine>();
  app.add_message<MixedContentNotice>();
  // Match messages the relays read and a guest raises from the host's news.
  app.add_message<combat::Killed>();
  app.add_message<combat::Damage>();
  app.add_message<weapons::Launch>();
  app.add_message<grenades::Exploded>();
  app.add_message<weapons::ShotFired>();
  app.add_message<weapons::HitConfirmed>();
  app.add_message<killstreaks::StreakNotice>();
  app.add_message<ui::progression::Award>();
}

// A networked match's start and end, and the role published around them.
void add_match_role_systems(eng::App& app) {
  app.add_systems(eng::OnEnter(GameState::InGame), start_networked_match)
      .in_set(MatchStartSet::Spawn)
      .reads<match_record::NetStart>()
      .reads<netplay::NetOverrides>()
      .writes<matchmaking::AcceptsJoinInProgress>()
      .writes<netplay::GuestState, netplay::HostState, netplay::NetStats, netplay::SessionInbox,
              netplay::predict::Prediction, match::FillInRequests>();
  // The role holds from the match's first system to its last: published on
  // entering and after leaving as well as every frame.
  app.add_systems(eng::OnEnter(GameState::InGame), publish_net_role)
      .in_set(MatchStartSet::Spawn)
      .before(start_networked_match)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .writes<player::NetRole>();
  app.add_systems(eng::OnExit(GameState::InGame), netplay_exit_cleanup)
      .writes<combat::RespawnHolds, netplay::PingTable, netplay::LinkNotice>()
      .writes<matchmaking::AcceptsJoinInProgress, netplay::ChatEcho, netplay::HostInbox, netplay::GuestInbox,
              match_record::NetStart, netplay::HostState, match::FillInRequests, netplay::GuestState,
              netplay::predict::Prediction>();
  app.add_systems(eng::OnExit(GameState::InGame), publish_net_role)
      .after(netplay_exit_cleanup)
      .reads<match_record::NetStart, eng::State<state::GameState>>()
      .writes<player::NetRole>();
}

void add_frame_systems(eng::App& app, const eng::Condition& host, const eng::Condition& guest,
                       const eng::Condition& networked) {
  // ---- the frame: a guest's own input sent, the pawns moved and corrected ------
  app.add_systems(eng::Update, log_pawn_roster)
      .in_set(state::Phase::Input)
      .run_if(networked)
      .reads<eng::RealTime, eng::State<state::GameState>, match_record::NetStart>();
  app.add_systems(eng::Update, send_guest_inputs)
      .in_set(state::Phase::Input)
      .in_set(player::NetInputSet::SendGuest)
      .after(player::InputSet::Read)
      .before(movement::MovementSet::Move)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<eng::RealTime, grenades::GrenadeInput, loadout::Loadout, match_record::UseObjective,
             movement::MoveInput, movement::ViewAngles, splitscreen::PlayerInput, weapons::WeaponInput>()
      .writes<netplay::GuestState, netplay::OnlineSession, netplay::predict::Prediction, netplay::ScriptedCoverTap>();
  // A guest's streak keys become requests to the host once the streak input
  // and the call-ins have read them (the care package's calls never run on a
  // guest), before its inputs go out.
  app.add_systems(eng::Update, guest_streak_requests)
      .in_set(state::Phase::Input)
      .after(killstreaks::streak_input)
      .after(killstreaks::call_in_streaks)
      .after(killstreaks::carepackage::use_crates)
      .before(send_guest_inputs)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<streak_records::Killstreak, killstreaks::airstrike::Selecting>()
      .writes<streak_records::HardpointInput, netplay::OnlineSession>();
  // The guests' pawns move after the frame's own movers have moved and the
  // frozen ones stopped, as the local player's predicted pawn does on a guest.
  app.add_systems(eng::Update, replay_guest_inputs)
      .in_set(state::Phase::Simulate)
      .in_set(movement::MovementSet::Move)
      .after(movement::halt_frozen)
      .before(predict_local_pawn)
      .run_if(host)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<collision::BrushPlanes, collision::Ladder, collision::MantleSurface, movement::Dead, eng::RealTime,
             eng::physics::SpatialQuery, movement::Frozen, movement::MantleAnims, movement::MoveTuning,
             player::RemotePlayer, match_record::Objectives, weapons::WeaponState>()
      .writes<eng::Transform, movement::MoveInput, movement::Mover, movement::ViewAngles, netplay::HostState>()
      .sends<movement::Landed>();
  app.add_systems(eng::Update, predict_local_pawn)
      .in_set(state::Phase::Simulate)
      .in_set(movement::MovementSet::Move)
      .after(movement::halt_frozen)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<collision::BrushPlanes, collision::Ladder, collision::MantleSurface, eng::RealTime,
             eng::physics::SpatialQuery, movement::MantleAnims, movement::MoveInput, movement::MoveTuning,
             movement::ViewAngles, netplay::GuestState>()
      .writes<eng::Transform, movement::Mover, movement::NetDriven, netplay::predict::Prediction>()
      .sends<movement::Landed>();
  // The poses are kept before this frame's shots look back into them, once
  // the pawns have moved, before the bodies are posed.
  app.add_systems(eng::Update, record_pose_history)
      .in_set(state::Phase::Simulate)
      .after(movement::MovementSet::Move)
      .after(modes::ModeSet::Play)
      .before(pawn_body::BodyAnimSet::Anim)
      .before(weapons::fire_weapons)
      .run_if(host)
      .reads<combat::RespawnHolds, eng::State<state::GameState>, match_record::NetStart>()
      .reads<combat::Pawn, eng::RealTime, eng::Transform, movement::Mover, movement::ViewAngles>()
      .writes<weapons::PoseHistory>();
  // The host's word on pawns overrides what this frame made of them here (the
  // prediction, respawns and classes) and reaches the bodies in the same
  // frame; the frame's shots, grenades and explosives, after the bodies, see it.
  app.add_systems(eng::Update, {sync_puppets, guest_cover_sync})
      .in_set(state::Phase::Simulate)
      .chain()
      .after(movement::MovementSet::Move)
      .after(combat::CombatSet::Chain)
      .after(loadout::LoadoutSet::Chain)
      .after(grenades::GrenadeSet::Throw)
      .after(record_pose_history)
      .before(pawn_body::BodyAnimSet::Anim)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<content::Content, cover::InCover, eng::RealTime, eng::physics::SpatialQuery>()
      .writes<movement::Dead, combat::Health, combat::Pawn, combat::Respawned, eng::GlobalTransform,
              eng::InheritedVisibility, eng::Name, eng::Transform, eng::Visibility, player::AwaitingClass,
              movement::Frozen, movement::MoveInput, movement::Mover, movement::NetPosed, movement::ViewAngles,
              netplay::GuestState, netplay::NetIdentity, netplay::Puppet, netplay::predict::Prediction,
              weapons::WeaponInput>()
      .writes<combat::Hitbox, eng::ChildOf, eng::Children, eng::physics::Collider, eng::physics::CollisionLayers,
              eng::physics::Position, eng::physics::Rotation>();
  app.add_systems(eng::Update, net_shot_counter)
      .in_set(state::Phase::React)
      .after(weapons::WeaponSet::Fire)
      .run_if(networked)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<movement::LocalPlayer, player::RemotePlayer>()
      .writes<netplay::NetStats>()
      .reads<eng::Messages<weapons::HitConfirmed>, eng::Messages<weapons::ShotFired>>();
  // The net graph takes the frame's figures as it closes.
  app.add_systems(eng::Update, net_graph_update)
      .in_set(player::NetStep::Send)
      .after(net_shot_counter)
      .run_if(networked)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<combat::Pawn, eng::Time, netplay::predict::Prediction, player::RemotePlayer>()
      .writes<netplay::NetStats>();
}

void add_send_systems(eng::App& app, const eng::Condition& host, const eng::Condition& guest) {
  // ---- send: the host's, then a guest's ----------------------------------------
  // A guest's streak requests and choices change its pawn's streaks after
  // the frame's own streak input and call-ins have dealt with them; what the
  // guests said is relayed with the frame's own chat. Then the snapshots of
  // the frame's end, the kills, throws, launches and charges, the objectives'
  // and the match's news, and the pings.
  app.add_systems(eng::Update,
                  {host_world_inbox, host_chat_relay, send_snapshots, relay_kills, relay_throws_and_launches,
                   relay_charge_explosions, host_world_events, announce_match_over, host_ping_gatherer})
      .in_set(player::NetStep::Send)
      .chain()
      .after(net_graph_update)
      .run_if(host)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<combat::Pawn, eng::Time, netplay::NetIdentity, player::RemotePlayer>()
      .reads<netplay::NetOverrides>()
      .reads<combat::MatchRules, combat::RespawnHolds, netplay::PingTable>()
      .writes<streak_records::Killstreak, streak_records::HardpointInput, killstreaks::hands::CallingIn,
              netplay::ChatEcho, netplay::HostInbox, netplay::NetStats, netplay::OnlineSession, netplay::PingTable>()
      .reads<bots::Bot, movement::Dead, combat::Health, cover::InCover, eng::Children, eng::RealTime, eng::Transform,
             combat::LiveGrenade, killstreaks::airstrike::Airstrikes, killstreaks::carepackage::CarePackage,
             killstreaks::carepackage::Courier, streak_records::helicopter::Helicopter, killstreaks::sentry::Sentry,
             streak_records::uav::Radar, loadout::Loadout, match_record::Objectives, movement::Frozen, movement::Mover,
             movement::ViewAngles, movement::LocalPlayer, match_record::MatchState, weapons::WeaponInput,
             weapons::WeaponState>()
      .writes<netplay::HostState>()
      .sends<netplay::ChatLine>()
      .reads<eng::Messages<combat::Damage>, eng::Messages<combat::Killed>, eng::Messages<grenades::Exploded>,
             eng::Messages<killstreaks::StreakNotice>, eng::Messages<netplay::ChatLine>,
             eng::Messages<ui::progression::Award>, eng::Messages<weapons::Launch>>();
  app.add_message<bots::chat::ChatMessage>();
  // A guest's chat and its class go to the host; the guest leaves once the
  // frame has used the session. The bots' chat goes out last.
  app.add_systems(eng::Update, {guest_chat_out, send_class_to_host, guest_leave_match})
      .in_set(player::NetStep::Send)
      .chain()
      .after(host_ping_gatherer)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<eng::Time, killcam::KillcamBusy, match_record::MatchState>()
      .reads<content::Content, loadout::PendingClasses, splitscreen::LocalSlot>()
      .reads<movement::LocalPlayer>()
      .writes<loadout::PawnClass, loadout::Loadout, loadout::SwitchInput, combat::DamageScale, combat::LoadoutFacts,
              movement::Mover, weapons::WeaponState>()
      .reads<eng::RealTime, netplay::GuestState>()
      .writes<netplay::ChatEcho, netplay::LeftMatch, netplay::OnlineSession>()
      .reads<eng::Messages<netplay::ChatLine>>();
  app.add_systems(eng::Update, forward_bot_chat)
      .in_set(player::NetStep::Send)
      .after(guest_leave_match)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<netplay::OnlineSession>()
      .sends<netplay::ChatLine>()
      .reads<eng::Messages<bots::chat::ChatMessage>>();
  // What the guests' soldiers play with, in the log, once the frame is done.
  app.add_systems(eng::Update, host_class_trace)
      .in_set(player::NetStep::Send)
      .after(forward_bot_chat)
      .run_if(host)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<player::RemotePlayer, movement::Dead, loadout::PawnClass, weapons::WeaponState, netplay::NetIdentity,
             netplay::ProvisionalClass>();
  app.add_systems(eng::Update, guest_weapon_trace)
      .in_set(player::NetStep::Send)
      .after(forward_bot_chat)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<netplay::GuestState>();
}

}  // namespace

void NetplayPlugin::build(eng::App& app) {
  add_net_resources(app);
  add_match_role_systems(app);
  if (!app.has_plugin<NetReceivePlugin>()) app.add_plugin<NetReceivePlugin>();
  // What the frame made goes out as the react phase closes (player::NetStep).
  app.configure_sets(eng::Update, {player::NetStep::Send}).last_in(state::Phase::React);
  const eng::Condition host = [](const eng::World& w) { return match_record::is_host(w); };
  const eng::Condition guest = [](const eng::World& w) { return match_record::is_guest(w); };
  const eng::Condition networked = [](const eng::World& w) { return match_record::is_host(w) || match_record::is_guest(w); };

  add_frame_systems(app, host, guest, networked);
  add_send_systems(app, host, guest);
}

void NetReceivePlugin::build(eng::App& app) {
  app.add_message<matchmaking::JoinInProgress>();
  // What arrived is taken in as the input phase opens (player::NetStep), in
  // one order: the role, then the host's inboxes, then a guest's.
  app.configure_sets(eng::Update, {player::NetStep::Receive}).first_in(state::Phase::Input);
  const eng::Condition host = [](const eng::World& w) { return match_record::is_host(w); };
  const eng::Condition guest = [](const eng::World& w) { return match_record::is_guest(w); };
  app.add_systems(eng::Update, publish_net_role)
      .in_set(player::NetStep::Receive)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .writes<player::NetRole>();
  // The guests' messages and joins, their pawns named and spawned, and the
  // inputs each guest sent put on its pawn as this frame's requests.
  app.add_systems(eng::Update,
                  {host_message_loop, host_guest_silence, host_join_in_progress, assign_net_ids, host_class_wait,
                   spawn_remote_players})
      .in_set(player::NetStep::Receive)
      .chain()
      .after(publish_net_role)
      .run_if(host)
      .reads<combat::RespawnHolds, eng::State<state::GameState>, match_record::NetStart>()
      .reads<combat::MatchRules, combat::SdAttackingSide>()
      .reads<weapons::StockWeapon>()
      .writes<weapons::ShotRewind>()
      .reads<eng::RealTime, netplay::RemoteSpawn, world::MapInfo>()
      .writes<combat::Health, combat::Hitbox, combat::Pawn, cover::CoverTap, eng::ChildOf, eng::Children,
              eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::Transform, eng::Visibility,
              eng::physics::Collider, eng::physics::CollisionLayers, eng::physics::Position, eng::physics::Rotation,
              loadout::PawnClass, movement::MoveInput, movement::Mover, movement::NetDriven, movement::ViewAngles,
              netplay::HostInbox, netplay::HostState, netplay::NetIdentity, netplay::NetStats, netplay::SessionInbox,
              player::RemotePlayer, state::MatchRandom, weapons::WeaponInput, weapons::WeaponState,
              netplay::SilentOut>()
      .writes<movement::Dead, movement::Frozen, netplay::ClassWait, netplay::ProvisionalClass, loadout::Loadout,
              loadout::SwitchInput, combat::DamageScale>()
      .reads<combat::MatchStart, content::Content, netplay::HostClassFacts>()
      .reads<eng::Time>()
      .reads<eng::Messages<matchmaking::JoinInProgress>>();
  app.add_systems(eng::Update, apply_remote_inputs)
      .in_set(player::NetStep::Receive)
      .in_set(player::NetInputSet::ApplyRemote)
      .after(spawn_remote_players)
      .run_if(host)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<netplay::NetOverrides>()
      .writes<weapons::ShotRewind>()
      .reads<cover::CoverTap, eng::RealTime, loadout::Loadout, player::RemotePlayer, weapons::WeaponState>()
      .reads<movement::Dead>()
      .writes<grenades::GrenadeInput, streak_records::carepackage::UseCrate, loadout::SwitchInput,
              match_record::UseObjective, movement::MoveInput, movement::ViewAngles, netplay::HostState,
              weapons::WeaponInput, eng::Visibility>();
  // The guest's loop marks the match decided when the host's end arrives;
  // the match end marks it where the match is decided here. They never run
  // in one world (a guest decides nothing), and the guest's messages come
  // first in any case.
  app.add_systems(eng::Update, guest_message_loop)
      .in_set(player::NetStep::Receive)
      .after(apply_remote_inputs)
      .before(match::match_end)
      .writes<combat::MatchDecided>()
      // The host's end, scores and kills: the match record, the local
      // players frozen at the end, the kill feed.
      .writes<combat::KillFeed, movement::Frozen, match_record::MatchState>()
      .run_if(guest)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .reads<combat::Pawn, eng::RealTime, netplay::Puppet, netplay::predict::Prediction, movement::LocalPlayer>()
      .writes<combat::KillFeed, netplay::GuestInbox, netplay::GuestState, netplay::LinkNotice, netplay::NetStats,
              netplay::OnlineSession, netplay::SessionInbox>()
      .sends<combat::Damage, combat::Killed>();
  // What the host's messages said: its world events and chat, the world's
  // state, the streaks the guest mirrors.
  app.add_systems(eng::Update, {guest_world_inbox, world_state_apply, streaks::streak_mirror_apply})
      .in_set(player::NetStep::Receive)
      .chain()
      .after(guest_message_loop)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match_record::NetStart>()
      .writes<killcam::FinalKillcamRequest>()
      .writes<combat::RespawnHolds, netplay::PingTable>()
      .writes<combat::KillFeed, combat::MatchDecided, movement::Frozen>()
      .reads<combat::Pawn, eng::Time, streak_records::Killstreak, streak_records::uav::Radar, netplay::Puppet,
             netplay::predict::Prediction, movement::LocalPlayer>()
      .writes<eng::Transform, match_record::Objectives, netplay::ChatEcho, netplay::GuestInbox, netplay::GuestState,
              netplay::streaks::Mirrored, match_record::MatchState>()
      .sends<combat::Damage, netplay::ChatLine>();
}

}  // namespace netplay
