/*
 * Checks the entity readers on small entities written inline as key and value pairs. The cases
 * concentrate on what gets refused (near-miss class names, malformed or overflowing model numbers,
 * missing origins) and on the exact results of the axis and unit conversion.
 */
#include "drelk/entity/entity.hpp"
#include "game/content/map_entities.hpp"

#include <gtest/gtest.h>

namespace content {
namespace {

void expect_vec(glm::vec3 v, glm::vec3 want) {
  EXPECT_NEAR(v.x, want.x, 1e-5f);
  EXPECT_NEAR(v.y, want.y, 1e-5f);
  EXPECT_NEAR(v.z, want.z, 1e-5f);
}

TEST(MapEntities, SpawnPoints) {
  auto sp = spawn_point_from_entity({{"classname", "mp_tdm_spawn"}, {"origin", "100 200 300"}, {"angles", "0 90 0"}});
  ASSERT_TRUE(sp);
  // One game unit is 0.0254 here: x 100 gives 2.54, z 300 becomes the height 7.62, and y 200
  // becomes -5.08 on the z axis.
  expect_vec(sp->position, {2.54f, 7.62f, -5.08f});
  // A game yaw of 90 degrees looks along +y, which is the engine's -z, the direction of yaw 0.
  EXPECT_NEAR(sp->yaw, 0.0f, 1e-7f);
  EXPECT_EQ(sp->kind, SpawnKind::Tdm);
  auto sab = spawn_point_from_entity({{"classname", "mp_sab_spawn_axis_start"}, {"origin", "0 0 0"}});
  ASSERT_TRUE(sab);
  EXPECT_EQ(sab->kind, SpawnKind::SabAxisStart);
  // A prefix of a known name, a known name with a tail, and another letter case must all fail,
  // since the match is exact.
  for (const char* other : {"mp_tdm_spawn_allies", "mp_tdm_spawn_allies_start_x", "MP_DM_SPAWN", "info_player_start"})
    EXPECT_FALSE(spawn_point_from_entity({{"classname", other}, {"origin", "0 0 0"}})) << other;
  EXPECT_FALSE(spawn_point_from_entity({{"classname", "mp_dm_spawn"}}));
}

TEST(MapEntities, ScriptBrushModelNumbers) {
  struct Case {
    const char* model;
    std::optional<std::uint64_t> index;
  };
  // The last two are the largest 64-bit value, which still fits, and the number one above it,
  // which must be refused instead of wrapping to 0.
  const Case cases[] = {{"*12", 12},   {"*+12", 12},      {"*", std::nullopt},  {"*+", std::nullopt},
                        {"*-", std::nullopt}, {"*-12", std::nullopt}, {"*1a", std::nullopt}, {"12", std::nullopt},
                        {"*18446744073709551615", 18446744073709551615ull}, {"*18446744073709551616", std::nullopt}};
  for (const auto& c : cases) {
    auto b = script_brush_from_entity({{"model", c.model}});
    ASSERT_EQ(b.has_value(), c.index.has_value()) << c.model;
    if (b) {
      EXPECT_EQ(b->brush_model, *c.index) << c.model;
    }
  }
  // With no origin the brush sits at zero; the quarter turn takes +x to -z.
  auto b = script_brush_from_entity({{"model", "*3"}, {"angles", "0 90 0"}});
  expect_vec(b->position, {0, 0, 0});
  expect_vec(b->rotation * glm::vec3(1, 0, 0), {0, 0, -1});
}

TEST(MapEntities, HeadquartersObjectives) {
  // The second entity shares the targetname hq1 but is no script_model, and the third has another
  // name, so a target of hq1 must find just the first.
  const std::vector<drelk::MapEntity> all = {
      {{"classname", "script_model"}, {"targetname", "hq1"}, {"model", "hq_box"}, {"origin", "0 0 0"}},
      {{"classname", "script_brushmodel"}, {"targetname", "hq1"}, {"model", "*2"}, {"origin", "0 0 0"}},
      {{"classname", "script_model"}, {"targetname", "hq2"}, {"model", "other"}, {"origin", "0 0 0"}},
  };
  auto bare = hq_objective_from_entity({{"origin", "0 0 0"}}, all, {});
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->models.empty());
  expect_vec(bare->zone.first, glm::vec3(-2.032f));
  expect_vec(bare->zone.second, glm::vec3(2.032f));

  auto hq = hq_objective_from_entity({{"origin", "0 0 0"}, {"model", "hq_radio"}, {"target", "hq1"}}, all, {});
  ASSERT_TRUE(hq);
  ASSERT_EQ(hq->models.size(), 2u);
  EXPECT_EQ(hq->models[0].model, "hq_radio");
  EXPECT_EQ(hq->models[1].model, "hq_box");

  // The point is 0.2 m past the first box's maximum x: it still takes it; 0.21 m does not.
  const std::vector<std::pair<glm::vec3, glm::vec3>> boxes = {{glm::vec3(-1), glm::vec3(1)}};
  // Origins are given in game units, so the wanted 1.2 and 1.21 are divided by 0.0254. The widened
  // box ends at 1.2032, between the two.
  const float inches_02 = 1.2f / 0.0254f, inches_021 = 1.21f / 0.0254f;
  auto inside = hq_objective_from_entity({{"origin", std::to_string(inches_02) + " 0 0"}}, all, boxes);
  expect_vec(inside->zone.second, glm::vec3(1));
  auto outside = hq_objective_from_entity({{"origin", std::to_string(inches_021) + " 0 0"}}, all, boxes);
  // Outside the box the fallback cube applies, so its maximum x is the point plus 2.032.
  EXPECT_NEAR(outside->zone.second.x, 1.21f + 2.032f, 1e-4f);
  EXPECT_FALSE(hq_objective_from_entity({{"model", "x"}}, all, boxes));
}

}  // namespace
}  // namespace content
