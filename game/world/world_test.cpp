// World loading: the pure rules (grouping, probe merge, vertex conversion,
// material parameters, sun), the load's stages on the sample map, and its
// failure texts.
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include <fstream>
#include <set>

#include "base/debug_text.hpp"
#include "drelk/fastfile/fastfile.hpp"
#include "drelk/install/paths.hpp"
#include "drelk/qzd/archive.hpp"
#include "engine/core/app.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/render/cells.hpp"
#include "engine/render/post/components.hpp"
#include "engine/physics/plugin.hpp"
#include "engine/render/render_plugin.hpp"
#include "engine/render/shader.hpp"
#include "game/collision/brush_collision.hpp"
#include "game/collision/layers.hpp"
#include "game/content/content.hpp"
#include "game/content/material.hpp"
#include "game/content/zone_routines.hpp"
#include "game/settings/settings.hpp"
#include "game/fixture_lights/fixture_lights.hpp"
#include "game/props/props.hpp"
#include "game/material_class/material_class.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/showcase_shadows/showcase_shadows.hpp"
#include "game/state/current_map.hpp"
#include "game/state/match_config.hpp"
#include "game/state/per_map.hpp"
#include "game/state/state.hpp"
#include "game/tune/map_look.hpp"
#include "game/world/brush_models.hpp"
#include "game/world/build_world.hpp"
#include "game/world/layout_removal.hpp"
#include "game/world/load_data.hpp"
#include "game/world/parallax.hpp"
#include "game/world/records.hpp"
#include "game/world/static_models.hpp"
#include "game/world/world.hpp"
#include "game/world/world_material.hpp"
#include "game/world/world_params.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "testing/scoped_env.hpp"
#include "testing/log_capture.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/tosvik/sample_map.hpp"

namespace world {
namespace {

namespace fs = std::filesystem;

using ::testing::ScopedEnv;

// Collects the log lines written while it lives (through a file layer).
// The plugins that load the sample map's world from the front end.
void add_sample_map_world(eng::App& app) {
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin(state::StatePlugin(GameState::Frontend));
  app.add_plugin<WorldPlugin>();
  // The records the load's builders fill beside the stores (the character
  // looks, in a higher layer, insert the materials' in the game).
  app.add_plugin<mesh_bounds::MeshBoundsPlugin>();
  app.init_resource<content::MaterialInfos>();
  app.insert_resource(state::SelectedMap{sample_install::kMapKey});
}


// ---- Pure rules ----

drelk::WorldSurface surface(std::uint32_t material, std::uint8_t lightmap, std::uint8_t probe, std::uint16_t tris,
                            std::uint8_t light = 0) {
  drelk::WorldSurface s;
  s.material.index = material;
  s.lightmap_index = lightmap;
  s.reflection_probe_index = probe;
  s.primary_light_index = light;
  s.tri_count = tris;
  return s;
}

TEST(WorldGroups, ProbeMergeKeepsTheProbeWithMostTrianglesAndTheGreaterOnATie) {
  drelk::GfxWorldAsset gfx;
  gfx.models = {{}};
  gfx.models[0].surface_count = 5;
  // Material 7, lightmap 0, probes 2, 3, 3 with 10, 4, 6 triangles; material 8 alone.
  gfx.surfaces = {surface(7, 0, 2, 10), surface(7, 0, 3, 4), surface(7, 0, 3, 6), surface(8, 1, 1, 3),
                  surface(7, 0, 2, 1, 9)};
  const auto owners = surface_brush_models(gfx);
  const auto places = world_brush_placements(drelk::Zone{}, gfx);
  // With world lights off the primary light does not split groups.
  SurfaceGroups split = group_world_surfaces(gfx, owners, places, false);
  EXPECT_EQ(split.size(), 3u);
  SurfaceGroups merged = merge_probe_groups(gfx, split);
  ASSERT_EQ(merged.size(), 2u);
  // 11 against 10: probe 2 wins; without the fifth surface the tie goes to 3.
  ASSERT_TRUE(merged.contains({7, 0, 2, 0}));
  EXPECT_EQ(merged.at({7, 0, 2, 0}).size(), 4u);
  gfx.surfaces.pop_back();
  merged = merge_probe_groups(gfx, group_world_surfaces(gfx, surface_brush_models(gfx), places, false));
  EXPECT_TRUE(merged.contains({7, 0, 3, 0}));
  // World lights on: the fifth surface's primary light keeps it apart.
  gfx.surfaces.push_back(surface(7, 0, 2, 1, 9));
  EXPECT_EQ(group_world_surfaces(gfx, surface_brush_models(gfx), places, true).size(), 4u);
}

TEST(WorldGroups, UnplacedBrushModelsAreNotDrawnAndOutOfRangeModelsOwnNothing) {
  drelk::GfxWorldAsset gfx;
  gfx.surfaces = {surface(1, 0, 0, 1), surface(2, 0, 0, 1), surface(3, 0, 0, 1)};
  gfx.models.resize(3);
  gfx.models[0] = {{}, {}, 1, 0};
  gfx.models[1] = {{}, {}, 2, 1};
  gfx.models[2] = {{}, {}, 4, 9};  // starts beyond the surfaces
  const auto owners = surface_brush_models(gfx);
  EXPECT_EQ(owners, (std::vector<std::uint16_t>{0, 1, 1}));
  // No entity places brush model 1: only the world's surface is grouped.
  const auto places = world_brush_placements(drelk::Zone{}, gfx);
  ASSERT_EQ(places.size(), 3u);
  EXPECT_TRUE(places[0] && !places[1]);
  EXPECT_EQ(group_world_surfaces(gfx, owners, places, false).size(), 1u);
}

TEST(BrushModels, NumbersAndKeptEntities) {
  struct Row {
    const char* model;
    std::optional<std::uint64_t> n;
  } const rows[] = {{"*0", 0}, {"*", std::nullopt}, {"*-3", std::nullopt}, {"*+12", 12}, {"*12 ", std::nullopt},
                    {"*+", std::nullopt}, {"*99999999999999999999", std::nullopt}, {"12", std::nullopt}};
  for (const Row& r : rows) EXPECT_EQ(brush_model_number(r.model), r.n) << r.model;
  drelk::MapEntity exploder{{"classname", "script_brushmodel"}, {"script_exploder", "1"}, {"targetname", "exploder"}};
  EXPECT_FALSE(brush_model_is_kept(exploder));
  exploder["targetname"] = "exploder2";
  EXPECT_TRUE(brush_model_is_kept(exploder));
  EXPECT_FALSE(brush_model_is_kept({{"script_gameobjectname", ""}}));
  // A multiplayer map keeps no brush model apart; the campaign collects them.
  std::vector<drelk::MapEntity> ents = {{{"classname", "script_brushmodel"}, {"model", "*4"}}, exploder};
  exploder["model"] = "*+5";
  ents.push_back(exploder);
  BrushModelSet set;
  collect_script_brush_models(ents, set);
  EXPECT_EQ(set, (BrushModelSet{4, 5}));
}

// The brush models that keep entities of their own: none in a plain match,
// the kept script brush models in a campaign mission, the hub's doors and
// targets while the hub runs; none at all with TARNWICK_STATIC_BRUSHES.
TEST(BrushModels, TheCampaignAndTheHubKeepTheirOwn) {
  std::vector<drelk::Zone> zones(1);
  zones[0].assets.push_back({0, drelk::MapEntsAsset{"maps/mp/test.d3dbsp",
                                                    "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*4\"\n}\n"
                                                    "{\n\"classname\" \"script_brushmodel\"\n\"model\" \"*3\"\n"
                                                    "\"targetname\" \"rifle_range_door\"\n}\n"}});
  struct Case {
    const char* what;
    BrushModelOwners owners;
    const char* static_brushes;  // TARNWICK_STATIC_BRUSHES; nullptr: unset
    BrushModelSet want;
  };
  const Case cases[] = {
      {"a plain match", {}, nullptr, {}},
      {"a campaign mission", {true, false}, nullptr, {3, 4}},
      {"the hub", {false, true}, nullptr, {3}},
      {"the hub with static brushes asked for", {false, true}, "", {}},
  };
  for (const Case& c : cases) {
    testing::ScopedEnv statics("TARNWICK_STATIC_BRUSHES", c.static_brushes);
    EXPECT_EQ(static_brush_models(zones, c.owners), c.want) << c.what;
  }
}

TEST(BrushModels, DynamicEntityPlacements) {
  drelk::ClipMapAsset clip;
  drelk::DynEntityDef turned;
  turned.brush_model = 3;
  turned.origin = {100, 0, 0};
  turned.quat = {0, 0, 0.70710678f, 0.70710678f};  // 90 degrees about Harnak's up
  drelk::DynEntityDef zero = turned;
  zero.brush_model = 4;
  zero.quat = {0, 0, 0, 0};
  drelk::DynEntityDef with_model = turned;
  with_model.model.index = 1;
  drelk::DynEntityDef no_brush;
  clip.dyn_entities = {turned, zero, with_model, no_brush};
  const auto places = dyn_entity_brush_placements(clip);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].brush_model, 3u);
  EXPECT_NEAR(places[0].position.x, 2.54f, 1e-5f);
  // Harnak's +x turned to +y is engine -z; Harnak's up is engine +y.
  const glm::vec3 x = places[0].rotation * glm::vec3(1, 0, 0);
  EXPECT_NEAR(x.z, -1.0f, 1e-5f);
  EXPECT_EQ(places[1].rotation, glm::quat(1, 0, 0, 0));
}

TEST(WorldMesh, VertexConversion) {
  drelk::GfxWorldAsset gfx;
  auto vertex = [](drelk::Vec3f p, std::uint32_t normal, std::array<std::uint8_t, 4> bgra) {
    drelk::WorldVertex v;
    v.position = p;
    v.normal = normal;
    v.tangent = 0x3F7F7FFEu;  // +x
    v.binormal_sign = -1;
    v.color = bgra;
    return v;
  };
  // Up (+z) packed as (127, 127, 254, 63); (127, 127, 127) has no length.
  gfx.vertices = {vertex({100, 0, 0}, 0x3FFE7F7Fu, {0, 0, 255, 255}), vertex({0, 100, 0}, 0x3F7F7F7Fu, {255, 0, 0, 0}),
                  vertex({0, 0, 100}, 0x3FFE7F7Fu, {0, 255, 0, 255})};
  gfx.indices = {0, 1, 2, 0, 1, 2};
  drelk::WorldSurface s = surface(0, 0, 0, 1);
  s.base_index = -4;  // read from index 0
  gfx.surfaces = {s};
  drelk::WorldSurface beyond = surface(0, 0, 0, 5);  // past the index array: skipped
  gfx.surfaces.push_back(beyond);
  const std::vector<std::uint16_t> owners = {0, 0};
  const std::vector<std::optional<Placement>> places = {Placement{}};
  const std::vector<std::size_t> list = {0, 0, 1};
  eng::Mesh m = world_group_mesh(gfx, list, owners, places);
  ASSERT_EQ(m.positions.size(), 3u);  // shared corners once
  EXPECT_EQ(m.index_count(), 6u);
  EXPECT_NEAR(m.positions[0].x, 2.54f, 1e-5f);
  EXPECT_NEAR(m.positions[1].z, -2.54f, 1e-5f);
  EXPECT_NEAR(m.positions[2].y, 2.54f, 1e-5f);
  EXPECT_NEAR(m.normals[0].y, 1.0f, 1e-5f);
  EXPECT_EQ(m.normals[1], glm::vec3(0));
  EXPECT_NEAR(m.tangents[0].x, 1.0f, 1e-5f);
  EXPECT_EQ(m.tangents[0].w, -1.0f);
  EXPECT_EQ(m.colors[0], glm::vec4(1, 0, 0, 1));  // bytes blue, green, red, alpha
  EXPECT_EQ(m.colors[1], glm::vec4(0, 0, 1, 0));
}

TEST(WorldParams, FlagsProbeClassAndFalloff) {
  ScopedEnv probe("TARNWICK_NOPROBE", nullptr);
  ScopedEnv norm("TARNWICK_PROBENORM", "00");
  drelk::MaterialAsset m;
  m.surface_type_bits = 0x10;
  m.constants = {{0, "falloffParms", {1, 2, 0, 4}}, {0, "falloffBeginColor", {0.5f, 0.5f, 0.5f, 1}}};
  WorldParamsInputs in;
  in.material = &m;
  in.technique_set = "wc_l_falloff";
  in.lightmap = true;
  in.probe_cube = true;
  in.probe_mips = 4;
  FilledWorldParams f = fill_world_params(in);
  EXPECT_EQ(f.params.flags, glm::vec4(0, 0, 1, 3000));
  EXPECT_EQ(f.params.probe, glm::vec4(1, 3, 0, 0));
  EXPECT_EQ(f.params.falloff_parms, glm::vec4(1, 2, 0, 4));
  EXPECT_EQ(f.params.falloff_begin, glm::vec4(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(f.params.falloff_end, glm::vec4(0));
  EXPECT_EQ(f.params.surface.x, 5.0f);
  EXPECT_EQ(f.params.probe_norm.y, 1.0f);  // only "0" turns it off
  // A distance falloff whose state bits are a doubled multiply.
  m.state_bits = {{0x39, 0}};
  WorldParams p;
  material_falloff_params(&m, "wc_distfalloff", p);
  EXPECT_EQ(p.dist_falloff, glm::vec4(1 / 0.0254f, 2, 2, 1));
  EXPECT_EQ(p.falloff_parms, glm::vec4(0));
  m.state_bits.clear();
  material_falloff_params(&m, "wc_distfalloff", p);
  EXPECT_EQ(p.dist_falloff.z, 1.0f);
  // No falloffParms: nothing at all.
  m.constants.pop_back();
  m.constants[0].name = "falloffParm";
  WorldParams none;
  material_falloff_params(&m, "wc_distfalloff", none);
  EXPECT_EQ(none.dist_falloff, glm::vec4(0));
  // Classes: lowest bit plus one, bit 31 alone is 28, none is 0.
  EXPECT_EQ(material_class_of(0x10), 5.0f);
  EXPECT_EQ(material_class_of(0x80000000u), 28.0f);
  EXPECT_EQ(material_class_of(0), 0.0f);
}

TEST(Sun, ModelsAndDirection) {
  SunInputs s{0.2f, 0.5f, 1.4f, {1.0f, 0.5f, 0.25f}};
  // x = 0.5 * 1.2 = 0.6, m = 0.6.
  EXPECT_NEAR(sun_illuminance(s, false, std::nullopt, false), 0.6f * 12000, 0.05f);
  EXPECT_NEAR(sun_illuminance(s, false, "NOW", false), 1.4f * 8000, 0.05f);
  EXPECT_NEAR(sun_illuminance(s, false, std::nullopt, true), 1.2f * 12000, 0.05f);
  EXPECT_NEAR(sun_illuminance(s, true, std::nullopt, false),
              (std::pow(0.9f, 2.2f) - 0.07074028f) * 9424.778f, 0.5f);
  EXPECT_TRUE(sun_model_is_harnak_value("Harnak"));
  EXPECT_FALSE(sun_model_is_harnak_value("harnak "));
  EXPECT_FALSE(sun_model_is_harnak_value(std::nullopt));
  // Straight down at pitch 90; the rotation turns -z onto the direction.
  const glm::vec3 d = sun_travel_direction(-90, 0);
  EXPECT_NEAR(d.y, -1.0f, 1e-5f);
  const glm::vec3 fwd = look_to_rotation(sun_travel_direction(-50, 30), {0, 1, 0}) * glm::vec3(0, 0, -1);
  EXPECT_NEAR(glm::dot(fwd, sun_travel_direction(-50, 30)), 1.0f, 1e-5f);
}

TEST(StaticModels, CullStepsAndCells) {
  EXPECT_EQ(static_cull_step(0), 0u);
  EXPECT_EQ(static_cull_step(300), 1u);
  EXPECT_EQ(static_cull_step(320), 1u);
  EXPECT_EQ(static_cull_step(700), 2u);
  EXPECT_EQ(static_cell({33, -1, 0}, 32), glm::ivec3(1, -1, 0));
  EXPECT_EQ(static_cell({5, 0, -5}, 0), glm::ivec3(std::numeric_limits<std::int32_t>::max(), 0,
                                                   std::numeric_limits<std::int32_t>::min()));
}

TEST(StaticModels, BatchPlacesRangesAndReportedFailures) {
  // The probe is looked up at the parts' mean, the merged mesh sits at its
  // bounding box's middle: one far part moves the first more than the second.
  std::vector<StaticPart> parts(3);
  parts[0].translation = {0, 0, 0};
  parts[1].translation = {2, 0, 0};
  parts[2].translation = {10, 4, -6};
  EXPECT_EQ(static_parts_centre(parts), glm::vec3(4, 4.0f / 3, -2));
  EXPECT_EQ(static_parts_centre({}), glm::vec3(0));
  const std::vector<glm::vec3> positions = {{0, 0, 0}, {2, 0, 0}, {10, 4, -6}};
  EXPECT_EQ(static_bounds_centre(positions), glm::vec3(5, 2, -3));
  EXPECT_EQ(static_bounds_centre({}), glm::vec3(0));

  EXPECT_FALSE(static_cull_range(0));
  EXPECT_EQ(static_cull_range(1), (eng::VisibilityRange{{0, 0}, {16, 32}, true}));
  EXPECT_EQ(static_cull_range(3), (eng::VisibilityRange{{0, 0}, {48, 64}, true}));

  struct Case {
    const char* technique;
    bool reported;
  } cases[] = {{"", true}, {"mc_l_sm_r0c0", true}, {"wc_shadowcaster", false}, {"shadowcaster_x", true}};
  for (const Case& c : cases) EXPECT_EQ(static_failure_reported(c.technique), c.reported) << c.technique;
}

// Parts merge into one mesh in the common frame; vertex colours and tangents
// come along only when every part has them (models with and without colours
// still share one shadow proxy); a part without normals or first texture
// coordinates, or missing from the store, gives none.
TEST(StaticModels, MergedPartsKeepTheAttributesAllHave) {
  eng::Assets<eng::Mesh> meshes;
  auto triangle = [](bool colours) {
    eng::Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m.uv0 = {{0, 0}, {1, 0}, {0, 1}};
    m.tangents = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    if (colours) m.colors = {glm::vec4(1), glm::vec4(1), glm::vec4(1)};
    m.indices = std::vector<std::uint32_t>{0, 1, 2};
    return m;
  };
  auto part = [&](eng::Mesh m, glm::vec3 at) {
    StaticPart p;
    p.mesh = meshes.add(std::move(m));
    p.translation = at;
    return p;
  };
  const StaticPart coloured = part(triangle(true), {0, 0, 0}), plain = part(triangle(false), {5, 0, 0});
  const auto both = merge_part_meshes(std::vector{coloured, plain}, meshes);
  ASSERT_TRUE(both) << "with colours and without";
  EXPECT_EQ(both->positions.size(), 6u);
  EXPECT_EQ(both->positions[3], glm::vec3(5, 0, 0));
  EXPECT_TRUE(both->colors.empty());
  EXPECT_EQ(both->tangents.size(), 6u);
  EXPECT_EQ(std::get<std::vector<std::uint32_t>>(both->indices), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  const auto coloured_only = merge_part_meshes(std::vector{coloured, coloured}, meshes);
  ASSERT_TRUE(coloured_only);
  EXPECT_EQ(coloured_only->colors.size(), 6u);

  eng::Mesh no_uv = triangle(false);
  no_uv.uv0.clear();
  eng::Mesh no_normals = triangle(false);
  no_normals.normals.clear();
  EXPECT_FALSE(merge_part_meshes(std::vector{plain, part(no_uv, {})}, meshes)) << "no texture coordinates";
  EXPECT_FALSE(merge_part_meshes(std::vector{part(no_normals, {}), part(no_normals, {1, 0, 0})}, meshes))
      << "no normals";
  StaticPart gone = plain;
  gone.mesh = eng::Handle<eng::Mesh>{};
  EXPECT_FALSE(merge_part_meshes(std::vector{plain, gone}, meshes)) << "a mesh not in the store";
}

// A world material draws with the main stage of its kind, the water's or
// every other surface's, and a block of the other kind moves it over; a
// material of another shader keeps its own.
TEST(WorldShaders, AMaterialDrawsWithTheStageOfItsKind) {
  WorldLighting water;
  water.params.water_color = {0.1f, 0.2f, 0.3f, 1.4f};
  WorldLighting floor;
  WorldMaterial m = make_world_material(eng::StandardMaterial{}, water);
  EXPECT_EQ(m.fragment_shader, kWorldWaterShaderPath);
  EXPECT_TRUE(is_world_shader(m.fragment_shader));
  set_world_params(m, floor.params);
  const auto variant = eng::render::split_variant_path(m.fragment_shader);
  ASSERT_TRUE(variant) << m.fragment_shader;
  EXPECT_EQ(variant->first, kWorldSurfaceShaderPath);
  EXPECT_EQ(variant->second, world_surface_defines(floor.params, eng::StandardMaterial{}));
  EXPECT_TRUE(is_world_shader(m.fragment_shader));
  EXPECT_EQ(make_world_material(eng::StandardMaterial{}, floor).fragment_shader, m.fragment_shader);
  set_world_params(m, water.params);
  EXPECT_EQ(m.fragment_shader, kWorldWaterShaderPath);
  WorldMaterial other = m;
  other.fragment_shader = "embedded://test/other.frag";
  set_world_params(other, water.params);
  EXPECT_EQ(other.fragment_shader, "embedded://test/other.frag");
  EXPECT_FALSE(is_world_shader(other.fragment_shader));
}

// Each branch of the surface stage is left out exactly when the material's
// block or standard textures say it is never taken.
TEST(WorldShaders, TheSurfaceVariantLeavesOutWhatTheMaterialNeverTakes) {
  const auto has = [](const std::vector<std::string>& d, std::string_view name) {
    return std::find(d.begin(), d.end(), name) != d.end();
  };
  const std::vector<std::string> bare = world_surface_defines(WorldParams{}, eng::StandardMaterial{});
  const char* absent[] = {"WORLD_NO_NORMAL_MAP", "WORLD_NO_SPECULAR_MAP", "WORLD_LIGHTMAP_OFF", "WORLD_NO_PRIMARY_LIGHT",
                          "WORLD_NO_LIVE_SUN", "WORLD_NO_DETAIL", "MATERIAL_CLASS_NO_LAYER", "WORLD_NO_PROBE",
                          "WORLD_NO_SKY", "WORLD_NO_PROBE_NORM", "WORLD_NO_PROBE_BOX", "WORLD_NO_REFLECTION_VIEW",
                          "WORLD_NO_FALLOFF", "WORLD_NO_DIST_FALLOFF", "STANDARD_NO_METALLIC_ROUGHNESS_TEXTURE",
                          "STANDARD_NO_NORMAL_TEXTURE", "STANDARD_NO_OCCLUSION_TEXTURE", "STANDARD_NO_EMISSIVE_TEXTURE"};
  for (const char* name : absent) EXPECT_TRUE(has(bare, name)) << name;
  EXPECT_FALSE(has(bare, "WORLD_NO_ROLL_OFF")) << "the roll-off is on at traced.x 0";
  struct Case {
    const char* name;
    std::function<void(WorldParams&, eng::StandardMaterial&)> turn_on;
  };
  const eng::ImageRef image{eng::ImageId{1}};
  const Case cases[] = {
      {"WORLD_NO_NORMAL_MAP", [](WorldParams& p, auto&) { p.flags.x = 1; }},
      {"WORLD_NO_SPECULAR_MAP", [](WorldParams& p, auto&) { p.flags.y = 1; }},
      {"WORLD_LIGHTMAP_OFF", [](WorldParams& p, auto&) { p.flags.z = 1; }},
      {"WORLD_NO_PRIMARY_LIGHT", [](WorldParams& p, auto&) { p.plight_color.w = 1; }},
      {"WORLD_NO_LIVE_SUN", [](WorldParams& p, auto&) { p.traced.y = 1; }},
      {"WORLD_NO_DETAIL", [](WorldParams& p, auto&) { p.detail.z = 1; }},
      {"MATERIAL_CLASS_NO_LAYER", [](WorldParams& p, auto&) { p.surface.y = 1; }},
      {"WORLD_NO_PROBE", [](WorldParams& p, auto&) { p.probe.x = 1; }},
      {"WORLD_NO_SKY", [](WorldParams& p, auto&) { p.probe.z = 1; }},
      {"WORLD_NO_PROBE_NORM", [](WorldParams& p, auto&) { p.probe_norm.y = 1; }},
      {"WORLD_NO_PROBE_BOX", [](WorldParams& p, auto&) { p.probe_box_min.w = 1; }},
      {"WORLD_NO_REFLECTION_VIEW", [](WorldParams& p, auto&) { p.probe_box_max.w = 1; }},
      {"WORLD_NO_FALLOFF", [](WorldParams& p, auto&) { p.falloff_parms.z = -0.5f; }},
      {"WORLD_NO_DIST_FALLOFF", [](WorldParams& p, auto&) { p.dist_falloff.w = 1; }},
      {"STANDARD_NO_METALLIC_ROUGHNESS_TEXTURE", [&](auto&, eng::StandardMaterial& m) { m.metallic_roughness_texture = image; }},
      {"STANDARD_NO_NORMAL_TEXTURE", [&](auto&, eng::StandardMaterial& m) { m.normal_map_texture = image; }},
      {"STANDARD_NO_OCCLUSION_TEXTURE", [&](auto&, eng::StandardMaterial& m) { m.occlusion_texture = image; }},
      {"STANDARD_NO_EMISSIVE_TEXTURE", [&](auto&, eng::StandardMaterial& m) { m.emissive_texture = image; }},
  };
  for (const Case& c : cases) {
    WorldParams p;
    eng::StandardMaterial m;
    c.turn_on(p, m);
    const auto d = world_surface_defines(p, m);
    EXPECT_FALSE(has(d, c.name)) << c.name;
    // A lightmap swaps WORLD_LIGHTMAP_OFF for WORLD_LIGHTMAP_ON and STANDARD_NO_INDIRECT.
    EXPECT_EQ(d.size() + 1, bare.size() + (std::string_view(c.name) == "WORLD_LIGHTMAP_OFF" ? 2 : 0)) << c.name;
  }
  WorldParams lit;
  lit.flags.z = 1;
  const auto d = world_surface_defines(lit, {});
  EXPECT_TRUE(has(d, "WORLD_LIGHTMAP_ON") && has(d, "STANDARD_NO_INDIRECT")) << "a lightmapped surface";
  lit.traced.x = -1;
  EXPECT_TRUE(has(world_surface_defines(lit, {}), "WORLD_NO_ROLL_OFF")) << "linear lightmaps";
}

TEST(WorldShaders, AllThreeStagesCompile) {
  eng::render::ShaderRegistry reg;
  eng::render::register_builtin_shaders(reg);
  ASSERT_TRUE(reg.add(std::string(material_class::kShaderPath), std::string(material_class::shader_source())));
  ASSERT_TRUE(reg.add(std::string(showcase_shadow_shader::kShadowsShaderPath),
                      std::string(showcase_shadow_shader::shadows_shader_source())));
  ASSERT_TRUE(reg.add(std::string(kWorldShaderPath), std::string(world_shader_source())));
  ASSERT_TRUE(reg.add(std::string(kWorldSurfaceShaderPath), std::string(world_surface_shader_source())));
  ASSERT_TRUE(reg.add(std::string(kWorldWaterShaderPath), std::string(world_water_shader_source())));
  ASSERT_TRUE(reg.add(std::string(kWorldPrepassShaderPath), std::string(world_prepass_shader_source())));
  ASSERT_TRUE(reg.add(std::string(kWorldDeferredShaderPath), std::string(world_deferred_shader_source())));
  // With every part of the frame's lighting, and with the parts a frame can leave out.
  const std::vector<std::vector<std::string>> variants = {
      {}, {"TW_NO_SHADOWS"}, {"TW_NO_PROBES"}, {"TW_NO_SHADOWS", "TW_NO_PROBES", "TW_NO_LOCAL_LIGHTS", "TW_NO_VOLUMES"}};
  for (const auto& defines : variants)
    for (std::string_view path : {kWorldShaderPath, kWorldSurfaceShaderPath, kWorldWaterShaderPath,
                                  kWorldPrepassShaderPath, kWorldDeferredShaderPath}) {
      auto src = reg.compose(path, defines);
      ASSERT_TRUE(src) << src.error().to_string();
      auto spirv = eng::render::compile_glsl(*src, eng::render::ShaderStage::Fragment, path);
      EXPECT_TRUE(spirv) << path << " with " << defines.size() << " defines: " << spirv.error().to_string();
    }
  // The surface stage's variants: each part left out alone and all of them
  // (lightmapped or not), also without the camera's parts.
  WorldParams bare, lightmapped;
  lightmapped.flags.z = 1;
  std::vector<std::vector<std::string>> sets = {world_surface_defines(bare, {}), world_surface_defines(lightmapped, {})};
  for (const std::string& d : world_surface_defines(bare, {})) sets.push_back({d});
  sets.push_back({"WORLD_LIGHTMAP_ON", "STANDARD_NO_INDIRECT"});
  const std::vector<std::string> camera = {"TW_NO_LOCAL_SHADOWS", "TW_NO_DIRECTIONAL_LIGHT"};
  for (std::size_t i = 0; i < sets.size(); ++i) {
    std::string path = "embedded://tarnwick/world_surface";
    for (std::size_t k = 0; k < sets[i].size(); ++k) path += (k == 0 ? "@" : ",") + sets[i][k];
    path += ".frag";
    auto src = reg.compose(path, i < 2 ? camera : std::vector<std::string>{});
    ASSERT_TRUE(src) << src.error().to_string();
    auto spirv = eng::render::compile_glsl(*src, eng::render::ShaderStage::Fragment, path);
    EXPECT_TRUE(spirv) << path << ": " << spirv.error().to_string();
  }
}

TEST(WorldBuild, AWorldWithoutModelsSaysItDrewNothing) {
  auto zones = std::make_shared<std::vector<drelk::Zone>>(1);
  drelk::GfxWorldAsset gfx;
  gfx.surfaces = {surface(0, 0, 0, 1)};
  (*zones)[0].assets.push_back({16, gfx});
  content::Content ctx = content::new_model_spawn_ctx(zones, nullptr);
  eng::World world;
  eng::Assets<eng::Mesh> meshes;
  eng::Assets<eng::StandardMaterial> materials;
  eng::Assets<WorldMaterial> world_materials;
  eng::Assets<eng::Image> images;
  const SharedSurfaceMaps shared;
  ::testing::LogCapture log;
  auto cmds = world.commands();
  const auto report = build_world(cmds, ctx, {}, {}, {meshes, materials, world_materials, images, shared, nullptr, {}},
                                  {}, false, {}, false);
  EXPECT_EQ(report.draws, 0u);
  EXPECT_TRUE(log.find("world geometry: the world asset has no models; nothing drawn"));
}

// ---- The load on the sample map ----

class SampleMapLoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() / ("tarnwick-world-" + std::to_string(::getpid())));
    fs::remove_all(*dir_);
    ASSERT_TRUE(sample_install::write_sample_install(*dir_));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  void SetUp() override {
    add_sample_map_world(app);
  }
  eng::World& w() { return app.world(); }
  std::vector<eng::Entity> named(std::string_view name) {
    std::vector<eng::Entity> out;
    for (auto [e, n] : w().query<eng::Name>())
      if (n.value == name) out.push_back(e);
    return out;
  }
  static fs::path* dir_;
  ScopedEnv harnak_{"HARNAK_PATH", nullptr};
  ScopedEnv prefetch_{"TARNWICK_NOPREFETCH", "1"};
  eng::App app;
};
fs::path* SampleMapLoad::dir_ = nullptr;

// The world built with its textures read and decoded at once gives every
// world material the images that loading them one by one gives.
TEST_F(SampleMapLoad, TexturesAtOnceGiveTheMaterialsOfTheSerialBuild) {
  auto zones = std::make_shared<std::vector<drelk::Zone>>();
  for (const char* name : {sample_install::kMapKey, "common_mp"}) {
    auto image = drelk::drelk_load_fastfile(drelk::drelk_map_fastfile_path(*dir_, name));
    ASSERT_TRUE(image) << name;
    auto zone = drelk::drelk_read_zone(*image);
    ASSERT_TRUE(zone) << name;
    zones->push_back(std::move(*zone));
  }
  auto list = drelk::drelk_map_archives(*dir_, sample_install::kMapKey);
  ASSERT_TRUE(list);
  auto archives = drelk::qzd_mount_archives(*list);
  ASSERT_TRUE(archives);
  struct Build {
    eng::Assets<eng::Mesh> meshes;
    eng::Assets<eng::StandardMaterial> materials;
    eng::Assets<WorldMaterial> world_materials;
    eng::Assets<eng::Image> images;
    SharedSurfaceMaps shared;
    WorldBuildReport report;
  };
  auto build = [&](Build& b, bool prefetch) {
    content::Content ctx = content::new_model_spawn_ctx(zones, *archives);
    eng::World world;
    auto cmds = world.commands();
    b.report =
        build_world(cmds, ctx, {}, {}, {b.meshes, b.materials, b.world_materials, b.images, b.shared, nullptr, {}}, {},
                    false, {}, false, prefetch);
    world.apply_commands();
  };
  Build serial, at_once;
  build(serial, false);
  build(at_once, true);
  EXPECT_EQ(at_once.report.draws, serial.report.draws);
  EXPECT_EQ(at_once.report.materials, serial.report.materials);
  EXPECT_EQ(at_once.images.size(), serial.images.size());
  ASSERT_GT(serial.report.materials, 0u);
  // Each world material's images as bytes: its colour, then its own textures.
  auto textures_of = [](const Build& b) {
    std::vector<std::vector<std::vector<std::uint8_t>>> out;
    auto bytes = [&](const eng::ImageRef& r) {
      const eng::Image* img = r.asset.valid() ? b.images.get(r.asset.id()) : nullptr;
      return img ? img->data : std::vector<std::uint8_t>{};
    };
    b.world_materials.for_each([&](eng::AssetId, const WorldMaterial& m) {
      std::vector<std::vector<std::uint8_t>> images = {bytes(m.standard.base_color_texture)};
      for (const auto& t : m.textures) images.push_back(bytes(t.image));
      out.push_back(std::move(images));
    });
    return out;
  };
  const auto want = textures_of(serial);
  EXPECT_EQ(textures_of(at_once), want);
  EXPECT_TRUE(std::any_of(want.begin(), want.end(), [](const auto& m) { return !m[0].empty(); }));
}

TEST_F(SampleMapLoad, EveryStageOnTheSampleMap) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  ::testing::LogCapture log;
  auto r = load_world_stages(w());
  ASSERT_TRUE(r) << r.error().to_string();
  w().apply_commands();
  // The stage lines, in order.
  std::size_t at = 0;
  for (const char* line : {"mounted qzds in ", "parsed mp_drillyard: ", "parsed common_mp: ", "load: zones ready (",
                           "load: lightmaps (", "load: probes (", "world groups: 5 (material, lightmap, probe)",
                           "world geometry: ", "static models: 2 placed, drawn in 2 batches", "built render data in ",
                           "34 spawn points; map ready in "}) {
    auto found = log.find(line, at);
    ASSERT_TRUE(found) << "missing or out of order: " << line;
    at = *found;
  }

  // Spawn points with their kinds, in map-entity order, in metres.
  const auto& info = w().resource<const MapInfo>();
  ASSERT_EQ(info.spawn_points.size(), 34u);
  EXPECT_EQ(info.spawn_points[0].kind, content::SpawnKind::AlliesStart);
  EXPECT_EQ(info.spawn_points[2].kind, content::SpawnKind::AxisStart);
  EXPECT_EQ(info.spawn_points[4].kind, content::SpawnKind::Tdm);
  EXPECT_EQ(info.spawn_points[8].kind, content::SpawnKind::Dm);
  EXPECT_EQ(info.spawn_points[10].kind, content::SpawnKind::DomAlliesStart);
  EXPECT_EQ(info.spawn_points[11].kind, content::SpawnKind::DomAxisStart);
  EXPECT_EQ(info.spawn_points[22].kind, content::SpawnKind::Dom);
  EXPECT_NEAR(info.spawn_points[0].position.x, -384 * 0.0254f, 1e-4f);
  EXPECT_NEAR(info.spawn_points[0].position.z, 64 * 0.0254f, 1e-4f);
  // One probe with its cube; the sky.
  const auto& probes = w().resource<const MapProbes>();
  ASSERT_EQ(probes.probes.size(), 1u);
  EXPECT_NEAR(probes.probes[0].origin.y, 96 * 0.0254f, 1e-4f);
  EXPECT_TRUE(w().has_resource<MapSkyCube>());
  EXPECT_TRUE(w().has_resource<content::Content>());
  // The map's one cell, in metres, the engine's y up.
  ASSERT_TRUE(w().has_resource<eng::MapCells>());
  const auto& cells = w().resource<const eng::MapCells>().cells;
  ASSERT_TRUE(cells);
  ASSERT_EQ(cells->cells.size(), 1u);
  EXPECT_NEAR(cells->cells[0].min.y, -32 * 0.0254f, 1e-4f);
  EXPECT_NEAR(cells->cells[0].max.y, 1024 * 0.0254f, 1e-4f);
  // Over the yard and the hub's grounds, from the helipad in the west and south.
  EXPECT_NEAR(cells->cells[0].min.x, -3000 * 0.0254f, 1e-4f);
  EXPECT_NEAR(cells->cells[0].max.z, 2950 * 0.0254f, 1e-4f);

  // Surface groups: one entity per material under "world", each with its
  // lightmap bound; the brush model's metal joins the world groups.
  ASSERT_EQ(named("world").size(), 1u);
  const eng::Entity root = named("world")[0];
  const auto& mats = w().resource<const eng::Assets<WorldMaterial>>();
  for (const char* name : {"sample/concrete", "sample/brick", "sample/crate", "sample/metal"}) {
    const auto ents = named(name);
    ASSERT_EQ(ents.size(), 1u) << name;
    EXPECT_EQ(w().get<eng::ChildOf>(ents[0])->parent, root);
    const auto* m = mats.get(w().get<eng::ExtendedMaterial3d>(ents[0])->material.id());
    ASSERT_NE(m, nullptr) << name;
    ASSERT_EQ(m->textures.size(), 10u);
    EXPECT_TRUE(m->textures[2].image.valid()) << name << " has no lightmap";
    EXPECT_EQ(world_params_of(*m).flags.z, 1.0f) << name;
    EXPECT_TRUE(m->standard.base_color_texture.valid()) << name;
    EXPECT_TRUE(w().has<ShadowViaProxy>(ents[0]));
  }
  EXPECT_EQ(named("world shadow caster").size(), 1u);
  // The puddle is water: its box, and the water fields of its block.
  const auto puddle = named("sample/puddle");
  ASSERT_EQ(puddle.size(), 1u);
  const auto* box = w().get<MapWater>(puddle[0]);
  ASSERT_NE(box, nullptr);
  EXPECT_NEAR(box->min.x, 200 * 0.0254f, 1e-4f);
  EXPECT_NEAR(box->max.z, 320 * 0.0254f, 1e-4f);
  EXPECT_NEAR(box->min.y, 0.0254f, 1e-4f);
  const WorldParams water = world_params_of(*mats.get(w().get<eng::ExtendedMaterial3d>(puddle[0])->material.id()));
  EXPECT_EQ(water.water_color, glm::vec4(0.2f, 0.3f, 0.32f, 1.0f));
  EXPECT_EQ(water.water_env, glm::vec4(0.2f, 0.5f, 2.5f, 2.5f));
  EXPECT_EQ(water.surface, glm::vec4(0));  // no material-class layer on water
  // The brush model's top sits 24 inches above the floor where the entity put it.
  const eng::Mesh* metal = w().resource<const eng::Assets<eng::Mesh>>().get(
      w().get<eng::Mesh3d>(named("sample/metal")[0])->mesh.id());
  ASSERT_NE(metal, nullptr);
  float top = -1e9f;
  for (const auto& p : metal->positions) top = std::max(top, p.y);
  EXPECT_NEAR(top, 24 * 0.0254f, 1e-4f);

  // The static models: a batch each (their materials differ), the barrel's
  // at its place in engine metres, the lamp's hanging by the north wall.
  const auto batches = named("static models batch");
  ASSERT_EQ(batches.size(), 2u);
  bool barrel = false, lamp = false;
  for (eng::Entity b : batches) {
    const auto* tf = w().get<eng::Transform>(b);
    EXPECT_EQ(w().get<eng::ChildOf>(b)->parent, named("static models")[0]);
    barrel |= std::abs(tf->translation.x + 300 * 0.0254f) < 0.5f && std::abs(tf->translation.z + 300 * 0.0254f) < 0.5f &&
              std::abs(tf->translation.y - 18 * 0.0254f) < 0.01f;
    lamp |= std::abs(tf->translation.z + 400 * 0.0254f) < 0.01f && std::abs(tf->translation.y - 174 * 0.0254f) < 0.01f;
  }
  EXPECT_TRUE(barrel);
  EXPECT_TRUE(lamp);

  // The sun.
  const auto sun = named("sun");
  ASSERT_EQ(sun.size(), 1u);
  EXPECT_TRUE(w().get<eng::DirectionalLight>(sun[0])->shadows_enabled);
}

// What the features hand in before the load is taken by the load that names
// its map (and gone after it either way); what the load asks of them after it
// follows what it was given: a level read ahead replaces the map zone (an
// empty one fails the load), a showcase lighting replaces the map's own, and
// live lighting is asked to start only on such a lighting.
TEST_F(SampleMapLoad, TheLoadTakesWhatTheFeaturesHandInAndAsksAccordingly) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  const std::string key = sample_install::kMapKey;
  struct Case {
    const char* label;
    const char* read_ahead_for;  // nullptr: no level read ahead
    const char* showcase_for;    // nullptr: no showcase lighting
    bool live_wanted;
    bool loads;          // false: the empty level read ahead fails the load
    bool rebaked_grid;   // the grid request carries the rebake's grid
    bool live_started;   // live lighting is asked to start
  };
  const Case cases[] = {
      {"nothing handed in", nullptr, nullptr, true, true, false, false},
      {"a level read ahead for another map", "other_map", nullptr, false, true, false, false},
      {"an empty level read ahead for this map", sample_install::kMapKey, nullptr, false, false, false, false},
      {"showcase lighting of another map", nullptr, "other_map", true, true, false, false},
      {"showcase lighting, live lighting not wanted", nullptr, sample_install::kMapKey, false, true, true, false},
      {"showcase lighting, live lighting wanted", nullptr, sample_install::kMapKey, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    eng::App fresh;
    add_sample_map_world(fresh);
    eng::World& world = fresh.world();
    if (c.read_ahead_for) world.insert_resource(ReadAheadLevel{c.read_ahead_for, drelk::Zone{}});
    if (c.showcase_for) world.insert_resource(ShowcaseLighting{c.showcase_for, MapLighting{}});
    world.insert_resource(LiveLightingWanted{c.live_wanted});
    auto r = load_world_stages(world);
    world.apply_commands();
    EXPECT_FALSE(world.has_resource<ReadAheadLevel>());
    EXPECT_FALSE(world.has_resource<ShowcaseLighting>());
    if (!c.loads) {
      ASSERT_FALSE(r);
      EXPECT_NE(r.error().to_string().find("zone has no GfxWorld"), std::string::npos) << r.error().to_string();
      EXPECT_FALSE(world.has_resource<ModelLightingRequest>());
      continue;
    }
    ASSERT_TRUE(r) << r.error().to_string();
    const auto* grid = world.try_resource<ModelLightingRequest>();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->gfx, nullptr);
    EXPECT_EQ(grid->gfx.get(), first_asset<drelk::GfxWorldAsset>(world.resource<content::Content>().zone(0)));
    EXPECT_EQ(grid->rebaked.has_value(), c.rebaked_grid);
    const auto* live = world.try_resource<LiveLightingStart>();
    ASSERT_EQ(live != nullptr, c.live_started);
    if (live) {
      EXPECT_EQ(live->map, key);
    }
  }
}

// On the training level (the sample map) the load takes the layout of the
// campaign mission while one runs and the hub's otherwise: its removals, and
// the layout live lighting traces.
TEST_F(SampleMapLoad, TheTrainingLevelsLoadTakesTheCampaignsOrTheHubsLayout) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  const fs::path layouts = *dir_ / "layouts";
  fs::create_directories(layouts);
  ScopedEnv layout_dir("TARNWICK_MAPLAYOUT_DIR", layouts.c_str());
  const std::string key = sample_install::kMapKey;
  std::ofstream(layouts / ("hq_" + key + ".txt")) << "@hide:hub_crate 0 0 0 0 0 0 1 1\n";
  std::ofstream(layouts / (key + ".txt")) << "@hide:mission_crate 0 0 0 0 0 0 1 1\n";
  state::set_current_map(key);
  for (const bool campaign : {false, true}) {
    SCOPED_TRACE(campaign ? "campaign mission" : "hub");
    eng::App fresh;
    add_sample_map_world(fresh);
    eng::World& world = fresh.world();
    world.insert_resource(CampaignLevelRunning{campaign});
    world.insert_resource(ShowcaseLighting{key, MapLighting{}});
    world.insert_resource(LiveLightingWanted{true});
    auto r = load_world_stages(world);
    world.apply_commands();
    ASSERT_TRUE(r) << r.error().to_string();
    const auto* removals = world.try_resource<LayoutRemovals>();
    ASSERT_NE(removals, nullptr);
    ASSERT_EQ(removals->list.size(), 1u);
    EXPECT_EQ(removals->list[0].name, campaign ? "mission_crate" : "hub_crate");
    const auto* live = world.try_resource<LiveLightingStart>();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->campaign_running, campaign);
  }
  state::set_current_map("");
  fs::remove_all(layouts);
}

// The lights hash a bake's stamp holds is the layout's for the map loaded,
// and 0 when none is handed in or it is another map's.
TEST(MapLoadData, TheLayoutLightsHashCountsOnlyForItsMap) {
  eng::World world;
  EXPECT_EQ(layout_lights_hash_for(world, "mp_a"), 0u);
  world.insert_resource(LayoutLightsHash{"mp_b", 77});
  EXPECT_EQ(layout_lights_hash_for(world, "mp_a"), 0u);
  EXPECT_EQ(layout_lights_hash_for(world, "mp_b"), 77u);
}

// Live lighting's sun belongs to the load that asked for it: a later load of
// a rebaked map without live lighting gives its surfaces the lightmaps of a
// first such load (not the linear ones of a sun drawn live).
TEST_F(SampleMapLoad, TheSunIsDrawnLiveOnlyByTheLoadThatAskedForIt) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  // The linear-lightmap mark (traced.x) of each of the sample's wall surfaces.
  auto linear_marks = [&](bool live) {
    eng::App fresh;
    add_sample_map_world(fresh);
    fresh.world().insert_resource(ShowcaseLighting{sample_install::kMapKey, MapLighting{}});
    fresh.world().insert_resource(LiveLightingWanted{live});
    auto r = load_world_stages(fresh.world());
    EXPECT_TRUE(r) << r.error().to_string();
    fresh.world().apply_commands();
    std::vector<float> marks;
    const auto& mats = fresh.world().resource<const eng::Assets<WorldMaterial>>();
    for (auto [e, n, m] : fresh.world().query<eng::Name, eng::ExtendedMaterial3d>())
      if (n.value == "sample/concrete" || n.value == "sample/brick")
        if (const WorldMaterial* wm = mats.get(m.material.id())) marks.push_back(world_params_of(*wm).traced.x);
    return marks;
  };
  const std::vector<float> rebaked = linear_marks(false);
  ASSERT_FALSE(rebaked.empty());
  EXPECT_EQ(linear_marks(true), std::vector<float>(rebaked.size(), -1.0f)) << "a sun drawn live: linear lightmaps";
  EXPECT_EQ(linear_marks(false), rebaked) << "the next load without live lighting";
}

// The match's textures take the texture filter of the settings record as the
// match loads: every image the load reads from the archives gets its sampler
// (the built-in images keep the engine's), and the content kept for the
// match's later loads carries the same filter.
TEST_F(SampleMapLoad, TheLoadsTexturesTakeTheRecordsTextureFilter) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  struct Case {
    const char* r_texfilter;
    std::uint16_t filter;
    eng::FilterMode mip;
  };
  const Case cases[] = {{"4", 4, eng::FilterMode::Linear},
                        {"bilinear", 0, eng::FilterMode::Nearest},
                        {"16", 16, eng::FilterMode::Linear}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r_texfilter);
    eng::App fresh;
    add_sample_map_world(fresh);
    settings::Settings record;
    record.values.emplace("r_texfilter", c.r_texfilter);
    settings::read_typed(record);
    fresh.world().insert_resource(std::move(record));
    auto r = load_world_stages(fresh.world());
    ASSERT_TRUE(r) << r.error().to_string();
    fresh.world().apply_commands();
    ASSERT_TRUE(fresh.world().has_resource<content::Content>());
    EXPECT_EQ(fresh.world().resource<content::Content>().texture_cache.filter(), c.filter);
    std::size_t textured = 0;
    fresh.world().resource<const eng::Assets<eng::Image>>().for_each([&](eng::AssetId, const eng::Image& image) {
      // The game textures: not the probes' cubes and the lightmaps (BGRA) or the built-in 1x1 images.
      if (image.cube || image.format == eng::ImageFormat::Bgra8Unorm || (image.width == 1 && image.height == 1)) return;
      ++textured;
      EXPECT_EQ(image.sampler.anisotropy, float(std::max<std::uint16_t>(c.filter, 1)));
      EXPECT_EQ(image.sampler.mipmap_filter, c.mip);
    });
    EXPECT_GT(textured, 0u) << "the load read textures with mip levels";
  }
}

// The engine's lightmap term: on the lightmapped groups' standard part only
// under the outside game's sun model or the switch (any value); the world
// material's own lightmap slot is filled either way.
TEST_F(SampleMapLoad, EngineLightmapOnlyWithTheSunModelOrTheSwitch) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  struct Case {
    const char* engine_lightmap;  // nullptr: unset
    const char* sun_model;
    bool want;
  };
  const Case cases[] = {
      {nullptr, nullptr, false}, {"0", nullptr, true},     {"1", nullptr, true},     {"", nullptr, true},
      {"no", nullptr, true},     {nullptr, "harnak", true}, {nullptr, "other", false}, {"0", "harnak", true},
  };
  for (const Case& c : cases) {
    ScopedEnv lm("TARNWICK_ENGINELIGHTMAP", c.engine_lightmap);
    ScopedEnv sun("TARNWICK_SUNMODEL", c.sun_model);
    const std::string label = std::string(c.engine_lightmap ? c.engine_lightmap : "(unset)") + " / " +
                              (c.sun_model ? c.sun_model : "(unset)");
    eng::App fresh;
    add_sample_map_world(fresh);
    eng::World& world = fresh.world();
    auto r = load_world_stages(world);
    ASSERT_TRUE(r) << label << ": " << r.error().to_string();
    world.apply_commands();
    const auto& mats = world.resource<const eng::Assets<WorldMaterial>>();
    std::size_t groups = 0;
    for (auto [e, n, m] : world.query<eng::Name, eng::ExtendedMaterial3d>()) {
      if (n.value != "sample/concrete" && n.value != "sample/brick" && n.value != "sample/crate") continue;
      const WorldMaterial* wm = mats.get(m.material.id());
      ASSERT_NE(wm, nullptr) << n.value;
      ASSERT_EQ(wm->textures.size(), 10u);
      EXPECT_TRUE(wm->textures[2].image.valid()) << label << ": " << n.value << " lost its own lightmap";
      EXPECT_EQ(wm->standard.lightmap_texture.valid(), c.want) << label << ": " << n.value;
      if (c.want) {
        EXPECT_EQ(wm->standard.lightmap_texture.asset.id(), wm->textures[2].image.asset.id()) << n.value;
      }
      ++groups;
    }
    EXPECT_EQ(groups, 3u) << label;
  }
}

// The material a static-model batch draws with, from the switches and the
// batch's own material.
TEST(StaticModels, BatchMaterialChoice) {
  using C = StaticMaterialChoice;
  struct Case {
    const char* what;
    StaticMaterialInputs in;
    C want;
  };
  auto in = [](bool propmats, bool mask, bool wet, std::optional<std::string_view> foliage) {
    StaticMaterialInputs i;
    i.prop_materials = propmats;
    i.has_origin = true;
    i.in_store = true;
    i.alpha_mask = mask;
    i.wet = wet;
    i.foliage_world = foliage;
    return i;
  };
  StaticMaterialInputs lit = in(true, false, false, std::nullopt);
  lit.world_lit = true;
  StaticMaterialInputs missing = in(true, true, false, std::nullopt);
  missing.in_store = false;
  StaticMaterialInputs no_origin = in(true, true, false, std::nullopt);
  no_origin.has_origin = false;
  const Case cases[] = {
      {"a falloff material keeps its world material", lit, C::WorldLit},
      {"prop materials on: detail", in(true, false, false, std::nullopt), C::Detail},
      {"prop materials on, masked: detail", in(true, true, false, "0"), C::Detail},
      {"off, opaque, foliage unset: standard", in(false, false, false, std::nullopt), C::Standard},
      {"off, masked, foliage unset: prop", in(false, true, false, std::nullopt), C::Prop},
      {"off, masked, foliage \"0\": standard", in(false, true, false, "0"), C::Standard},
      {"off, masked, foliage \"1\": prop", in(false, true, false, "1"), C::Prop},
      {"off, masked, foliage other: prop", in(false, true, false, "00"), C::Prop},
      {"off, masked, foliage empty: prop", in(false, true, false, ""), C::Prop},
      {"off, opaque, foliage \"1\": standard", in(false, false, false, "1"), C::Standard},
      {"wet beats the foliage switch", in(false, false, true, "0"), C::Prop},
      {"a material missing from its store is not masked", missing, C::Standard},
      {"no origin: the rules after detail", no_origin, C::Prop},
  };
  for (const Case& c : cases) EXPECT_EQ(static_batch_material_choice(c.in), c.want) << c.what;
  EXPECT_TRUE(static_prop_materials_on(std::nullopt));
  EXPECT_TRUE(static_prop_materials_on("1"));
  EXPECT_TRUE(static_prop_materials_on(""));
  EXPECT_FALSE(static_prop_materials_on("0"));
}

// The sample map's two static-model batches under the prop-material and
// foliage switches: detail world materials by default; with prop materials
// off only an alpha-masked batch would get a world material (none when the
// foliage switch is "0"), so the sample's opaque ones keep their standard one.
TEST_F(SampleMapLoad, StaticModelMaterialsFollowTheSwitches) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  struct Case {
    const char* propmats;
    const char* foliage;
    bool opaque_world, masked_world;  // whether each kind of batch draws a world material
  };
  const Case cases[] = {
      {nullptr, nullptr, true, true}, {nullptr, "0", true, true}, {"0", nullptr, false, true},
      {"0", "0", false, false},       {"0", "1", false, true},    {"0", "", false, true},
  };
  bool saw_opaque = false, saw_masked = false;
  for (const Case& c : cases) {
    ScopedEnv pm("TARNWICK_PROPMATS", c.propmats);
    ScopedEnv fw("TARNWICK_FOLIAGEWORLD", c.foliage);
    const std::string label = std::string(c.propmats ? c.propmats : "(unset)") + " / " + (c.foliage ? c.foliage : "(unset)");
    eng::App fresh;
    add_sample_map_world(fresh);
    eng::World& world = fresh.world();
    auto r = load_world_stages(world);
    ASSERT_TRUE(r) << label << ": " << r.error().to_string();
    world.apply_commands();
    const auto& standard = world.resource<const eng::Assets<eng::StandardMaterial>>();
    const auto& lit = world.resource<const eng::Assets<WorldMaterial>>();
    std::size_t batches = 0;
    for (auto [e, n] : world.query<eng::Name>()) {
      if (n.value != "static models batch") continue;
      ++batches;
      const auto* sm = world.get<eng::MeshMaterial3d>(e);
      const auto* wm = world.get<eng::ExtendedMaterial3d>(e);
      ASSERT_NE(sm == nullptr, wm == nullptr) << label << ": one material each";
      // The batch's own alpha mode, from whichever material it draws.
      const eng::StandardMaterial* own = sm ? standard.get(sm->material.id()) : &lit.get(wm->material.id())->standard;
      ASSERT_NE(own, nullptr);
      const bool masked = own->alpha_mode.kind == eng::AlphaModeKind::Mask;
      (masked ? saw_masked : saw_opaque) = true;
      EXPECT_EQ(wm != nullptr, masked ? c.masked_world : c.opaque_world) << label << (masked ? ": masked" : ": opaque");
    }
    EXPECT_EQ(batches, 2u) << label;
  }
  // The sample map's static models are opaque; the masked rules are in the table above.
  EXPECT_TRUE(saw_opaque);
  (void)saw_masked;
}

// A wet showcase preset gives every standard batch the props' world material
// even with the prop-material switch off; snow counts as wet whatever the
// precipitation amount.
TEST_F(SampleMapLoad, StaticModelsOfAWetPresetDrawWorldMaterials) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  ScopedEnv pm("TARNWICK_PROPMATS", "0");
  struct Case {
    const char* what;
    tune::ShowcasePreset preset;
    bool world_material;
  } const cases[] = {
      {"dry", {"dry", 0, 0, false}, false},
      {"rain", {"rain", 0, 0.5f, false}, true},
      {"lying snow", {"snow", 0, 0, true}, true},
  };
  for (const Case& c : cases) {
    eng::App fresh;
    add_sample_map_world(fresh);
    eng::World& world = fresh.world();
    world.insert_resource(tune::ShowcasePresetInForce{c.preset});
    auto r = load_world_stages(world);
    ASSERT_TRUE(r) << c.what << ": " << r.error().to_string();
    world.apply_commands();
    std::size_t batches = 0;
    for (auto [e, n] : world.query<eng::Name>()) {
      if (n.value != "static models batch") continue;
      ++batches;
      EXPECT_EQ(world.get<eng::ExtendedMaterial3d>(e) != nullptr, c.world_material) << c.what;
    }
    EXPECT_EQ(batches, 2u) << c.what;
  }
}

// The sample map's props, batched on the loaded map: with the prop-material
// switch on (its default) every batch draws a surface detail material made
// from its zone material; with it "0" the surfaces' own standard materials.
// The switch is set before the props' switches are read, as an app reads
// them when its plugin is built.
TEST_F(SampleMapLoad, MapPropsTakeSurfaceDetailMaterials) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  auto r = load_world_stages(w());
  ASSERT_TRUE(r) << r.error().to_string();
  w().apply_commands();
  if (!w().has_resource<eng::Assets<eng::SkinnedMeshInverseBindposes>>())
    w().insert_resource(eng::Assets<eng::SkinnedMeshInverseBindposes>{});
  struct Case {
    const char* value;  // null: unset
    bool detail;
  };
  const Case cases[] = {{nullptr, true}, {"1", true}, {"0", false}};
  std::set<eng::Entity> seen;
  for (const Case& c : cases) {
    const std::string label = c.value ? c.value : "(unset)";
    ScopedEnv mats("TARNWICK_PROPMATS", c.value);
    w().insert_resource(props::PropsSwitches::from_env());
    props::spawn_map_props(w());
    w().apply_commands();
    std::vector<eng::Entity> batches;
    for (eng::Entity e : named("map props batch"))
      if (seen.insert(e).second) batches.push_back(e);
    ASSERT_FALSE(batches.empty()) << label;
    const auto& lit = w().resource<const eng::Assets<WorldMaterial>>();
    const auto& content = w().resource<const content::Content>();
    for (eng::Entity e : batches) {
      const auto* wm = w().get<eng::ExtendedMaterial3d>(e);
      const auto* sm = w().get<eng::MeshMaterial3d>(e);
      ASSERT_NE(wm == nullptr, sm == nullptr) << label << ": one material each";
      EXPECT_EQ(wm != nullptr, c.detail) << label;
      if (sm) {
        EXPECT_TRUE(props::material_ref_of_handle(content, sm->material.id())) << label << ": a zone material's own";
        continue;
      }
      const WorldMaterial* m = lit.get(wm->material.id());
      ASSERT_NE(m, nullptr);
      // The detail material's mark: its probe and lightmap scale, no lightmap.
      EXPECT_EQ(world_params_of(*m).flags.z, 0.0f) << label;
      EXPECT_EQ(world_params_of(*m).flags.w, 3000.0f) << label;
    }
  }
}

TEST_F(SampleMapLoad, FailureTexts) {
  // No install at all.
  {
    ScopedEnv path("HARNAK_PATH", (*dir_ / "nowhere").c_str());
    ScopedEnv skip("TARNWICK_NOGAME", "harnak");
    auto r = load_world_stages(w());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().to_string().starts_with("Harnak install not found (set HARNAK_PATH): ")) << r.error().to_string();
  }
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  // A map that is not there.
  w().insert_resource(state::SelectedMap{"mp_nowhere"});
  auto r = load_world_stages(w());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("loading mp_nowhere: ")) << r.error().to_string();
  // A map zone without a world asset: the shared zone under another name.
  fs::copy_file(*dir_ / "zone" / "english" / "common_mp.ff", *dir_ / "zone" / "english" / "mp_hollow.ff",
                fs::copy_options::overwrite_existing);
  w().insert_resource(state::SelectedMap{"mp_hollow"});
  r = load_world_stages(w());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "zone has no GfxWorld");
  fs::remove(*dir_ / "zone" / "english" / "mp_hollow.ff");
}

TEST_F(SampleMapLoad, AFailedLoadReturnsToTheMenusUnlessStartedByMap) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  w().insert_resource(state::SelectedMap{"mp_nowhere"});
  load_world(w());
  w().apply_commands();
  ASSERT_TRUE(w().has_resource<MapLoadFailure>());
  EXPECT_TRUE(w().resource<const MapLoadFailure>().message.starts_with("loading mp_nowhere: "));
  for (const eng::AppExit& e : w().read<eng::AppExit>()) ADD_FAILURE() << "exit " << e.code;
  // Started by --map: the program ends with a failure status.
  w().insert_resource(ExitOnLoadFailure{});
  load_world(w());
  int exits = 0;
  for (const eng::AppExit& e : w().read<eng::AppExit>()) {
    EXPECT_EQ(e.code, 1);
    ++exits;
  }
  EXPECT_EQ(exits, 1);
}

TEST_F(SampleMapLoad, LeavingTheMatchEmptiesWhatItLoaded) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  auto info_count = [&] { return w().resource<content::MaterialInfos>().table.size(); };
  w().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
  app.update();
  ASSERT_TRUE(w().has_resource<MapInfo>());
  ASSERT_GT(info_count(), 0u);
  // The static model batch's mesh registered its bounds.
  std::optional<eng::AssetId> batch_mesh;
  for (auto [e, n, mesh] : w().query<eng::Name, eng::Mesh3d>())
    if (n.value == "static models batch") batch_mesh = mesh.mesh.id();
  ASSERT_TRUE(batch_mesh);
  ASSERT_TRUE(w().resource<mesh_bounds::MeshBoxes>().find(*batch_mesh));

  w().resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
  app.update();
  EXPECT_FALSE(w().has_resource<MapInfo>());
  EXPECT_FALSE(w().has_resource<MapProbes>());
  EXPECT_FALSE(w().has_resource<eng::MapCells>());
  EXPECT_FALSE(w().has_resource<content::Content>());
  EXPECT_EQ(info_count(), 0u);
  EXPECT_FALSE(w().resource<mesh_bounds::MeshBoxes>().find(*batch_mesh));
}

// The meshes' boxes and the materials' side records a load fills are its
// app's: when one of two apps in a match leaves it, the other keeps its own,
// and an entity it spawns with its static models batch still gets the box.
class RecordsPerAppMapLoad : public SampleMapLoad {};
TEST_F(RecordsPerAppMapLoad, LeavingOneAppsMatchKeepsTheOthersMeshBoxesAndMaterialRecords) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  eng::App other;
  add_sample_map_world(other);
  for (eng::App* a : {&app, &other}) {
    a->world().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
    a->update();
  }
  std::optional<eng::Handle<eng::Mesh>> batch_mesh;
  for (auto [e, n, mesh] : other.world().query<eng::Name, eng::Mesh3d>())
    if (n.value == "static models batch") batch_mesh = mesh.mesh;
  ASSERT_TRUE(batch_mesh);
  const std::size_t records = other.world().resource<content::MaterialInfos>().table.size();
  ASSERT_GT(records, 0u);

  w().resource_mut<eng::NextState<GameState>>().set(GameState::Frontend);
  app.update();
  EXPECT_TRUE(w().resource<content::MaterialInfos>().table.empty());
  EXPECT_TRUE(w().resource<mesh_bounds::MeshBoxes>().boxes.empty());
  EXPECT_EQ(other.world().resource<content::MaterialInfos>().table.size(), records);
  const eng::Entity again = other.world().spawn(eng::Mesh3d{*batch_mesh});
  other.update();
  EXPECT_NE(other.world().get<mesh_bounds::MeshAabb>(again), nullptr);
}

// Two apps in one process load in turn, the first the sample Sorrel map and
// the second the Harnak sample map: each keeps its own map source, and each
// load's surfaces and its model-lighting request were given that load's.
TEST_F(SampleMapLoad, TwoAppsLoadingInTurnKeepTheirOwnMapSource) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  const fs::path sorrel_dir = fs::temp_directory_path() / ("tarnwick-world-sorrel-" + std::to_string(::getpid()));
  fs::remove_all(sorrel_dir);
  ASSERT_TRUE(testing::tosvik::write_sample_sorrel_install(sorrel_dir));
  ScopedEnv sorrel_path("SORREL_PATH", sorrel_dir.c_str());
  struct Load {
    eng::App app;
  };
  auto load = [](Load& l, const std::string& key) {
    add_sample_map_world(l.app);
    l.app.insert_resource(state::SelectedMap{key});
    auto r = load_world_stages(l.app.world());
    EXPECT_TRUE(r) << key << ": " << r.error().to_string();
    l.app.world().apply_commands();
  };
  // The Sorrel mark (probe.w) of every world-shaded surface material.
  auto sorrel_marks = [](eng::World& w) {
    std::set<float> marks;
    const auto& mats = w.resource<const eng::Assets<WorldMaterial>>();
    for (auto [e, m] : w.query<eng::ExtendedMaterial3d>())
      if (const WorldMaterial* wm = mats.get(m.material.id()); wm && is_world_shader(wm->fragment_shader))
        marks.insert(world_params_of(*wm).probe.w);
    return marks;
  };
  Load sorrel, harnak;
  load(sorrel, "sorrel_" + std::string(testing::tosvik::kSampleSorrelMap));
  load(harnak, sample_install::kMapKey);
  std::error_code ec;
  fs::remove_all(sorrel_dir, ec);

  const auto* a = sorrel.app.world().try_resource<CurrentMapSource>();
  const auto* b = harnak.app.world().try_resource<CurrentMapSource>();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(a->sorrel);
  EXPECT_TRUE(a->light_grid.enabled);
  EXPECT_FLOAT_EQ(a->light_grid.intensity, 1.2f);
  EXPECT_EQ(a->glass_panes.size(), 1u);
  EXPECT_EQ(a->glass_centres.size(), 1u);
  EXPECT_FALSE(b->sorrel);
  EXPECT_FALSE(b->light_grid.enabled);
  EXPECT_TRUE(b->glass_panes.empty());
  EXPECT_TRUE(b->glass_centres.empty());
  // The model lighting's request carries its load's source.
  const auto* ask_a = sorrel.app.world().try_resource<ModelLightingRequest>();
  const auto* ask_b = harnak.app.world().try_resource<ModelLightingRequest>();
  ASSERT_NE(ask_a, nullptr);
  ASSERT_NE(ask_b, nullptr);
  EXPECT_TRUE(ask_a->source.sorrel);
  EXPECT_TRUE(ask_a->source.light_grid.enabled);
  EXPECT_FALSE(ask_b->source.sorrel);
  EXPECT_EQ(sorrel_marks(sorrel.app.world()), std::set<float>{1.0f});
  EXPECT_EQ(sorrel_marks(harnak.app.world()), std::set<float>{0.0f});
}

// What a match works out about its map belongs to its app and starts afresh
// with every load: a load drops what its app's last match left, leaves
// another app's as they are, and marks its map lit by its time-of-day bakes
// when it takes their blend.
TEST_F(SampleMapLoad, EachLoadStartsItsOwnAppsPerMapValuesAfresh) {
  ScopedEnv path("HARNAK_PATH", dir_->c_str());
  eng::App other;
  add_sample_map_world(other);
  const state::PerMapValues worked_out{true, true, 0.3f};
  w().insert_resource(worked_out);
  other.world().insert_resource(worked_out);
  auto r = load_world_stages(w());
  ASSERT_TRUE(r) << r.error().to_string();
  w().apply_commands();
  const auto& fresh = w().resource<const state::PerMapValues>();
  EXPECT_FALSE(fresh.tod_lighting);
  EXPECT_FALSE(fresh.raining);
  EXPECT_EQ(fresh.reflection_strength, 1.0f);
  const auto& kept = other.world().resource<const state::PerMapValues>();
  EXPECT_TRUE(kept.tod_lighting);
  EXPECT_TRUE(kept.raining);
  EXPECT_EQ(kept.reflection_strength, 0.3f);
  // A load that takes the showcase lighting time of day handed in: lit by the bakes.
  w().resource_mut<state::PerMapValues>().raining = true;
  w().insert_resource(ShowcaseLighting{sample_install::kMapKey, MapLighting{}});
  r = load_world_stages(w());
  ASSERT_TRUE(r) << r.error().to_string();
  w().apply_commands();
  const auto& lit = w().resource<const state::PerMapValues>();
  EXPECT_TRUE(lit.tod_lighting);
  EXPECT_FALSE(lit.raining);
}

// The height maps rebuilt from normal maps belong to the app: two apps in
// one process each get a handle of their own image store, and an app asking
// again (a map loaded again) gets the same handle without a second image.
// Files that give no height map (not BC3, missing) are remembered as none.
TEST(ParallaxHeightMapsInAnApp, TwoAppsInOneProcessGetImagesOfTheirOwnStores) {
  ::testing::ScratchDir dir("parallax_cache");
  const ::testing::QziHeader bc3{.version = 6, .format = 13, .flags = 0, .width = 4, .height = 4};
  const ::testing::QziHeader bgra{.version = 6, .format = 1, .flags = 0, .width = 4, .height = 4};
  std::vector<std::uint8_t> normals(16);
  normals[0] = 40, normals[1] = 220, normals[2] = 0x49, normals[9] = 0x04, normals[12] = 0x1B;  // some slope
  ::testing::write_qzd_file(
      dir.path() / "images.qzd",
      {{.name = "images/ground_n.qzi", .data = ::testing::write_qzi_levels(bc3, {normals, std::vector<std::uint8_t>(16),
                                                                                  std::vector<std::uint8_t>(16)})},
       {.name = "images/paint.qzi", .data = ::testing::write_qzi(bgra, ::testing::pattern_bytes(4 * 4 * 4 * 2, 7))}});
  auto archives = drelk::qzd_mount_archives(std::vector{dir.path() / "images.qzd"});
  ASSERT_TRUE(archives) << archives.error().to_string();

  eng::App first, second;
  for (eng::App* app : {&first, &second}) add_sample_map_world(*app);
  auto rebuilt = [&](eng::App& app, const std::string& name) {
    return rebuilt_height_map(app.world().resource_mut<ParallaxHeightMaps>(), name, archives->get(),
                              app.world().resource_mut<eng::Assets<eng::Image>>());
  };
  auto images = [](eng::App& app) -> eng::Assets<eng::Image>& { return app.world().resource_mut<eng::Assets<eng::Image>>(); };

  const std::size_t first_had = images(first).size(), second_had = images(second).size();
  const auto a = rebuilt(first, "ground_n");
  ASSERT_TRUE(a);
  ASSERT_EQ(images(first).size(), first_had + 1);
  const eng::Image* in_first = images(first).get(*a);
  ASSERT_NE(in_first, nullptr);
  EXPECT_EQ(in_first->width, 4u);
  const auto again = rebuilt(first, "ground_n");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->id(), a->id());
  EXPECT_EQ(images(first).size(), first_had + 1);

  const auto b = rebuilt(second, "ground_n");
  ASSERT_TRUE(b);
  EXPECT_EQ(images(second).size(), second_had + 1) << "the second app's height map is not in its own store";
  const eng::Image* in_second = images(second).get(*b);
  ASSERT_NE(in_second, nullptr);
  EXPECT_EQ(in_second->data, in_first->data);
  EXPECT_TRUE(images(second).get_strong_handle(b->id()));

  for (const char* none : {"paint", "missing_n"}) {
    for (int ask = 0; ask < 2; ++ask) EXPECT_FALSE(rebuilt(first, none)) << none;
    EXPECT_TRUE(first.world().resource<ParallaxHeightMaps>().by_name.contains(none)) << none;
  }
  EXPECT_EQ(images(first).size(), first_had + 1);
}

TEST(SampleMapMatch, CollidesAndLightsItsLamp) {
  const fs::path dir = fs::temp_directory_path() / ("tarnwick-world-match-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(sample_install::write_sample_install(dir));
  ScopedEnv path("HARNAK_PATH", dir.c_str());
  ScopedEnv prefetch("TARNWICK_NOPREFETCH", "1");
  eng::App app;
  app.add_plugin<eng::TransformPlugin>();
  app.add_plugin<eng::physics::PhysicsPlugin>();
  app.add_plugin(state::StatePlugin(GameState::Frontend));
  app.add_plugin<WorldPlugin>();
  app.add_plugin<fixture_lights::FixtureLightsPlugin>();
  app.insert_resource(state::SelectedMap{sample_install::kMapKey});
  app.world().resource_mut<eng::NextState<GameState>>().set(GameState::InGame);
  app.update();
  app.update();
  app.update();
  // A ray down onto the floor, one along x into the east wall (inches,
  // outside axes), against the layers shots and sight meet.
  struct Ray {
    glm::vec3 from, to, hit;
  };
  for (const Ray& r : {Ray{{0, 0, 100}, {0, 0, -100}, {0, 0, 0}}, Ray{{0, 0, 50}, {700, 0, 50}, {480, 0, 50}}}) {
    const glm::vec3 a = collision::to_engine(r.from), d = collision::to_engine(r.to) - a;
    const float length = glm::length(d);
    const auto hit = app.world().resource<eng::physics::SpatialQuery>().cast_ray(
        {a, d / length, length, true}, eng::physics::QueryFilter::layers(collision::kMaskWorldShotClipHitbox));
    ASSERT_TRUE(hit) << r.to.x;
    const glm::vec3 h = a + d / length * hit->distance;
    const glm::vec3 inches(h.x / 0.0254f, h.z / -0.0254f, h.y / 0.0254f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(inches[i], r.hit[i], 0.05f) << r.to.x << " axis " << i;
  }
  // The switched-on lamp got its spot light, 6 inches below the lamp's box.
  int lamps = 0;
  for (auto [e, light, tf] : app.world().query<eng::SpotLight, eng::Transform>(eng::With<fixture_lights::FixtureLight>{})) {
    ++lamps;
    EXPECT_NEAR(tf.translation.y, (180 - 12 - 6) * 0.0254f, 1e-4f);
    EXPECT_EQ(light.intensity, 150000.0f);
    EXPECT_NEAR((tf.rotation * glm::vec3(0, 0, -1)).y, -1.0f, 1e-4f);  // pointing down
  }
  EXPECT_EQ(lamps, 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace world
