// The reveal overlay's cards from the hub's reward entries: the card order,
// which cards have started and their age, the tier each card carries, the
// summary only once all are shown, and when the overlay is up at all.
#include "game/ui/hud/supply_reveal_hud.hpp"

#include <gtest/gtest.h>

namespace ui::hud {
namespace {

using hq::reveal::Reward;

TEST(SupplyRevealHud, CardsFollowTheHubsEntries) {
  // Keys no catalogue knows keep their key and the drop's tier.
  const std::vector<Reward> rewards = {
      {true, "nobody_a", false, 1}, {false, "nogun/x", true, 2}, {true, "nobody_b", false, 0}};
  struct Step {
    float u;  // seconds since the drop was opened
    std::vector<bool> shown;
    std::vector<float> t;
    bool summary;
  };
  const Step steps[] = {
      {1.0f, {false, false, false}, {0, 0, 0}, false},
      {1.8f, {true, false, false}, {0.2f, 0, 0}, false},
      {3.0f, {true, true, false}, {1.4f, 0.4f, 0}, false},
      {3.7f, {true, true, true}, {2.1f, 1.1f, 0.1f}, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "u " << s.u);
    const auto cards = reveal_cards(hq::reveal::entries_at(rewards, s.u));
    ASSERT_EQ(cards.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(cards[i].shown != 0, s.shown[i]) << i;
      EXPECT_NEAR(cards[i].t, s.t[i], 1e-4f) << i;
      EXPECT_EQ(cards[i].reward.rarity, rewards[i].tier) << i;
      EXPECT_EQ(cards[i].reward.display_name, rewards[i].key) << i;
      EXPECT_EQ(cards[i].kind, rewards[i].character ? 1 : 0) << i;
      EXPECT_EQ(cards[i].is_new != 0, rewards[i].is_new) << i;
    }
    const std::string summary = frontend::reveal_summary(cards);
    EXPECT_EQ(!summary.empty(), s.summary);
    if (s.summary) {
      EXPECT_EQ(summary.rfind("1 new", 0), 0u) << summary;
      EXPECT_NE(summary.find(frontend::rarity_band(2).name), std::string::npos) << summary;
    }
  }
}

TEST(SupplyRevealHud, OverlayOnlyWhileADropIsOpenInTheHub) {
  struct Case {
    bool hub;
    std::uint32_t phase;
    bool on;
  };
  const Case cases[] = {{true, 0, false}, {true, 1, false}, {true, 2, false}, {true, 3, true},
                        {true, 4, true},  {true, 5, false}, {false, 3, false}};
  for (const Case& c : cases) EXPECT_EQ(reveal_overlay_on(c.hub, c.phase), c.on) << c.hub << " " << c.phase;
}

}  // namespace
}  // namespace ui::hud
