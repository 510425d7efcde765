#include "game/props/props.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace props {
namespace {

drelk::MapEntity ent(std::initializer_list<std::pair<const std::string, std::string>> kv) { return kv; }

bool removes_crate_at_100(std::string_view model, const std::array<float, 3>& o) {
  return model == "crate" && o[0] == 100.0f;
}

TEST(PropEntities, WhichEntitiesArePropsInMatchesAndInTheCampaign) {
  struct Case {
    const char* what;
    drelk::MapEntity e;
    bool match, campaign;
  };
  const Case cases[] = {
      {"plain", ent({{"classname", "script_model"}, {"model", "crate"}, {"origin", "1 2 3"}}), true, true},
      {"other class", ent({{"classname", "misc_model"}, {"model", "crate"}, {"origin", "1 2 3"}}), false, false},
      {"no model", ent({{"classname", "script_model"}, {"origin", "1 2 3"}}), false, false},
      {"empty model", ent({{"classname", "script_model"}, {"model", ""}, {"origin", "1 2 3"}}), false, false},
      {"brush model", ent({{"classname", "script_model"}, {"model", "*7"}, {"origin", "1 2 3"}}), false, false},
      {"fx", ent({{"classname", "script_model"}, {"model", "fx"}, {"origin", "1 2 3"}}), false, false},
      {"game object, empty",
       ent({{"classname", "script_model"}, {"model", "crate"}, {"origin", "1 2 3"}, {"script_gameobjectname", ""}}),
       false, false},
      {"exploder",
       ent({{"classname", "script_model"}, {"model", "crate"}, {"origin", "1 2 3"}, {"targetname", "exploder"}}),
       false, false},
      {"pickup",
       ent({{"classname", "script_model"}, {"model", "crate"}, {"origin", "1 2 3"}, {"targetname", "oldschool_pickup"}}),
       false, false},
      {"named door",
       ent({{"classname", "script_model"}, {"model", "crate"}, {"origin", "1 2 3"}, {"targetname", "door1"}}), true,
       false},
      {"objective model", ent({{"classname", "script_model"}, {"model", "Mil_Radio_OBJ"}, {"origin", "1 2 3"}}), true,
       false},
      {"short obj", ent({{"classname", "script_model"}, {"model", "obj"}, {"origin", "1 2 3"}}), true, true},
      {"bad origin", ent({{"classname", "script_model"}, {"model", "crate"}, {"origin", "1 two 3"}}), false, false},
      {"no origin", ent({{"classname", "script_model"}, {"model", "crate"}}), false, false},
      {"layout removes", ent({{"classname", "script_model"}, {"model", "crate"}, {"origin", "100 0 0"}}), false,
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prop_from_entity(c.e, false, &removes_crate_at_100).has_value(), c.match) << c.what;
    EXPECT_EQ(prop_from_entity(c.e, true, &removes_crate_at_100).has_value(), c.campaign) << c.what;
  }
}

TEST(PropEntities, ScaleAndPlacement) {
  struct Case {
    const char* scale;
    float expect;
  };
  for (const Case c : {Case{"abc", 1.0f}, Case{"2", 2.0f}, Case{"", 1.0f}}) {
    auto e = ent({{"classname", "script_model"}, {"model", "crate"}, {"origin", "100 200 300"}});
    if (*c.scale) e["modelscale"] = c.scale;
    const auto p = prop_from_entity(e, false, nullptr);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->scale, c.expect) << c.scale;
    EXPECT_NEAR(p->translation.x, 2.54f, 1e-5f);
    EXPECT_NEAR(p->translation.y, 7.62f, 1e-5f);
    EXPECT_NEAR(p->translation.z, -5.08f, 1e-5f);
  }
}

TEST(PropBatches, CellsAndProbes) {
  EXPECT_EQ(prop_cell({10.0f, 0, 0}), prop_cell({20.0f, 0, 0}));
  EXPECT_NE(prop_cell({31.9f, 0, 0}), prop_cell({32.1f, 0, 0}));
  EXPECT_EQ(prop_cell({-0.1f, 0, 0}).x, -1);
  EXPECT_EQ(prop_cell({std::nanf(""), 1e38f, -1e38f}), glm::ivec3(0, INT32_MAX, INT32_MIN));
  std::vector<world::MapProbe> probes(3);
  probes[0].origin = {-1, 0, 0};
  probes[1].origin = {1, 0, 0};
  probes[2].origin = {0, 5, 0};
  EXPECT_EQ(nearest_probe({}, {0, 0, 0}), std::nullopt);
  EXPECT_EQ(nearest_probe(std::span(probes).subspan(2), {100, 0, 0}), 2u - 2u);  // the only one
  EXPECT_EQ(nearest_probe(probes, {0, 0, 0}), 0u);  // equal distance: the first listed
  EXPECT_EQ(nearest_probe(probes, {0.5f, 0, 0}), 1u);
}

eng::Mesh quad(bool colours, bool indices) {
  eng::Mesh m;
  m.positions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  m.normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
  m.uv0 = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  if (colours) m.colors.assign(4, glm::vec4(1));
  if (indices) m.indices = std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3};
  return m;
}

TEST(PropMerge, OffsetsTransformsAndOptionalAttributes) {
  eng::Assets<eng::Mesh> meshes;
  const auto a = meshes.add(quad(true, true));
  const auto no_colour = meshes.add(quad(false, false));
  Instance turned{a, glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0)), {10, 0, 0}, glm::vec3(2.0f)};
  Instance plain{a, {1, 0, 0, 0}, {0, 0, 0}, glm::vec3(1.0f)};
  const std::vector<Instance> two = {turned, plain};
  const auto merged = xmodel_surface_mesh(two, meshes);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->positions.size(), 8u);
  const auto& idx = std::get<std::vector<std::uint32_t>>(merged->indices);
  ASSERT_EQ(idx.size(), 12u);
  EXPECT_EQ(idx[6], 4u);
  EXPECT_EQ(idx[11], 7u);
  // (1, 0, 0) scaled by 2, turned 90 degrees about y, moved by (10, 0, 0).
  EXPECT_NEAR(merged->positions[0].x, 10.0f, 1e-5f);
  EXPECT_NEAR(merged->positions[0].z, -2.0f, 1e-5f);
  EXPECT_NEAR(merged->normals[0].z, -1.0f, 1e-5f);  // turned, not rescaled
  EXPECT_EQ(merged->colors.size(), 8u);
  // One source without colours: none merged; without indices: sequential.
  const std::vector<Instance> mixed = {plain, Instance{no_colour, {1, 0, 0, 0}, {0, 0, 0}, glm::vec3(1)}};
  const auto m2 = xmodel_surface_mesh(mixed, meshes);
  ASSERT_TRUE(m2);
  EXPECT_TRUE(m2->colors.empty());
  const auto& idx2 = std::get<std::vector<std::uint32_t>>(m2->indices);
  EXPECT_EQ(std::vector<std::uint32_t>(idx2.begin() + 6, idx2.end()), (std::vector<std::uint32_t>{4, 5, 6, 7}));
}

TEST(PropMerge, UnmergeableSources) {
  eng::Assets<eng::Mesh> meshes;
  eng::Mesh no_normals = quad(false, true);
  no_normals.normals.clear();
  const auto bad = meshes.add(std::move(no_normals));
  const auto empty = meshes.add(eng::Mesh{});
  const auto good = meshes.add(quad(false, true));
  const auto gone = meshes.add(quad(false, true));
  const eng::AssetId gone_id = gone.id();
  meshes.remove(gone_id);
  for (const auto& h : {bad, empty, gone}) {
    const std::vector<Instance> list = {Instance{good}, Instance{h}};
    EXPECT_FALSE(xmodel_surface_mesh(list, meshes).has_value());
  }
  EXPECT_FALSE(xmodel_surface_mesh({}, meshes).has_value());
}

TEST(PropMaterials, ProbeFillWithAndWithoutLocalProbes) {
  world::MapProbe probe;
  probe.origin = {1, 2, 3};
  probe.last_mip = 7;
  const auto off = model_material_fill(std::nullopt, &probe, false);
  EXPECT_EQ(off.probe, glm::vec4(0));
  EXPECT_EQ(off.probe_center, glm::vec4(0));
  EXPECT_FALSE(off.reflection_probe.has_value());
  const auto on = model_material_fill(std::nullopt, &probe, true);
  EXPECT_EQ(on.probe, glm::vec4(1, 7, 0, 0));
  EXPECT_EQ(on.probe_center, glm::vec4(1, 2, 3, 2));
  eng::Assets<eng::Image> images;
  const auto cube = images.add(eng::Image{});
  EXPECT_EQ(model_material_fill(cube, nullptr, true).probe, glm::vec4(0, 0, 1, 0));
}

TEST(PropReport, Lines) {
  EXPECT_EQ(props_report(312, 57, 3), "props: 312 map props (57 batches), 3 models not found");
  EXPECT_EQ(props_report(0, 0, 0), "props: 0 map props (0 batches)");
}

}  // namespace
}  // namespace props
