/*
 * Checks the bot-name rule, the choice of a client's name at a time, and the cutting of tracks,
 * using demos built in memory. The first two walk tables of inputs and results, while the last
 * sends five snapshots through the whole path. The expected cuts depend on kTrackMaxGap and
 * kTrackMaxJump, so changing either can move them.
 */
#include "drelk/demo/tracks.hpp"

#include <gtest/gtest.h>

#include <bit>

#include "testing/drelk/demo/demo_writer.hpp"

namespace drelk::demo {
namespace {

using testing::demo_state;
using testing::fbits;

// Yaw 45 and pitch -10 differ so that swapping the two sample fields would fail the checks at the
// end.
DemoState player(std::uint32_t number, float x, float y = 0.0f) {
  return demo_state(StateKind::Entity, number,
                    {{"eType", 1}, {"lerp.pos.trBase[0]", fbits(x)}, {"lerp.pos.trBase[1]", fbits(y)},
                     {"lerp.apos.trBase[1]", fbits(45.0f)}, {"lerp.apos.trBase[0]", fbits(-10.0f)},
                     {"lerp.eFlags", 0x20004}});
}

TEST(DemoTracks, BotNames) {
  struct {
    const char* name;
    bool bot;
  } const cases[] = {{"[BOT]Rex", true}, {"bot07", true}, {"bot1", true}, {"bot", false}, {"Ed", false},
                     {"robot1", false},  {"Bot07", false}, {"bot7x", false}, {"[BOT]", true}, {"[BOT", false}};
  for (const auto& c : cases) EXPECT_EQ(demo_name_is_bot(c.name), c.bot) << c.name;
}

TEST(DemoTracks, NameAtTime) {
  ParsedDemo d;
  // Client 3 has two entries: time 50 comes before both and takes the first name, 299 still gives
  // Ann, and 300 switches because the bound is inclusive. Client 5 has none and gives an empty
  // name.
  d.client_info_history = {{100, 3, "Ann"}, {200, 4, "Other"}, {300, 3, "Anna"}};
  struct {
    std::uint32_t client;
    std::int32_t time;
    const char* name;
  } const cases[] = {{3, 50, "Ann"}, {3, 100, "Ann"}, {3, 299, "Ann"}, {3, 300, "Anna"}, {4, 0, "Other"}, {5, 9, ""}};
  for (const auto& c : cases) EXPECT_EQ(demo_client_name_at(d, c.client, c.time), c.name) << c.client << " " << c.time;
}

TEST(DemoTracks, SplitsOnGapsJumpsAndNames) {
  ParsedDemo d;
  d.client_info_history = {{0, 1, "Ed"}, {0, 2, "bot07"}, {0, 3, "Cy"}, {5150, 3, "Cyrus"}};
  // Client 1 runs steadily, is out of view for 0.1 s, then jumps 61 units.
  // Client 3 renames at 150 ms; client 2 is a bot; entity 7 is not a player.
  const std::int32_t t0 = 5000;
  auto snap = [&](std::int32_t dt, std::vector<DemoState> es) { d.snapshots.push_back({t0 + dt, std::move(es), {}}); };
  snap(0, {player(1, 0), player(2, 0), player(3, 0), demo_state(StateKind::Entity, 7, {{"eType", 2}})});
  snap(50, {player(1, 10), player(2, 10), player(3, 5)});
  snap(100, {player(3, 6)});
  snap(150, {player(1, 20), player(3, 7)});
  snap(200, {player(1, 81), player(3, 8)});
  auto tracks = demo_player_tracks(d);
  struct Want {
    const char* name;
    std::vector<float> times;
  };
  // Groups come by entity number and then name, so Cy precedes Cyrus. Ed's samples at 0.15 and 0.2
  // are close in time and are cut by the jump alone.
  const Want want[] = {{"Ed", {0.0f, 0.05f}}, {"Ed", {0.15f}}, {"Ed", {0.2f}}, {"Cy", {0.0f, 0.05f, 0.1f}},
                       {"Cyrus", {0.15f, 0.2f}}};
  ASSERT_EQ(tracks.size(), std::size(want));
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    EXPECT_EQ(tracks[i].name, want[i].name) << i;
    ASSERT_EQ(tracks[i].samples.size(), want[i].times.size()) << i;
    for (std::size_t k = 0; k < want[i].times.size(); ++k)
      EXPECT_FLOAT_EQ(tracks[i].samples[k][0], want[i].times[k]) << i << " " << k;
  }
  const auto& s = tracks[0].samples[1];
  EXPECT_EQ(s[1], 10.0f);
  EXPECT_EQ(s[4], 45.0f);
  EXPECT_EQ(s[5], -10.0f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(s[6]), 0x20004u);
}

}  // namespace
}  // namespace drelk::demo
