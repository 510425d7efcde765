#include "game/map_editor/selftest.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace map_editor {
namespace {

// The row of sample models: palette order, the first three that the loaded
// zones hold (looked up lower-cased) in the Props or Military category;
// markers, effects, plants, vehicles, furniture and lamps are placed by
// their own steps or not at all.
TEST(MapEditorSelfTest, SampleModelsAreTheFirstThreePropsOrMilitaryModelsOfTheZones) {
  struct Case {
    const char* name;
    std::vector<std::string> palette;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"palette order, three at most",
       {"com_barrel", "mil_sandbag", "com_crate", "com_pallet"},
       {"com_barrel", "mil_sandbag", "com_crate"}},
      {"other categories are skipped, not counted",
       {"com_tree_oak", "vehicle_truck", "com_office_chair", "com_lamp", "com_barrel", "mil_sandbag", "com_crate"},
       {"com_barrel", "mil_sandbag", "com_crate"}},
      {"only models the zones hold",
       {"com_missing", "com_barrel", "mil_missing", "com_crate"},
       {"com_barrel", "com_crate"}},
      {"the zones' names are lower-cased, the palette's kept as written", {"Com_Barrel"}, {"Com_Barrel"}},
      {"no marker or effect even when a zone model bears its name",
       {"@fx:com_barrel", "@light", "@spawn:allies", "@actor:sas", "com_crate"},
       {"com_crate"}},
      {"an empty palette places none", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Editor editor;
    editor.palette = c.palette;
    editor.zone_models = {"com_barrel",    "mil_sandbag",      "com_crate", "com_pallet",    "com_tree_oak",
                          "vehicle_truck", "com_office_chair", "com_lamp",  "@fx:com_barrel"};
    EXPECT_EQ(sample_model_names(editor), c.expected);
  }
}

// The hidden model is the nearest of the map's own within 25 m (the edge
// included); the first of two at the same distance.
TEST(MapEditorSelfTest, TheHiddenModelIsTheNearestWithinReach) {
  auto stock = [](const char* name, glm::vec3 at) {
    StockModel s;
    s.name = name;
    s.translation = at;
    return s;
  };
  struct Case {
    const char* name;
    std::vector<StockModel> stock;
    std::optional<std::string> expected;
  };
  const glm::vec3 pos(10, 2, -4);
  const std::vector<Case> cases = {
      {"the nearest, not the first",
       {stock("far", pos + glm::vec3(20, 0, 0)), stock("near", pos + glm::vec3(0, 0, 5)),
        stock("middle", pos + glm::vec3(0, 9, 0))},
       "near"},
      {"at the edge of reach", {stock("edge", pos + glm::vec3(0, 0, -25))}, "edge"},
      {"beyond reach", {stock("beyond", pos + glm::vec3(15, 0, 20.5f))}, std::nullopt},
      {"a tie keeps the first",
       {stock("first", pos + glm::vec3(3, 0, 0)), stock("second", pos - glm::vec3(3, 0, 0))},
       "first"},
      {"no models", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StockModel* got = nearest_stock_model(c.stock, pos);
    ASSERT_EQ(got != nullptr, c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->name, *c.expected);
    }
  }
}

// The figures' shot waits for the panel's thumbnails (a queued name or a
// busy render slot) from 5 s on, but no longer than 25 s.
TEST(MapEditorSelfTest, PeopleShotWaitsForTheThumbnails) {
  thumbs::Thumbs idle, queued, rendering;
  queued.queue.push_back("com_barrel");
  rendering.slots[1] = thumbs::Slot{};
  struct Case {
    const char* what;
    float t;
    const thumbs::Thumbs* thumbs;
    bool due;
  };
  const Case cases[] = {
      {"idle, too early", 14.9f, &idle, false},  {"idle after 5 s", 15.1f, &idle, true},
      {"a name queued", 20.0f, &queued, false},  {"a slot rendering", 20.0f, &rendering, false},
      {"queued, 25 s on", 35.1f, &queued, true}, {"rendering, 25 s on", 35.1f, &rendering, true},
  };
  for (const Case& c : cases) EXPECT_EQ(people_shot_due(c.t, 10.0f, *c.thumbs), c.due) << c.what;
}

}  // namespace
}  // namespace map_editor
