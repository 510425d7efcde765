/*
 * Checks the entity parser and its readers against literal text and hand-built entities. Malformed
 * input is included, and its expected results pin what is dropped and what survives. The last test
 * runs a text builder's output back through the parser. Comparisons of whole entities are
 * sensitive to pair order and repeated keys.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "drelk/entity/entity.hpp"
#include "testing/drelk/zone/zone_writer.hpp"

namespace drelk {
namespace {

TEST(EntityString, ParsingRules) {
  struct Case {
    const char* text;
    std::vector<MapEntity> want;
  };
  // The fourth case has a brace inside an open entity, which discards "a", and the fifth shows a
  // key waiting across an opening brace. A lone key still gives an entity with no pairs, while an
  // entity left unclosed gives none.
  const Case cases[] = {
      {R"({ "classname" "worldspawn" })", {{{"classname", "worldspawn"}}}},
      {R"({ "a" "1" "a" "2" })", {{{"a", "1"}, {"a", "2"}}}},
      {R"({ "z" "1" "b" "2" "m" "3" })", {{{"z", "1"}, {"b", "2"}, {"m", "3"}}}},
      {R"({ "a" "1" { "b" "2" })", {{{"b", "2"}}}},
      {R"("k" { "v" })", {{{"k", "v"}}}},
      {R"({ "key" })", {MapEntity{}}},
      {R"({ "key" "unterminated)", {}},
      {"", {}},
      {R"(} "x" "y" { "z" "w" } junk)", {{{"z", "w"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_entity_string(c.text), c.want) << c.text;
}

// The pairs as written: file order, repeated keys kept; a lookup takes a
// key's last value.
TEST(EntityString, KeepsOrderAndRepeatedKeys) {
  const auto ents = parse_entity_string(R"({ "target" "b" "classname" "x" "target" "a" "Target" "c" })");
  ASSERT_EQ(ents.size(), 1u);
  EXPECT_EQ(ents[0].pairs(),
            (std::vector<MapEntity::Pair>{{"target", "b"}, {"classname", "x"}, {"target", "a"}, {"Target", "c"}}));
  EXPECT_EQ(ent_get(ents[0], "target"), "a");
  EXPECT_EQ(ent_get(ents[0], "Target"), "c");
  EXPECT_EQ(ent_classname(ents[0]), "x");
  MapEntity e = ents[0];
  // Assignment changes the second "target", at index 2, and adds nothing. "model" is new, which
  // brings the four pairs to five.
  e["target"] = "d";
  e["model"] = "*1";
  EXPECT_EQ(e.pairs().size(), 5u);
  EXPECT_EQ(e.pairs()[2].second, "d");
  EXPECT_EQ(e.at("model"), "*1");
  EXPECT_THROW((void)e.at("nope"), std::out_of_range);
}

TEST(EntityString, Accessors) {
  MapEntity e = {{"origin", "1 2 3 4"}, {"short", "1 2"}, {"bad", "1 x 3"}, {"angle", "90"}, {"sci", "1e2 -.5 +inf"}};
  EXPECT_EQ(ent_origin(e), (EntVec3{1, 2, 3}));
  EXPECT_FALSE(ent_vec3(e, "short"));
  EXPECT_FALSE(ent_vec3(e, "bad"));
  EXPECT_EQ(ent_vec3(e, "sci")->at(0), 100.0f);
  EXPECT_TRUE(std::isinf(ent_vec3(e, "sci")->at(2)));
  EXPECT_EQ(ent_angles(e), (EntVec3{0, 90, 0}));
  // The leading blank makes the word unparsable here, unlike in a vector, where white space is
  // skipped first.
  EXPECT_EQ(ent_angles({{"angle", " 90"}}), (EntVec3{0, 0, 0}));
  EXPECT_EQ(ent_angles({{"angles", "1 2"}, {"angle", "45"}}), (EntVec3{0, 45, 0}));
  EXPECT_EQ(ent_angles({{"angles", "10 20 30"}}), (EntVec3{10, 20, 30}));
  EXPECT_EQ(ent_classname(e), "");
  EXPECT_EQ(ent_classname({{"classname", "info_player_start"}}), "info_player_start");
  EXPECT_EQ(ent_get(e, "angle"), "90");
  EXPECT_FALSE(ent_get(e, "nope"));
}

TEST(EntityString, BuilderRoundTrip) {
  std::string text = testing::drelk::build_entity_string(
      {{{"classname", "worldspawn"}}, {{"classname", "light"}, {"origin", "0 0 64"}}});
  auto ents = parse_entity_string(text);
  ASSERT_EQ(ents.size(), 2u);
  EXPECT_EQ(ent_classname(ents[1]), "light");
  EXPECT_EQ(ent_origin(ents[1]), (EntVec3{0, 0, 64}));
}

}  // namespace
}  // namespace drelk
