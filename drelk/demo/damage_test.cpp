// A damaged demo says how: records that end early, damaged messages and
// players its game state does not list. A whole demo says nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drelk/demo/reader.hpp"
#include "drelk/demo/tracks.hpp"
#include "testing/drelk/demo/recorded_demo.hpp"

namespace drelk::demo {
namespace {

// Two listed players running for two seconds, and, when asked, a third
// entity moving with them that the game state never names.
std::vector<std::uint8_t> two_players(bool stranger) {
  testing::RecordedDemo d;
  d.map_name = "mp_drillyard";
  d.players = {{1, "Ann"}, {2, "Bram"}};
  for (int f = 0; f < 40; ++f) {
    testing::RecordedFrame frame;
    frame.server_time = 1000 + 50 * f;
    frame.poses = {{1, 10.0f * f, 0, 0, 90, 0}, {2, 0, 10.0f * f, 0, 180, 0}};
    if (stranger) frame.poses.push_back({17, 5, 5, 0, 0, 0});
    d.frames.push_back(std::move(frame));
  }
  return testing::write_recorded_demo(d);
}

bool mentions(const std::vector<std::string>& lines, const std::string& text) {
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST(DemoDamage, WholeDemosSayNothingDamagedOnesSayHow) {
  const auto whole = two_players(false);
  auto parsed = demo_parse(whole);
  ASSERT_TRUE(parsed) << parsed.error().to_string();
  EXPECT_EQ(demo_damage(*parsed), std::vector<std::string>{});
  EXPECT_EQ(demo_player_tracks(*parsed).size(), 2u);

  // Cut anywhere inside a record: fewer frames, and the log is told.
  for (std::size_t keep : {whole.size() - 1, whole.size() * 2 / 3, whole.size() / 3, std::size_t{40}}) {
    SCOPED_TRACE(keep);
    std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
    auto p = demo_parse(cut);
    ASSERT_TRUE(p);
    const auto damage = demo_damage(*p);
    EXPECT_TRUE(mentions(damage, "the records end early: the one at byte ")) << ::testing::PrintToString(damage);
    EXPECT_TRUE(mentions(damage, " of " + std::to_string(keep) + " is cut short"));
  }

  // An entity playing that no client entry names: a player who never was.
  auto stranger = demo_parse(two_players(true));
  ASSERT_TRUE(stranger);
  EXPECT_EQ(demo_damage(*stranger),
            std::vector<std::string>{"1 players are not among the 2 clients its game state lists (entities 17)"});
}

}  // namespace
}  // namespace drelk::demo
