/*
 * Checks the path from a map entity to a drawn prop on the CPU side, without rendering a frame.
 * Entities are filtered and converted to engine placement, positions are sorted into cells, meshes
 * are merged, and batches are spawned to see which material they end up with. The material tests
 * share a fixture whose asset stores outlive the short-lived world of each spawn, so handles read
 * back from a world can still be looked up afterwards. Fixture models have to be resolved before
 * their batches are built, because that supplies the mesh and material handles.
 */
#include "game/props/props.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "game/content/editor_models.hpp"
#include "game/props/props_test_support.hpp"
#include "game/ssr/ssr.hpp"
#include "game/wet/wet.hpp"
#include "game/world/surface_detail.hpp"
#include "game/world/world_params.hpp"

namespace props {
namespace {

// The braced pairs convert to a map entity on return, so a table row can spell out its entity
// inline.
drelk::MapEntity ent(std::initializer_list<drelk::MapEntity::Pair> kv) { return kv; }

// Stands in for the map layout. The exact comparison with 100 works because the predicate gets the
// origin in map units as written in the entity; after conversion to metres the same x would be
// 2.54.
bool removes_crate_at_100(std::string_view model, const std::array<float, 3>& o) {
  return model == "crate" && o[0] == 100.0f;
}

// Each row is tried twice, once as a match and once as a campaign mission, since some entities are
// props in one and not in the other.
TEST(PropEntities, WhichEntitiesArePropsInMatchesAndInTheCampaign) {
  struct Case {
    const char* what;
    drelk::MapEntity e;
    bool match, campaign;
  };
  // Only the named door and the objective model differ between the two columns: both are props in
  // a match and left out in the campaign. The game object row has an empty value, so the key's
  // presence alone rules the entity out. The bare name "obj" stays a prop in both, unlike a name
  // ending in "_OBJ".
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
    // The removal predicate is passed for every row, so the rows expected to be props also prove
    // that a crate at another origin is kept.
    EXPECT_EQ(prop_from_entity(c.e, false, &removes_crate_at_100).has_value(), c.match) << c.what;
    EXPECT_EQ(prop_from_entity(c.e, true, &removes_crate_at_100).has_value(), c.campaign) << c.what;
  }
}

// Map units are inches with z up, the engine uses metres with y up. The origin (100, 200, 300)
// becomes (2.54, 7.62, -5.08): x stays, map z turns into y, and map y turns into negative z.
TEST(PropEntities, ScaleAndPlacement) {
  struct Case {
    const char* scale;
    float expect;
  };
  // Text that is not a number falls back to scale 1 and does not reject the entity, whereas a bad
  // origin does reject it.
  for (const Case c : {Case{"abc", 1.0f}, Case{"2", 2.0f}, Case{"", 1.0f}}) {
    auto e = ent({{"classname", "script_model"}, {"model", "crate"}, {"origin", "100 200 300"}});
    // The empty string here means that the key is left out, so the last case covers a missing
    // modelscale and not an empty one.
    if (*c.scale) e["modelscale"] = c.scale;
    // A null predicate becomes an empty std::function. Calling one throws, so this also checks
    // that a caller without a layout can pass nothing.
    const auto p = prop_from_entity(e, false, nullptr);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->scale, c.expect) << c.scale;
    EXPECT_NEAR(p->translation.x, 2.54f, 1e-5f);
    EXPECT_NEAR(p->translation.y, 7.62f, 1e-5f);
    EXPECT_NEAR(p->translation.z, -5.08f, 1e-5f);
  }
}

// With 32 m cells, x = 10 and x = 20 both fall in cell 0, while 31.9 and 32.1 fall in cells 0 and
// 1.
TEST(PropBatches, CellsAndProbes) {
  EXPECT_EQ(prop_cell({10.0f, 0, 0}), prop_cell({20.0f, 0, 0}));
  EXPECT_NE(prop_cell({31.9f, 0, 0}), prop_cell({32.1f, 0, 0}));
  // Rounding goes down, not towards zero: -0.1 / 32 floors to -1. Truncation would give 0 and make
  // the cell at the origin twice as wide.
  EXPECT_EQ(prop_cell({-0.1f, 0, 0}).x, -1);
  // Converting a float that is not a number or out of range to int is undefined in C++, so these
  // inputs need explicit handling before the cast.
  EXPECT_EQ(prop_cell({std::nanf(""), 1e38f, -1e38f}), glm::ivec3(0, INT32_MAX, INT32_MIN));
  std::vector<world::MapProbe> probes(3);
  probes[0].origin = {-1, 0, 0};
  probes[1].origin = {1, 0, 0};
  probes[2].origin = {0, 5, 0};
  EXPECT_EQ(model_material::nearest_probe({}, {0, 0, 0}), std::nullopt);
  // The index counts within the span that was passed, so the third probe is reported as 0 here.
  EXPECT_EQ(model_material::nearest_probe(std::span(probes).subspan(2), {100, 0, 0}), 2u - 2u);  // the only one
  EXPECT_EQ(model_material::nearest_probe(probes, {0, 0, 0}), 0u);  // equal distance: the first listed
  EXPECT_EQ(model_material::nearest_probe(probes, {0.5f, 0, 0}), 1u);
}

// Two triangles sharing the edge between vertices 1 and 2. Vertex 0 and all normals point along
// +x, so a turn about y shows up in both, and the 16-bit indices let the merge test see them
// widened.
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
  // The turned copy comes first, so vertices 0 to 3 and indices 0 to 5 of the result belong to it
  // and the rest to the plain copy.
  const std::vector<Instance> two = {turned, plain};
  const auto merged = xmodel_surface_mesh(two, meshes);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->positions.size(), 8u);
  // std::get throws unless the merged indices are 32-bit, even though both sources hold 16-bit
  // ones.
  const auto& idx = std::get<std::vector<std::uint32_t>>(merged->indices);
  ASSERT_EQ(idx.size(), 12u);
  // The second copy's indices are shifted by the four vertices before it: its first, 0, becomes 4
  // and its last, 3, becomes 7.
  EXPECT_EQ(idx[6], 4u);
  EXPECT_EQ(idx[11], 7u);
  // (1, 0, 0) scaled by 2, turned 90 degrees about y, moved by (10, 0, 0).
  EXPECT_NEAR(merged->positions[0].x, 10.0f, 1e-5f);
  // Step by step: (1, 0, 0) scales to (2, 0, 0), turns to (0, 0, -2), then moves to (10, 0, -2).
  // Moving before turning would give another point.
  EXPECT_NEAR(merged->positions[0].z, -2.0f, 1e-5f);
  EXPECT_NEAR(merged->normals[0].z, -1.0f, 1e-5f);  // turned, not rescaled
  EXPECT_EQ(merged->colors.size(), 8u);
  // One source without colours: none merged; without indices: sequential.
  const std::vector<Instance> mixed = {plain, Instance{no_colour, {1, 0, 0, 0}, {0, 0, 0}, glm::vec3(1)}};
  const auto m2 = xmodel_surface_mesh(mixed, meshes);
  ASSERT_TRUE(m2);
  EXPECT_TRUE(m2->colors.empty());
  const auto& idx2 = std::get<std::vector<std::uint32_t>>(m2->indices);
  // The first six entries are the indexed quad's. The source without indices counts its own
  // vertices 0 to 3, offset by 4.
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
  // The id is taken and the mesh removed while the handle is kept, which gives a handle whose mesh
  // can no longer be found.
  const eng::AssetId gone_id = gone.id();
  meshes.remove(gone_id);
  // Each bad source follows a good one, so a single unusable mesh must refuse the whole merge and
  // not just be skipped.
  for (const auto& h : {bad, empty, gone}) {
    const std::vector<Instance> list = {Instance{good}, Instance{h}};
    EXPECT_FALSE(xmodel_surface_mesh(list, meshes).has_value());
  }
  // No instances means no indices, which counts as nothing to merge.
  EXPECT_FALSE(xmodel_surface_mesh({}, meshes).has_value());
}

TEST(PropMaterials, ProbeFillWithAndWithoutLocalProbes) {
  world::MapProbe probe;
  probe.origin = {1, 2, 3};
  probe.last_mip = 7;
  // The probe is supplied but local probes are switched off, so it must leave no trace in the
  // fill.
  const auto off = model_material::model_material_fill(std::nullopt, &probe, false);
  EXPECT_EQ(off.probe, glm::vec4(0));
  EXPECT_EQ(off.probe_center, glm::vec4(0));
  EXPECT_FALSE(off.reflection_probe.has_value());
  const auto on = model_material::model_material_fill(std::nullopt, &probe, true);
  // The first component marks a probe in use and the second carries its last mip, here 7.
  EXPECT_EQ(on.probe, glm::vec4(1, 7, 0, 0));
  EXPECT_EQ(on.probe_center, glm::vec4(1, 2, 3, 2));
  eng::Assets<eng::Image> images;
  const auto cube = images.add(eng::Image{});
  // With local probes on but none given, the cube takes over: the first component stays 0 and the
  // third becomes 1.
  EXPECT_EQ(model_material::model_material_fill(cube, nullptr, true).probe, glm::vec4(0, 0, 1, 0));
}

// The two fixture models' batches with each material setup, spawned into a
// bare world; the entities' materials are read back by batch order.
struct BatchFixture {
  eng::Assets<eng::Mesh> meshes;
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<eng::Image> images;
  eng::Assets<world::WorldMaterial> world_materials;
  eng::Assets<eng::SkinnedMeshInverseBindposes> bindposes;
  test::PropMaps maps;
  // Members initialise in declaration order, and this initialiser uses images and maps, so both
  // must stay declared above it.
  content::Content content = test::prop_content(images, maps);
  eng::Handle<eng::Image> cube = images.add(eng::Image{});
  std::vector<world::MapProbe> probes;

  // The probes sit 100 m apart with different last mips, 5 and 3, so a test can tell from the
  // parameters which one a material took.
  BatchFixture() {
    probes.resize(2);
    probes[0].origin = {0, 0, 0};
    probes[0].texture = images.add(eng::Image{});
    probes[0].last_mip = 5;
    probes[1].origin = {100, 0, 0};
    probes[1].texture = images.add(eng::Image{});
    probes[1].last_mip = 3;
  }
  // Resolving also puts the converted material in the content's cache, which is where the later
  // lookup from handle to zone material finds it.
  models::ModelPart part(const char* model) {
    auto parts = content::resolve_editor_model(content, model, {meshes, materials, images, bindposes, {}});
    EXPECT_TRUE(parts && parts->size() == 1u) << model;
    return parts ? parts->front() : models::ModelPart{};
  }
  // Per batch: the world material it draws with, or none with its standard
  // material (checked to be the batch's own).
  std::vector<std::optional<world::WorldMaterialHandle>> spawn(std::span<const PropBatch> batches,
                                                               const PropMaterialSetup& setup, bool with_store = true) {
    eng::World w;
    auto cmds = w.commands();
    const eng::Entity root = cmds.spawn(eng::Name{"map props"}).id();
    const std::size_t n = spawn_prop_batches(cmds, root, content,
                                             {meshes, materials, images, with_store ? &world_materials : nullptr, {}},
                                             batches, probes, setup);
    // Commands are deferred, so the query below finds the spawned entities only once they are
    // applied.
    w.apply_commands();
    // One entity per batch holds only while every batch merges; one that does not would be counted
    // once per instance.
    EXPECT_EQ(n, batches.size());
    std::vector<std::optional<world::WorldMaterialHandle>> out;
    std::size_t i = 0;
    for (auto [e, name] : w.query<eng::Name>()) {
      // Skips the root, which has a name too. The counter advances only on batch entities, so it
      // follows the batch list as long as the query returns them in spawn order.
      if (name.value != "map props batch") continue;
      EXPECT_LT(i, batches.size());
      if (i >= batches.size()) break;
      const auto* ext = w.get<eng::ExtendedMaterial3d>(e);
      const auto* std_mat = w.get<eng::MeshMaterial3d>(e);
      // The two null tests must differ, so an entity with both materials fails just like one with
      // neither.
      EXPECT_NE(ext == nullptr, std_mat == nullptr) << "batch " << i << ": one material";
      if (std_mat) {
        EXPECT_EQ(std_mat->material.id(), batches[i].material.id()) << "batch " << i;
      }
      out.push_back(ext ? std::optional(ext->material) : std::nullopt);
      ++i;
    }
    EXPECT_EQ(out.size(), batches.size());
    return out;
  }
  // A missing material is reported as a failure, then an empty one is returned so that the
  // caller's remaining checks can still run.
  const world::WorldMaterial& get(const world::WorldMaterialHandle& h) {
    const auto* m = world_materials.get(h.id());
    EXPECT_NE(m, nullptr);
    static const world::WorldMaterial none{};
    return m ? *m : none;
  }
};

// A batch of one unrotated, unscaled instance, so the position alone decides which probe is
// nearest.
PropBatch batch_at(const models::ModelPart& part, glm::vec3 at) {
  return PropBatch{part.material, {Instance{part.mesh, {1, 0, 0, 0}, at, glm::vec3(1)}}};
}

TEST(PropMaterials, MaterialRefOfHandleScansTheContentCache) {
  BatchFixture f;
  const auto crate = f.part("test_crate"), plain = f.part("test_plain");
  const auto crate_ref = material_ref_of_handle(f.content, crate.material.id());
  const auto plain_ref = material_ref_of_handle(f.content, plain.material.id());
  ASSERT_TRUE(crate_ref && plain_ref);
  EXPECT_NE(*crate_ref, *plain_ref);
  // The pair found is itself the cache key, so looking it up must lead back to the same handle.
  EXPECT_EQ(f.content.material_cache.at(*crate_ref).material->id(), crate.material.id());
  // A standard material no zone material was converted to.
  EXPECT_FALSE(material_ref_of_handle(f.content, f.materials.add(eng::StandardMaterial{}).id()));
}

// Detail materials: the zone material's maps, class and the nearest probe,
// one material per (material, probe); a material of no zone stays standard.
TEST(PropMaterials, DetailMaterialsPerMaterialAndProbe) {
  BatchFixture f;
  const auto crate = f.part("test_crate"), plain = f.part("test_plain");
  eng::StandardMaterial loose_base;
  loose_base.base_color = {1, 0, 0, 1};
  // Shares the crate's mesh, so a different outcome for this batch can only come from its
  // material.
  const models::ModelPart loose{crate.mesh, f.materials.add(loose_base)};
  // Batch 1 lies in cell 1 along z (40 / 32), yet is about 40 m from probe 0 and over 100 m from
  // probe 1. Batch 2 is about 10 m from probe 1.
  const std::vector<PropBatch> batches = {
      batch_at(crate, {0, 0, 0}),    // 0: probe 0
      batch_at(crate, {2, 0, 40}),   // 1: another cell, still probe 0
      batch_at(crate, {90, 0, 0}),   // 2: probe 1
      batch_at(plain, {0, 0, 0}),    // 3: no maps
      batch_at(loose, {0, 0, 0}),    // 4: from no zone material
  };
  const auto got = f.spawn(batches, {false, true, f.cube, {}});
  ASSERT_EQ(got.size(), batches.size());
  ASSERT_TRUE(got[0] && got[1] && got[2] && got[3]);
  EXPECT_FALSE(got[4]) << "a material of no zone keeps its standard material";
  EXPECT_EQ(got[0]->id(), got[1]->id()) << "the same material and probe share one material";
  EXPECT_NE(got[0]->id(), got[2]->id()) << "another probe, another material";
  EXPECT_NE(got[0]->id(), got[3]->id());

  const world::WorldMaterial& crate_mat = f.get(*got[0]);
  const world::WorldParams p = world::world_params_of(crate_mat);
  EXPECT_EQ(p.flags, glm::vec4(1, 1, 0, 3000)) << "normal and specular maps";
  EXPECT_EQ(p.probe.x, 1.0f);
  EXPECT_EQ(p.probe.y, 5.0f) << "probe 0's last mip";
  EXPECT_EQ(p.surface.x, 4.0f) << "class of surface bits 0b1000";
  // Stops the test before slots 0 to 3 are indexed below: 0 holds the normal map, 1 the specular
  // map and 3 the reflection cube.
  ASSERT_GE(crate_mat.textures.size(), 4u);
  EXPECT_EQ(crate_mat.textures[0].image.asset.id(), f.maps.normal.id());
  EXPECT_EQ(crate_mat.textures[1].image.asset.id(), f.maps.specular.id());
  EXPECT_EQ(crate_mat.textures[3].image.asset.id(), f.probes[0].texture.id());
  EXPECT_EQ(crate_mat.standard.base_color, f.materials.get(crate.material.id())->base_color);
  EXPECT_EQ(world::world_params_of(f.get(*got[2])).probe.y, 3.0f);
  EXPECT_EQ(f.get(*got[2]).textures[3].image.asset.id(), f.probes[1].texture.id());

  const world::WorldParams plain_p = world::world_params_of(f.get(*got[3]));
  EXPECT_EQ(plain_p.flags, glm::vec4(0, 0, 0, 3000));
  EXPECT_EQ(plain_p.surface.x, 0.0f);

  // Without probes the map's cube stands in.
  f.probes.clear();
  // The setup still asks for detail, so the material is built as before and only its reflection
  // source changes from probe to cube.
  const auto no_probe = f.spawn(std::span(batches).first(1), {false, true, f.cube, {}});
  ASSERT_TRUE(no_probe[0]);
  EXPECT_EQ(world::world_params_of(f.get(*no_probe[0])).probe, glm::vec4(0, 0, 1, 0));
  EXPECT_EQ(f.get(*no_probe[0]).textures[3].image.asset.id(), f.cube.id());
}

// Which material each batch gets under the switches.
TEST(PropMaterials, SwitchesChooseTheMaterials) {
  BatchFixture f;
  const auto crate = f.part("test_crate");
  const std::vector<PropBatch> batches = {batch_at(crate, {0, 0, 0})};
  enum class Want { Standard, Detail, Wet };
  struct Case {
    const char* what;
    PropMaterialSetup setup;
    bool store;
    Want want;
  };
  // The first two setup values are wet and detail. Wet is decided first, and without a store
  // neither matters.
  const Case cases[] = {
      {"both off: the surface's standard material", {false, false, f.cube, {}}, true, Want::Standard},
      {"prop materials on: detail", {false, true, f.cube, {}}, true, Want::Detail},
      {"wet props win over detail", {true, true, f.cube, {}}, true, Want::Wet},
      {"wet props alone", {true, false, f.cube, {}}, true, Want::Wet},
      {"no world-material store: standard", {true, true, f.cube, {}}, false, Want::Standard},
  };
  for (const Case& c : cases) {
    const auto got = f.spawn(batches, c.setup, c.store);
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].has_value(), c.want != Want::Standard) << c.what;
    // A batch with its standard material has no world parameters to read.
    if (!got[0]) continue;
    const world::WorldParams p = world::world_params_of(f.get(*got[0]));
    // The wet material carries no maps and no class; the detail one both.
    EXPECT_EQ(p.flags.x, c.want == Want::Detail ? 1.0f : 0.0f) << c.what;
    EXPECT_EQ(p.surface.x, c.want == Want::Detail ? 4.0f : 0.0f) << c.what;
  }
}

// Once the weather's wet map and the SSR source image exist, both kinds of
// model material bind them.
TEST(PropMaterials, SharedMapsAreBound) {
  eng::App app;
  app.insert_resource(eng::Assets<eng::Image>{});
  app.add_plugin<wet::WetPlugin>();
  app.add_plugin<ssr::SsrPlugin>();
  const auto wet_map = wet::wet_map_handle(app.world());
  const auto history = ssr::ssr_source_image(app.world());
  ASSERT_TRUE(wet_map && history);
  // The test never fills this resource itself, so the images expected in slots 5 and 6 got there
  // while the app was set up.
  const auto& shared = app.world().resource<world::SharedSurfaceMaps>();
  eng::Assets<world::WorldMaterial> store;
  // Both materials are built with next to no input, which shows that the shared slots are bound
  // even without a probe or maps.
  const auto prop = model_material::model_material_add(nullptr, std::nullopt, nullptr, store, shared);
  const auto detail =
      world::surface_detail_material({}, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, store, shared, false, true);
  for (const auto& h : {prop, detail}) {
    const world::WorldMaterial* m = store.get(h.id());
    ASSERT_NE(m, nullptr);
    ASSERT_GE(m->textures.size(), 7u);
    EXPECT_EQ(m->textures[5].image.asset.id(), wet_map->id());
    EXPECT_EQ(m->textures[6].image.asset.id(), history->id());
  }
}

// The clause about models not found is dropped when there are none, while the prop and batch
// counts are printed even at zero.
TEST(PropReport, Lines) {
  EXPECT_EQ(props_report(312, 57, 3), "props: 312 map props (57 batches), 3 models not found");
  EXPECT_EQ(props_report(0, 0, 0), "props: 0 map props (0 batches)");
}

}  // namespace
}  // namespace props
