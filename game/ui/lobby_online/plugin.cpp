#include "game/ui/lobby_online/lobby_online.hpp"
#include "game/state/phase.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "game/dev/dev.hpp"
#include "game/layout/sync.hpp"
#include "game/match/records/match_state.hpp"
#include "game/matchmaking/matchmaking.hpp"
#include "game/matchmaking/order_set.hpp"
#include "game/netplay/link_notice.hpp"
#include "game/netplay/lobby_profile.hpp"
#include "game/netplay/message.hpp"
#include "game/netplay/rejoin.hpp"
#include "game/online/netplay_link.hpp"
#include "game/online/online.hpp"
#include "game/state/game_state.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/lobby_online/local_profile.hpp"
#include "game/ui/lobby_public/lobby_public.hpp"
#include "game/ui/order_set.hpp"
#include "game/ui/record_set.hpp"
#include "game/ui/ui.hpp"
#include "multiplayer/protocol/listing.hpp"

namespace ui::lobby_online {
namespace {

bool hosting(const LobbyState& lobby) { return lobby.in_lobby && lobby.own_peer == 0; }
bool is_guest(const LobbyState& lobby) { return lobby.in_lobby && lobby.own_peer != 0; }

LobbyMember* find_member(LobbyState& lobby, std::uint16_t peer) {
  for (LobbyMember& m : lobby.members)
    if (m.peer == peer) return &m;
  return nullptr;
}

std::vector<mp::Member> wire_members(const LobbyState& lobby) {
  std::vector<mp::Member> out;
  out.reserve(lobby.members.size());
  for (const LobbyMember& m : lobby.members) out.push_back(member_to(m));
  return out;
}

mp::lobby::Lobby lobby_message(const LobbyState& lobby) {
  return mp::lobby::Lobby{lobby_settings_message(lobby), wire_members(lobby), lobby.bots};
}

void send(online::OnlineState& session, std::uint16_t to, const mp::LobbyMessage& message) {
  online::online_send_lobby_message(session, to, message);
}

void send_layout(online::OnlineState& session, std::uint16_t to, const LobbyState& lobby,
                 const layout::SyncedLayout& synced) {
  for (auto& part : layout::layout_sync_pack(&synced, lobby_map_key(lobby))) send(session, to, std::move(part));
}

void end_online_session(online::OnlineState& session) { online::online_reset(session); }

std::string optional_debug(const std::optional<std::string>& s) {
  return s ? fmt::format("Some(\"{}\")", *s) : std::string("None");
}

struct Frame {
  MenuCore& core;
  const StatsStore& stats;
  const assets::ContentHandle& content;
  LobbyState& lobby;
  online::OnlineState& session;
  matchmaking::Matchmaker& mm;
  layout::SyncedLayout& synced;
  const FrameInput& in;
  FrameOutput out;
  bool changed = false;
};

void leave_now(Frame& f) {
  end_online_session(f.session);
  layout::clear_synced_layout(f.synced);
  matchmaking::matchmaker_cancel(f.mm);
  reset_online_fields(f.lobby);
  f.changed = true;
}

// The host's answer to a Join: refused, taken into the lobby (the next
// broadcast carries the news), or taken into the running match.
void answer_join(Frame& f, std::uint16_t from, std::string_view build, const mp::Profile& joiner) {
  LobbyState& lobby = f.lobby;
  if (find_member(lobby, from)) return;
  const mp::Profile profile = clean_profile(joiner);
  const std::string key = lobby_map_key(lobby);
  if (const auto game = lobby::map_source_game(key); game && !((profile.games >> *game) & 1u)) {
    eng::log::info("online: {} can't load {} (no {}): refused", profile.name, key, game_title(*game));
    send(f.session, from, mp::lobby::Refused{mp::Refusal::Map});
    return;
  }
  if (build != kBuild) return send(f.session, from, mp::lobby::Refused{mp::Refusal::Version});
  // Once the start has gone out the joiner missed it: it waits until the
  // running match takes joiners, and is taken in as a join in progress.
  const bool under_way = f.in.match_under_way || f.session.joins.match_starting;
  if (under_way && !lobby.join_in_progress_open) {
    auto& starting = f.session.joins.starting;
    const bool known = std::any_of(starting.begin(), starting.end(), [&](const auto& h) { return h.peer == from; });
    if (!known && starting.size() < kMaxMembers) {
      eng::log::info("online: {} came during the start: waiting for the match to take joiners", profile.name);
      starting.push_back({from, std::string(build), joiner, f.in.now});
    }
    return;
  }
  const Admission a = lobby_admit_team(lobby, under_way);
  if (a.full) return send(f.session, from, mp::lobby::Refused{mp::Refusal::Full});
  lobby.members.push_back(member_from(mp::Member{from, profile, a.team}));
  f.changed = true;
  if (!under_way) return;
  eng::log::info("matchmaking: {} joins the match in place of {}", profile.name, optional_debug(a.replaces));
  lobby.pending_joins.push_back(PendingJoin{profile.name, from, a.team, a.replaces});
  send(f.session, from, lobby_message(lobby));
  send_layout(f.session, from, lobby, f.synced);
  send(f.session, from, mp::lobby::Start{});
}

// The Joins that came during the start: answered once the running match
// takes joiners (or the start came to nothing and the lobby is back),
// refused as too late when neither came in time, dropped when this game no
// longer hosts.
void answer_starting_joins(Frame& f) {
  auto& starting = f.session.joins.starting;
  if (starting.empty()) return;
  if (!hosting(f.lobby)) {
    starting.clear();
    return;
  }
  const bool under_way = f.in.match_under_way || f.session.joins.match_starting;
  const bool answer = f.lobby.join_in_progress_open || !under_way;
  std::vector<online::JoinRecords::Held> waiting;
  for (auto& h : std::exchange(starting, {})) {
    if (answer) {
      answer_join(f, h.peer, h.build, h.profile);
    } else if (f.in.now - h.at > kJoinStartHoldSeconds) {
      eng::log::info("online: {} came after the start: refused", clean_profile(h.profile).name);
      send(f.session, h.peer, mp::lobby::Refused{mp::Refusal::Started});
    } else {
      waiting.push_back(std::move(h));
    }
  }
  auto& now_waiting = f.session.joins.starting;
  now_waiting.insert(now_waiting.begin(), std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end()));
}

// The Joins held through an election: answered by this game if it still
// hosts, else dropped (every guest sends its Join again to a new host).
void answer_held_joins(Frame& f) {
  if (f.lobby.election_requested_at) return;  // still choosing
  std::vector<online::JoinRecords::Held> held = std::exchange(f.session.joins.held, {});
  if (!hosting(f.lobby)) return;
  for (const auto& h : held) answer_join(f, h.peer, h.build, h.profile);
}

void host_message(Frame& f, std::uint16_t from, mp::LobbyMessage& message) {
  LobbyState& lobby = f.lobby;
  if (auto* join = std::get_if<mp::lobby::Join>(&message)) {
    // While the relay chooses the host this game may stop being it: the
    // Join waits for the answer, and nothing goes out meanwhile (a message
    // a demoted host sends to another player ends its connection).
    if (lobby.election_requested_at && !find_member(lobby, from)) {
      auto& held = f.session.joins.held;
      const bool known = std::any_of(held.begin(), held.end(), [&](const auto& h) { return h.peer == from; });
      if (!known && held.size() < kMaxMembers) held.push_back({from, join->build, join->profile});
      return;
    }
    answer_join(f, from, join->build, join->profile);
    return;
  }
  if (std::holds_alternative<mp::lobby::SwitchTeam>(message)) {
    LobbyMember* m = find_member(lobby, from);
    if (!m) return;
    // At most one change a member's way in netplay::kTeamSwitchGap, as in the match.
    auto& switched = f.session.joins.switched_at;
    if (const auto last = switched.find(from); last != switched.end() && f.in.now - last->second < netplay::kTeamSwitchGap)
      return;
    const std::uint8_t team = m->team == 0 ? 0 : 1;
    if (lobby::lobby_can_switch_team(lobby, team)) {
      // The member pointer may not survive the bot move above: look it up again.
      if (LobbyMember* again = find_member(lobby, from)) again->team = team == 0 ? 1 : 0;
      switched[from] = f.in.now;
      f.changed = true;
    }
  }
}

void guest_message(Frame& f, std::uint16_t from, mp::LobbyMessage& message) {
  if (from != 0) return;
  LobbyState& lobby = f.lobby;
  if (auto* l = std::get_if<mp::lobby::Lobby>(&message)) {
    // A running match keeps the map it loaded: settings it could not load
    // are no reason to leave it (nor are they the host's, which does not
    // change its map mid-match).
    const bool applied = lobby_apply_settings(lobby, l->settings);
    if (!applied && f.in.match_under_way) {
      eng::log::info("online: a lobby for {} during the match: not followed", l->settings.map);
      return;
    }
    if (!applied) {
      const std::string& key = l->settings.map;
      const auto game = lobby::map_source_game(key);
      std::string text = game ? fmt::format("That lobby is on a map from {}, which isn't installed.", game_title(*game))
                              : fmt::format("That lobby is on a custom map you haven't got ({}).", key);
      eng::log::info("online: leaving: {}", text);
      layout::clear_synced_layout(f.synced);
      reset_online_fields(lobby);
      f.session.joins = {};
      lobby.status_text = std::move(text);
      lobby.pending_action = 2;
      f.changed = true;
      return;
    }
    lobby.bots = l->bots;
    lobby.members.clear();
    for (const mp::Member& m : l->members) {
      mp::Member cleaned = m;
      cleaned.profile = clean_profile(m.profile);
      lobby.members.push_back(member_from(cleaned));
    }
    if (lobby.in_lobby)
      if (const LobbyMember* own = find_member(lobby, lobby.own_peer)) {
        lobby.teams[0] = own->team != 0 ? 1 : 0;
        f.session.joins.asked_at.reset();  // taken in
      }
    f.changed = true;
  } else if (std::holds_alternative<mp::lobby::Start>(message)) {
    if (f.in.match_under_way) return;
    // A start broadcast before the host took this game in: the match is
    // not this game's; the host's answer to its Join follows.
    if (f.session.joins.asked_at) {
      eng::log::info("online: the host started before taking this game in; waiting for its answer");
      return;
    }
    lobby.start_requested = true;
    lobby.start_now = true;
    f.core.pending_map = lobby_map_key(lobby);
    f.changed = true;
  } else if (auto* r = std::get_if<mp::lobby::Refused>(&message)) {
    // The host answers a Join before its start: a refusal during the match
    // is not its answer (a forged one, or another game's) and is ignored.
    if (f.in.match_under_way) {
      eng::log::info("online: a refusal during the match is ignored: {}", refusal_text(r->reason));
      return;
    }
    eng::log::info("online: refused: {}", refusal_text(r->reason));
    reset_online_fields(lobby);
    f.session.joins = {};
    lobby.status_text = std::string(refusal_text(r->reason));
    lobby.pending_action = 2;
    f.changed = true;
  } else if (auto* layout = std::get_if<mp::lobby::Layout>(&message)) {
    layout::layout_sync_apply_host_layout(f.synced, layout->map, layout->part, layout->parts, layout->data);
  }
}

void handle_event(Frame& f, online::OnlineEvent& e) {
  LobbyState& lobby = f.lobby;
  if (auto* j = std::get_if<online::event::Joined>(&e)) {
    const mp::Profile profile = ui::lobby_online::lobby_local_profile(f.core, f.stats, f.content);
    lobby.connecting = false;
    lobby.in_lobby = true;
    lobby.own_peer = j->peer;
    lobby.status_text.clear();
    lobby.local_count = 1;
    if (j->peer != 0) {
      lobby.status_text = "Joined. Waiting for the host...";
      // A place this game holds in the host's running match is its own by
      // the pass the host gave it, which goes ahead of the Join.
      if (f.in.rejoin_pass)
        send(f.session, 0, mp::lobby::Game{netplay::encode_game_message(netplay::msg::Rejoin{*f.in.rejoin_pass})});
      send(f.session, 0, mp::lobby::Join{std::string(kBuild), profile});
      f.session.joins.asked_at = f.in.now;
    } else {
      lobby.code_display = j->code ? std::optional(mp::lobby_code_display(*j->code)) : std::nullopt;
      lobby.members = {member_from(mp::Member{0, profile, lobby.teams[0]})};
    }
    f.changed = true;
  } else if (auto* s = std::get_if<online::event::HostSwap>(&e)) {
    lobby::lobby_host_elected(f.core, f.lobby, s->peer.has_value(), s->peer.value_or(0));
    // A Join in flight went to the old host, and the new one may not have
    // heard of a joiner the old one took in: every guest asks the new host
    // again (a member's Join is ignored) and waits for a Lobby listing it.
    if (s->peer && is_guest(lobby) && !f.in.match_under_way) {
      send(f.session, 0,
           mp::lobby::Join{std::string(kBuild), ui::lobby_online::lobby_local_profile(f.core, f.stats, f.content)});
      f.session.joins.asked_at = f.in.now;
    }
    if (hosting(lobby)) f.session.joins.asked_at.reset();
    answer_held_joins(f);
    f.changed = true;
  } else if (auto* left = std::get_if<online::event::PeerLeft>(&e)) {
    std::erase_if(f.session.joins.starting, [&](const auto& h) { return h.peer == left->peer; });
    auto it = std::find_if(lobby.members.begin(), lobby.members.end(),
                           [&](const LobbyMember& m) { return m.peer == left->peer; });
    if (it == lobby.members.end()) return;
    const std::uint8_t team = it->team;
    lobby.members.erase(it);
    if (f.in.match_under_way && hosting(lobby)) lobby::lobby_add_bot(lobby, f.core.bot_lobby, team);
    f.changed = true;
  } else if (auto* end = std::get_if<online::event::Ended>(&e)) {
    if (is_guest(lobby) && f.in.match_under_way && !end->message.empty()) lobby.dropped_message = end->message;
    layout::clear_synced_layout(f.synced);
    reset_online_fields(lobby);
    f.session.joins = {};
    lobby.status_text = end->message;
    lobby.pending_action = 255;
    f.changed = true;
  } else if (auto* m = std::get_if<online::event::Message>(&e)) {
    if (hosting(lobby))
      host_message(f, m->from, m->message);
    else if (is_guest(lobby))
      guest_message(f, m->from, m->message);
  }
}

void host_broadcast(Frame& f) {
  LobbyState& lobby = f.lobby;
  // Nothing goes out while the relay chooses the host (see host_message).
  if (lobby.election_requested_at) return;
  const LobbyMember own_entry =
      member_from(mp::Member{0, ui::lobby_online::lobby_local_profile(f.core, f.stats, f.content), lobby.teams[0]});
  if (LobbyMember* own = find_member(lobby, 0))
    *own = own_entry;
  else  // made the host by an election before any Lobby had listed this game
    lobby.members.insert(lobby.members.begin(), own_entry);
  const mp::LobbyMessage message = lobby_message(lobby);
  auto bytes = mp::encode_lobby_message(message);
  if (!bytes) return;
  if (*bytes == lobby.last_lobby_bytes) return;
  send(f.session, mp::kEveryPlayer, message);
  lobby.last_lobby_bytes = std::move(*bytes);
}

void election_and_start(Frame& f) {
  LobbyState& lobby = f.lobby;
  if (lobby.request_election) {
    lobby.request_election = false;
    // Peer numbers change only in the lobby: a running match keeps its host
    // and every guest its number, so a start asked for now goes as host.
    if (f.in.match_under_way) lobby::lobby_host_elected(f.core, f.lobby, false, 0);
    else if (f.session.link) online::online_call_election(f.session);
  }
  if (lobby.start_as_host) {
    lobby.start_as_host = false;
    send_layout(f.session, mp::kEveryPlayer, lobby, f.synced);
    send(f.session, mp::kEveryPlayer, mp::lobby::Start{});
    lobby.start_now = true;
  }
  if (lobby::lobby_election_timed_out(f.core, f.lobby, f.in.now)) {
    answer_held_joins(f);
    f.changed = true;
  }
  if (lobby.host_changed) {
    lobby.host_changed = false;
    matchmaker_host_changed(f.mm, hosting(lobby), f.session);
  }
}

}  // namespace

std::string_view refusal_text(mp::Refusal reason) {
  switch (reason) {
    case mp::Refusal::Full:
      return "That lobby is full.";
    case mp::Refusal::Version:
      return "The host is on a different version of the game. Update to play together.";
    case mp::Refusal::Started:
      return "That lobby's match has already started.";
    case mp::Refusal::Map:
      return "That lobby's map is from a game you haven't got installed.";
  }
  return "That lobby is full.";
}

std::string_view game_title(std::uint8_t bit) {
  static constexpr std::string_view kTitles[] = {"Harnak", "Grenmark", "Sorrel"};
  return bit < 3 ? kTitles[bit] : std::string_view("another game");
}

LobbyMember member_from(const mp::Member& m) {
  LobbyMember out;
  out.name = m.profile.name;
  out.rank = m.profile.rank;
  out.prestige = m.profile.prestige;
  out.games = m.profile.games;
  out.uses = m.profile.uses;
  out.peer = m.peer;
  out.team = m.team == 0 ? 0 : 1;
  return out;
}

mp::Member member_to(const LobbyMember& m) {
  return mp::Member{m.peer, mp::Profile{m.name, m.rank, m.prestige, m.games, m.uses}, m.team};
}

mp::Profile clean_profile(mp::Profile p) {
  p.name = mp::sanitize_player_name(p.name);
  p.rank = std::min<std::uint8_t>(p.rank, 54);
  p.prestige = std::min<std::uint8_t>(p.prestige, 10);
  p.games &= 0x0F;
  p.uses &= p.games;
  return p;
}

std::uint8_t lobby_least_manned_team(const LobbyState& lobby) {
  const std::uint32_t h0 = lobby::lobby_humans(lobby, 0), h1 = lobby::lobby_humans(lobby, 1);
  if (h0 != h1) return h0 < h1 ? 0 : 1;
  return lobby_team_count(lobby, 1) < lobby_team_count(lobby, 0) ? 1 : 0;
}

Admission lobby_admit_team(LobbyState& lobby, bool in_match) {
  if (lobby.members.size() >= kMaxMembers) return {true, 0, std::nullopt};
  const std::uint8_t team = lobby_least_manned_team(lobby);
  const std::uint32_t cap = lobby.listing ? kPublicTeamCap : kPrivateTeamCap;
  if (lobby::lobby_humans(lobby, team) >= cap) return {true, team, std::nullopt};
  Admission a{false, team, std::nullopt};
  if (lobby_team_count(lobby, team) >= cap) {
    auto& bots = lobby.bots[team];
    if (bots.empty()) return {true, team, std::nullopt};
    if (in_match) a.replaces = bots.back();
    bots.pop_back();
  }
  return a;
}

std::string lobby_map_key(const LobbyState& lobby) {
  const auto& maps = dev::multiplayer_maps();
  return lobby.map < maps.size() ? maps[lobby.map].key : std::string();
}

mp::Settings lobby_settings_message(const LobbyState& lobby) {
  mp::Settings s;
  s.map = lobby_map_key(lobby);
  s.mode = lobby.mode;
  s.time = lobby.time_limit;
  s.score = lobby.score_limit;
  s.difficulty = lobby.bot_skill;
  s.hardcore = lobby.hardcore ? 1 : 0;
  return s;
}

bool lobby_apply_settings(LobbyState& lobby, const mp::Settings& settings) {
  const auto& maps = dev::multiplayer_maps();
  const auto it = std::find_if(maps.begin(), maps.end(), [&](const dev::MapEntry& m) { return m.key == settings.map; });
  if (it == maps.end()) return false;
  lobby.map = static_cast<std::uint64_t>(it - maps.begin());
  if (settings.mode <= 6) lobby.mode = settings.mode;
  if (settings.time < 6) lobby.time_limit = settings.time;
  if (settings.score <= 5) lobby.score_limit = settings.score;
  if (settings.difficulty <= 3) lobby.bot_skill = settings.difficulty;
  lobby.hardcore = settings.hardcore != 0;
  return true;
}

void reset_online_fields(LobbyState& lobby) {
  lobby.members.clear();
  lobby.last_lobby_bytes.clear();
  lobby.pending_joins.clear();
  lobby.code_display.reset();
  lobby.listing = ListingSlot{};
  lobby.countdown_running = false;
  lobby.public_host = false;
  lobby.menu_seen = false;
  lobby.next_cycle_due = false;
  lobby.election_requested_at.reset();
  lobby.in_lobby = false;
  lobby.own_peer = 0;
  lobby.connecting = false;
  lobby.switch_team_requested = false;
  lobby.start_as_host = false;
  lobby.start_now = false;
  lobby.request_election = false;
  lobby.host_changed = false;
  lobby.join_in_progress_open = false;
}

void matchmaker_host_changed(matchmaking::Matchmaker& mm, bool hosts, const online::OnlineState& session) {
  namespace search = matchmaking::search;
  if (auto* joined = std::get_if<search::InLobby>(&mm.state)) {
    if (hosts) mm.state = search::Hosting{joined->relay};
  } else if (auto* hosting_state = std::get_if<search::Hosting>(&mm.state)) {
    if (hosts) return;
    search::InLobby next;
    next.automatic = true;
    next.since = mm.now - 6.0f;
    next.relay = hosting_state->relay;
    const bool in_lobby = std::holds_alternative<online::status::InLobby>(session.status);
    next.room = in_lobby ? session.room.value_or(0) : 0;
    mm.state = std::move(next);
  }
}

FrameOutput online_lobby_update(MenuRecords state, online::OnlineState& session, matchmaking::Matchmaker& mm,
                                layout::SyncedLayout& synced, const FrameInput& in,
                                std::vector<online::OnlineEvent> events) {
  Frame f{state.core, state.stats, state.content.content, state.lobby.lobby, session, mm, synced, in, {}, false};
  LobbyState& lobby = state.lobby.lobby;
  // The events came from the session of the frame's start: one left or
  // begun below makes them another session's.
  const online::Link* link_of_events = session.link.get();

  // 1. Whether the running match takes joiners.
  if (lobby.join_in_progress_open != in.accepts_join_in_progress) {
    lobby.join_in_progress_open = in.accepts_join_in_progress;
    f.changed = true;
  }
  if (in.match_under_way) session.joins.match_starting = false;
  answer_starting_joins(f);

  // 2. The session action a command asked for.
  const std::uint8_t action = std::exchange(lobby.pending_action, 255);
  if (action == 2) {
    leave_now(f);
    lobby::lobby_refresh_menu(state);
  } else if (action == 0 || action == 1) {
    const online::RelayEndpoint relay = in.relay ? in.relay() : multiplayer::online::default_relay_endpoint();
    if (action == 0)
      online::begin_online_match(session, relay, online::start::Host{});
    else
      online::begin_online_match(session, relay, online::start::JoinCode{mp::LobbyCode{lobby.pending_code}});
    f.changed = true;
  }

  // A guest whose match ended with a word for the player leaves the lobby
  // with it (unless it has left already), and its home screen says it.
  if (in.left_match_message) lobby.dropped_message = *in.left_match_message;
  if (in.left_match_message && (lobby.in_lobby || lobby.connecting)) {
    eng::log::info("online: leaving: {}", *in.left_match_message);
    leave_now(f);
    lobby.status_text = *in.left_match_message;
    lobby::lobby_refresh_menu(state);
  }
  // Back in the front end, the guest's home screen says why it was dropped.
  if (!in.match_under_way)
    if (auto message = std::exchange(lobby.dropped_message, std::nullopt)) show_front_end_message(state, *message);

  // 3. The session's events.
  if (session.link.get() == link_of_events)
    for (online::OnlineEvent& e : events) handle_event(f, e);

  // A guest the host neither took in nor refused gives up.
  if (is_guest(lobby) && session.joins.asked_at && in.now - *session.joins.asked_at > kJoinAnswerSeconds) {
    std::string text(kNoAnswerText);
    eng::log::info("online: leaving: {}", text);
    layout::clear_synced_layout(f.synced);
    reset_online_fields(lobby);
    f.session.joins = {};
    lobby.status_text = std::move(text);
    lobby.pending_action = 2;
    f.changed = true;
  }

  // 4. The public lobby.
  if (lobby_public::public_lobby_update(state, session, mm, in)) f.changed = true;

  // 5. Joiners of the running match go to match networking.
  for (PendingJoin& j : std::exchange(lobby.pending_joins, {})) {
    netplay::JoinInProgress record;
    record.name = std::move(j.name);
    record.player = static_cast<std::int16_t>(j.peer);
    record.team = j.team;
    record.replaces = std::move(j.replaces);
    if (const LobbyMember* m = find_member(f.lobby, j.peer)) record.games = m->games;
    f.out.joins.push_back(std::move(record));
  }

  // 6. Whether the session is connecting.
  const bool connecting = std::holds_alternative<online::status::Connecting>(session.status);
  if (connecting != lobby.connecting) {
    lobby.connecting = connecting;
    f.changed = true;
  }

  // 7. A guest's team change goes to the host.
  if (is_guest(lobby) && lobby.switch_team_requested) {
    lobby.switch_team_requested = false;
    send(session, 0, mp::lobby::SwitchTeam{});
  }

  // 8. The host sends its lobby when it changed.
  if (hosting(lobby)) host_broadcast(f);

  // 9. Election, start as host, the election's timeout, a new host.
  election_and_start(f);

  // 10. The online match begins.
  if (lobby.start_now) {
    lobby.start_now = false;
    if (lobby.in_lobby) {
      f.out.net_start = match::NetStart{wire_members(lobby), lobby.own_peer};
      if (hosting(lobby) && !in.match_under_way) session.joins.match_starting = true;
    }
  }

  // 11.
  if (f.changed) lobby::lobby_refresh_menu(state);
  return std::move(f.out);
}

void online_lobby_system(eng::World& world) {
  auto state = try_menu_records_mut(world);
  auto* session = world.try_resource_mut<online::OnlineState>();
  auto* synced = world.try_resource_mut<layout::SyncedLayout>();
  if (!state || !session || !synced) return;
  auto& mm = world.resource_mut<matchmaking::Matchmaker>();
  FrameInput in;
  in.now = lobby::lobby_clock_seconds(state->core);
  const auto* app_state = world.try_resource<eng::State<GameState>>();
  in.match_under_way = app_state && app_state->get() != GameState::Frontend;
  in.accepts_join_in_progress = world.has_resource<netplay::AcceptsJoinInProgress>();
  if (const auto* pass = world.try_resource<netplay::RejoinPass>()) in.rejoin_pass = pass->pass;
  if (const auto* left = world.try_resource<netplay::LeftMatch>(); left && !left->message.empty())
    in.left_match_message = left->message;
  if (in.match_under_way)
    if (const auto* match = world.try_resource<match::MatchState>()) {
      const float clock = world.resource<eng::Time>().elapsed_secs();
      in.match = MatchProgress{std::max(0.0f, match->time_limit - (clock - match->start_time)),
                               match->outcome != match::kRunning};
    }
  std::vector<online::OnlineEvent> events;
  for (const online::LobbyEvent& e : world.read<online::LobbyEvent>()) events.push_back(e.event);
  FrameOutput out = online_lobby_update(*state, *session, mm, *synced, in, std::move(events));
  if (in.left_match_message) world.remove_resource<netplay::LeftMatch>();
  for (netplay::JoinInProgress& j : out.joins) world.send(std::move(j));
  if (out.net_start) {
    std::vector<mp::Member> members = out.net_start->members;
    online::start_netplay_session(world, std::move(members));
  }
}

void OnlineLobbyPlugin::build(eng::App& app) {
  if (!app.world().try_resource<online::OnlineState>()) app.add_plugin<online::OnlinePlugin>();
  // The lobby steps the matchmaker as always there: it brings its plugin.
  if (!app.has_plugin<matchmaking::MatchmakingPlugin>()) app.add_plugin<matchmaking::MatchmakingPlugin>();
  app.init_resource<layout::SyncedLayout>();
  // Before the menus: a start decided here is taken by the menu input in the same frame.
  // After the menus' set-up of the frame and the matchmaker's step (both
  // write the matchmaker), and before the match's fill-in bots.
  app.add_systems(eng::Update, online_lobby_system)
      .in_set(state::Step::Menus)
      .after(MenuSet::Frame)
      .after(matchmaking::MatchmakingOrder::MatchmakerSystem)
      .before(MenuSet::MenuInput)
      .reads<eng::State<state::GameState>, eng::Time, match::MatchState>()
      .writes<layout::SyncedLayout, matchmaking::Matchmaker, netplay::LeftMatch, online::OnlineState, ui::MenuCore,
              ui::StatsStore, ui::LobbyView, ui::FindMatchView, ui::BrowserView, ui::FrontEndView, ui::ClassEditor,
              ui::LocalMenus>()
      .reads<ui::assets::ContentRecord>()
      .reads<eng::Messages<online::LobbyEvent>>()
      .reads<netplay::RejoinPass>()
      .in_set(ui::lobby_online::LobbyOnlineOrder::OnlineLobbySystem);
}

}  // namespace ui::lobby_online
