#include "game/ui/hud/compass.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "engine/core/app.hpp"
#include "game/campaign/hud.hpp"
#include "game/ui/hud/panel_steps.hpp"
#include "game/ui/hud/panel_test_support.hpp"

namespace ui::hud {
namespace {

using testing_support::PanelFixture;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kInch = 0.0254f;
// North is the outside game's +x; facing it is yaw -pi/2.
constexpr float kFacingNorth = -kPi / 2;

float centre_x(const draw::Text& t, float width) { return t.x + width / 2 - 320; }

TEST(Compass, LettersTicksAndHeadingFacingNorth) {
  PanelFixture f;
  auto p = f.painter();
  hud_compass_draw(p, {{1, 0}, {0, 0, 0}, kFacingNorth, {}});
  const auto texts = f.text_strings();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "N"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "NE"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "E"), texts.end()) << "90 degrees lies beyond the 60 shown";
  // N at the centre line, NE 75 to the right (objective font 20 px, 5 px a glyph at size 8: 2 per letter).
  EXPECT_NEAR(centre_x(*f.text("N"), 2), 0, 1e-3);
  EXPECT_NEAR(centre_x(*f.text("NE"), 4), 75, 1e-3);
  EXPECT_NE(f.text("0"), nullptr) << "the heading number";
  // North's letter in the north colour.
  EXPECT_FLOAT_EQ(f.text("N")->colour[1], 0.82f);
}

TEST(Compass, HeadingNumberAndPositions) {
  struct Case {
    float heading_deg;
    const char* number;
  };
  const Case cases[] = {{359.6f, "0"}, {90, "90"}, {44.5f, "45"}, {180.2f, "180"}};
  for (const Case& c : cases) {
    PanelFixture f;
    f.tune("compass.degrees", 0);
    auto p = f.painter();
    // Heading h = frac((0 - (yaw + pi/2)) / 2 pi): yaw = -pi/2 - 2 pi h.
    const float yaw = -kPi / 2 - 2 * kPi * c.heading_deg / 360;
    hud_compass_draw(p, {{1, 0}, {0, 0, 0}, yaw, {}});
    EXPECT_NE(f.text(c.number), nullptr) << c.heading_deg;
  }
  EXPECT_FLOAT_EQ(compass_x(180, 0, 120, 200), -300);  // straight behind: rel -180
  EXPECT_FLOAT_EQ(compass_x(45, 0, 120, 200), 75);
  EXPECT_FLOAT_EQ(compass_x(350, 10, 120, 200), -20.0f / 120 * 200);
}

TEST(Compass, EnemyMarkersFadeTowardsTheEnds) {
  struct Case {
    float edge_fade;
    glm::vec2 at;  // inches from the player
    std::optional<float> alpha;
  };
  const Case cases[] = {
      {0.5f, {100, 0}, 1.0f},      // dead ahead
      {0.5f, {100, -100}, 0.5f},   // 45 degrees: x 75 of 100, fade over the outer half
      {0, {100, -100}, 1.0f},      // no fade
      {1, {100, -100}, 0.25f},     // fade over the whole half width
      {0.5f, {-100, 0}, std::nullopt},  // behind
      {0.5f, {0.5f, 0}, std::nullopt},  // within an inch
  };
  for (const Case& c : cases) {
    PanelFixture f;
    f.tune("compass.edge_fade", c.edge_fade);
    auto p = f.painter();
    CompassInputs in{{1, 0}, {0, 0, 0}, kFacingNorth, {}};
    in.enemies.push_back({{c.at.x * kInch, 0, -c.at.y * kInch}, 1});
    hud_compass_draw(p, in);
    const auto marks = f.images_named("tarnwick_mmicon_enemy_100_100");
    ASSERT_EQ(marks.size(), c.alpha ? 1u : 0u) << c.at.x << "," << c.at.y;
    if (c.alpha) {
      EXPECT_NEAR(marks[0].colour[3], *c.alpha, 1e-4) << c.edge_fade;
    }
  }
}

TEST(HeadingTape, TwoPiecesAcrossTheSeamAndTheObjectiveMark) {
  PanelFixture f;
  auto p = f.painter();
  const float yaw = -kPi / 2 - 2 * kPi * 0.9f;  // h = 0.9
  hud_heading_tape_draw(p, {1, 0}, yaw, {0, 0, 0}, glm::vec2(100, 10));
  EXPECT_EQ(f.images_named("minimap_tickertape_mp").size(), 2u);
  const auto whites = f.images_named("white");
  ASSERT_EQ(whites.size(), 4u);  // background, two ticks, the objective mark
  EXPECT_FLOAT_EQ(whites[3].colour[1], 0.85f);
}

// The mission's current objective, published by the campaign HUD every
// frame, is the tape's objective mark; a mission that is over has none.
TEST(HeadingTape, TheMissionsObjectivePointIsMarked) {
  eng::App app;
  app.add_systems(eng::Update, campaign::hud::objective_marker_update);
  campaign::Campaign mission;
  mission.level_actors = true;
  mission.objectives[3] = {"active", "Reach the tower", campaign::Vec3{100, 10, 0}};
  mission.current_objective = 3;
  app.world().insert_resource(std::move(mission));
  HudInputs in;
  in.world = &app.world();
  in.player = ViewedPlayer{};
  in.player->yaw = -kPi / 2 - 2 * kPi * 0.9f;  // h = 0.9, as above
  auto marks = [&] {
    PanelFixture f;
    auto p = f.painter();
    heading_tape_step(p, in);
    std::size_t gold = 0;
    for (const auto& w : f.images_named("white")) gold += w.colour[1] == 0.85f;
    return gold;
  };
  app.update();
  EXPECT_EQ(marks(), 1u);
  app.world().resource_mut<campaign::Campaign>().state = campaign::MissionState::Complete;
  app.update();
  EXPECT_EQ(marks(), 0u);
}

}  // namespace
}  // namespace ui::hud
