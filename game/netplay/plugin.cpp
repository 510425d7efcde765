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
#include "engine/core/plugin_needs.hpp"
#include "engine/core/schedule.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/audio/audio.hpp"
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
#include "game/movement/order_set.hpp"
#include "game/netplay/chat.hpp"
#include "game/netplay/class_trace.hpp"
#include "game/netplay/graph.hpp"
#include "game/netplay/guest_class.hpp"
#include "game/netplay/join_in_progress.hpp"
#include "game/netplay/mirrors.hpp"
#include "game/netplay/mixed_content.hpp"
#include "game/netplay/order_set.hpp"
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
#include "game/state/ui_focus.hpp"
#include "game/killstreaks/records/helicopter.hpp"
#include "game/killstreaks/records/streaks.hpp"
#include "game/weapons/explosive_defs.hpp"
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

float snapshot_hz(const NetOverrides* overrides, float tuning_hz) {
  float hz = tuning_hz;
  if (overrides && overrides->snapshot_hz && !std::isnan(*overrides->snapshot_hz)) hz = *overrides->snapshot_hz;
  return std::clamp(hz, 10.0f, 60.0f);
}

// ---- start and end ----------------------------------------------------------

void start_networked_match(eng::World& world) {
  const match::NetStart* start = world.try_resource<match::NetStart>();
  if (start && start->player == 0) world.init_resource<netplay::AcceptsJoinInProgress>();
  else world.remove_resource<netplay::AcceptsJoinInProgress>();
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
  world.remove_resource<netplay::AcceptsJoinInProgress>();
  if (world.has_resource<match::NetStart>() && world.resource<match::NetStart>().player != 0) {
    // A guest's holds came from the host's match; they end with it.
    world.insert_resource(combat::RespawnHolds{});
  }
  world.insert_resource(ChatEcho{});
  world.resource_mut<HostInbox>().entries.clear();
  world.resource_mut<GuestInbox>().messages.clear();
  world.remove_resource<match::NetStart>();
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
  world.set_resource_if_changed(netplay::NetRole{world.has_resource<match::NetStart>(), match::is_guest(world)});
}
}  // namespace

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
  app.init_resource<RejoinPass>();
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
  app.add_message<state::Award>();
}

// A networked match's start and end, and the role published around them.
void add_match_role_systems(eng::App& app) {
  app.add_systems(eng::OnEnter(GameState::InGame), start_networked_match)
      .in_set(MatchStartSet::Spawn)
      .reads<match::NetStart>()
      .reads<netplay::NetOverrides>()
      .writes<netplay::AcceptsJoinInProgress>()
      .writes<netplay::GuestState, netplay::HostState, netplay::NetStats, netplay::SessionInbox,
              netplay::predict::Prediction, match::FillInRequests>();
  // The role holds from the match's first system to its last: published on
  // entering and after leaving as well as every frame.
  app.add_systems(eng::OnEnter(GameState::InGame), publish_net_role)
      .in_set(MatchStartSet::Spawn)
      .before(start_networked_match)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .writes<netplay::NetRole>();
  app.add_systems(eng::OnExit(GameState::InGame), netplay_exit_cleanup)
      .writes<combat::RespawnHolds, netplay::PingTable, netplay::LinkNotice>()
      .writes<netplay::AcceptsJoinInProgress, netplay::ChatEcho, netplay::HostInbox, netplay::GuestInbox,
              match::NetStart, netplay::HostState, match::FillInRequests, netplay::GuestState,
              netplay::predict::Prediction>();
  app.add_systems(eng::OnExit(GameState::InGame), publish_net_role)
      .after(netplay_exit_cleanup)
      .reads<match::NetStart, eng::State<state::GameState>>()
      .writes<netplay::NetRole>();
}

void add_frame_systems(eng::App& app, const eng::Condition& host, const eng::Condition& guest,
                       const eng::Condition& networked) {
  // ---- the frame: a guest's own input sent, the pawns moved and corrected ------
  app.add_systems(eng::Update, log_pawn_roster)
      .in_set(state::Step::Network)
      .run_if(networked)
      .reads<eng::RealTime, eng::State<state::GameState>, match::NetStart>();
  app.add_systems(eng::Update, send_guest_inputs)
      .in_set(state::Step::Send)
      .in_set(netplay::NetInputSet::SendGuest)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<eng::RealTime, grenades::GrenadeInput, loadout::Loadout, match::UseObjective,
             movement::MoveInput, movement::ViewAngles, splitscreen::PlayerInput, weapons::WeaponInput>()
      .reads<settle::SettleGate>()
      .writes<netplay::GuestState, netplay::OnlineSession, netplay::predict::Prediction, netplay::ScriptedCoverTap>()
      .in_set(netplay::NetplayOrder::SendGuestInputs);
  // A guest's streak keys become requests to the host once the streak input
  // and the call-ins have read them (the care package's calls never run on a
  // guest), before its inputs go out.
  app.add_systems(eng::Update, guest_streak_requests)
      .in_set(state::Step::Send)
      .before(send_guest_inputs)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<killstreaks::Killstreak, killstreaks::airstrike::Selecting>()
      .writes<killstreaks::HardpointInput, netplay::OnlineSession>();
  // The guests' pawns move after the frame's own movers have moved and the
  // frozen ones stopped, as the local player's predicted pawn does on a guest.
  app.add_systems(eng::Update, replay_guest_inputs)
      .in_set(state::Step::Move)
      .in_set(movement::MovementSet::Move)
      .after(movement::MovementOrder::HaltFrozen)
      .before(predict_local_pawn)
      .run_if(host)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<collision::BrushPlanes, collision::Ladder, collision::MantleSurface, movement::Dead, eng::RealTime,
             eng::physics::SpatialQuery, movement::Frozen, movement::MantleAnims, movement::MoveTuning,
             netplay::RemotePlayer, match::Objectives, weapons::WeaponState>()
      .writes<eng::Transform, movement::MoveInput, movement::Mover, movement::ViewAngles, netplay::HostState>()
      .sends<movement::Landed>();
  app.add_systems(eng::Update, predict_local_pawn)
      .in_set(state::Step::Move)
      .in_set(movement::MovementSet::Move)
      .after(movement::MovementOrder::HaltFrozen)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<collision::BrushPlanes, collision::Ladder, collision::MantleSurface, eng::RealTime,
             eng::physics::SpatialQuery, movement::MantleAnims, movement::MoveInput, movement::MoveTuning,
             movement::ViewAngles, netplay::GuestState>()
      .writes<eng::Transform, movement::Mover, movement::NetDriven, netplay::predict::Prediction>()
      .sends<movement::Landed>();
  // The poses are kept before this frame's shots look back into them, once
  // the pawns have moved, before the bodies are posed.
  app.add_systems(eng::Update, record_pose_history)
      .in_set(state::Step::Rules)
      .after(modes::ModeSet::Play)
      .run_if(host)
      .reads<combat::RespawnHolds, eng::State<state::GameState>, match::NetStart>()
      .reads<combat::Pawn, eng::RealTime, eng::Transform, movement::Mover, movement::ViewAngles>()
      .writes<weapons::PoseHistory>();
  // The host's word on pawns overrides what this frame made of them here (the
  // prediction, respawns and classes) and reaches the bodies in the same
  // frame; the frame's shots, grenades and explosives, after the bodies, see it.
  app.add_systems(eng::Update, {sync_puppets, guest_cover_sync})
      .in_set(state::Step::Rules)
      .chain()
      .after(grenades::GrenadeSet::Throw)
      .after(record_pose_history)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<content::Content, cover::InCover, eng::RealTime, eng::physics::SpatialQuery>()
      .writes<movement::Dead, combat::Health, combat::Pawn, combat::Respawned, eng::Transform, eng::Visibility, player::AwaitingClass, movement::Frozen, movement::Mover, movement::ViewAngles, netplay::GuestState, netplay::NetIdentity, netplay::Puppet, netplay::predict::Prediction, weapons::WeaponInput, weapons::WeaponState>()
      // A new puppet is the body combat::spawn_pawn makes (its hit boxes,
      // the match's full health, a new life's stock weapon) before the
      // host's health and weapon replace what they name.
      
      .reads<combat::MatchRules, weapons::StockWeapon>()
      .in_set(guest_cover_sync, netplay::NetplayOrder::GuestCoverSync)
          .inserts<combat::Hitbox, eng::ChildOf, eng::Children, eng::physics::Collider, eng::physics::CollisionLayers, eng::physics::Position, eng::physics::Rotation, eng::GlobalTransform, eng::InheritedVisibility, eng::Name, movement::MoveInput, movement::NetPosed>();
  app.add_systems(eng::Update, net_shot_counter)
      .in_set(state::Step::Effects)
      .run_if(networked)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<movement::LocalPlayer, netplay::RemotePlayer>()
      .writes<netplay::NetStats>()
      .reads<eng::Messages<weapons::HitConfirmed>, eng::Messages<weapons::ShotFired>>();
  // The net graph takes the frame's figures as it closes.
  app.add_systems(eng::Update, net_graph_update)
      .in_set(netplay::NetStep::Send)
      .run_if(networked)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<combat::Pawn, eng::Time, netplay::predict::Prediction, netplay::RemotePlayer>()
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
      .in_set(netplay::NetStep::Send)
      .chain()
      .after(net_graph_update)
      .run_if(host)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<combat::Pawn, eng::Time, netplay::NetIdentity, netplay::RemotePlayer>()
      .reads<netplay::NetOverrides>()
      .reads<combat::MatchRules, combat::RespawnHolds, netplay::PingTable>()
      .reads<settle::SettleGate>()
      .writes<killstreaks::Killstreak, killstreaks::HardpointInput, killstreaks::hands::CallingIn,
              netplay::ChatEcho, netplay::HostInbox, netplay::NetStats, netplay::OnlineSession, netplay::PingTable>()
      .reads<bots::Bot, movement::Dead, combat::Health, cover::InCover, eng::Children, eng::RealTime, eng::Transform,
             combat::LiveGrenade, killstreaks::airstrike::Airstrikes, killstreaks::carepackage::CarePackage,
             killstreaks::carepackage::Courier, killstreaks::helicopter::Helicopter, killstreaks::sentry::Sentry,
             killstreaks::uav::Radar, loadout::Loadout, match::Objectives, movement::Frozen, movement::Mover,
             movement::ViewAngles, movement::LocalPlayer, match::MatchState, weapons::WeaponInput,
             weapons::WeaponState>()
      .writes<netplay::HostState>()
      .sends<netplay::ChatLine>()
      .reads<eng::Messages<combat::Damage>, eng::Messages<combat::Killed>, eng::Messages<grenades::Exploded>,
             eng::Messages<killstreaks::StreakNotice>, eng::Messages<netplay::ChatLine>,
             eng::Messages<state::Award>, eng::Messages<weapons::Launch>>()
                  .in_set(host_chat_relay, netplay::NetplayOrder::HostChatRelay)
                  .in_set(host_world_inbox, netplay::NetplayOrder::HostWorldInbox)
          .inserts<killstreaks::HardpointInput, killstreaks::hands::CallingIn>()
      // A bot's chat line goes out to the guests with the next frame's relay.
      .reads_previous<::eng::Messages<::netplay::ChatLine>>();
  app.add_message<bots::chat::ChatMessage>();
  // A guest's own hits on puppets wait for the host's word: once the frame
  // is made, the hit marker shows those that the host's snapshots confirm.
  app.add_systems(eng::Update, confirm_puppet_hits)
      .in_set(netplay::NetStep::Send)
      .before(guest_chat_out)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<combat::MatchRules, combat::Pawn, eng::RealTime, movement::LocalPlayer, movement::Dead, netplay::Puppet>()
      .writes<netplay::GuestState>()
      .sends<weapons::HitConfirmed>()
      .reads<eng::Messages<combat::Damage>>();
  // A guest's chat and its class go to the host; the guest leaves once the
  // frame has used the session. The bots' chat goes out last.
  app.add_systems(eng::Update, {guest_chat_out, send_class_to_host, guest_leave_match})
      .in_set(netplay::NetStep::Send)
      .chain()
      .after(host_ping_gatherer)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<eng::Time, killcam::KillcamBusy, match::MatchState>()
      .reads<content::Content, loadout::PendingClasses, splitscreen::LocalSlot>()
      .reads<settle::SettleGate>()
      .reads<movement::LocalPlayer, state::UiFocus>()
      .writes<movement::Mover, weapons::WeaponState>()
      .reads<eng::RealTime, netplay::GuestState>()
      .writes<netplay::ChatEcho, netplay::LeftMatch, netplay::OnlineSession>()
      .reads<eng::Messages<netplay::ChatLine>>()
          .inserts<loadout::PawnClass, loadout::Loadout, loadout::SwitchInput, combat::DamageScale, combat::LoadoutFacts>();
  app.add_systems(eng::Update, forward_bot_chat)
      .in_set(netplay::NetStep::Send)
      .after(guest_leave_match)
      .run_if(eng::in_state(GameState::InGame))
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<netplay::OnlineSession>()
      .sends<netplay::ChatLine>()
      .reads<eng::Messages<bots::chat::ChatMessage>>();
  // What the guests' soldiers play with, in the log, once the frame is done.
  app.add_systems(eng::Update, host_class_trace)
      .in_set(netplay::NetStep::Send)
      .after(forward_bot_chat)
      .run_if(host)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<netplay::RemotePlayer, movement::Dead, loadout::PawnClass, weapons::WeaponState, netplay::NetIdentity,
             netplay::ProvisionalClass>();
  app.add_systems(eng::Update, guest_weapon_trace)
      .in_set(netplay::NetStep::Send)
      .after(forward_bot_chat)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<netplay::GuestState>();
}

}  // namespace

void NetplayPlugin::build(eng::App& app) {
  // The puppets' shots end at the first wall of the collision world.
  eng::needs<NetplayPlugin, eng::physics::PhysicsPlugin>(app);
  add_net_resources(app);
  add_match_role_systems(app);
  if (!app.has_plugin<NetReceivePlugin>()) app.add_plugin<NetReceivePlugin>();
  // What the frame made goes out as the react phase closes (netplay::NetStep).
  app.configure_sets(eng::Update, {netplay::NetStep::Send}).last_in(state::Step::Relay);
  const eng::Condition host = [](const eng::World& w) { return match::is_host(w); };
  const eng::Condition guest = [](const eng::World& w) { return match::is_guest(w); };
  const eng::Condition networked = [](const eng::World& w) { return match::is_host(w) || match::is_guest(w); };

  add_frame_systems(app, host, guest, networked);
  add_send_systems(app, host, guest);
}

void NetReceivePlugin::build(eng::App& app) {
  // A guest's mirrored helicopters queue their rotor sound.
  eng::needs<NetReceivePlugin, audio::SfxPlugin>(app);
  app.add_message<netplay::JoinInProgress>();
  // What arrived is taken in as the input phase opens (netplay::NetStep), in
  // one order: the online session drained, the role, then the host's
  // inboxes, then a guest's.
  app.configure_sets(eng::Update, {netplay::NetStep::Receive}).first_in(state::Step::Network);
  app.configure_sets(eng::Update, {netplay::NetStep::Drain}).first_in(netplay::NetStep::Receive);
  const eng::Condition host = [](const eng::World& w) { return match::is_host(w); };
  const eng::Condition guest = [](const eng::World& w) { return match::is_guest(w); };
  app.add_systems(eng::Update, publish_net_role)
      .in_set(netplay::NetStep::Receive)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .writes<netplay::NetRole>();
  // The guests' messages and joins, their pawns named and spawned, and the
  // inputs each guest sent put on its pawn as this frame's requests.
  app.add_systems(eng::Update,
                  {host_message_loop, host_guest_silence, host_join_in_progress, assign_net_ids, host_class_wait,
                   spawn_remote_players})
      .in_set(netplay::NetStep::Receive)
      .chain()
      .after(publish_net_role)
      .run_if(host)
      .reads<combat::RespawnHolds, eng::State<state::GameState>, match::NetStart>()
      .reads<combat::MatchRules, combat::SdAttackingSide>()
      .reads<weapons::StockWeapon>()
      
      .reads<eng::RealTime, netplay::RemoteSpawn, world::MapInfo>()
      .writes<combat::Pawn, cover::CoverTap, eng::Transform, eng::Visibility, loadout::PawnClass, movement::MoveInput,
              movement::Mover, movement::NetDriven, movement::ViewAngles, netplay::HostInbox, netplay::HostState,
              netplay::NetStats, netplay::SessionInbox, netplay::RemotePlayer, state::MatchRandom, weapons::WeaponInput,
              netplay::SilentOut>()
      .writes<movement::Dead, movement::Frozen, netplay::ClassWait, netplay::ProvisionalClass, loadout::SwitchInput>()
      .reads<combat::MatchStart, content::Content, netplay::ClassCatalogue>()
      .reads<eng::Time>()
      // Each seated guest is given its pass back into its place.
      .writes<netplay::OnlineSession>()
      .reads<eng::Messages<netplay::JoinInProgress>>()
      .inserts<loadout::Loadout, combat::DamageScale, combat::Health, combat::Hitbox, eng::ChildOf, eng::Children,
               eng::GlobalTransform, eng::InheritedVisibility, eng::Name, eng::physics::Collider,
               eng::physics::CollisionLayers, eng::physics::Position, eng::physics::Rotation, netplay::NetIdentity,
               weapons::WeaponState, weapons::ShotRewind>();
  app.add_systems(eng::Update, apply_remote_inputs)
      .in_set(netplay::NetStep::Receive)
      .in_set(netplay::NetInputSet::ApplyRemote)
      .after(spawn_remote_players)
      .run_if(host)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<netplay::NetOverrides>()
      .writes<weapons::ShotRewind>()
      .reads<cover::CoverTap, eng::RealTime, loadout::Loadout, netplay::RemotePlayer, weapons::WeaponState>()
      .reads<movement::Dead>()
      .writes<grenades::GrenadeInput, killstreaks::carepackage::UseCrate, loadout::SwitchInput,
              match::UseObjective, movement::MoveInput, movement::ViewAngles, netplay::HostState,
              weapons::WeaponInput, eng::Visibility>();
  // The guest's loop marks the match decided when the host's end arrives;
  // the match end marks it where the match is decided here. They never run
  // in one world (a guest decides nothing), and the guest's messages come
  // first in any case.
  app.add_systems(eng::Update, guest_message_loop)
      .in_set(netplay::NetStep::Receive)
      .after(apply_remote_inputs)
      .writes<combat::MatchDecided>()
      // The host's end, scores and kills: the match record, the local
      // players frozen at the end, the kill feed.
      .writes<combat::KillFeed, movement::Frozen, match::MatchState>()
      .run_if(guest)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .reads<combat::Pawn, eng::RealTime, netplay::Puppet, netplay::predict::Prediction, movement::LocalPlayer>()
      .writes<combat::KillFeed, netplay::GuestInbox, netplay::GuestState, netplay::LinkNotice, netplay::NetStats,
              netplay::OnlineSession, netplay::SessionInbox, netplay::RejoinPass>()
      .sends<combat::Damage, combat::Killed>()
      .reads<settle::SettleGate>()
      // A kill's explosive known by the name that arrives.
      .reads<weapons::ExplosiveDefs>();
  // What the host's messages said: its world events and chat, the world's
  // state, the streaks the guest mirrors.
  app.add_systems(eng::Update, {guest_world_inbox, world_state_apply, streaks::streak_mirror_apply})
      .in_set(netplay::NetStep::Receive)
      .chain()
      .after(guest_message_loop)
      .run_if(guest)
      .reads<eng::State<state::GameState>, match::NetStart>()
      .writes<killcam::FinalKillcamRequest>()
      .writes<combat::RespawnHolds, netplay::PingTable>()
      .writes<combat::KillFeed, combat::MatchDecided>()
      .reads<combat::Pawn, eng::Time, killstreaks::uav::Radar, netplay::Puppet, netplay::predict::Prediction,
             movement::LocalPlayer>()
      // The host's streak count and held kinds on the guest's own pawn.
      
      .writes<eng::Transform, match::Objectives, netplay::ChatEcho, netplay::GuestInbox, netplay::GuestState,
              netplay::streaks::Mirrored, match::MatchState>()
      .sends<combat::Damage, netplay::ChatLine>()
          .inserts<killstreaks::Killstreak, movement::Frozen>();
}

}  // namespace netplay
