/*
 * Checks the targetname index, the parsing of inline brush-model numbers and the set of scripted
 * brush models that the world code picks from an entity list. The entities are built by hand, and
 * the two table-driven tests print the failing row's text.
 */
#include "game/killstreaks/targetnames.hpp"
#include "game/world/brush_models.hpp"

#include <gtest/gtest.h>

namespace killstreaks {
namespace {

using Ent = drelk::MapEntity;
using Set = std::unordered_set<std::uint64_t>;

// An empty argument leaves its key out altogether, since a key that is present but empty is a name
// of its own to the index.
Ent brush(std::string model, std::string targetname = "", std::string note = "", std::string target = "") {
  Ent e{{"classname", "script_brushmodel"}, {"model", std::move(model)}};
  if (!targetname.empty()) e["targetname"] = targetname;
  if (!note.empty()) e["script_noteworthy"] = note;
  if (!target.empty()) e["target"] = target;
  return e;
}

TEST(Targetnames, TheLaterEntityOfANameWinsAndEmptyNamesCount) {
  // The list stays in a named variable because the index holds views and pointers into it.
  const std::vector<Ent> ents = {{{"targetname", "a"}, {"n", "1"}}, {{"targetname", "a"}, {"n", "2"}},
                                 {{"n", "3"}}, {{"targetname", ""}, {"n", "4"}}};
  const auto index = entities_by_targetname(ents);
  // The two names are "a" and the empty one; the entity without a targetname gets no entry.
  EXPECT_EQ(index.size(), 2u);
  EXPECT_EQ(index.at("a")->at("n"), "2");
  EXPECT_EQ(index.at("")->at("n"), "4");
  EXPECT_TRUE(entities_by_targetname({}).empty());
}

TEST(Targetnames, InlineBrushModelNumbers) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> n;
  };
  // The rows cover an optional plus, leading zeros that do not change the number, and stray signs,
  // spaces or letters that refuse the whole text. The last two sit on either side of the 64-bit
  // limit: 2^64 - 1 is read and 2^64 is not.
  const Case cases[] = {
      {"*3", 3},      {"*+7", 7},  {"*007", 7},  {"*+8", 8},  {"3", std::nullopt},  {"*", std::nullopt},
      {"*+", std::nullopt}, {"*-3", std::nullopt}, {"*3a", std::nullopt}, {"* 3", std::nullopt},
      {"*18446744073709551615", 18446744073709551615ull}, {"*18446744073709551616", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(inline_brush_model(c.text), c.n) << c.text;
}

TEST(Targetnames, ScriptedBrushModelSet) {
  // Has a door's name and a valid model number, but its classname is not script_brushmodel, so it
  // must add nothing.
  Ent other{{"classname", "script_model"}, {"model", "*4"}, {"targetname", "ship_hanger_door"}};
  struct Case {
    const char* what;
    std::vector<Ent> ents;
    Set want;
  };
  // In the chain row, the target *5 is taken itself, its target A is followed without taking *7,
  // and A's own target B adds *9, giving 5 and 9. The last row matches by name and by noteworthy
  // at once and still gives a single 8.
  const Case cases[] = {
      {"the range door", {brush("*3", "rifle_range_door")}, {3}},
      {"a model without the star", {brush("3", "rifle_range_door")}, {}},
      {"a star alone", {brush("*", "rifle_range_door")}, {}},
      {"a negative number", {brush("*-3", "rifle_range_door")}, {}},
      {"a range target and two steps of its chain",
       {brush("*5", "", "rifle_target_dummy", "A"), {{"targetname", "A"}, {"target", "B"}, {"model", "*7"}},
        {{"targetname", "B"}, {"model", "*9"}}},
       {5, 9}},
      {"the first step's own model is never taken",
       {brush("*5", "", "rifle_target_dummy", "A"), {{"targetname", "A"}, {"model", "*7"}}},
       {5}},
      {"a deck target whose target names nobody", {brush("*6", "", "deck_target", "nobody")}, {6}},
      {"another noteworthy adds nothing", {brush("*6", "", "something", "A")}, {}},
      {"another classname", {other}, {}},
      {"one number once", {brush("*2", "ship_hanger_door"), brush("*2", "ship_hanger_clip")}, {2}},
      {"door and target at once", {brush("*+8", "ship_hanger_clip", "cargoship_target")}, {8}},
  };
  for (const Case& c : cases) EXPECT_EQ(world::scripted_brush_models(c.ents), c.want) << c.what;
}

}  // namespace
}  // namespace killstreaks
