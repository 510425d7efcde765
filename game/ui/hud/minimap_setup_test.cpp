/*
 * Checks the minimap setup from its small parts up to the system itself. The geometry tests give
 * minimap_from_corners plain numbers, mostly at yaw 0 where north is +x and west is +y, so the
 * expected values can be worked out by hand. The parsing tests feed it entity text and raw script
 * assets built in place, and one test runs hud_minimap_update on a world without content.
 */
#include "game/ui/hud/minimap_setup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "drelk/zone/zone.hpp"
#include "engine/core/world.hpp"

namespace ui::hud {
namespace {

constexpr float kDeg = std::numbers::pi_v<float> / 180;

// The tolerance absorbs rounding from the sine and cosine; `what` tells which table row failed.
void expect_pair(const std::array<float, 2>& got, float x, float y, const char* what) {
  EXPECT_NEAR(got[0], x, 0.01f) << what;
  EXPECT_NEAR(got[1], y, 0.01f) << what;
}

// The four rows take the four paths through the corner sorting. The first two already run
// north-west to south-east or back, while the last two need their north places swapped, and all
// must give the same square.
TEST(MinimapSetup, CornerOrderDoesNotMatter) {
  // North along +x (yaw 0): west is +y. A square area from (0, 0) to (1000, 1000).
  struct Case {
    const char* what;
    std::array<float, 2> p1, p2;
  };
  const Case cases[] = {
      {"north-west then south-east", {1000, 1000}, {0, 0}},
      {"south-east then north-west", {0, 0}, {1000, 1000}},
      {"north-east then south-west", {1000, 0}, {0, 1000}},
      {"south-west then north-east", {0, 1000}, {1000, 0}},
  };
  for (const Case& c : cases) {
    const auto m = minimap_from_corners(c.p1, c.p2, 0, "img");
    ASSERT_TRUE(m) << c.what;
    expect_pair(m->northwest, 1000, 1000, c.what);
    expect_pair(m->size, 1000, 1000, c.what);
    expect_pair(m->east, 0, -1, c.what);
    expect_pair(m->north, 1, 0, c.what);
  }
}

// Covers both sides of the ratio test: growth along north when the area is wider than tall, and
// along west when it is taller than wide. The north-west corner shows that growth is shared by
// both ends, as 1000 becomes 1500 and not 2000.
TEST(MinimapSetup, RectangleBecomesSquare) {
  // 2000 along west (y), 1000 along north (x): grown by 500 at each end along north.
  const auto m = minimap_from_corners({0, 0}, {1000, 2000}, 0, "img");
  ASSERT_TRUE(m);
  expect_pair(m->northwest, 1500, 2000, "wide");
  expect_pair(m->size, 2000, 2000, "wide");
  // 1000 along west, 3000 along north: widened by 1000 at each side.
  const auto tall = minimap_from_corners({0, 0}, {3000, 1000}, 0, "img");
  ASSERT_TRUE(tall);
  expect_pair(tall->northwest, 3000, 2000, "tall");
  expect_pair(tall->size, 3000, 3000, "tall");
}

// At 90 degrees north is +y and east is +x, so the corners given are south-west and north-east.
// The swap along north moves them to (0, 1000) and (1000, 0), which gives the north-west corner
// expected below.
TEST(MinimapSetup, NorthYawTurnsTheAxes) {
  const auto m = minimap_from_corners({0, 0}, {1000, 1000}, 90 * kDeg, "img");
  ASSERT_TRUE(m);
  expect_pair(m->north, 0, 1, "north");
  expect_pair(m->east, 1, 0, "east");
  expect_pair(m->size, 1000, 1000, "size");
  expect_pair(m->northwest, 0, 1000, "north-west");
}

// The rows have no extent along north, none along west, and none along both. Each must give
// nullopt before the ratio divides by an extent of zero.
TEST(MinimapSetup, AreaWithoutExtentHasNoMinimap) {
  EXPECT_FALSE(minimap_from_corners({0, 0}, {0, 500}, 0, "img"));
  EXPECT_FALSE(minimap_from_corners({300, 0}, {0, 0}, 0, "img"));
  EXPECT_FALSE(minimap_from_corners({5, 5}, {5, 5}, 0, "img"));
}

// Of the four corner-like entities two count: one lacks an origin and one differs in case, as
// targetname is compared exactly. The result keeps entity order.
TEST(MinimapSetup, CornersAndNorthYawFromEntities) {
  const auto entities = drelk::parse_entity_string(
      "{ \"classname\" \"worldspawn\" \"northyaw\" \"90\" }\n"
      "{ \"targetname\" \"minimap_corner\" \"origin\" \"10 20 30\" }\n"
      "{ \"targetname\" \"minimap_corner\" }\n"
      "{ \"targetname\" \"Minimap_corner\" \"origin\" \"1 1 1\" }\n"
      "{ \"targetname\" \"minimap_corner\" \"origin\" \"-5 6 7\" }\n");
  const auto corners = minimap_corners(entities);
  ASSERT_EQ(corners.size(), 2u);
  expect_pair(corners[0], 10, 20, "first");
  expect_pair(corners[1], -5, 6, "second");
  EXPECT_NEAR(minimap_north_yaw(entities), 90 * kDeg, 1e-6);

  struct Case {
    const char* text;
    float want;
  };
  // Text that is no number, a missing key and a key on another class all give 0; the last row
  // shows that sign and fraction survive the conversion to radians.
  const Case yaws[] = {
      {"{ \"classname\" \"worldspawn\" \"northyaw\" \"abc\" }", 0},
      {"{ \"classname\" \"worldspawn\" }", 0},
      {"{ \"classname\" \"info_null\" \"northyaw\" \"45\" }", 0},
      {"{ \"classname\" \"worldspawn\" \"northyaw\" \"-45.5\" }", -45.5f * kDeg},
  };
  for (const Case& c : yaws) EXPECT_NEAR(minimap_north_yaw(drelk::parse_entity_string(c.text)), c.want, 1e-6) << c.text;
}

// Wraps script text as a raw file asset, copying the text into its bytes.
drelk::ZoneAsset raw(std::string name, std::string_view text) {
  return drelk::ZoneAsset{0, drelk::RawFileAsset{std::move(name), {text.begin(), text.end()}}};
}

// Every row is parsed against the same script path, so the asset's name decides whether its text
// is read at all. The file name ignores case but the call does not.
TEST(MinimapSetup, LevelScriptNamesTheImage) {
  struct Case {
    const char* what;
    drelk::ZoneAsset asset;
    // An optional, so that an empty name and no name stay distinct expectations.
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"quoted name", raw("maps/mp/mp_test.lsc", "main() { setupMiniMap(\"compass_map_mp_test\"); }"),
       "compass_map_mp_test"},
      {"name case ignored", raw("MAPS/MP/MP_TEST.LSC", "setupMiniMap( \"x\" )"), "x"},
      {"other script", raw("maps/mp/mp_other.lsc", "setupMiniMap(\"x\")"), std::nullopt},
      {"call case matters", raw("maps/mp/mp_test.lsc", "setupminimap(\"x\")"), std::nullopt},
      {"no quote", raw("maps/mp/mp_test.lsc", "setupMiniMap(name)"), std::nullopt},
      {"unclosed quote runs to the end", raw("maps/mp/mp_test.lsc", "setupMiniMap(\"abc"), "abc"},
      {"empty name", raw("maps/mp/mp_test.lsc", "setupMiniMap(\"\")"), ""},
      {"not a raw file", drelk::ZoneAsset{0, drelk::MapEntsAsset{}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(level_script_minimap_parse("maps/mp/mp_test.lsc", c.asset), c.want) << c.what;
}

// The world holds no Content, so the update stops early; the removal and the HUD reset must have
// happened before that point.
TEST(MinimapSetup, NoContentRemovesTheOldMinimap) {
  eng::World world;
  world.insert_resource(Minimap{"old", {}, {}, {}, {}});
  HudState last;
  last.menus = {"scoreboard"};
  last.weapon_label = "AK-47";
  last.hit_time = 3;
  last.draw_entries.resize(2);
  world.insert_resource(std::move(last));
  hud_minimap_update(world);
  // The removal is a queued command, so the resource is gone only after this call. The HUD reset
  // is written directly and does not depend on it.
  world.apply_commands();
  EXPECT_EQ(world.try_resource<Minimap>(), nullptr);
  // The first view starts afresh, keeping only its menu entries.
  const HudState& hud = world.resource<HudState>();
  EXPECT_EQ(hud.menus, std::vector<std::string>{"scoreboard"});
  EXPECT_TRUE(hud.weapon_label.empty());
  EXPECT_EQ(hud.hit_time, kNever);
  EXPECT_TRUE(hud.draw_entries.empty());
}

// Whole values must show ".0" and 1.5 must stay as it is, which exercises the suffix rule of the
// number formatting.
TEST(MinimapSetup, DebugText) {
  const Minimap m{"compass_map_a", {1.5f, -2}, {0, -1}, {1, 0}, {100, 100}};
  EXPECT_EQ(minimap_debug_text(m),
            "Minimap { material: \"compass_map_a\", northwest: (1.5, -2.0), east: (0.0, -1.0), north: (1.0, 0.0), "
            "size: (100.0, 100.0) }");
}

}  // namespace
}  // namespace ui::hud
