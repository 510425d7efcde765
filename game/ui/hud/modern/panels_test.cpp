/*
 * Draws the panels with the built-in sprites into a fixture's painter, then inspects the texts and
 * images it recorded. Recorded images carry the name of their sheet, so a single sprite is picked
 * out by its uv corner. Expected numbers follow from the drawing formulas, and a layout change
 * there needs new ones here. The low-ammunition and timer rules are checked directly, without a
 * painter.
 */
#include "game/ui/hud/modern/panels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/ui/hud/panel_test_support.hpp"
#include "game/ui/hud/streak_panel.hpp"

namespace ui::hud::modern {
namespace {

using ui::hud::testing_support::PanelFixture;

TEST(ModernPanels, CompassLetters) {
  struct Case {
    float heading;
    std::string letter;
    float x, alpha;
  };
  // NE at heading 0 is an eighth of a turn away: the fade is 1 - 0.5 x 0.5 = 0.75, times 0.85 for
  // a minor letter = 0.6375. N at 0.9 is 0.1 away, so 1 - 0.4 x 0.4 = 0.84.
  const std::vector<Case> cases = {
      {0, "N", 0, 1}, {0, "NE", 31.5f, 0.6375f}, {0, "NW", -31.5f, 0.6375f}, {0.9f, "N", 25.2f, 1 - 0.16f},
  };
  for (const Case& c : cases) {
    PanelFixture fx;
    ui::hud::HudPainter painter = fx.painter();
    modern_compass(painter, hud_sprites(), c.heading);
    const ui::draw::Text* t = fx.text(c.letter);
    ASSERT_TRUE(t) << c.heading << " " << c.letter;
    EXPECT_NEAR(t->colour[3], c.alpha, 1e-4f) << c.heading << " " << c.letter;
  }
  // At heading 0, E and W (alpha 0) push nothing; the south letters are not drawn.
  PanelFixture fx;
  ui::hud::HudPainter painter = fx.painter();
  modern_compass(painter, hud_sprites(), 0);
  // The strings come in the order of the drawing loop, not from left to right, which is why the
  // positions are compared separately.
  EXPECT_EQ(fx.text_strings(), (std::vector<std::string>{"N", "NE", "NW"}));
  EXPECT_LT(fx.text("NW")->x, fx.text("N")->x);
  EXPECT_LT(fx.text("N")->x, fx.text("NE")->x);
  EXPECT_EQ(fx.images_named("hudm:elements").size(), 1u);  // the rail
}

// The kill-streak column at the lower right stands above the ammunition
// panel's weapon-name plate (it covered the lowest streak's box).
TEST(ModernPanels, TheStreakColumnStandsAboveTheWeaponPlate) {
  PanelFixture fx;
  ui::hud::HudPainter painter = fx.painter();
  ModernAmmo ammo;
  ammo.bullets = 30;
  ammo.magazine = 30;
  ammo.weapon_name = "ak-47";
  modern_ammo_panel(painter, hud_sprites(), ammo);
  const float top = modern_ammo_panel_top(hud_sprites());
  EXPECT_GT(-58.0f, top) << "the column's own anchor (58 above the bottom) is within the plate";
  ui::hud::hud_killstreak_panel(painter, {{0, 2, 4}, 0, std::nullopt, 0, {}}, 2, top);
  const ui::draw::Text* name = fx.text("AK-47");
  ASSERT_TRUE(name);
  // `top` is negative, measured from the bottom edge; adding 480 turns it into the downward y of
  // the recorded items.
  EXPECT_GT(name->y, 480 + top) << "the plate's top is under its name";
  for (const char* icon : {"ks:uav", "ks:airstrike", "ks:helicopter"}) {
    const auto drawn = fx.images_named(icon);
    ASSERT_EQ(drawn.size(), 1u) << icon;
    // Boxes 30 square around their icons.
    EXPECT_LE(drawn[0].y + drawn[0].h / 2 + 15, 480 + top) << icon << " stands on the weapon plate";
  }
}

TEST(ModernPanels, AmmoLowStateAndStrip) {
  EXPECT_TRUE(modern_ammo_low(7, 30));
  EXPECT_FALSE(modern_ammo_low(8, 30));
  EXPECT_TRUE(modern_ammo_low(0, 0));
  struct Case {
    std::uint32_t bullets;
    std::int32_t magazine;
    std::size_t strip_pieces;  // backdrop, then the fill when there is one
    float fill_share;
  };
  // Half a magazine gives a half-width fill. 0 of 0 divides by 1 and gives a share of 0, so the
  // backdrop stands alone. 45 of 30 is held at a full strip.
  for (const Case& c : std::vector<Case>{{15, 30, 2, 0.5f}, {0, 0, 1, 0}, {45, 30, 2, 1}}) {
    PanelFixture fx;
    ui::hud::HudPainter painter = fx.painter();
    ModernAmmo ammo;
    ammo.bullets = c.bullets;
    ammo.magazine = c.magazine;
    ammo.reserve = 90;
    ammo.weapon_name = "ak-47";
    ammo.equipment = {{"frag_grenade", 0}};
    modern_ammo_panel(painter, hud_sprites(), ammo);
    const HudSprite& strip = hud_sprites().at("bullet_tick_strip");
    std::vector<ui::draw::HudImage> pieces;
    // Backdrop and fill start at the same uv corner, so both match, and the backdrop, drawn first,
    // is pieces[0].
    for (const auto& i : fx.images_named("hudm:elements"))
      if (std::fabs(i.t0 - strip.uv[1]) < 1e-6f && i.s0 == strip.uv[0]) pieces.push_back(i);
    ASSERT_EQ(pieces.size(), c.strip_pieces) << c.bullets;
    if (c.strip_pieces == 2) {
      EXPECT_NEAR(pieces[1].w, 76.88f * c.fill_share, 1e-3f) << c.bullets;
    }
    EXPECT_TRUE(fx.text("AK-47")) << c.bullets;
    // A count of 0 is still shown ("x0"), faded.
    std::size_t faded = 0;
    for (const auto& i : fx.images_named("hudm:glyphs")) faded += std::fabs(i.colour[3] - 0.35f) < 1e-6f;
    // The two are the "x" and the "0" of the grenade count; the bullet and reserve digits have
    // other alphas.
    EXPECT_EQ(faded, 2u) << c.bullets;
  }
}

TEST(ModernPanels, TimerText) {
  using T = std::optional<std::pair<std::string, bool>>;
  // 90.2 rounds up to 91 seconds, 1:31. The cases at 30 and 30.5 pin the edge of the warning, and
  // -4 is raised to 0.
  EXPECT_EQ(modern_timer_text(90.2f), (T{{"1:31", false}}));
  EXPECT_EQ(modern_timer_text(30.0f), (T{{"0:30", true}}));
  EXPECT_EQ(modern_timer_text(30.5f), (T{{"0:31", false}}));
  EXPECT_EQ(modern_timer_text(-4), (T{{"0:00", true}}));
  EXPECT_EQ(modern_timer_text(std::numeric_limits<float>::infinity()), std::nullopt);
  EXPECT_EQ(modern_timer_text(std::numeric_limits<float>::quiet_NaN()), std::nullopt);
  EXPECT_EQ(modern_timer_text(1e12f)->first, "35791394:07");  // the largest 32-bit count of seconds
}

TEST(ModernPanels, ScoresAndKillFeedRow) {
  PanelFixture fx;
  ui::hud::HudPainter painter = fx.painter();
  // An infinite time leaves the timer plate without digits, so the glyph images counted below come
  // from the two scores alone.
  modern_scores(painter, hud_sprites(), -3, 12, "US", "THEM", std::numeric_limits<float>::infinity());
  EXPECT_EQ(fx.text_strings(), (std::vector<std::string>{"US", "THEM"}));
  const HudSprite& minus = hud_sprites().at("minus");
  std::size_t minus_glyphs = 0;
  for (const auto& i : fx.images_named("hudm:glyphs"))
    if (i.s0 == minus.uv[0] && i.t0 == minus.uv[1]) ++minus_glyphs;
  EXPECT_EQ(minus_glyphs, 1u);
  EXPECT_EQ(fx.images_named("hudm:glyphs").size(), 4u);  // "-3" and "12"; no timer without a limit

  PanelFixture row;
  ui::hud::HudPainter rp = row.painter();
  modern_kill_feed_row(rp, hud_sprites(), 6, -40, 5, 1);  // narrower than its two caps
  const auto pieces = row.images_named("hudm:elements");
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_FLOAT_EQ(pieces[1].w, 0);
  // With no middle left, the right cap starts exactly where the left one ends.
  EXPECT_FLOAT_EQ(pieces[2].x, pieces[0].x + pieces[0].w);
  EXPECT_NEAR(pieces[0].colour[3], 0.85f, 1e-6f);
}

}  // namespace
}  // namespace ui::hud::modern
