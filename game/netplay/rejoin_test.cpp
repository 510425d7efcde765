// A place in a running match is a guest's by the pass its host gave it,
// never by its name: a joiner under a seated guest's name without that
// guest's pass joins as a new player and the seated guest plays on, even
// when its inputs pause; a guest's program started again shows its pass and
// takes its old place, and its old connection, once silent for the 4-s
// rule, is let go and told so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "game/bots/bot.hpp"
#include "game/combat/pawn.hpp"
#include "game/netplay/join_in_progress.hpp"
#include "game/netplay/message.hpp"
#include "game/netplay/net_match_test_support.hpp"
#include "game/netplay/netplay.hpp"
#include "game/netplay/rejoin.hpp"
#include "testing/scratch_dir.hpp"

namespace netplay {
namespace {

using namespace testing_support;

// A joiner's claim to a place, as its lobby sends it before its Join.
void claim(eng::World& host, std::int16_t player, std::uint64_t pass) {
  host.resource_mut<SessionInbox>().events.push_back(
      event::Message{player, mp::lobby::Game{encode_game_message(msg::Rejoin{pass})}});
}

// The pass the host gave the guest of the match.
std::uint64_t pass_of(NetMatch& m, std::size_t guest) {
  const auto& pass = m.guests[guest]->world().resource<RejoinPass>().pass;
  EXPECT_TRUE(pass) << "the host gave its guest no pass";
  return pass.value_or(0);
}

// A bot on the Axis side, "Baker", that a new player there takes the place of.
eng::Entity spawn_axis_bot(eng::World& host) {
  return host.spawn(eng::Transform{}, combat::Pawn{.name = "Baker", .team = match::Team::Axis}, bots::Bot{});
}

// A second program under the seated guest's name, as player 2.
Game& join_as_namesake(NetMatch& m) {
  std::vector<mp::Member> members = {member(0, "Hosty"), member(1, "Guesty"), member(2, "Guesty")};
  m.guests.push_back(std::make_unique<Game>(2, members, glm::vec3(4, 0, 0)));
  m.link.guests.push_back({2, &m.guests.back()->world()});
  return *m.guests.back();
}

// An impostor, with no pass or a made-up one, never takes the seat: it
// plays as a new player on the side the lobby gave it (a bot making way),
// and the seated guest, its inputs paused for two seconds, is never let go.
TEST(Rejoin, ANameIsNoPassIntoAPlace) {
  for (const bool made_up : {false, true}) {
    eng::log::Capture log;
    NetMatch m;
    m.frames(20);
    eng::World& hw = m.host->world();
    const eng::Entity axis_bot = spawn_axis_bot(hw);
    const std::uint64_t real = pass_of(m, 0);
    join_as_namesake(m);
    if (made_up) claim(hw, 2, real + 1);
    hw.send(netplay::JoinInProgress{"Guesty", 0, 2, 1, std::string("Baker")});
    // The seated guest pauses (its frames stop), then plays on.
    for (int i = 0; i < 120; ++i) {
      m.host->app.update();
      m.guests[1]->app.update();
      m.link.pump();
    }
    m.frames(10 * 60);
    EXPECT_FALSE(log.contains("is back on a new connection")) << (made_up ? "a made-up pass" : "no pass");
    EXPECT_FALSE(log.contains("let go"));
    ASSERT_TRUE(m.remote_pawn(1)) << "the seated guest lost its place";
    ASSERT_TRUE(m.remote_pawn(2));
    EXPECT_EQ(hw.get<combat::Pawn>(*m.remote_pawn(2))->team, match::Team::Axis) << "the impostor took the seat's side";
    EXPECT_FALSE(hw.is_alive(axis_bot)) << "no bot made way for a new player";
    EXPECT_FALSE(m.guests[0]->world().has_resource<LeftMatch>());
    EXPECT_NE(pass_of(m, 1), real) << "the new player was given the seated guest's pass";
  }
}

// A guest's program is killed and started again: showing its pass it takes
// its old place on its old side at once, no bot making way; its old soldier
// goes once the old connection has been silent for the 4-s rule, and the
// relay's later word that the old connection left brings no bot either.
// An old connection that is still there when let go hears why.
TEST(Rejoin, APassTakesTheOldPlace) {
  eng::log::Capture log;
  NetMatch m;
  m.frames(20);
  eng::World& hw = m.host->world();
  const eng::Entity axis_bot = spawn_axis_bot(hw);
  ASSERT_EQ(hw.get<combat::Pawn>(*m.remote_pawn(1))->team, match::Team::Allies);
  const std::uint64_t pass = pass_of(m, 0);
  // The old program stops (its world kept, to hear what it is told).
  std::unique_ptr<Game> old = std::move(m.guests[0]);
  m.guests.clear();
  m.link.guests.clear();
  std::vector<mp::Member> members = {member(0, "Hosty"), member(1, "Guesty"), member(2, "Guesty")};
  m.guests.push_back(std::make_unique<Game>(2, members, glm::vec3(4, 0, 0)));
  m.link.guests.push_back({2, &m.guests[0]->world()});
  m.link.guests.push_back({1, &old->world()});
  claim(hw, 2, pass);
  hw.send(netplay::JoinInProgress{"Guesty", 0, 2, 1, std::string("Baker")});
  m.frames(30);
  EXPECT_TRUE(log.contains("netplay: Guesty is back on a new connection (their old one was player 1); they play on "
                           "Allies"));
  EXPECT_TRUE(m.remote_pawn(1)) << "the old connection let go before the 4-s rule";
  m.frames(4 * 60);
  EXPECT_TRUE(log.contains("netplay: Guesty's old connection (player 1) is silent; let go"));
  EXPECT_FALSE(m.remote_pawn(1)) << "the old soldier stands on";
  ASSERT_TRUE(m.remote_pawn(2));
  EXPECT_EQ(hw.get<combat::Pawn>(*m.remote_pawn(2))->team, match::Team::Allies);
  EXPECT_TRUE(hw.is_alive(axis_bot)) << "a bot made way for a player who had a place";
  EXPECT_FALSE(hw.resource<HostState>().inputs.contains(1));
  // The old program, had it lived on, is told why it is out.
  old->app.update();
  ASSERT_TRUE(old->world().has_resource<LeftMatch>());
  EXPECT_EQ(old->world().resource<LeftMatch>().message, kReplacedText);
  // The relay lets the old connection go at its idle timeout.
  hw.resource_mut<SessionInbox>().events.push_back(event::PlayerLeft{1});
  m.frames(5);
  EXPECT_FALSE(log.contains("a bot takes their place"));
}

// The pass a guest keeps: written whole to its file, read back; a file
// this program did not write gives none and is left as it is.
TEST(Rejoin, ThePassFile) {
  ::testing::ScratchDir dir("rejoin_pass");
  const auto file = dir.path() / "rejoin.txt";
  EXPECT_FALSE(read_rejoin_pass(file));
  ASSERT_TRUE(write_rejoin_pass(file, 0x0123456789abcdefULL));
  EXPECT_EQ(read_rejoin_pass(file), 0x0123456789abcdefULL);
  const struct {
    const char* text;
    bool good;
  } texts[] = {{"pass 0123456789abcdef\n", true}, {"pass 0123456789abcdef", true}, {"pass 0123456789ABCDEF\r\n", true},
               {"pass 0000000000000000\n", false}, {"pass 123\n", false}, {"pass 0123456789abcdefg\n", false},
               {"0123456789abcdef\n", false},      {"pass 0123456789abcdef\nmore\n", false}, {"", false}};
  for (const auto& t : texts) EXPECT_EQ(parse_rejoin_pass(t.text).has_value(), t.good) << t.text;
  EXPECT_NE(new_rejoin_pass(), new_rejoin_pass());
}

}  // namespace
}  // namespace netplay
