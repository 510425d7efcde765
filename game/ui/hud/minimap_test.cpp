#include "game/ui/hud/minimap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/netplay/graph.hpp"
#include "game/ui/hud/panel_test_support.hpp"

namespace ui::hud {
namespace {

using testing_support::PanelFixture;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kInch = 0.0254f;

// North along the outside game's +x (north yaw 0): east is (0, -1).
Minimap north_up_map() {
  Minimap m;
  m.material = "compass_map_test";
  m.northwest = {2000, 2000};
  m.east = {0, -1};
  m.north = {1, 0};
  m.size = {4000, 4000};
  return m;
}

// Engine metres of a point `inches` along the outside game's (x, y).
glm::vec3 at_inches(float x, float y) { return {x * kInch, 0, -y * kInch}; }

TEST(MinimapProjection, RoundedSquareClipping) {
  struct Case {
    glm::vec2 p;
    float round;
    bool inside;
  };
  const Case cases[] = {
      {{0.8f, 0.8f}, 1, false}, {{0.8f, 0}, 1, true},   {{0.8f, 0.8f}, 0, true}, {{1.01f, 0}, 0, false},
      {{1, 1}, 0, true},        {{0.95f, 0.95f}, 0.5f, false}, {{0, -1}, 1, true},
  };
  for (const Case& c : cases) EXPECT_EQ(minimap_inside(c.p, c.round), c.inside) << c.p.x << "," << c.p.y << " r" << c.round;
}

TEST(MinimapProjection, NorthUpAndTurningWithThePlayer) {
  const Minimap m = north_up_map();
  struct Case {
    const char* what;
    float yaw;
    bool rotate;
    glm::vec2 point;  // inches, relative to the player at the origin
    glm::vec2 want;
    float heading;
  };
  // Yaw 0 faces the outside game's +y... which is west here; yaw -pi/2 faces +x, north.
  const Case cases[] = {
      {"north-up, a point north is up", 0, false, {100, 0}, {0, -0.1f}, 0.75f},
      {"north-up, a point east is right", 0, false, {0, -100}, {0.1f, 0}, 0.75f},
      {"facing north, turning: north is up", -kPi / 2, true, {100, 0}, {0, -0.1f}, 0},
      {"facing west, turning: west is up", 0, true, {0, 100}, {0, -0.1f}, 0.75f},
      {"facing west, turning: north is right", 0, true, {100, 0}, {0.1f, 0}, 0.75f},
  };
  for (const Case& c : cases) {
    const MinimapOrientation o = minimap_orientation(m, c.yaw, c.rotate);
    const glm::vec2 p = minimap_project(m, o, 1000, c.point, {0, 0});
    EXPECT_NEAR(p.x, c.want.x, 1e-5) << c.what;
    EXPECT_NEAR(p.y, c.want.y, 1e-5) << c.what;
    EXPECT_NEAR(o.heading, c.heading, 1e-5) << c.what;
  }
}

TEST(MinimapProjection, HeadingTapeSplitsAtTheSeam) {
  struct Case {
    float heading;
    std::vector<std::array<float, 2>> pieces;
  };
  const Case cases[] = {{0.9f, {{0.65f, 1}, {1, 1.15f}}}, {0.5f, {{0.25f, 0.75f}}}, {0.1f, {{-0.15f, 0}, {0, 0.35f}}}};
  for (const Case& c : cases) {
    const auto pieces = heading_tape_pieces(c.heading);
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.heading;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_NEAR(pieces[i][0], c.pieces[i][0], 1e-5);
      EXPECT_NEAR(pieces[i][1], c.pieces[i][1], 1e-5);
    }
  }
}

TEST(MinimapProjection, UavPingsRevealTopFirst) {
  EXPECT_FLOAT_EQ(uav_reveal_time(10, 1.5f, -1), 10);
  EXPECT_FLOAT_EQ(uav_reveal_time(10, 1.5f, 1), 11.5f);
  EXPECT_FLOAT_EQ(uav_reveal_time(10, 1.5f, 0), 10.75f);
}

std::vector<draw::HudImage> named(const PanelFixture& f, std::string_view prefix) {
  std::vector<draw::HudImage> out;
  for (const auto& i : f.images())
    if (i.image.starts_with(prefix)) out.push_back(i);
  return out;
}

TEST(MinimapDraw, BlipsInsideOnlyAndThePlayerArrow) {
  PanelFixture f;
  f.tune("minimap.range", 20);  // at least 50
  f.tune("minimap.show_enemies", 1);
  MinimapInputs in;
  in.rotate = false;
  in.yaw = -kPi;  // facing the outside game's -y: east on this map
  in.pawns = {{at_inches(0, -40), 0, false, false, false},   // friendly 40 east: 0.8 right
              {at_inches(0, -60), 0, true, false, false},    // enemy beyond the range
              {at_inches(20, 0), 0, true, false, false},     // enemy 20 north: 0.4 up
              {at_inches(10, 0), 0, true, true, false},      // dead
              {at_inches(0, 0), 0, false, false, true}};     // the viewer
  auto p = f.painter();
  const MinimapView view = hud_minimap_draw(p, north_up_map(), in);
  const auto friendly = named(f, "tarnwick_mmicon_friendly");
  const auto enemy = named(f, "tarnwick_mmicon_enemy");
  const auto player = named(f, "tarnwick_mmicon_player");
  ASSERT_EQ(friendly.size(), 1u);
  ASSERT_EQ(enemy.size(), 1u);
  ASSERT_EQ(player.size(), 1u);
  // The classic minimap: 110 square at (2, 2), centre (57, 57), half size 55.
  EXPECT_NEAR(friendly[0].x + friendly[0].w / 2, 57 + 0.8f * 55, 1e-3);
  EXPECT_NEAR(friendly[0].y + friendly[0].h / 2, 57, 1e-3);
  EXPECT_NEAR(enemy[0].y + enemy[0].h / 2, 57 - 0.4f * 55, 1e-3);
  // North-up with the player facing east: the arrow points right.
  EXPECT_NEAR(player[0].rotation, kPi / 2, 1e-5);
  EXPECT_NEAR(player[0].w, 12 * 110.0f / 102, 1e-3);
  EXPECT_EQ(player[0].image, "tarnwick_mmicon_player_50_100");
  // The node: the player's place in the image and the range over the image size.
  EXPECT_EQ(view.material, "compass_map_test");
  EXPECT_NEAR(view.center_scale[0], 0.5f, 1e-6);
  EXPECT_NEAR(view.center_scale[1], 0.5f, 1e-6);
  EXPECT_NEAR(view.center_scale[2], 50.0f / 4000, 1e-7);
  EXPECT_FLOAT_EQ(view.w, 110);
}

TEST(MinimapDraw, PingsFadeAndTheSweepLine) {
  PanelFixture f;
  MinimapInputs in;
  in.rotate = false;
  in.now = 11;
  in.enemy_pings = {{{at_inches(100, 0), 10}, false}, {{at_inches(100, 0), 10}, true}};
  in.sweep_active = true;
  in.sweep_start = 10.5f;
  in.uav_pings = {{at_inches(1099, 0), 10.5f}, {at_inches(-1099, 0), 10.5f}};  // top edge and bottom edge
  auto p = f.painter();
  hud_minimap_draw(p, north_up_map(), in);
  const auto enemy = named(f, "tarnwick_mmicon_enemy");
  ASSERT_EQ(enemy.size(), 2u);  // the live pawn's ping and the revealed top UAV ping
  EXPECT_NEAR(enemy[0].colour[3], 0.5f, 1e-5);
  EXPECT_NEAR(enemy[1].colour[3], 1 - 0.5f / 4, 1e-3);
  // The sweep a third of the way across, and its six-strip trail.
  const auto whites = f.images_named("white");
  ASSERT_EQ(whites.size(), 7u);
  EXPECT_NEAR(whites[0].x + 0.75f, 2 + 110.0f / 3, 1e-3);
}

// The net graph's panel starts under the minimap and whatever is drawn
// around it (the classic background reaches 6 units above and 119 below the
// map's top, the modern frame is 110 high), at every window shape.
TEST(MinimapLayout, NetGraphPanelStartsUnderTheMinimap) {
  tune::reset_store_for_tests();
  const eng::Node panel = netplay::graph::graph_panel_node();
  for (auto [w, h] : {std::pair{960.0f, 540.0f}, {1920, 1080}, {640, 480}, {1280, 1024}, {2560, 1080}}) {
    const ScreenMap map = screen_map(w, h);
    const MinimapFrame classic = minimap_frame(false);
    const draw::PlacedRect background = ui_rect_to_screen(
        map, {classic.x - 14 * classic.k, classic.y - 6 * classic.k, 125 * classic.k, 125 * classic.k, 1, 1});
    const draw::PlacedRect modern = ui_rect_to_screen(map, {8, 8, 112, 110, 1, 1});
    const float top = panel.top.resolve(h).value_or(0);
    EXPECT_GT(top, background.y + background.h) << w << "x" << h;
    EXPECT_GT(top, modern.y + modern.h) << w << "x" << h;
    EXPECT_LT(top, h / 2) << w << "x" << h;
  }
}

}  // namespace
}  // namespace ui::hud
