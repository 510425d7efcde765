// The supply-drop reveal: the dimming by fade time, the rise of a card, its
// tier flash, the flip that squeezes a card's entries toward its centre line
// (texts never below 0.3), and the summary once every card has started.
#include "game/ui/frontend/supply_reveal.hpp"

#include <gtest/gtest.h>

#include "game/ui/frontend/frontend_test_support.hpp"

namespace ui::frontend {
namespace {

using testing_support::entries_of;
using testing_support::fixed_font_state;

RevealCard card(std::uint8_t tier, bool is_new, float t, bool shown = true) {
  RevealCard c;
  c.reward = {"m16", "Night Stalker", tier, false, std::nullopt, {}};
  c.is_new = is_new;
  c.shown = shown;
  c.t = t;
  return c;
}

TEST(SupplyReveal, DimmingFollowsTheFadeTime) {
  UiRecords ui = fixed_font_state();
  struct Case {
    float fade, dim;
  } cases[] = {{0, 0}, {0.1f, 0.1f}, {0.25f, 0.25f}, {0.5f, 0.5f}, {3, 0.5f}, {-1, 0}};
  for (const Case& k : cases) {
    std::vector<DrawCommand> list;
    draw_next_supply_drops(ui.core, ui.stats, ui.content.content, 1280, 720, list, {}, k.fade);
    const auto fills = entries_of<draw::Fill>(list);
    ASSERT_GE(fills.size(), 3u);
    EXPECT_FLOAT_EQ(fills[0].colour[3], k.dim) << k.fade;
    EXPECT_FLOAT_EQ(fills[0].w, 1280);
    EXPECT_FLOAT_EQ(fills[2].y, 420 * 1.5f);                 // the bottom bar, stretched to the window
    EXPECT_FLOAT_EQ(fills[1].colour[3], 0.7f * k.dim) << k.fade;  // 0.35 at full fade
  }
}

TEST(SupplyReveal, RiseAndFlash) {
  EXPECT_FLOAT_EQ(reveal_rise_offset(0), 580);
  EXPECT_NEAR(reveal_rise_offset(0.2f), 45.66f, 0.01f);
  EXPECT_FLOAT_EQ(reveal_rise_offset(0.35f), 0);
  EXPECT_FLOAT_EQ(reveal_rise_offset(2), 0);
  UiRecords ui = fixed_font_state();
  struct Case {
    float t;
    bool shown;
    std::optional<float> flash;  // the full-screen fill after the dimming and bars
  } cases[] = {{0.69f, true, std::nullopt}, {0.7f, true, 0.2f}, {1.0f, true, 0.05f},
               {1.31f, true, std::nullopt},  {0.9f, false, std::nullopt}};
  for (const Case& k : cases) {
    std::vector<DrawCommand> list;
    const RevealCard one[] = {card(1, true, k.t, k.shown)};
    draw_next_supply_drops(ui.core, ui.stats, ui.content.content, 1920, 1080, list, one, 1);
    const auto* f = std::get_if<draw::Fill>(&list[3]);
    const bool flash = f && f->w == 1920 && f->h == 1080;
    ASSERT_EQ(flash, k.flash.has_value()) << k.t;
    if (flash) {
      EXPECT_NEAR(f->colour[3], *k.flash, 1e-5) << k.t;
      EXPECT_FLOAT_EQ(f->colour[2], 1.0f);  // VETERAN's blue
    }
  }
}

// The card's own entries at age `ms`, drawn unsqueezed in the first slot of a 1920 x 1080 window.
std::vector<DrawCommand> plain_card(const MenuCore& core, const StatsStore& stats, const assets::ContentHandle& content,
                                    const RevealCard& c, std::int64_t ms) {
  std::vector<DrawCommand> list;
  NextCanvas cv = next_canvas(core, stats, content, list, 1920, 1080);
  next_draw_supply_card(cv, {264, 200, 440, 700}, false, c.reward, c.is_new, 0, ms);
  return list;
}

TEST(SupplyReveal, TheFlipSqueezesTheCardTowardItsCentreLine) {
  UiRecords ui = fixed_font_state();
  const float centre = 264 + 220;
  struct Case {
    float t, f, text_f;
  } cases[] = {{0.79f, 0.5f, 0.5f}, {0.7036f, 0.05f, 0.3f}, {0.9f, 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.t);
    const RevealCard one[] = {card(2, false, k.t)};
    const auto ref =
        plain_card(ui.core, ui.stats, ui.content.content, one[0], static_cast<std::int64_t>((k.t - 0.7f) * 1000.0f));
    std::vector<DrawCommand> list;
    draw_next_supply_drops(ui.core, ui.stats, ui.content.content, 1920, 1080, list, one, 1);
    // The card's entries come last but for the one summary line.
    ASSERT_GT(list.size(), ref.size() + 1);
    const std::size_t first = list.size() - 1 - ref.size();
    for (std::size_t i = 0; i < ref.size(); ++i) {
      ASSERT_EQ(list[first + i].index(), ref[i].index());
      if (const auto* t = std::get_if<draw::Text>(&ref[i])) {
        const auto& got = std::get<draw::Text>(list[first + i]);
        EXPECT_NEAR(got.x, centre + (t->x - centre) * k.f, 1e-3);
        EXPECT_NEAR(got.scale, t->scale * k.text_f, 1e-5);
      } else if (const auto* q = std::get_if<draw::HudImage>(&ref[i])) {
        const auto& got = std::get<draw::HudImage>(list[first + i]);
        EXPECT_NEAR(got.x, centre + (q->x - centre) * k.f, 1e-3);
        EXPECT_NEAR(got.w, q->w * k.f, 1e-3);
        EXPECT_FLOAT_EQ(got.y, q->y);
      }
    }
  }
}

TEST(SupplyReveal, SummaryOnceEveryCardHasStarted) {
  const std::string dot = "  \u00b7  best: ";
  struct Case {
    std::vector<RevealCard> cards;
    std::string want;
  };
  const Case cases[] = {
      {{card(1, false, 2), card(0, false, 2), card(1, false, 2)}, "All duplicates" + dot + "VETERAN"},
      {{card(0, true, 2), card(3, false, 2), card(0, true, 1)}, "2 new for your collection" + dot + "ELITE"},
      {{card(0, true, 2), card(3, false, 2), card(2, true, 0, false)}, ""},
      {{}, ""},
  };
  for (const Case& k : cases) EXPECT_EQ(reveal_summary(k.cards), k.want);
  // A card not started keeps its place empty: the second card still sits in the second slot.
  UiRecords ui = fixed_font_state();
  std::vector<DrawCommand> list;
  const RevealCard two[] = {card(0, true, 0.1f, false), card(0, true, 0.1f)};
  draw_next_supply_drops(ui.core, ui.stats, ui.content.content, 1920, 1080, list, two, 1);
  bool second_slot = false, first_slot = false;
  for (const auto& q : entries_of<draw::HudImage>(list)) {
    if (q.image != "next:solid" || q.w != 440) continue;
    if (q.x == 264 + 476) second_slot = true;
    if (q.x == 264) first_slot = true;
  }
  EXPECT_TRUE(second_slot);
  EXPECT_FALSE(first_slot);
}

}  // namespace
}  // namespace ui::frontend
