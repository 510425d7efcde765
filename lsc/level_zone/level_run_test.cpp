/*
 * Checks, on input built in memory, how a zone becomes a level: which assets are taken from the
 * zone, how brush shapes reach the entity records, and where a trace against boxes stops. A zone
 * goes straight to map_from_zone and a hand-filled map straight to level_state_from_map, so no
 * installed game is needed. The tests share no state and can run in any order.
 */
#include "lsc/level_zone/level_run.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace level_run {
namespace {

using lsc::level::Box;
using lsc::level::Vec3;

// The type number and the asset held beside it have to name the same kind. The text is copied byte
// for byte, with no terminating zero added.
drelk::ZoneAsset raw_file(std::string name, std::string text) {
  return {static_cast<std::uint32_t>(drelk::AssetType::RawFile),
          drelk::RawFileAsset{std::move(name), std::vector<std::uint8_t>(text.begin(), text.end())}};
}

TEST(MapFromZone, TakesTheLevelScriptsAndTheFirstEntityString) {
  drelk::Zone zone;
  zone.assets.push_back(raw_file("maps/a.lsc", "main() {}"));
  zone.assets.push_back(raw_file("maps/notes.txt", "not a script"));
  // The ending is matched whatever its case, while the path keeps its spelling: this one counts as
  // a script, notes.txt does not.
  zone.assets.push_back(raw_file("maps/B.LSC", "other() {}"));
  zone.assets.push_back({static_cast<std::uint32_t>(drelk::AssetType::MapEnts),
                         drelk::MapEntsAsset{"maps/a.d3dbsp", R"({ "classname" "worldspawn" }
{ "classname" "script_model" "targetname" "crate" })"}});
  // Only the first entity string counts. A third entity in the result would mean that this one had
  // been joined to it.
  zone.assets.push_back({static_cast<std::uint32_t>(drelk::AssetType::MapEnts),
                         drelk::MapEntsAsset{"maps/b.d3dbsp", R"({ "classname" "ignored" })"}});
  const LoadedMap map = map_from_zone(zone);
  EXPECT_TRUE(map.has_entities);
  ASSERT_EQ(map.entities.size(), 2u);
  EXPECT_EQ(map.entities[1], (lsc::level::EntityPairs{{"classname", "script_model"}, {"targetname", "crate"}}));
  ASSERT_EQ(map.scripts.size(), 2u);
  EXPECT_EQ(map.scripts[0].path, "maps/a.lsc");
  EXPECT_EQ(map.scripts[0].source, "main() {}");
  EXPECT_EQ(map.scripts[1].path, "maps/B.LSC");
  // No clip map: no brush models, no world to trace against.
  EXPECT_TRUE(map.brush_boxes.empty());
  EXPECT_TRUE(map.world_boxes.empty());

  EXPECT_FALSE(map_from_zone(drelk::Zone{}).has_entities);
}

TEST(LevelStateFromMap, GivesBrushShapesOnlyToModelsThatHaveThem) {
  LoadedMap map;
  // Three slots, indexed by model number, so "*9" below points past the end and has to be turned
  // down, not read.
  map.brush_boxes = {Box{}, Box{{0, 0, 0}, {8, 8, 8}}, Box{{16, 0, 0}, {24, 8, 8}}};
  auto solid = std::make_shared<lsc::level::BrushShape>();
  solid->pieces.push_back({{{1, 0, 0}, 8}});
  // The world's slot is never handed out, whatever it holds.
  map.brush_shapes = {solid, solid, std::make_shared<lsc::level::BrushShape>()};
  for (const char* model : {"*1", "*2", "*0", "*9", "crate"})
    map.entities.push_back({{"classname", "script_brushmodel"}, {"model", model}});
  map.path_graph.resize(2);
  const lsc::level::LevelState state = level_state_from_map(map);
  ASSERT_EQ(state.entities.size(), 5u);
  // *1 has pieces; *2 has none; *0 is the world; *9 and a model name are no brush models here.
  const bool has_brush[] = {true, false, false, false, false};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(state.entities[i].brush != nullptr, has_brush[i]) << state.entities[i].model;
    if (has_brush[i]) {
      // Compares pointers: the entity shares the map's shape and holds no copy of it.
      EXPECT_EQ(state.entities[i].brush, solid);
    }
  }
  EXPECT_EQ(state.path_graph.size(), 2u);
}

TEST(BoxTrace, StopsAtTheNearestBoxFace) {
  // A floor with its top at z 0 and a post from x 4 to 6. Falling from z 10 to -10 meets the floor
  // after 10 of 20 units, fraction 0.5; going from x 0 to 10 meets the post at 4, fraction 0.4. A
  // start inside a box is a hit at fraction 0 with a zero normal, as no face was crossed.
  BoxTrace trace({Box{{-10, -10, -1}, {10, 10, 0}}, Box{{4, -1, 0}, {6, 1, 10}}});
  struct Case {
    const char* what;
    Vec3 start, end;
    bool hit;
    float fraction;
    Vec3 normal;
  } const cases[] = {
      {"down onto the floor", {0, 0, 10}, {0, 0, -10}, true, 0.5f, {0, 0, 1}},
      {"along x into the post", {0, 0, 5}, {10, 0, 5}, true, 0.4f, {-1, 0, 0}},
      {"back along x into the post", {10, 0, 5}, {0, 0, 5}, true, 0.4f, {1, 0, 0}},
      {"above everything", {0, 0, 20}, {10, 0, 20}, false, 1, {}},
      {"short of the floor", {0, 0, 10}, {0, 0, 1}, false, 1, {}},
      {"beside the post, parallel to it", {0, 3, 5}, {10, 3, 5}, false, 1, {}},
      {"starting inside the post", {5, 0, 5}, {5, 0, 20}, true, 0, {}},
  };
  for (const Case& c : cases) {
    const auto hit = trace.trace(c.start, c.end, 0);
    ASSERT_EQ(hit.has_value(), c.hit) << c.what;
    // An expected miss ends here, so the fraction and normal in its row are not compared.
    if (!hit) continue;
    EXPECT_NEAR(hit->fraction, c.fraction, 1e-5) << c.what;
    EXPECT_EQ(hit->normal, c.normal) << c.what;
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(hit->position[k], c.start[k] + (c.end[k] - c.start[k]) * c.fraction, 1e-4) << c.what;
  }
}

}  // namespace
}  // namespace level_run
