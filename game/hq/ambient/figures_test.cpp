// Which map entities become hub figures, the idle and gun each gets, where
// it stands and how far into its idle it starts.
#include "game/hq/ambient/figures.hpp"

#include <gtest/gtest.h>

#include "drelk/entity/entity.hpp"
#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"
#include "game/character_look/character_look.hpp"
#include "game/content/content.hpp"
#include "game/gunmodel/world_camos.hpp"
#include "game/hq/hub.hpp"
#include "tools/sample_install/sample_install.hpp"

namespace hq::ambient {
namespace {

// Of the eight rows, the first, fifth and sixth are expected to become figures. The others each
// carry something that should keep them out: a woodland body, a body_mp_ model, a model that the
// test's lookup refuses, no origin, and an axis class.
constexpr const char* kEntities = R"(
{ "classname" "actor_ally_dez_blackkit_m4" "model" "body_complete_blackkit_a" "origin" "100 -200 8" "angles" "0 90 0" }
{ "classname" "actor_ally_dez_woodland_m4" "model" "body_complete_woodland" "origin" "0 0 0" }
{ "classname" "actor_ally_blackkit_mp5sd" "model" "body_mp_other" "origin" "0 0 0" }
{ "classname" "actor_ally_blackkit_winchester_mp5sd" "model" "body_complete_missing" "origin" "0 0 0" }
{ "classname" "actor_ally_blackkit_mp5sd" "model" "body_complete_blackkit_b" "origin" "0 0 0" "script_noteworthy" "dez2" }
{ "classname" "actor_ally_blackkit_winchester_mp5sd" "model" "body_complete_blackkit_c" "origin" "0 0 0" "script_noteworthy" "officer" }
{ "classname" "actor_ally_blackkit_m4" "model" "body_complete_blackkit_d" }
{ "classname" "actor_axis_blackkit" "model" "body_complete_blackkit_e" "origin" "0 0 0" }
)";

TEST(HubFigures, SelectionIdlesGunsAndPhases) {
  const auto entities = drelk::parse_entity_string(kEntities);
  // The lambda stands in for the model lookup, so planning is tested without reading a zone.
  const auto plans = plan_figures(entities, [](const std::string& m) { return m != "body_complete_missing"; });
  // This has to stop the test: the loop below runs to plans.size() and would read past the three
  // wanted rows if there were more plans.
  ASSERT_EQ(plans.size(), 3u);
  struct Want {
    const char* model;
    std::string_view idle, weapon;
    float clip_time;
  };
  // Start times rise by 0.7 s per planned figure, not per map row: the second figure is the fifth
  // row and still starts at 0.7.
  const Want want[] = {
      {"body_complete_blackkit_a", kSoldierIdle1, "m4:silencer", 0.0f},
      {"body_complete_blackkit_b", kSoldierIdle2, "mp5:silencer", 0.7f},
      // The missing model before it did not advance the count.
      {"body_complete_blackkit_c", kOfficerIdle, "winchester1200:", 1.4f},
  };
  for (std::size_t i = 0; i < plans.size(); ++i) {
    EXPECT_EQ(plans[i].model, want[i].model);
    EXPECT_EQ(plans[i].idle, want[i].idle) << i;
    EXPECT_EQ(plans[i].weapon, want[i].weapon) << i;
    EXPECT_FLOAT_EQ(plans[i].clip_time, want[i].clip_time) << i;
  }
  // Inches to metres with y becoming -z; the yaw turns the model directly.
  const auto& tf = plans[0].transform;
  // The origin "100 -200 8" gives x = 100 x 0.0254 = 2.54, y = 8 x 0.0254 = 0.2032 from the map's
  // z, and z = 200 x 0.0254 = 5.08 from the negated map y.
  EXPECT_NEAR(tf.translation.x, 2.54f, 1e-5f);
  EXPECT_NEAR(tf.translation.y, 0.2032f, 1e-5f);
  EXPECT_NEAR(tf.translation.z, 5.08f, 1e-5f);
  // A yaw of 90 turns the model's +x to the map's +y, which is -z here.
  const glm::vec3 x = tf.rotation * glm::vec3(1, 0, 0);
  EXPECT_NEAR(x.x, 0.0f, 1e-5f);
  EXPECT_NEAR(x.z, -1.0f, 1e-5f);
}

TEST(HubFigures, IdleAndWeaponRules) {
  // Names match exactly: "DEZ2" in capitals and an empty value get the same idle as an entity
  // without the key.
  const std::pair<std::optional<std::string_view>, std::string_view> idles[] = {
      {std::nullopt, kSoldierIdle1}, {"dez2", kSoldierIdle2}, {"dez3", kSoldierIdle3},
      {"officer", kOfficerIdle},     {"DEZ2", kSoldierIdle1}, {"", kSoldierIdle1}};
  for (const auto& [noteworthy, idle] : idles) EXPECT_EQ(figure_idle(noteworthy), idle) << noteworthy.value_or("none");
  // The first two classes name two guns each, and the one before mp5sd must win. A class that
  // names no gun gets the silenced m4.
  const std::pair<std::string_view, std::string_view> guns[] = {
      {"actor_ally_blackkit_winchester_mp5sd", "winchester1200:"},
      {"actor_ally_blackkit_m4grenadier_mp5sd", "m4:gl"},
      {"actor_ally_blackkit_mp5sd", "mp5:silencer"},
      {"actor_ally_blackkit", "m4:silencer"}};
  for (const auto& [cls, spec] : guns) EXPECT_EQ(figure_weapon_spec(cls), spec) << cls;
}

// The sample map's hub figures wear the soldiers' look on their bodies, as
// the match's soldiers do.
TEST(HubFigures, BodiesWearTheSoldiersLook) {
  eng::World w;
  w.init_resource<gunmodel::WorldCamos>();
  w.init_resource<eng::Assets<eng::Mesh>>();
  w.init_resource<eng::Assets<eng::StandardMaterial>>();
  w.init_resource<eng::Assets<eng::Image>>();
  w.init_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>();
  w.init_resource<Headquarters>();
  // The map's zone goes in first because hub_map_entities reads the front zone of the list.
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  for (const auto& image : {sample_install::map_zone_image(), sample_install::common_mp_zone_image()}) {
    auto zone = drelk::drelk_read_zone(image);
    ASSERT_TRUE(zone) << zone.error().to_string();
    zones->push_back(std::move(*zone));
  }
  w.insert_resource(content::new_model_spawn_ctx(zones, nullptr));
  spawn_hub_figures(w);
  w.apply_commands();
  std::size_t figures = 0;
  for (auto [e, name] : w.query<const eng::Name>(eng::With<HqFigure>{})) {
    ++figures;
    std::size_t worn = 0;
    // The mark sits on mesh entities, which may hang several parents below the figure, so each
    // marked mesh is followed upwards until it meets this figure or an entity without a parent.
    for (auto [m, parent] : w.query<const eng::ChildOf>(eng::With<character_look::Worn>{}))
      for (eng::Entity up = parent.parent; w.is_alive(up);) {
        if (up == e) {
          ++worn;
          break;
        }
        const auto* next = w.get<eng::ChildOf>(up);
        if (!next) break;
        up = next->parent;
      }
    EXPECT_GT(worn, 0u) << name.value << ": no mesh wears the look";
  }
  // Without this count the test would also pass when the query finds no figure at all.
  EXPECT_EQ(figures, 3u);
}

}  // namespace
}  // namespace hq::ambient
