// The objective modes in a networked match: the host's game and a guest's,
// each the whole app, in this process (the test support's relayed match).
// The host decides the rounds and the score; the guest shows what the host's
// snapshots and messages bring.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "game/match_record/match_state.hpp"
#include "game/match_record/objectives.hpp"
#include "game/startup/frame_test_support.hpp"
#include "game/startup/game_app.hpp"
#include "game/startup/netplay_test_support.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "testing/scoped_env.hpp"

namespace startup {
namespace {

using Env = ::testing::ScopedEnv;

std::uint32_t score_of(const eng::App& app) {
  const auto* m = app.world().try_resource<tdm::MatchState>();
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
    if (const auto* o = guest.world().try_resource<modes::Objectives>()) {
      if (o->result_team == modes::kAxis && guest_score == 1) result_shown = true;
      if (result_shown && o->result_team == modes::kNone) next_round_shown = true;
    }
  }
  ASSERT_TRUE(next_round_shown) << "in " << frame << " frames: the host decided " << score_of(host)
                                << " rounds, the guest shows " << score_of(guest)
                                << (result_shown ? ", its result and no next round" : " and no result");
  EXPECT_EQ(host.world().resource<tdm::MatchState>().axis_score, 1u) << "the defenders win the first round";
  EXPECT_EQ(guest.world().resource<tdm::MatchState>().axis_score, 1u);
  std::string ahead_text, lines_text;
  for (const std::string& a : ahead) ahead_text += "\n  " + a;
  for (const std::string& l : guest_round_lines) lines_text += "\n  " + l;
  EXPECT_TRUE(ahead.empty()) << "the guest counted rounds the host had already counted:" << ahead_text;
  EXPECT_TRUE(guest_round_lines.empty()) << "the guest ended or started rounds itself:" << lines_text;
}

}  // namespace
}  // namespace startup
