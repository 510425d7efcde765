// The front end's supply-drop page: the open button's texts by the drops
// waiting, the three card slots turning at 450, 1000 and 1550 ms after the
// opening (all at once without an opening time), a reward that cannot be
// shown staying a closed tile; and the reveal test's cards and overlay.
#include "drelk/generic/menu.hpp"
#include "game/ui/frontend/drops_page.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/ascii.hpp"
#include "game/loadout/variants.hpp"
#include "game/ui/menu.hpp"
#include "game/ui/frontend/frontend_test_support.hpp"
#include "game/ui/state_ops.hpp"
#include "game/ui/ui.hpp"
#include "game/ui/sample_content_test_support.hpp"
#include "game/ui/supply/commands.hpp"
#include "game/wardrobe/catalogue.hpp"

namespace ui::frontend {
namespace {

struct Page {
  std::string letters;    // every drawn letter, in capitals, blanks left out
  std::size_t cards = 0;  // card previews
};

Page paint(MenuCore& core, StatsStore& stats, const assets::ContentHandle& content, std::int64_t now,
           bool reveal_test) {
  OpenMenu entry;
  entry.name = "supply_drops";
  auto menu = std::make_shared<Menu>();
  menu->window.name = "next_drops";
  entry.menu = menu;
  std::vector<DrawCommand> list;
  draw_next_drops_at(core, stats, content, entry, 1920, 1080, list, now, reveal_test);
  Page p;
  p.letters = base::to_ascii_upper(frontend::testing_support::joined_letters(list));
  for (const DrawCommand& c : list)
    if (std::holds_alternative<draw::Preview>(c)) ++p.cards;
  return p;
}

// Texts in an upper-case style are drawn in capitals, tracked texts a letter at a time.
bool has(const Page& p, std::string_view text) {
  return frontend::testing_support::drew_letters(p.letters, base::to_ascii_upper(text));
}

TEST(DropsPage, OpenButtonByDropsWaiting) {
  UiRecords ui = ui_records_new(ui::testing_support::sample_content(), default_setting_pages(), StatsStore{});
  struct Case {
    std::uint32_t drops;
    const char* ready;
    const char* empty_line;
  };
  for (const Case& c : {Case{0, "None to open", "Play matches to earn drops."}, Case{1, "1 ready", "Open one to see inside."},
                        Case{5, "5 ready", "Open one to see inside."}}) {
    ui.core.supply.with([&](::supply::SupplyState& s) { s.unopened_drops = c.drops; });
    const Page p = paint(ui.core, ui.stats, ui.content.content, 0, false);
    EXPECT_TRUE(has(p, c.ready)) << c.drops;
    EXPECT_TRUE(has(p, c.empty_line)) << c.drops;
    EXPECT_EQ(p.cards, 0u);
  }
}

TEST(DropsPage, CardsTurnOneAfterAnother) {
  UiRecords ui = ui_records_new(ui::testing_support::sample_content(), default_setting_pages(), StatsStore{});
  const auto& catalog = loadout::weapon_catalog();
  ASSERT_FALSE(catalog.empty());
  ui.core.supply.with([&](::supply::SupplyState& s) {
    s.last_rewards = {{true, std::string(wardrobe::CHARACTERS[1].key), true}, {false, catalog[0].id, false},
                      {true, std::string(wardrobe::CHARACTERS[2].key), false}};
  });
  struct Case {
    const char* opened;
    std::int64_t now;
    std::size_t cards;
  };
  for (const Case& c : {Case{"1000", 1449, 0}, Case{"1000", 1450, 1}, Case{"1000", 2000, 2}, Case{"1000", 2549, 2},
                        Case{"1000", 2550, 3}, Case{"soon", 0, 3}}) {
    dvar_set(ui.core, ui.stats, "ui_supply_opened", c.opened);
    const Page p = paint(ui.core, ui.stats, ui.content.content, c.now, false);
    EXPECT_EQ(p.cards, c.cards) << c.opened << " at " << c.now;
    EXPECT_FALSE(has(p, "Open one to see inside."));
  }
  // A variant the catalogue does not hold leaves its slot a closed tile.
  ui.core.supply.with([](::supply::SupplyState& s) { s.last_rewards[1].key = "nothing/such"; });
  dvar_set(ui.core, ui.stats, "ui_supply_opened", "soon");
  EXPECT_EQ(paint(ui.core, ui.stats, ui.content.content, 0, false).cards, 2u);
}

TEST(DropsPage, RevealTestCardsAndOverlay) {
  struct Case {
    float t;
    std::vector<std::uint8_t> shown;
    std::vector<float> ages;
  };
  const std::vector<Case> cases = {
      {0.0f, {0, 0, 0}, {0, 0, 0}},
      {1.6f, {1, 0, 0}, {0, 0, 0}},
      {3.1f, {1, 1, 0}, {1.5f, 0.5f, 0}},
      {7.9f, {1, 1, 1}, {6.3f, 5.3f, 4.3f}},
  };
  for (const Case& c : cases) {
    const std::vector<RevealCard> cards = reveal_test_cards(c.t);
    ASSERT_EQ(cards.size(), 3u);
    for (std::size_t m = 0; m < 3; ++m) {
      EXPECT_EQ(cards[m].kind, 1);
      EXPECT_EQ(cards[m].reward.key, wardrobe::CHARACTERS[m].key);
      EXPECT_EQ(cards[m].is_new, m == 0 ? 1 : 0);
      EXPECT_EQ(cards[m].shown, c.shown[m]) << c.t << " card " << m;
      EXPECT_NEAR(cards[m].t, c.ages[m], 1e-4) << c.t << " card " << m;
    }
  }
  UiRecords ui = ui_records_new(ui::testing_support::sample_content(), default_setting_pages(), StatsStore{});
  EXPECT_FALSE(has(paint(ui.core, ui.stats, ui.content.content, 0, false), "Headquarters"));
  EXPECT_TRUE(has(paint(ui.core, ui.stats, ui.content.content, 0, true), "Headquarters"));
}

}  // namespace
}  // namespace ui::frontend
