// Reading the map's effect scripts: ids, one-shot entries, fog names, transforms.
#include "game/mapfx/mapfx.hpp"

#include <gtest/gtest.h>

namespace mapfx {
namespace {

constexpr std::string_view kIds =
    "main()\n{\n  level._effect[ \"fire\" ] = loadfx( \"fire/small\" );\n"
    "  level._effect[ \"fire\" ] = loadfx( \"fire/large\" );\n"
    "  level._effect[ \"noload\" ] = something( \"x\" );\n"
    "  level._effect[ \"dust\" ]\t= loadfx( \"fx/Amb_Dust_Large\" );\n}\n";

constexpr std::string_view kCreatefx =
    "main()\n{\n"
    "  ent = maps\\mp\\_utility::createOneshotEffect( \"fire\" );\n"
    "  ent.v[ \"origin\" ] = ( 100, 200, 50 );\n  ent.v[ \"angles\" ] = ( 0, 90, 0 );\n"
    "  ent.v[ \"fxid\" ] = \"fire\";\n  ent.v[ \"delay\" ] = -10;\n"
    "  ent = maps\\mp\\_utility::createOneshotEffect( \"dust\" );\n"
    "  ent.v[ \"origin\" ] = ( 1, 2, 3 );\n  ent.v[ \"angles\" ] = ( 1, 2, 3, 4 );\n"
    "  ent.v[ \"fxid\" ] = \"dust\";\n"
    "  ent = maps\\mp\\_utility::createOneshotEffect( \"noload\" );\n"
    "  ent.v[ \"origin\" ] = ( 1, 2, 3 );\n  ent.v[ \"fxid\" ] = \"noload\";\n"
    "  ent = maps\\mp\\_utility::createOneshotEffect( \"fire\" );\n  ent.v[ \"fxid\" ] = \"fire\";\n}\n";

TEST(MapFx, IdsEntriesAndFog) {
  const EffectIds ids = parse_map_fx_ids(kIds);
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids.at("fire"), "fire/large");  // the later line wins
  const auto entries = parse_createfx_entries(kCreatefx, ids);
  // The id without loadfx and the entry without an origin are dropped.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "fire/large");
  EXPECT_EQ(entries[0].delay, -10.0f);
  EXPECT_EQ(entries[0].origin, (std::array<float, 3>{100, 200, 50}));
  EXPECT_EQ(entries[1].angles, (std::array<float, 3>{0, 0, 0}));  // four numbers give none
  EXPECT_TRUE(is_fog_effect_name("fx/amb_dust_large"));
  EXPECT_FALSE(is_fog_effect_name("fire/large"));
}

TEST(MapFx, TransformInEngineUnits) {
  CreatefxEntry e;
  e.origin = {100, 200, 50};
  eng::Transform tf = createfx_transform(e);
  EXPECT_NEAR(tf.translation.x, 2.54f, 1e-5f);
  EXPECT_NEAR(tf.translation.y, 1.27f, 1e-5f);
  EXPECT_NEAR(tf.translation.z, -5.08f, 1e-5f);
  // Angles (0, 0, 0): forward +x, left -z, up +y.
  const glm::vec3 x = tf.rotation * glm::vec3(1, 0, 0), y = tf.rotation * glm::vec3(0, 1, 0);
  EXPECT_NEAR(x.x, 1.0f, 1e-5f);
  EXPECT_NEAR(y.z, -1.0f, 1e-5f);
}

}  // namespace
}  // namespace mapfx
