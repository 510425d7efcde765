// The public lobby: becoming public, the cycles' maps and countdown, the
// bots filling the teams, the listing's cadence, the texts, and leaving by
// closing the lobby menu.
#include "drelk/generic/ui_zone.hpp"
#include "game/ui/assets/ui_content.hpp"
#include "game/ui/lobby_public/lobby_public.hpp"

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "game/dev/dev.hpp"
#include "game/ui/lobby/lobby.hpp"
#include "game/ui/lobby_online/lobby_test_support.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/state_ops.hpp"
#include "testing/scoped_env.hpp"

namespace ui::lobby_public {
namespace {

using lobby_online::fixture::Game;
namespace search = matchmaking::search;

bool lobby_menu_open(const MenuCore& core) {
  return std::any_of(core.open.begin(), core.open.end(), [](const OpenMenu& m) { return m.name == "private_match"; });
}

// A game whose matchmaker hosts on relay "eu": the next frame makes the lobby public.
void host_public(Game& g) {
  g.host();
  g.mm.relays = {matchmaking::RelayStatus{online::RelayEndpoint{"eu", "127.0.0.1:1", {}, {}}, {}, {}}};
  g.mm.state = search::Hosting{0};
}

// Mode, hardcore, teams and bots are spoiled first, so that their checks can pass only if becoming
// public resets them.
TEST(PublicLobby, BecomingPublicStartsACycle) {
  testing::ScopedEnv countdown("TARNWICK_MM_COUNTDOWN", nullptr);
  testing::ScopedEnv map("TARNWICK_MM_MAP", nullptr);
  Game g(true);
  host_public(g);
  g.lobby().mode = 3;
  g.lobby().hardcore = true;
  g.lobby().teams.fill(1);
  lobby::lobby_add_bot(g.lobby(), g.state.core.bot_lobby, 0);
  // One step is enough: becoming public, the cycle, the menu, the texts and the first listing
  // happen in a single update.
  g.step();
  EXPECT_TRUE(g.lobby().listing);
  EXPECT_TRUE(g.lobby().public_host);
  EXPECT_EQ(g.lobby().mode, 0);
  EXPECT_FALSE(g.lobby().hardcore);
  EXPECT_EQ(g.lobby().time_limit, 1);
  EXPECT_TRUE(g.lobby().bots[0].empty());
  EXPECT_EQ(g.lobby().teams[0], 0);
  EXPECT_TRUE(g.lobby().countdown_running);
  // The clock stands still during a step, so the deadline is the full 30 seconds away and the text
  // reads 30.
  EXPECT_DOUBLE_EQ(g.lobby().countdown_deadline, g.in.now + 30);
  EXPECT_TRUE(lobby_menu_open(g.state.core)) << "the lobby menu opens";
  EXPECT_EQ(g.lobby().status_text, "Public match. Starting in 30");
  EXPECT_EQ(dvar_get(g.state.core, "ui_mm_start"), "Starting in 30");
  const auto pool = public_map_pool();
  EXPECT_NE(std::find(pool.begin(), pool.end(), lobby_online::lobby_map_key(g.lobby())), pool.end());
  // Listings are read from g.listings only after g.sent(), here and in the other tests.
  g.sent();
  ASSERT_EQ(g.listings.size(), 1u);
  ASSERT_TRUE(g.listings[0]);
  EXPECT_EQ(g.listings[0]->mode, "war");
  EXPECT_EQ(g.listings[0]->tag, "eu");
  EXPECT_EQ(g.listings[0]->state, 0);
  EXPECT_EQ(g.listings[0]->state_value, 30);
  EXPECT_EQ(g.listings[0]->open, 1);
  EXPECT_EQ(g.listings[0]->max_players, 12);

  // A guest of a public lobby publishes nothing and shows the found lobby's state.
  Game guest(true);
  guest.guest(2);
  guest.mm.state = search::InLobby{};
  guest.step();
  EXPECT_TRUE(guest.lobby().listing);
  EXPECT_FALSE(guest.lobby().public_host);
  EXPECT_EQ(guest.lobby().status_text, "Public match. Waiting for the host...");
}

// The switch is trimmed and read as a number that may be 0 or a fraction; a negative number or a
// word leaves the default of 30.
TEST(PublicLobby, CountdownFromTheEnvironment) {
  struct Case {
    const char* value;
    double seconds;
  };
  for (const Case& c : std::vector<Case>{{"0", 0}, {" 12.5 ", 12.5}, {"-5", 30}, {"soon", 30}, {"", 30}}) {
    testing::ScopedEnv countdown("TARNWICK_MM_COUNTDOWN", c.value);
    Game g(true);
    host_public(g);
    eng::log::Capture log;
    g.step();
    if (c.seconds > 0) {
      EXPECT_DOUBLE_EQ(g.lobby().countdown_deadline, g.in.now + c.seconds) << c.value;
      EXPECT_FALSE(g.lobby().start_requested) << c.value;
      continue;
    }
    // 0: the countdown ends in the frame the lobby became public.
    EXPECT_TRUE(g.lobby().start_requested);
    // Two teams of six less the host, the lobby's one human.
    EXPECT_EQ(g.lobby().bots[0].size() + g.lobby().bots[1].size(), 11u);
    EXPECT_TRUE(log.contains("matchmaking: the countdown's over: starting " + lobby_online::lobby_map_key(g.lobby()) +
                             " with 11 bots"));
    EXPECT_EQ(dvar_get(g.state.core, "ui_mm_start"), "Starting");
    g.sent();
    // The listing is built after the start is requested, so the lobby closes to joiners in that
    // same frame.
    ASSERT_FALSE(g.listings.empty());
    EXPECT_EQ(g.listings.back()->open, 0) << "the start is decided";
  }
}

// Uses public_lobby_new_cycle directly, with a fixed seed to keep the draws repeatable and a
// default matchmaker that has no fixed map.
TEST(PublicLobby, CyclesPickAnotherMapFromThePool) {
  matchmaking::Matchmaker mm;
  LobbyState lobby;
  lobby.listing.kind = ListingSlot::Kind::Unpublished;
  base::ChaCha12Rng random(5);
  const auto pool = public_map_pool();
  ASSERT_EQ(pool.size(), 18u);
  for (int i = 0; i < 60; ++i) {
    // choose_map leaves this row out of the draw; a plain draw from 18 maps would very likely
    // repeat one somewhere in 60 cycles.
    const std::uint64_t before = lobby.map;
    public_lobby_new_cycle(lobby, 10.0 * i, random, mm);
    EXPECT_NE(lobby.map, before) << "cycle " << i;
    EXPECT_NE(std::find(pool.begin(), pool.end(), lobby_online::lobby_map_key(lobby)), pool.end());
  }
  // A map the list has is taken every time; one it lacks falls back to the pool.
  {
    // mp_ravelin is not in the pool: a fixed map need only be among the offered maps. The spaces
    // around it check the trimming.
    testing::ScopedEnv fixed("TARNWICK_MM_MAP", " mp_ravelin ");
    matchmaking::matchmaker_read_switches(mm);
    public_lobby_new_cycle(lobby, 0, random, mm);
    EXPECT_EQ(lobby_online::lobby_map_key(lobby), "mp_ravelin");
    // The second cycle starts on the fixed map already, which shows that the rule against repeats
    // applies to pool draws alone.
    public_lobby_new_cycle(lobby, 0, random, mm);
    EXPECT_EQ(lobby_online::lobby_map_key(lobby), "mp_ravelin");
  }
  // The earlier override ended with its block. This key matches no row, so choose_map goes on to
  // the pool draw.
  testing::ScopedEnv unknown("TARNWICK_MM_MAP", "mp_nowhere");
  matchmaking::matchmaker_read_switches(mm);
  public_lobby_new_cycle(lobby, 0, random, mm);
  EXPECT_NE(std::find(pool.begin(), pool.end(), lobby_online::lobby_map_key(lobby)), pool.end());
}

// The menus' picks (a script's string table cell, the public lobby's next
// map) come from the state's own source: two states made under one seed pick
// alike, a state under another seed picks otherwise, and a match seed stands
// in for a missing lobby seed.
TEST(PublicLobby, OneSeedGivesTheSameMenuPicks) {
  testing::ScopedEnv map("TARNWICK_MM_MAP", nullptr);
  testing::ScopedEnv countdown("TARNWICK_MM_COUNTDOWN", nullptr);
  auto content = std::make_shared<UiContent>();
  StringTable table;
  table.name = "mp/picks.csv";
  table.column_count = 1;
  for (int r = 0; r < 40; ++r) table.values.push_back("cell" + std::to_string(r));
  table.row_count = 40;
  content->string_tables["mp/picks.csv"] = table;
  struct Picks {
    std::vector<std::string> cells;
    std::vector<std::uint64_t> maps;
    bool operator==(const Picks&) const = default;
  };
  // Sets both seeds before ui_records_new builds the state, whose menu_random then serves all the
  // picks; nullptr stands for a variable that isn't set.
  const auto picks_under = [&](const char* lobby_seed, const char* match_seed) {
    testing::ScopedEnv lobby("TARNWICK_LOBBY_SEED", lobby_seed);
    testing::ScopedEnv match("TARNWICK_SEED", match_seed);
    UiRecords state = ui_records_new(content, {}, {});
    state.lobby.lobby.listing.kind = ListingSlot::Kind::Unpublished;
    Picks out;
    // Script picks and map draws alternate on one source, so an extra or missing draw in one would
    // shift the other's later results too.
    for (int i = 0; i < 8; ++i) {
      menu_run_script(state, "selectStringTableEntryInDvar mp/picks.csv 0 ui_pick", "x");
      out.cells.push_back(dvar_get(state.core, "ui_pick"));
      public_lobby_new_cycle(state.lobby.lobby, 0, state.core.menu_random, matchmaking::Matchmaker{});
      out.maps.push_back(state.lobby.lobby.map);
    }
    return out;
  };
  const Picks first = picks_under("41", nullptr);
  EXPECT_EQ(first.cells.size(), 8u);
  EXPECT_EQ(picks_under("41", nullptr), first);
  EXPECT_EQ(picks_under("41", "99"), first) << "the lobby seed goes before the match seed";
  // Sixteen picks are compared, so two seeds agreeing on them all by chance is very unlikely.
  EXPECT_NE(picks_under("42", nullptr), first);
  EXPECT_EQ(picks_under(nullptr, "77"), picks_under(nullptr, "77"));
  EXPECT_EQ(picks_under(nullptr, "41"), first) << "a match seed alone seeds as the same lobby seed does";
}

// The member list puts H and A on team 0 and B on team 1, so reaching six takes 4 and 5 bots.
TEST(PublicLobby, BotsFillBothTeams) {
  LobbyState lobby;
  lobby.in_lobby = true;
  lobby.own_peer = 0;
  lobby.members = {LobbyMember{"H", 0, 0, 1, 0, 0, 0}, LobbyMember{"A", 0, 0, 1, 1, 0, 0},
                   LobbyMember{"B", 0, 0, 1, 2, 1, 0}};
  ::bots::persona::BotLobby names(3);
  lobby_fill_bots(lobby, names, 6);
  EXPECT_EQ(lobby.bots[0].size(), 4u);
  EXPECT_EQ(lobby.bots[1].size(), 5u);
  lobby_fill_bots(lobby, names, 6);
  EXPECT_EQ(lobby.bots[0].size(), 4u) << "full teams take no more";
  // 20 is above what lobby_add_bot allows a team. The team stops at 9 and the loop ends because
  // the bot list no longer grows.
  lobby_fill_bots(lobby, names, 20);
  EXPECT_EQ(lobby_team_count(lobby, 0), 9u) << "a team's own limit stops the filling";
}

TEST(PublicLobby, ListingCadence) {
  testing::ScopedEnv countdown("TARNWICK_MM_COUNTDOWN", "20");
  Game g(true);
  host_public(g);
  g.step();
  g.sent();
  ASSERT_EQ(g.listings.size(), 1u);
  // Only the seconds change: once every 3 seconds.
  for (int i = 0; i < 12; ++i) {
    // Twelve steps of 0.5 reach +6 s. With the first listing that makes three, as the 3-second
    // interval restarts at each publish.
    g.in.now += 0.5;
    g.step();
  }
  g.sent();
  EXPECT_EQ(g.listings.size(), 3u) << "at +3 s and +6 s";
  // With 12.2 seconds left the texts round up.
  g.in.now = g.lobby().countdown_deadline - 12.2;
  g.step();
  EXPECT_EQ(dvar_get(g.state.core, "ui_mm_start"), "Starting in 13");
  EXPECT_EQ(g.lobby().status_text, "Public match. Starting in 13");
  g.sent();
  const std::size_t before = g.listings.size();
  // A new phase goes out at once.
  g.in.match_under_way = true;
  g.in.match = lobby_online::MatchProgress{250.4f, false};
  // About +7.9 s, still ahead of the timed publish: only the change of phase can send this
  // listing.
  g.in.now += 0.1;
  g.step();
  g.sent();
  ASSERT_EQ(g.listings.size(), before + 1);
  EXPECT_EQ(g.listings.back()->state, 1);
  EXPECT_EQ(g.listings.back()->state_value, 251);
  EXPECT_EQ(g.listings.back()->open, 0) << "this match takes no joiners";
  g.in.match = lobby_online::MatchProgress{0, true};
  // The last publish was 0.1 s ago; phase 2 drops the seconds and closes the lobby.
  g.in.now += 0.1;
  g.step();
  g.sent();
  ASSERT_EQ(g.listings.size(), before + 2);
  EXPECT_EQ(g.listings.back()->state, 2);
  EXPECT_EQ(g.listings.back()->state_value, 0);
}

TEST(PublicLobby, TheNextCycleAfterAMatch) {
  testing::ScopedEnv map("TARNWICK_MM_MAP", nullptr);
  Game g(true);
  host_public(g);
  g.step();
  const std::uint64_t first = g.lobby().map;
  g.lobby().start_requested = true;
  menu_close(g.state, "private_match");
  g.in.match_under_way = true;
  g.step();
  // The flag set during the match is what makes the first frame outside it begin a new cycle.
  EXPECT_TRUE(g.lobby().next_cycle_due);
  g.in.match_under_way = false;
  // Well past the first cycle's deadline, so a deadline not renewed would fail the last check.
  g.in.now += 400;
  g.step();
  EXPECT_FALSE(g.lobby().start_requested);
  EXPECT_NE(g.lobby().map, first);
  EXPECT_TRUE(lobby_menu_open(g.state.core)) << "the lobby menu is back";
  EXPECT_DOUBLE_EQ(g.lobby().countdown_deadline, g.in.now + 30);
}

// The same close is tried before and after the start is decided; only the first means leaving.
TEST(PublicLobby, ClosingTheLobbyMenuLeaves) {
  for (const bool decided : {false, true}) {
    Game g(true);
    host_public(g);
    g.step();
    g.step();
    EXPECT_TRUE(g.lobby().menu_seen);
    if (decided) g.lobby().start_requested = true;
    menu_close(g.state, "private_match");
    g.step();
    if (decided) {
      EXPECT_TRUE(g.lobby().listing) << "the start was decided: the lobby stays";
      EXPECT_TRUE(std::holds_alternative<search::Hosting>(g.mm.state));
      continue;
    }
    EXPECT_FALSE(g.lobby().listing);
    EXPECT_TRUE(std::holds_alternative<search::Idle>(g.mm.state));
    // 2 asks to leave. The update only records the request; it is acted on in the next step, after
    // which the session has no link.
    EXPECT_EQ(g.lobby().pending_action, 2);
    g.step();
    EXPECT_FALSE(g.session.link) << "left on the next frame";
  }
}

// The text shown is the reason given by the event: the update returns once the listing is reset,
// before a public-lobby text could replace it.
TEST(PublicLobby, TheSessionEndingEndsThePublicLobby) {
  Game g(true);
  host_public(g);
  g.step();
  g.step(online::event::Ended{"Lost the connection to the relay."});
  g.step();
  EXPECT_FALSE(g.lobby().listing);
  EXPECT_EQ(g.lobby().status_text, "Lost the connection to the relay.");
  // The matchmaker sees the session gone and stops hosting; the lobby stays private.
  matchmaking::matchmaker_update(g.mm, g.session, 1.0f);
  EXPECT_TRUE(std::holds_alternative<search::Idle>(g.mm.state));
  // Checks that step 1 doesn't take the lobby back: the matchmaker is idle and the lobby has
  // ended.
  g.step();
  EXPECT_FALSE(g.lobby().listing);
}

// Each row feeds guest_texts through current_lobby. Phase 0 needs seconds above 0 to show them,
// and the 90 seconds of phase 1 must not appear.
TEST(PublicLobby, GuestTexts) {
  struct Case {
    std::optional<std::pair<std::uint8_t, std::uint16_t>> found;  // phase, seconds
    const char* status;
    const char* start;
  };
  const std::vector<Case> cases = {
      {std::pair{std::uint8_t(0), std::uint16_t(17)}, "Public match. Starting in 17", "Starting in 17"},
      {std::pair{std::uint8_t(0), std::uint16_t(0)}, "Public match. Waiting for the host...", "Waiting for the host"},
      {std::pair{std::uint8_t(1), std::uint16_t(90)}, "Public match. In progress.", "In progress"},
      {std::pair{std::uint8_t(2), std::uint16_t(0)}, "Public match. Waiting for the host...", "Waiting for the host"},
      {std::nullopt, "Public match. Waiting for the host...", "Waiting for the host"},
  };
  for (const Case& c : cases) {
    Game g(true);
    g.guest(4);
    g.mm.state = search::InLobby{};
    if (c.found) {
      multiplayer::protocol::LobbyEntry e;
      e.listing.state = c.found->first;
      e.listing.state_value = c.found->second;
      g.mm.current_lobby = e;
    }
    g.step();
    EXPECT_EQ(g.lobby().status_text, c.status);
    EXPECT_EQ(dvar_get(g.state.core, "ui_mm_start"), c.start);
  }
}

TEST(PublicLobby, RelayLabelAndWireListing) {
  matchmaking::Matchmaker mm;
  EXPECT_FALSE(matchmaker_relay_label(mm));
  mm.relays = {matchmaking::RelayStatus{online::RelayEndpoint{"eu-west", "127.0.0.1:1", {}, {}}, {}, {}}};
  mm.state = search::Hosting{0};
  EXPECT_EQ(matchmaker_relay_label(mm), "eu-west");
  mm.state = search::Hosting{3};
  EXPECT_EQ(matchmaker_relay_label(mm), "local") << "past the list";
  mm.state = search::InLobby{};
  EXPECT_FALSE(matchmaker_relay_label(mm));

  // Phase 0 with 12 seconds, open, 9 bots, capacity 12 and 5 humans: 14 players in all, capped to
  // 12.
  LobbyListing l{"war", "mp_ashfall", "eu-west", 0, 12, true, 9, 12, 5};
  const auto w = listing_to_wire(l);
  EXPECT_EQ(w.players, 12) << "humans and bots, at most the capacity";
  EXPECT_EQ(w.tag, "") << "a label that is no identifier is left out";
  l.relay = "local";
  EXPECT_EQ(listing_to_wire(l).tag, "local");
}

}  // namespace
}  // namespace ui::lobby_public
