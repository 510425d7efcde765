// The objective modes in a networked match: the host's game and a guest's,
// each the whole app, in this process (the test support's relayed match).
// The host decides the rounds and the score; the guest shows what the host's
// snapshots and messages bring, on the team the host gave it from its spawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "game/audio/audio.hpp"
#include "game/combat/pawn.hpp"
#include "game/content/factions.hpp"
#include "game/match/records/match_state.hpp"
#include "game/match/records/objectives.hpp"
#include "game/modes/objectives.hpp"
#include "game/player/local_player.hpp"
#include "game/netplay/records/net_role.hpp"
#include "game/state/phase.hpp"
#include "game/movement/local_player.hpp"
#include "game/movement/mover.hpp"
#include "game/netplay/netplay.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/startup/netplay_test_support.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "testing/scoped_env.hpp"
#include "testing/scratch_dir.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/ui.hpp"

namespace startup {
namespace {

using Env = ::testing::ScopedEnv;

// The team of the single local player's pawn, kNone without exactly one.
std::uint8_t local_team(const eng::World& world) {
  std::uint8_t team = match::kNone;
  int n = 0;
  for (auto [e, local, pawn] : world.query<const movement::LocalPlayer, const combat::Pawn>()) {
    team = static_cast<std::uint8_t>(pawn.team);
    ++n;
  }
  return n == 1 ? team : match::kNone;
}

std::uint32_t score_of(const eng::App& app) {
  const auto* m = app.world().try_resource<match::MatchState>();
  return m ? m->allies_score + m->axis_score : 0;
}

// Search and destroy with no bots and both players waiting in the class
// menu: the first round ends on elimination on the host, to the defenders,
// and seven seconds later the next one starts (the players, back from the
// menu, play it). The guest's score follows the host's, never running ahead
// of it (a round counted twice); it shows the host's round result and then
// the next round's start; its own frames neither end nor start a round.
TEST(NetworkedModes, TheGuestShowsTheHostsSearchAndDestroyRoundWithoutDecidingIt) {
  Env install("HARNAK_PATH", ui::testing_support::sample_install_dir().c_str());
  Env tuning("TARNWICK_TUNING", "/nonexistent-dir/tuning.txt");
  std::vector<std::string> args = testing_support::kNetworkedMatchArgs;
  args.insert(args.end(), {"--mode", "sd"});
  testing_support::NetworkedMatch match(args);
  eng::log::Capture log;
  ASSERT_TRUE(match.open([](eng::App& app, const StartupInputs& in) {
    build_game_app(app, in);
    app.finish();
  }));
  ASSERT_EQ(match.games.size(), 2u);
  eng::App& host = *match.games[0];
  eng::App& guest = *match.games[1];

  // Until the guest shows the host's next round running after the first
  // one's result: a guest deciding for itself gets its chance at both ends
  // of the round. The cap only stops a broken run.
  constexpr int kCap = 6000;
  std::vector<std::string> guest_round_lines;
  std::vector<std::string> ahead;  // frames where the guest's score passed the host's
  bool result_shown = false, next_round_shown = false;
  int frame = 0;
  for (; frame < kCap && !next_round_shown; ++frame) {
    testing_support::update_settled(host);
    const std::size_t before_guest = log.lines().size();
    testing_support::update_settled(guest);
    const std::vector<std::string> lines = log.lines();
    for (std::size_t i = before_guest; i < lines.size(); ++i)
      if (lines[i].find("sd: round ") != std::string::npos) guest_round_lines.push_back(lines[i]);
    testing_support::relay_frame(match.relayed);

    const std::uint32_t host_score = score_of(host), guest_score = score_of(guest);
    if (guest_score > host_score)
      ahead.push_back("frame " + std::to_string(frame) + ": guest " + std::to_string(guest_score) + ", host " +
                      std::to_string(host_score));
    if (const auto* o = guest.world().try_resource<match::Objectives>()) {
      if (o->result_team == match::kAxis && guest_score == 1) result_shown = true;
      if (result_shown && o->result_team == match::kNone) next_round_shown = true;
    }
  }
  ASSERT_TRUE(next_round_shown) << "in " << frame << " frames: the host decided " << score_of(host)
                                << " rounds, the guest shows " << score_of(guest)
                                << (result_shown ? ", its result and no next round" : " and no result");
  EXPECT_EQ(host.world().resource<match::MatchState>().axis_score, 1u) << "the defenders win the first round";
  EXPECT_EQ(guest.world().resource<match::MatchState>().axis_score, 1u);
  std::string ahead_text, lines_text;
  for (const std::string& a : ahead) ahead_text += "\n  " + a;
  for (const std::string& l : guest_round_lines) lines_text += "\n  " + l;
  EXPECT_TRUE(ahead.empty()) << "the guest counted rounds the host had already counted:" << ahead_text;
  EXPECT_TRUE(guest_round_lines.empty()) << "the guest ended or started rounds itself:" << lines_text;
}

// The sounds a game asked for, noted as the frame hands them to the mixer.
struct HeardSounds {
  std::vector<std::string> names;
};
void note_heard_sounds(eng::World& world) {
  const auto* sfx = world.try_resource<audio::Sfx>();
  if (!sfx) return;
  for (const audio::SfxRequest& r : sfx->requests) world.resource_mut<HeardSounds>().names.push_back(r.name);
}

std::size_t count_ending(const std::vector<std::string>& names, const std::string& end) {
  std::size_t n = 0;
  for (const std::string& name : names) n += name.size() >= end.size() && name.ends_with(end);
  return n;
}

// Opens a networked match on a plain install (no class menus: both players
// play from the start) with `mode`, both games noting what they hear. With
// `menus` false the install has no menus at all (their zone left out), so
// the host starts its match again in place after its end.
struct HearingMatch {
  explicit HearingMatch(const char* mode, const char* scratch_name, bool with_menus = true)
      : menus(with_menus), scratch(scratch_name), match([&] {
          std::vector<std::string> args = testing_support::kNetworkedMatchArgs;
          args.insert(args.end(), {"--mode", mode});
          return args;
        }()) {}
  bool open() {
    const std::string plain = (scratch.path() / "plain_install").string();
    if (!sample_install::write_sample_install(plain) || !sample_install::write_sample_plain_menus(plain)) return false;
    if (!menus && !std::filesystem::remove(std::filesystem::path(plain) / "zone" / "english" / "ui_mp.ff")) return false;
    install.emplace("HARNAK_PATH", plain.c_str());
    return match.open([](eng::App& app, const StartupInputs& in) {
      build_game_app(app, in);
      app.insert_resource(HeardSounds{});
      app.add_systems(eng::PostUpdate, note_heard_sounds)
          .in_set(state::Phase::Present)
          .before(audio::play_sound_requests)
          .reads<audio::Sfx>()
          .writes<HeardSounds>();
      app.finish();
    }) && match.games.size() == 2;
  }
  eng::App& host() { return *match.games[0]; }
  eng::App& guest() { return *match.games[1]; }
  static const std::vector<std::string>& heard(eng::App& app) { return app.world().resource<HeardSounds>().names; }
  // The host's own players stood at `at`.
  void put_host_players_at(glm::vec3 at) {
    std::vector<eng::Entity> locals;
    for (auto [e, local, pawn] : host().world().query<const movement::LocalPlayer, const combat::Pawn>())
      locals.push_back(e);
    for (eng::Entity e : locals)
      if (auto* tf = host().world().get_mut<eng::Transform>(e)) tf->translation = at;
  }

  bool menus;
  ::testing::ScratchDir scratch;
  Env tuning{"TARNWICK_TUNING", "/nonexistent-dir/tuning.txt"};
  std::optional<Env> install;
  testing_support::NetworkedMatch match;
};

// Domination on the install without the class menus, so both players play
// from the start: once the guest plays on its own team, the host's player
// (allies) stands on the flag farthest from the guest's pawn until it is
// his. The guest, who decides nothing, hears the host's capture from the
// flag's change of owner in the snapshots: the enemy's line once, none of
// the lines the capturing team hears.
TEST(NetworkedModes, TheGuestHearsTheHostsFlagCaptureOnce) {
  HearingMatch m("dom", "netplay_modes_dom");
  ASSERT_TRUE(m.open());
  eng::App& host = m.host();
  eng::App& guest = m.guest();

  // Until the guest shows the flag as the host's team's, then a second
  // more for what that frame plays. The cap only stops a broken run.
  constexpr int kCap = 6000;
  std::optional<std::size_t> flag;
  int frame = 0, after_capture = -1;
  for (; frame < kCap && after_capture < 60; ++frame) {
    const auto& ho = host.world().resource<match::Objectives>();
    // The flag farthest from the guest's pawn, once both are in play and
    // the guest plays on its own team.
    if (!flag && !ho.flags.empty() && local_team(guest.world()) == match::kAxis) {
      std::vector<glm::vec3> guests;
      for (auto [e, pawn, tf] : host.world().query<const combat::Pawn, const eng::Transform>(
               eng::Without<movement::LocalPlayer>{}))
        guests.push_back(tf.translation);
      if (!guests.empty()) {
        float best = -1.0f;
        for (std::size_t i = 0; i < ho.flags.size(); ++i) {
          float nearest = 1e9f;
          for (const glm::vec3& g : guests) nearest = std::min(nearest, glm::distance(g, ho.flags[i].position));
          if (nearest > best) best = nearest, flag = i;
        }
      }
    }
    if (flag) m.put_host_players_at(ho.flags[*flag].position);
    m.match.frame();
    const auto& go = guest.world().resource<match::Objectives>();
    if (after_capture >= 0) ++after_capture;
    else if (flag && *flag < go.flags.size() && go.flags[*flag].owner == match::kAllies) after_capture = 0;
  }
  ASSERT_GE(after_capture, 0) << "in " << frame << " frames the guest never showed the host's capture";
  const auto& go = guest.world().resource<match::Objectives>();
  const std::string l(1, static_cast<char>(std::tolower(static_cast<int>(go.flags[*flag].label))));
  const auto& host_heard = HearingMatch::heard(host);
  const auto& guest_heard = HearingMatch::heard(guest);
  EXPECT_EQ(count_ending(host_heard, "_1mc_secure_" + l), 1u) << "the host's player took it";
  EXPECT_EQ(count_ending(guest_heard, "_1mc_enemy_has_" + l), 1u);
  EXPECT_EQ(count_ending(guest_heard, "_1mc_secure_" + l), 0u);
  EXPECT_EQ(count_ending(guest_heard, "_1mc_securing_" + l), 0u);
}

// Headquarters: the host's player (allies) stands in the HQ from when it
// comes up until it is his. The guest hears the HQ come up and the host's
// capture from the snapshots: the enemy's line once, not the takers' one.
TEST(NetworkedModes, TheGuestHearsTheHostsHeadquartersCaptureOnce) {
  HearingMatch m("koth", "netplay_modes_koth");
  ASSERT_TRUE(m.open());
  // Until the guest shows the HQ as the host's team's, then a second more
  // for what that frame plays. The cap only stops a broken run.
  constexpr int kCap = 6000;
  int frame = 0, after_capture = -1;
  for (; frame < kCap && after_capture < 60; ++frame) {
    const auto& ho = m.host().world().resource<match::Objectives>();
    if (ho.hq_state != 2) m.put_host_players_at(ho.hq_origin);
    m.match.frame();
    const auto& go = m.guest().world().resource<match::Objectives>();
    if (after_capture >= 0) ++after_capture;
    else if (go.hq_state == 1 && go.hq_owner == match::kAllies) after_capture = 0;
  }
  ASSERT_GE(after_capture, 0) << "in " << frame << " frames the guest never showed the host's capture";
  const auto& host_heard = HearingMatch::heard(m.host());
  const auto& guest_heard = HearingMatch::heard(m.guest());
  EXPECT_EQ(count_ending(host_heard, "_1mc_hq_secured"), 1u) << "the host's player took it";
  EXPECT_EQ(count_ending(guest_heard, "_1mc_hq_located"), 1u);
  EXPECT_EQ(count_ending(guest_heard, "_1mc_hq_captured"), 1u);
  EXPECT_EQ(count_ending(guest_heard, "_1mc_hq_secured"), 0u);
}

// The guest (axis in the lobby, its own settings allies) hears its team's
// spawn music when it first plays, the host its own.
TEST(NetworkedModes, TheGuestHearsTheSpawnMusicOfTheTeamTheHostGaveIt) {
  HearingMatch m("war", "netplay_modes_spawn_music");
  ASSERT_TRUE(m.open());
  const auto spawn_music = [](eng::App& app) {
    std::vector<std::string> out;
    for (const std::string& name : HearingMatch::heard(app))
      if (name.starts_with("mp_spawn_")) out.push_back(name);
    return out;
  };
  // Until both heard theirs. The cap only stops a broken run.
  constexpr int kCap = 600;
  int frame = 0;
  for (; frame < kCap && (spawn_music(m.host()).empty() || spawn_music(m.guest()).empty()); ++frame) m.match.frame();
  const auto& factions = m.guest().world().resource<content::TeamFactions>();
  EXPECT_EQ(spawn_music(m.host()), std::vector<std::string>{"mp_spawn_" + std::string(factions.allies_key)});
  EXPECT_EQ(spawn_music(m.guest()), std::vector<std::string>{"mp_spawn_" + std::string(factions.axis_key)})
      << "in " << frame << " frames";
}

// A host without the menus starts its match again in place ten seconds
// after its end. Its guest waits for that instead of leaving for the menus
// and plays the restarted match: running again from the host's new start,
// its soldier free to move, the restarted match's objective line heard
// again. The restart puts the objectives back by nobody's doing: the guest
// hears no line of that. Headquarters: the host's player (allies) holds the
// HQ at the end, and the restart takes it away (neither destroyed nor
// offline). Sabotage: the guest's soldier carries the bomb at the end, and
// the restart takes it home (not lost).
TEST(NetworkedModes, TheGuestPlaysOnWhenTheHostRestartsInPlace) {
  struct Case {
    const char* mode;
    const char* time_limit;
    // Where this frame stands the host's players (`host_at`) or, on the
    // host, the guest's soldier (`guest_at`), from the host's objectives.
    std::function<std::optional<glm::vec3>(const match::Objectives&)> host_at, guest_at;
    // The guest's copy shows what the restart is to take away.
    std::function<bool(const match::Objectives&)> held;
    const char* again;  // the line the restarted match says again
    std::vector<std::string> false_lines;
  };
  const auto none = [](const match::Objectives&) { return std::optional<glm::vec3>(); };
  const Case cases[] = {
      {"koth", "30",  // the HQ up at 5 s, taken in 20
       [](const match::Objectives& o) { return o.hq_state != 2 ? std::optional(o.hq_origin) : std::nullopt; }, none,
       [](const match::Objectives& o) { return o.hq_state == 1 && o.hq_owner == match::kAllies; }, "_1mc_hq_located",
       {"_1mc_hq_destroyed", "_1mc_hq_offline"}},
      {"sab", "10", none,
       [](const match::Objectives& o) { return o.carrier ? std::nullopt : std::optional(o.bomb_position); },
       [](const match::Objectives& o) { return o.carrier.has_value(); }, "_1mc_bomb_taken", {"_1mc_bomb_lost"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Env limit("TARNWICK_TIMELIMIT", c.time_limit);
    HearingMatch m(c.mode, (std::string("netplay_modes_restart_") + c.mode).c_str(), false);
    ASSERT_TRUE(m.open());
    eng::App& host = m.host();
    eng::App& guest = m.guest();
    const auto heard = [&](const std::string& end) { return count_ending(HearingMatch::heard(guest), end); };

    // Until the guest heard the restarted match's line, then a second more.
    // The cap only stops a broken run.
    constexpr int kCap = 6000;
    bool held_at_end = false;
    int frame = 0, after_again = -1;
    for (; frame < kCap && after_again < 60 && !guest.world().has_resource<netplay::LeftMatch>(); ++frame) {
      const auto& ho = host.world().resource<match::Objectives>();
      if (auto at = c.host_at(ho)) m.put_host_players_at(*at);
      if (auto at = c.guest_at(ho)) {
        std::vector<eng::Entity> remotes;
        for (auto [e, remote] : host.world().query<const netplay::RemotePlayer>()) remotes.push_back(e);
        for (eng::Entity e : remotes)
          if (auto* tf = host.world().get_mut<eng::Transform>(e)) tf->translation = *at;
      }
      m.match.frame();
      const auto& gm = guest.world().resource<match::MatchState>();
      if (gm.outcome != match::kRunning && c.held(guest.world().resource<match::Objectives>())) held_at_end = true;
      if (after_again >= 0) ++after_again;
      else if (heard(c.again) >= 2) after_again = 0;
    }
    const auto* left = guest.world().try_resource<netplay::LeftMatch>();
    ASSERT_EQ(left, nullptr) << "the guest left in frame " << frame << ": " << left->reason;
    ASSERT_GE(after_again, 0) << "in " << frame << " frames the guest heard " << c.again << " " << heard(c.again)
                              << " times; it saw " << guest.world().resource<netplay::GuestState>().restarts
                              << " restarts";
    EXPECT_TRUE(held_at_end) << "what the restart takes away stood at the end";

    const auto& hm = host.world().resource<match::MatchState>();
    const auto& gm = guest.world().resource<match::MatchState>();
    EXPECT_EQ(guest.world().resource<netplay::GuestState>().restarts, 1u);
    EXPECT_EQ(gm.outcome, match::kRunning);
    // The two engine clocks ran the same frames from the same start.
    EXPECT_NEAR(gm.start_time, hm.start_time, 0.5f) << "the guest's copy runs from the host's new start";
    std::vector<eng::Entity> frozen;
    for (auto [e, local, pawn, f] :
         guest.world().query<const movement::LocalPlayer, const combat::Pawn, const movement::Frozen>())
      frozen.push_back(e);
    EXPECT_TRUE(frozen.empty()) << "the guest's soldier stands frozen from the first match's end";
    for (const std::string& line : c.false_lines) EXPECT_EQ(heard(line), 0u) << line;
  }
}

}  // namespace
}  // namespace startup
