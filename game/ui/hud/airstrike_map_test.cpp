/*
 * Checks the map geometry by itself, then the overlay through the images and texts the fixture
 * records. Pawns and cursor positions are handed straight to the functions, so expected places can
 * be worked out by hand from the simple square map. The geometry cases come first because the ring
 * and icon checks rest on the same conversions.
 */
#include "game/ui/hud/airstrike_map.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "game/ui/hud/panel_test_support.hpp"

namespace ui::hud {
namespace {

using testing_support::PanelFixture;

// North is up and the corner is the origin, so the map covers x from 0 to 5400 and y from 0 down
// to -5400 inches.
Minimap square_map() {
  Minimap m;
  m.material = "compass_map_test";
  m.northwest = {0, 0};
  m.east = {1, 0};
  m.north = {0, 1};
  m.size = {5400, 5400};
  return m;
}

// A world point in metres from the outside game's inches.
glm::vec3 at_inches(float x, float y) { return {x * 0.0254f, 0, -y * 0.0254f}; }

TEST(AirstrikeMap, WorldToMapAndBack) {
  // A map turned by 30 degrees, off the origin and not square.
  Minimap m;
  const float yaw = 30 * std::numbers::pi_v<float> / 180;
  const float c = std::cos(yaw), s = std::sin(yaw);
  m.northwest = {-1000, 2500};
  // East is north turned a quarter clockwise. Both must stay unit length and perpendicular, or the
  // round trip would not give back the same fraction.
  m.east = {s, -c};
  m.north = {c, s};
  m.size = {4000, 3000};
  struct Case {
    float u, v;
  };
  for (const Case& k : std::vector<Case>{{0, 0}, {1, 1}, {0.25f, 0.75f}, {1, 0}}) {
    const glm::vec2 spot = map_spot(m, k.u, k.v);
    // The height of 12 must have no effect on the fraction.
    const glm::vec2 back = map_fraction(m, {spot.x, 12.0f, spot.y});
    EXPECT_NEAR(back.x, k.u, 1e-4f) << k.u << "," << k.v;
    EXPECT_NEAR(back.y, k.v, 1e-4f) << k.u << "," << k.v;
  }
  // Out-of-range and not-a-number fractions land on the map's edges.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const glm::vec2 nw = map_spot(m, 0, 0);
  // Both -3 and NaN become 0, so the two sides compute from identical fractions and can be
  // compared exactly.
  EXPECT_EQ(map_spot(m, -3, nan), nw);
  EXPECT_EQ(map_spot(m, 7, 2), map_spot(m, 1, 1));
  EXPECT_NEAR(nw.x, -1000 * 0.0254f, 1e-4f);
  // The second part is engine z, so the corner's map y of 2500 inches comes out as -63.5 metres.
  EXPECT_NEAR(nw.y, -2500 * 0.0254f, 1e-4f);

  const Minimap sq = square_map();
  const glm::vec2 f = map_fraction(sq, at_inches(2700, -2700));
  EXPECT_NEAR(f.x, 0.5f, 1e-5f);
  EXPECT_NEAR(f.y, 0.5f, 1e-5f);
}

TEST(AirstrikeMap, ClickSquareAndMapSquare) {
  const ScreenMap view = screen_map(640, 480);  // the square spans 232.5..407.5 by 152.5..327.5
  struct Case {
    glm::vec2 cursor;
    std::optional<glm::vec2> fraction;
  };
  // At this size the click square spans 120 to 520 by 40 to 440, which puts x 100 and y 445 just
  // outside.
  const std::vector<Case> cases = {
      {{320, 240}, glm::vec2(0.5f, 0.5f)},
      {{232.5f, 152.5f}, glm::vec2(0, 0)},
      {{130, 430}, glm::vec2(0, 1)},  // inside the click square, outside the map: its nearest edge
      {{100, 240}, std::nullopt},     // outside the click square
      {{320, 445}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = airstrike_click_fraction(view, c.cursor);
    // Stops the test on a mismatch, before an empty expected fraction could be dereferenced below.
    ASSERT_EQ(got.has_value(), c.fraction.has_value()) << c.cursor.x << "," << c.cursor.y;
    if (got) {
      EXPECT_NEAR(got->x, c.fraction->x, 1e-5f);
      EXPECT_NEAR(got->y, c.fraction->y, 1e-5f);
    }
  }
}

TEST(AirstrikeMap, SelectorAndTeamMates) {
  const Minimap m = square_map();
  const glm::vec3 me = at_inches(2700, -2700);
  AirstrikeMapView base;
  base.player = me;
  base.side = 0;
  // One friendly icon should remain of these four: the first shares the player's position, the
  // third is dead and the last is on side 1.
  base.pawns = {{0, false, me, 0},                          // the player himself
                {0, false, at_inches(1000, -1000), 0},      // a living team-mate
                {0, true, at_inches(2000, -1000), 0},       // a dead one
                {1, false, at_inches(500, -500), 0}};       // an enemy
  struct Case {
    const char* name;
    std::optional<glm::vec2> cursor;
    bool ffa;
    std::size_t selectors, friends;
  };
  // The border case sits exactly on the square's right and bottom edges, which the ring check
  // includes. Free-for-all drops the team-mate but keeps the ring.
  const std::vector<Case> cases = {
      {"cursor on the map", glm::vec2(320, 240), false, 1, 1},
      {"cursor on the square's border", glm::vec2(407.5f, 327.5f), false, 1, 1},
      {"cursor over the title", glm::vec2(320, 130), false, 0, 1},
      {"no cursor", std::nullopt, false, 0, 1},
      {"free-for-all", glm::vec2(320, 240), true, 1, 0},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps one case's images out of the next one's counts.
    PanelFixture fx;
    AirstrikeMapView view = base;
    view.cursor = c.cursor;
    view.free_for_all = c.ffa;
    HudPainter painter = fx.painter();
    draw_airstrike_map(painter, m, view);
    const auto sel = fx.images_named("map_artillery_selector");
    EXPECT_EQ(sel.size(), c.selectors) << c.name;
    if (!sel.empty()) {
      EXPECT_FLOAT_EQ(sel[0].w, 35) << c.name;  // 540 of 5400 inches on 175 pixels, twice
    }
    EXPECT_EQ(fx.images_named("tarnwick_mmicon_friendly_100_100").size(), c.friends) << c.name;
    const auto player = fx.images_named("tarnwick_mmicon_player_100_100");
    ASSERT_EQ(player.size(), 1u) << c.name;
    // The player stands at the map's centre, fraction 0.5, which is offset 0 from the middle of a
    // 640-wide view.
    EXPECT_FLOAT_EQ(player[0].x + player[0].w / 2, 320) << c.name;
  }
}

TEST(AirstrikeMap, ClassicLookHasNoPanel) {
  PanelFixture fx;
  // Zero is below the 0.5 limit that selects the panel look.
  fx.tune("airstrike_map.style", 0);
  AirstrikeMapView view;
  view.player = at_inches(2700, -2700);
  HudPainter painter = fx.painter();
  draw_airstrike_map(painter, square_map(), view);
  EXPECT_TRUE(fx.images_named("white").empty());  // no darkening, panel or corner marks
  EXPECT_EQ(fx.images_named("map_border").size(), 1u);
  EXPECT_EQ(fx.images_named("compassping_player").size(), 1u);
  // The whole list is compared, so one extra text would fail the test.
  EXPECT_EQ(fx.text_strings(), std::vector<std::string>{"Press Fire to set Air Strike location"});
}

}  // namespace
}  // namespace ui::hud
