// The hub on the HUD: the use prompt and the call-in line from the hub's
// shared values, and the world labels' fades, the travel markers' two
// forms, the boards and the course texts drawn from a fixed projection.
#include "game/ui/hud/hub_labels.hpp"

#include <gtest/gtest.h>

#include "game/hq/stations.hpp"
#include "game/ui/hud/panel_test_support.hpp"

namespace ui::hud {
namespace {

using testing_support::PanelFixture;
constexpr float kInch = 0.0254f;

// Repeats the conversion of hub_labels.cpp, whose own copy is local to that file. The two must
// agree, or the camera distances below no longer match the labels.
glm::vec3 engine_of(float x, float y, float z) { return glm::vec3(x, z, -y) * kInch; }

TEST(HubPrompts, UsePromptByPhasePlaceStationAndDestination) {
  // Built from the station table, so rewording a station's action does not break the cases.
  const std::string station0 = std::string("Press X to ") + hq::hub_stations_table()[0].action;
  struct Case {
    const char* what;
    HubShared hub;
    std::uint8_t device;
    std::optional<std::string> want;
  };
  // hub_active is fixed to true, which leaves in_areas alone to decide whether the player counts
  // as being in the armed areas.
  auto hub = [](std::uint32_t phase, bool ready, std::optional<std::uint32_t> station,
                std::optional<std::uint32_t> destination, bool in_areas) {
    HubShared h;
    h.hub_active = true;
    h.in_armed_area = in_areas;
    h.reveal_phase = phase;
    h.drop_ready = ready;
    h.station = station;
    h.destination = destination;
    return h;
  };
  const Case cases[] = {
      {"an item in hand", hub(4, false, 0, 1, true), 0, "Press X to put it away"},
      {"a box to open", hub(2, true, 0, std::nullopt, false), 1, "Press Square to open the Supply Drop"},
      {"a box out of reach", hub(2, false, 0, std::nullopt, false), 0, station0},
      {"a box rising", hub(1, false, 0, std::nullopt, false), 0, std::nullopt},
      {"a phase past 5 counts as none", hub(9, false, 0, std::nullopt, false), 0, station0},
      {"travel", hub(0, false, std::nullopt, 7, false), 0, "Press X to travel to the Drillyard  (scroll for another)"},
      {"travel from the range", hub(0, false, std::nullopt, 1, true), 0, "Press X to travel to the Drillyard"},
      {"nothing", hub(0, false, std::nullopt, std::nullopt, false), 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(hud_use_prompt_text(c.hub, c.device), c.want) << c.what;
}

// One HubShared is changed step by step, so the order of the checks matters: the key and count set
// midway hold for the later device checks, and each hiding condition is undone before the next is
// tried.
TEST(HubPrompts, CallInLine) {
  HubShared h;
  h.hub_active = true;
  h.unopened_drops = 2;
  h.hold_progress = 0.25f;
  auto text = [&](std::uint8_t device) {
    const auto v = hud_hq_shared_view(h, device);
    return v ? v->first : std::string("-");
  };
  // No key has been set yet, so this covers the fallback to G.
  EXPECT_EQ(text(2), "Hold G to call in a Supply Drop (2 to open)");
  EXPECT_FLOAT_EQ(hud_hq_shared_view(h, 2)->second, 0.25f);
  h.supply_key = "F";
  h.unopened_drops = 1;
  EXPECT_EQ(text(2), "Hold F to call in a Supply Drop (1 to open)");
  EXPECT_EQ(text(0), "Hold RB to call in a Supply Drop (1 to open)");
  EXPECT_EQ(text(1), "Hold R1 to call in a Supply Drop (1 to open)");
  h.reveal_phase = 2;
  EXPECT_EQ(text(2), "-");
  h.reveal_phase = 0;
  h.in_armed_area = true;
  EXPECT_EQ(text(2), "-");
  h.in_armed_area = false;
  h.unopened_drops = 0;
  EXPECT_EQ(text(2), "-");
}

// Every point lands mid-screen; the camera's place gives the distances.
HubCamera camera_at(glm::vec3 position) {
  // The projection ignores its argument, so nothing is lost off-screen and distance and phase
  // alone decide what is drawn.
  return {position, [](glm::vec3) { return std::optional<glm::vec2>(glm::vec2(320, 240)); }};
}

// Returns -1 for a missing text, which keeps "not drawn" apart from "drawn with alpha 0".
float alpha_of(const PanelFixture& f, std::string_view text) {
  const draw::Text* t = f.text(text);
  return t ? t->colour[3] : -1.0f;
}

TEST(HubLabels, StationsFadeWithDistanceAndHideWhileRevealing) {
  struct Case {
    float up;  // inches above the far weapon rack
    std::uint32_t phase;
    float alpha;  // -1: not drawn
  } cases[] = {{600, 0, 0.95f}, {800, 0, 0.475f}, {1000.5f, 0, -1}, {600, 3, -1}, {600, 4, -1}, {600, 5, 0.95f}};
  for (const Case& c : cases) {
    PanelFixture f;
    auto p = f.painter();
    // Raising the camera straight up makes the distance equal to c.up. The other weapon rack is
    // over 2600 inches away, so it cannot supply the matching text.
    hud_hub_labels_draw(p, camera_at(engine_of(3198, -790, 70 + c.up)), {}, {}, std::nullopt, c.phase);
    EXPECT_NEAR(alpha_of(f, "WEAPON RACK"), c.alpha, 1e-4) << c.up << " " << c.phase;
  }
}

TEST(HubLabels, TravelMarkersNearAndFar) {
  // The pad's place with the 90 inches by which its marker is lifted, so offsets from here are
  // exact distances to the marker.
  const glm::vec3 hangar = engine_of(17, -1081, 16 + 90);
  {
    PanelFixture f;
    auto p = f.painter();
    // One inch inside the 250 limit, which selects the near form.
    hud_hub_labels_draw(p, camera_at(hangar + glm::vec3(0, 249 * kInch, 0)), {}, {}, std::nullopt, 0);
    const draw::Text* near = f.text("TRAVEL  HANGAR");
    ASSERT_TRUE(near);
    EXPECT_GT(near->colour[1], near->colour[0]);  // green
    EXPECT_FALSE(f.text("HANGAR"));
  }
  PanelFixture f;
  auto p = f.painter();
  hud_hub_labels_draw(p, camera_at(hangar + glm::vec3(0, 400 * kInch, 0)), {}, {}, std::nullopt, 0);
  // 400 inches is halfway through the fade from 250 to 550, so half of 0.8. The same distance is
  // 10.16 metres, shown as "10 M".
  EXPECT_NEAR(alpha_of(f, "HANGAR"), 0.4f, 1e-4);
  EXPECT_NEAR(alpha_of(f, "10 M"), 0.4f, 1e-4);
}

TEST(HubLabels, BoardsCourseTextsAndWithoutCamera) {
  HubCourseState course;
  course.title = "0:12.4";
  course.subtitle = "Obstacle course: sprint";
  course.status = "New best time!";
  course.boards = {{"BEST TIMES", 0, 0, 0, {"1. 0:30.0", "2. 0:31.5"}}};
  {
    PanelFixture f;
    auto p = f.painter();
    // 100 inches above the board at the origin, well inside the range where it is fully opaque.
    hud_hub_labels_draw(p, camera_at(engine_of(0, 0, 100)), course, {}, std::nullopt, 0);
    EXPECT_TRUE(f.text("BEST TIMES"));
    EXPECT_TRUE(f.text("2. 0:31.5"));
    EXPECT_TRUE(f.text("0:12.4"));
    EXPECT_TRUE(f.text("OBSTACLE COURSE: SPRINT"));
    const draw::Text* status = f.text("New best time!");
    ASSERT_TRUE(status);
    // Blue tells the two status colours apart: gold has 76 / 255, about 0.3, and light has 226 /
    // 255, about 0.89.
    EXPECT_LT(status->colour[2], 0.5f);  // gold
  }
  {
    PanelFixture f;
    auto p = f.painter();
    course.status = "Range closed";
    // 1000 inches is past the boards' limit of 700, while the course texts do not depend on
    // distance.
    hud_hub_labels_draw(p, camera_at(engine_of(0, 0, 1000)), course, {}, std::nullopt, 0);
    EXPECT_FALSE(f.text("BEST TIMES"));  // too far
    ASSERT_TRUE(f.text("Range closed"));
    EXPECT_GT(f.text("Range closed")->colour[2], 0.8f);  // light
  }
  // No camera: only the screen texts and, with a view, the prompts.
  PanelFixture f;
  auto p = f.painter();
  HubShared hub;
  hub.unopened_drops = 1;
  hub.hold_progress = 0.5f;
  hub.station = 0;
  // Station 0 also yields a use prompt here, but that is text only and does not affect the image
  // count below.
  hud_hub_labels_draw(p, std::nullopt, course, hub, HubView{2, false}, 0);
  EXPECT_FALSE(f.text("BEST TIMES"));
  EXPECT_FALSE(f.text("LOADOUTS"));
  EXPECT_TRUE(f.text("0:12.4"));
  EXPECT_TRUE(f.text("Hold G to call in a Supply Drop (1 to open)"));
  // Without a camera no label bars or board backdrops are drawn, so the hold bar accounts for both
  // images. With a progress of 0 there would be none.
  EXPECT_EQ(f.images_named("white").size(), 2u);  // the bar and its fill
}

}  // namespace
}  // namespace ui::hud
