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

std::string link_notice_text(std::optional<float> silent_for, float loss, std::string_view shown) {
  if (silent_for && *silent_for >= kHostSilenceNotice)
    return fmt::format("{}{} s", kSilentLinkText, static_cast<long long>(std::min(*silent_for, 9999.0f)));
  if (loss > (shown == kPoorLinkText ? kFairLinkLoss : kPoorLinkLoss)) return std::string(kPoorLinkText);
  return {};
}

namespace {

bool match_running(const eng::World& world) {
  const auto* match = world.try_resource<match::MatchState>();
  return match && match->outcome == match::kRunning;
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

// The host's pass back into this guest's place: kept, and written to its
// file where it has one (a failure is said, and the pass kept in memory).
void keep_rejoin_pass(eng::World& world, std::uint64_t pass) {
  auto* kept = world.try_resource_mut<RejoinPass>();
  if (!kept || kept->pass == pass) return;
  kept->pass = pass;
  if (!kept->file) return;
  if (auto written = write_rejoin_pass(*kept->file, pass); !written)
    eng::log::warn("netplay: can't keep the pass back into this match: {}", written.error().to_string());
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
  std::vector<SessionEvent> events = std::exchange(world.resource_mut<SessionInbox>().events, {});
  const std::uint16_t own_peer = world.resource<match::NetStart>().player;
  auto& guest = world.resource_mut<GuestState>();
  auto& inbox = world.resource_mut<GuestInbox>();
  std::vector<std::uint16_t> gone;
  bool took_snapshot = false;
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
      took_snapshot = true;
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
        if (const auto* seat = std::get_if<msg::SeatPass>(&*decoded)) {
          keep_rejoin_pass(world, seat->pass);
          continue;
        }
        if (const auto* out = std::get_if<msg::Removed>(&*decoded)) {
          guest.removed = out->why;
          continue;
        }
        inbox.messages.push_back(std::move(*decoded));
      }
    }
  }
  // The host's silence counts while this game's own link is up, from the
  // frames that took in nothing from it (kMaxSilentFrame).
  const auto* session = world.try_resource<OnlineSession>();
  if (guest.last_arrival && !took_snapshot && match_running(world) && !(session && session->relay_quiet) &&
      world_settled(world))
    guest.host_silent_live += std::min(real_dt(world), kMaxSilentFrame);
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
  // Under its loading card the guest is not in the match yet: the host
  // hears nothing from it, and its soldier waits.
  if (!world_settled(world)) return;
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
    const auto* use_objective = world.get<match::UseObjective>(e);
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
  if (world.has_resource<match::MatchOver>()) return;
  // The match's end and the killcam's are on the engine clock.
  const float now = engine_now(world);
  const auto* match = world.try_resource<match::MatchState>();
  const float killcam_end = killcam::killcam_finish_time(world);
  // A host that restarts its match in place keeps its guest: the guest
  // waits for the restart (netplay::guest_match_restart) and plays on; a
  // promised restart that has not come by guest_end_wait will not come, and
  // the guest leaves as at any other end.
  const float wait = guest_end_wait(match && match->restarts_in_place);
  const bool over = match && match->outcome != match::kRunning &&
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
  const bool ended = match && match->outcome != match::kRunning;
  if (!connected && ended && !(session && session->relay_quiet)) {
    // The host goes back to its lobby once its match is over, on its own
    // clock: a guest still waiting out the end (its clock behind, a final
    // killcam still playing) has seen the match end, not lost its host.
    reason = "match over";
  } else if (!connected) {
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
  // The host took this guest out: what it said is why it leaves.
  if (guest && guest->removed) {
    reason = "the host gave this player's place to its new connection; back to the menus";
    message = std::string(kReplacedText);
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

}  // namespace netplay
