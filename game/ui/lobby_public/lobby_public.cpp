/*
 * Drives a public lobby from a per-frame update. lobby.listing is the switch it hangs on: while
 * that is NotPublic, public_lobby_update does nothing beyond the check that turns the lobby
 * public, and both ways out reset it. The update first settles where the lobby stands (newly
 * public, ended, in a match, back from one, menu closed), then passes the frame to host_step or
 * guest_texts. The host's path runs from the countdown through public_lobby_listing to
 * listing_to_wire, and lobby.next_publish paces what goes to the relay.
 */
#include "game/ui/lobby_public/lobby_public.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/ascii.hpp"
#include "engine/core/log.hpp"
#include "game/dev/dev.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"

namespace ui::lobby_public {
namespace {

namespace mp = multiplayer::protocol;
namespace search = matchmaking::search;

constexpr std::string_view kLobbyMenu = "private_match";
// Seconds of the lobby's clock. Changes that same_but_seconds ignores wait for this interval; the
// others go out at once.
constexpr double kPublishEvery = 3.0;
// Per team, so two full teams make the capacity of 12 that public_lobby_listing announces. The two
// numbers have to change together.
constexpr std::uint32_t kPublicTeamPlayers = 6;

constexpr std::array<std::string_view, 18> kPool = {
    "mp_drillyard", "mp_saltmarsh",   "mp_kettlerow",  "mp_ironyard",   "mp_lowgate",   "mp_fenmoor",
    "mp_cinderhill", "mp_brackwater", "mp_ashfall",    "mp_gullpoint",  "mp_morrowfield", "mp_tallowmill",
    "mp_sablecut",  "mp_quarrel",     "mp_emberlane",  "mp_hollowmere", "mp_wrenfold",  "mp_coldharbour",
};

bool menu_is_open(const MenuCore& core, std::string_view name) {
  return std::any_of(core.open.begin(), core.open.end(),
                     [&](const OpenMenu& m) { return base::iequals(m.name, name); });
}

void open_lobby_menu(MenuRecords state) {
  if (!menu_is_open(state.core, kLobbyMenu)) menu_open(state, kLobbyMenu);
}

// A wanted key that matches a row exactly, once trimmed, wins even if it is the current map.
// Otherwise the draw is among the pool's rows without the current one, so two cycles in a row
// differ.
void choose_map(LobbyState& lobby, base::ChaCha12Rng& random, const std::optional<std::string>& wanted) {
  const auto& maps = dev::multiplayer_maps();
  if (wanted) {
    const std::string_view key = base::trim_ascii(*wanted);
    for (std::size_t i = 0; i < maps.size(); ++i)
      if (maps[i].key == key) {
        lobby.map = i;
        return;
      }
  }
  std::vector<std::size_t> rows;
  for (std::string_view key : kPool)
    for (std::size_t i = 0; i < maps.size(); ++i)
      if (maps[i].key == key && i != lobby.map) rows.push_back(i);
  if (rows.empty()) return;
  lobby.map = rows[random.uniform_index(0, rows.size())];
}

// Rounds up, so 12.2 seconds read as 13 and 0 appears only once the time has run out; a deadline
// already past gives 0 too.
std::uint32_t whole_seconds(double remaining) {
  const double up = std::ceil(std::max(remaining, 0.0));
  // Written as a negated less-than so that NaN lands here as well. Converting a double the type
  // can't hold would be undefined behaviour.
  if (!(up < static_cast<double>(std::numeric_limits<std::uint32_t>::max())))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(up);
}

// Modes from 6 up share the third-person row; when the lobby doesn't offer it they read as the
// first mode.
std::string_view mode_key(const LobbyState& lobby) {
  const auto modes = lobby::lobby_modes();
  if (lobby.mode >= 6) return lobby.third_person_offered ? modes[6].key : modes[0].key;
  return modes[lobby.mode].key;
}

// humans is left out along with seconds, so a change in either waits for the next timed publish.
bool same_but_seconds(const LobbyListing& a, const LobbyListing& b) {
  return a.mode == b.mode && a.map == b.map && a.relay == b.relay && a.open == b.open && a.bots == b.bots &&
         a.capacity == b.capacity && a.phase == b.phase;
}

void publish(LobbyState& lobby, online::OnlineState& session, const LobbyListing& listing, double now) {
  lobby.next_publish = now + kPublishEvery;
  lobby.listing.kind = ListingSlot::Kind::Published;
  lobby.listing.last = listing;
  online::online_publish_listing(session, listing_to_wire(listing));
}

// The countdown's end comes first, so that the texts and the listing below already describe the
// decided start in the same frame.
void host_step(MenuCore& core, StatsStore& stats, LobbyState& lobby_state, online::OnlineState& session,
               matchmaking::Matchmaker& mm, const lobby_online::FrameInput& in, bool& changed) {
  LobbyState& lobby = lobby_state;
  const double remaining = lobby.countdown_deadline - in.now;
  const std::uint32_t n = whole_seconds(remaining);
  const bool front_end = !in.match_under_way;
  // A pending host election holds the start back. The countdown stays armed meanwhile, so an
  // expired one can still start the match once the request is gone.
  if (front_end && !lobby.start_requested && !lobby.election_requested_at && lobby.countdown_running &&
      remaining <= 0) {
    lobby_fill_bots(lobby, core.bot_lobby, kPublicTeamPlayers);
    eng::log::info("matchmaking: the countdown's over: starting {} with {} bots", lobby_online::lobby_map_key(lobby),
                   lobby.bots[0].size() + lobby.bots[1].size());
    // The countdown has done its work: it cannot start this cycle twice.
    lobby.countdown_running = false;
    lobby::lobby_request_start(core, lobby_state, in.now);
    changed = true;
  }
  const bool counting = lobby.countdown_running && !lobby.start_requested;
  lobby.status_text = front_end && counting ? fmt::format("Public match. Starting in {}", n) : "Public match.";
  dvar_set(core, stats, "ui_mm_start", counting ? fmt::format("Starting in {}", n) : std::string("Starting"));

  const std::string relay = matchmaker_relay_label(mm).value_or("local");
  const auto next = public_lobby_listing(lobby, relay, in, in.now);
  const bool published = lobby.listing.kind == ListingSlot::Kind::Published;
  if (!next) {
    if (published || in.now >= lobby.next_publish) {
      lobby.next_publish = in.now + kPublishEvery;
      lobby.listing.kind = ListingSlot::Kind::Unpublished;
      online::online_publish_listing(session, std::nullopt);
    }
  } else if (!published || !same_but_seconds(*next, lobby.listing.last) || in.now >= lobby.next_publish) {
    publish(lobby, session, *next, in.now);
  }
}

// With no lobby entry, with phase 0 at 0 seconds and with phase 2, the texts fall through to
// waiting for the host. Phase 1 shows no time.
void guest_texts(MenuCore& core, StatsStore& stats, LobbyState& lobby, const matchmaking::Matchmaker& mm) {
  const auto& found = mm.current_lobby;
  const std::uint8_t phase = found ? found->listing.state : 0;
  const std::uint16_t seconds = found ? found->listing.state_value : 0;
  if (found && phase == 0 && seconds > 0) {
    lobby.status_text = fmt::format("Public match. Starting in {}", seconds);
    dvar_set(core, stats, "ui_mm_start", fmt::format("Starting in {}", seconds));
  } else if (found && phase == 1) {
    lobby.status_text = "Public match. In progress.";
    dvar_set(core, stats, "ui_mm_start", "In progress");
  } else {
    lobby.status_text = "Public match. Waiting for the host...";
    dvar_set(core, stats, "ui_mm_start", "Waiting for the host");
  }
}

}  // namespace

std::span<const std::string_view> public_map_pool() { return kPool; }

void public_lobby_new_cycle(LobbyState& lobby, double now, base::ChaCha12Rng& random,
                            const matchmaking::Matchmaker& mm) {
  lobby.mode = 0;
  lobby.time_limit = 1;
  lobby.score_limit = 2;
  lobby.bot_skill = 1;
  lobby.hardcore = false;
  lobby.local_count = 1;
  lobby.bots[0].clear();
  lobby.bots[1].clear();
  choose_map(lobby, random, mm.public_map);
  // A lobby that isn't public gets the settings and the map but no countdown. start_requested is
  // left alone here; public_lobby_update clears it after a match.
  if (lobby.listing) {
    lobby.countdown_running = true;
    lobby.countdown_deadline = now + mm.public_countdown_secs;
    lobby.next_cycle_due = false;
  }
}

void lobby_fill_bots(LobbyState& lobby, ::bots::persona::BotLobby& names, std::uint32_t count) {
  for (std::uint8_t team = 0; team < 2; ++team)
    while (lobby_team_count(lobby, team) < count) {
      const std::size_t before = lobby.bots[team].size();
      lobby::lobby_add_bot(lobby, names, team);
      // lobby_add_bot can leave the team as it was, when it is full by its own limit; without this
      // check a count above that limit would loop forever.
      if (lobby.bots[team].size() == before) break;
    }
}

std::optional<LobbyListing> public_lobby_listing(const LobbyState& lobby, std::string_view relay,
                                                 const lobby_online::FrameInput& in, double now) {
  if (!lobby.listing || !lobby.public_host) return std::nullopt;
  LobbyListing l;
  l.mode = std::string(mode_key(lobby));
  l.map = lobby_online::lobby_map_key(lobby);
  l.relay = std::string(relay);
  // Progress counts only while a match is under way, so a leftover value can't announce a finished
  // match. A match without progress is listed as phase 0.
  const std::optional<lobby_online::MatchProgress> match = in.match_under_way ? in.match : std::nullopt;
  if (!match) {
    l.phase = 0;
    const std::uint32_t left = lobby.countdown_running ? whole_seconds(lobby.countdown_deadline - now) : 0;
    l.seconds = static_cast<std::uint16_t>(std::min<std::uint32_t>(left, 65535));
    l.open = !lobby.start_requested;
  } else if (!match->over) {
    l.phase = 1;
    l.seconds = static_cast<std::uint16_t>(std::min<std::uint32_t>(whole_seconds(match->seconds_left), 65535));
    l.open = lobby.join_in_progress_open;
  } else {
    l.phase = 2;
    l.seconds = 0;
    l.open = false;
  }
  l.bots = static_cast<std::uint8_t>(std::min<std::size_t>(lobby.bots[0].size() + lobby.bots[1].size(), 255));
  l.capacity = 12;
  l.humans = static_cast<std::uint8_t>(std::min<std::size_t>(lobby.members.size(), 255));
  return l;
}

mp::Listing listing_to_wire(const LobbyListing& l) {
  mp::Listing w;
  w.mode = l.mode;
  w.map = l.map;
  w.max_players = l.capacity;
  // Added in 32 bits, then capped: 5 humans and 9 bots give 14, sent as 12.
  w.players = static_cast<std::uint8_t>(std::min<std::uint32_t>(std::uint32_t(l.humans) + l.bots, l.capacity));
  w.state = l.phase;
  w.state_value = l.phase == 2 ? 0 : l.seconds;
  w.open = l.open ? 1 : 0;
  // The tag is an identifier on the wire: a relay label that is not one is left out.
  const bool identifier = l.relay.size() <= 16 && std::all_of(l.relay.begin(), l.relay.end(), [](char c) {
                            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
                          });
  if (identifier) w.tag = l.relay;
  return w;
}

std::optional<std::string> matchmaker_relay_label(const matchmaking::Matchmaker& mm) {
  const auto* hosting = std::get_if<search::Hosting>(&mm.state);
  if (!hosting) return std::nullopt;
  if (hosting->relay < mm.relays.size()) return mm.relays[hosting->relay].relay.label;
  return std::string("local");
}

// The steps depend on their order. Step 1 falls through, so a lobby is listed in the same frame it
// becomes public, while step 5 returns and leaves the new cycle's countdown and listing to the
// next frame.
bool public_lobby_update(MenuRecords state, online::OnlineState& session, matchmaking::Matchmaker& mm,
                         const lobby_online::FrameInput& in) {
  LobbyState& lobby = state.lobby.lobby;
  bool changed = false;
  const bool matched =
      std::holds_alternative<search::InLobby>(mm.state) || std::holds_alternative<search::Hosting>(mm.state);
  // 1. Becoming public.
  if (!lobby.listing && matched && lobby.in_lobby) {
    lobby.public_host = matchmaker_relay_label(mm).has_value() && lobby.own_peer == 0;
    lobby.listing = ListingSlot{ListingSlot::Kind::Unpublished, {}};
    lobby.countdown_running = false;
    lobby.next_publish = 0;
    lobby.menu_seen = false;
    lobby.next_cycle_due = false;
    if (lobby.public_host) {
      public_lobby_new_cycle(lobby, in.now, state.core.menu_random, mm);
      lobby.teams[0] = 0;
    }
    lobby::lobby_publish_settings(state.core, state.stats, state.lobby.lobby);
    open_lobby_menu(state);
    changed = true;
  }
  // 2.
  if (!lobby.listing) return changed;
  // 3. The session is over.
  if (!lobby.in_lobby && !lobby.connecting) {
    // Returning before the text updates keeps status_text, such as the reason the session ended.
    lobby.listing = ListingSlot{};
    matchmaking::matchmaker_cancel(mm);
    return true;
  }
  // The lobby menu may be closed during a match; forgetting it was seen keeps that from counting
  // as leaving afterwards.
  if (in.match_under_way) {
    // 4.
    lobby.menu_seen = false;
    lobby.next_cycle_due = true;
  } else if (lobby.next_cycle_due) {
    // 5. Back from a match: the next cycle.
    lobby.next_cycle_due = false;
    if (lobby.public_host) {
      public_lobby_new_cycle(lobby, in.now, state.core.menu_random, mm);
      // host_step neither counts nor starts while this is set, so the new countdown would have no
      // effect.
      lobby.start_requested = false;
    }
    lobby::lobby_publish_settings(state.core, state.stats, state.lobby.lobby);
    open_lobby_menu(state);
    return true;
  } else if (menu_is_open(state.core, kLobbyMenu)) {
    lobby.menu_seen = true;
  } else if (lobby.menu_seen && !lobby.start_requested) {
    // The player closed the lobby menu: leave.
    lobby.pending_action = 2;
    // Both this and the cancel are needed: the lobby is still joined, and with the matchmaker
    // still matched step 1 would make it public again on the next frame.
    lobby.listing = ListingSlot{};
    matchmaking::matchmaker_cancel(mm);
    return true;
  }
  // 6. The host; 7. anybody else.
  if (lobby.in_lobby && lobby.own_peer == 0)
    host_step(state.core, state.stats, state.lobby.lobby, session, mm, in, changed);
  else guest_texts(state.core, state.stats, state.lobby.lobby, mm);
  return changed;
}

}  // namespace ui::lobby_public
