#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/sample_install.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "base/fs.hpp"
#include "testing/audio/writers.hpp"
#include "testing/drelk/qzd/writer.hpp"
#include "testing/drelk/qzi/writer.hpp"
#include "testing/drelk/xanim/writer.hpp"
#include "tools/sample_install/vm_anims.hpp"
#include "testing/drelk/zone/generic_writer.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/light_grid_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "tools/sample_install/bodies.hpp"
#include "tools/sample_install/demo.hpp"
#include "tools/sample_install/vertex_packing.hpp"
#include "tools/sample_install/effects.hpp"
#include "tools/sample_install/gallery_characters.hpp"
#include "tools/sample_install/guns.hpp"
#include "tools/sample_install/hardpoints.hpp"
#include "tools/sample_install/sniper.hpp"
#include "tools/sample_install/streak_vehicles.hpp"
#include "tools/sample_install/heli_routes.hpp"
#include "tools/sample_install/hub_level.hpp"
#include "tools/sample_install/hub_life.hpp"
#include "tools/sample_install/laser_unit.hpp"
#include "tools/sample_install/world.hpp"
#include "tools/sample_install/world_builder.hpp"
#include "tools/sample_install/collision.hpp"
#include "tools/sample_install/movement_course.hpp"
#include "tools/sample_install/ironyard.hpp"
#include "tools/sample_install/open_field.hpp"
#include "tools/sample_install/saltmarsh.hpp"
#include "tools/sample_install/warren.hpp"
#include "tools/sample_install/yard_cover.hpp"
#include "tools/sample_install/ui.hpp"
#include "tools/sample_install/video.hpp"
#include "tools/sample_install/weapons.hpp"

namespace sample_install {
namespace {
namespace tw = testing::drelk;
using drelk::Vec3f;

constexpr const char* kBspName = "maps/mp/mp_drillyard.d3dbsp";
constexpr const char* kDummyImage = "sample_dummy_c";

// Everything is in the outside game's inches, z up.
struct Box {
  Vec3f mins, maxs;
};
// The floor, four walls, a box to stand on; the brush model is a low platform.
const std::array<Box, 6> kWorldBrushes = {{
    {{-512, -512, -32}, {512, 512, 0}},
    {{-512, 480, 0}, {512, 512, 192}},
    {{-512, -512, 0}, {512, -480, 192}},
    {{480, -480, 0}, {512, 480, 192}},
    {{-512, -480, 0}, {-480, 480, 192}},
    {{96, 96, 0}, {192, 192, 40}},
}};
constexpr Box kBrushModel = {{-256, -256, 0}, {-192, -192, 24}};

enum Material : std::size_t { kConcrete, kBrick, kCrate, kMetal, kMaterialCount };
constexpr std::array<const char*, kMaterialCount> kMaterialNames = {"sample/concrete", "sample/brick", "sample/crate",
                                                                   "sample/metal"};
constexpr std::array<const char*, kMaterialCount> kImageNames = {"sample_concrete_c", "sample_brick_c",
                                                                "sample_crate_c", "sample_metal_c"};
constexpr std::array<std::array<std::uint8_t, 3>, kMaterialCount> kImageColours = {
    {{150, 150, 145}, {150, 70, 50}, {160, 120, 60}, {90, 100, 115}}};

// Every world face of the drill yard repeats its texture every 128 inches.
constexpr float kTextureInches = 128.0f;

tw::MaterialSpec material(Material m) { return lit_material(kMaterialNames[m], kImageNames[m], 64); }

tw::ImageSpec probe_image() {
  tw::ImageSpec s;
  s.name = "sample_probe";
  s.map_type = 5;
  s.width = 8;
  s.height = 8;
  s.pixels = tw::ImagePixelsSpec{};
  s.pixels->level_count = 4;
  s.pixels->dimensions = {8, 8, 1};
  s.pixels->format = 21;
  // Six faces of 8, 4, 2 and 1 texels square, 4 bytes each.
  s.pixels->data.assign(6 * 4 * (64 + 16 + 4 + 1), 128);
  return s;
}


// ---- models and animations -----------------------------------------------------

// The map zone's script strings: the clips' table ("" and "j_arm") first, so
// their bone-name numbers hold, then the other bone names.
const std::vector<std::string> kScriptStrings = {"", "j_arm", "tag_origin", "j_hand"};
constexpr std::uint16_t kJArm = 1, kTagOrigin = 2, kJHand = 3;

drelk::PackedVertex model_vertex(Vec3f p, Vec3f n, float u, float v) { return packed_vertex(p, n, {1, 0, 0}, u, v); }

tw::MaterialSpec model_material(const char* name, const char* image) { return lit_material(name, image, 64); }

// A flat panel facing Harnak -y from `lo` to `hi` (x and z), its vertices on one bone.
tw::SurfaceSpec panel(Vec3f lo, Vec3f hi, std::uint16_t bone) {
  tw::SurfaceSpec s;
  s.vertices = {model_vertex({lo[0], lo[1], lo[2]}, {0, -1, 0}, 0, 1), model_vertex({hi[0], lo[1], lo[2]}, {0, -1, 0}, 1, 1),
                model_vertex({hi[0], lo[1], hi[2]}, {0, -1, 0}, 1, 0), model_vertex({lo[0], lo[1], hi[2]}, {0, -1, 0}, 0, 0)};
  s.triangles = {{0, 1, 2}, {0, 2, 3}};
  s.rigid_lists = {{static_cast<std::uint16_t>(bone << 6), 4, 0, 2}};
  return s;
}

// "sample_barrel": a static model of one bone and one panel, placed in the map.
tw::ModelSpec barrel_model() {
  tw::ModelSpec m;
  m.name = "sample_barrel";
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.bone_names = {kTagOrigin};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}};
  m.surfaces = {panel({-12, 0, 0}, {12, 0, 36}, 0)};
  m.materials = {model_material("sample/barrel", kImageNames[kMetal])};
  m.lods = {{0, 1, 0}};
  m.mins = {-12, 0, 0};
  m.maxs = {12, 0, 36};
  return m;
}

// "sample_can" and "sample_jar": loose clutter of one bone and one panel
// (the map's dynamic entities); the can is also placed as a prop.
tw::ModelSpec clutter_model(const char* name, float half, float height) {
  tw::ModelSpec m;
  m.name = name;
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.bone_names = {kTagOrigin};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}};
  m.surfaces = {panel({-half, -half, 0}, {half, -half, height}, 0)};
  m.materials = {model_material("sample/barrel", kImageNames[kMetal])};
  m.lods = {{0, 1, 0}};
  m.mins = {-half, -half, 0};
  m.maxs = {half, half, height};
  return m;
}

// The yard's light grid: a point every six cells over the floor in three
// layers, brighter from above, dimmer along the west wall.
drelk::WorldLightGrid sample_light_grid() {
  std::vector<tw::LightGridPointSpec> points;
  for (std::uint32_t i = 4081; i <= 4111; i += 6)
    for (std::uint32_t j = 4081; j <= 4111; j += 6)
      for (std::uint32_t k = 2048; k <= 2050; ++k) points.push_back({{i, j, k}, static_cast<std::uint16_t>(i == 4081 ? 1 : 0)});
  // The hub's grounds outside the walls, in the open light.
  add_hub_light_points(points, 0);
  const std::array<std::uint8_t, 3> warm{150, 140, 125}, sky{235, 228, 210}, ground{90, 84, 76};
  const std::array<std::uint8_t, 3> dim{70, 66, 60};
  auto colour = tw::light_grid_colour({warm, warm, warm, warm, sky, ground}, warm);
  auto shade = tw::light_grid_colour({dim, dim, dim, dim, warm, ground}, dim);
  return tw::light_grid_of(points, kHubGridMins, kHubGridMaxs, {colour, shade});
}

tw::WorldSpec world_spec() {
  WorldBuilder b;
  b.spec.name = kBspName;
  b.spec.base_name = "mp_drillyard";
  for (std::size_t m = 0; m < kMaterialCount; ++m) b.spec.materials.push_back(material(static_cast<Material>(m)));
  // Inside faces only: the floor between the walls, the walls' inner faces.
  b.quad_facing(kConcrete, {-480, -480, 0}, {960, 0, 0}, {0, 960, 0}, kTextureInches);
  b.quad_facing(kBrick, {-480, 480, 0}, {960, 0, 0}, {0, 0, 192}, kTextureInches);     // north wall, facing -y
  b.quad_facing(kBrick, {480, -480, 0}, {-960, 0, 0}, {0, 0, 192}, kTextureInches);    // south wall, facing +y
  b.quad_facing(kBrick, {480, 480, 0}, {0, -960, 0}, {0, 0, 192}, kTextureInches);     // east wall, facing -x
  b.quad_facing(kBrick, {-480, -480, 0}, {0, 960, 0}, {0, 0, 192}, kTextureInches);    // west wall, facing +x
  b.box_facing(kCrate, kWorldBrushes[5].mins, kWorldBrushes[5].maxs, kTextureInches);
  // The headquarters hub's grounds around the yard (the hub plays on this level).
  add_hub_level_surfaces(b, kConcrete, kCrate, kMetal, kTextureInches);
  const auto world_surfaces = static_cast<std::uint16_t>(b.spec.surfaces.size());
  b.box_facing(kMetal, kBrushModel.mins, kBrushModel.maxs, kTextureInches);
  const auto model_surfaces = static_cast<std::uint16_t>(b.spec.surfaces.size() - world_surfaces);
  b.spec.models = {{kHubWorldMins, kHubWorldMaxs, world_surfaces, 0},
                   {kBrushModel.mins, kBrushModel.maxs, model_surfaces, world_surfaces}};
  b.spec.mins = kHubWorldMins;
  b.spec.maxs = kHubWorldMaxs;
  b.spec.lightmaps = {{lightmap("sample_lightmap_primary", 50, 1, 200),
                       lightmap("sample_lightmap_secondary", 21, 4, 160)}};
  b.spec.probes = {{probe_image(), {0, 0, 96}}};
  // One cell around the courtyard and the hub's grounds, well above the
  // walls: the camera in it sees everything its view does.
  b.spec.cells = {{kHubWorldMins, {kHubWorldMaxs[0], kHubWorldMaxs[1], 1024}, {}}};
  b.spec.sky_image = sky_image();
  b.spec.sun_name = "sample_sun";
  b.spec.sun_color = {1.0f, 0.95f, 0.85f};
  b.spec.sun_angles = {-50, 30, 0};
  b.spec.static_models = {{barrel_model(), {-300, 300, 0}}};
  b.spec.light_grid = sample_light_grid();
  // The sun flare, placed along the sun's angles (50 degrees up, yaw 30).
  drelk::SunFlare flare;
  flare.has_valid_data = true;
  flare.flare_min_size = 40;
  flare.flare_min_dot = 0.9f;
  flare.flare_max_size = 96;
  flare.flare_max_dot = 1.0f;
  flare.flare_max_alpha = 0.7f;
  flare.flare_fade_in_time = 200;
  flare.flare_fade_out_time = 300;
  flare.blind_min_dot = 0.96f;
  flare.blind_max_dot = 1.0f;
  flare.blind_max_darken = 0.3f;
  flare.blind_fade_in_time = 500;
  flare.blind_fade_out_time = 500;
  // The glare lightens the view only when looking near the sun (within 23
  // degrees of it), as a real map's does: over a wider cone it washed out the
  // view of anyone facing the sun's side of the yard, looking level.
  flare.glare_min_dot = 0.92f;
  flare.glare_max_dot = 1.0f;
  flare.glare_max_lighten = 0.35f;
  flare.glare_fade_in_time = 400;
  flare.glare_fade_out_time = 600;
  flare.sun_fx_position = {557.0f, 321.0f, 766.0f};
  b.spec.sun_flare = flare;
  add_world_stage_content(b.spec);
  return b.spec;
}

std::string entity_text() {
  using Entity = std::vector<std::pair<std::string, std::string>>;
  std::vector<Entity> ents;
  ents.push_back({{"classname", "worldspawn"}, {"ambient", ".3"}, {"_color", "1 1 1"}});
  auto spawn = [&](const char* cls, float x, float y, float yaw) {
    ents.push_back({{"classname", cls}, {"origin", fmt::format("{} {} 8", x, y)}, {"angles", fmt::format("0 {} 0", yaw)}});
  };
  spawn("mp_tdm_spawn_allies_start", -384, -64, 0);
  spawn("mp_tdm_spawn_allies_start", -384, 64, 0);
  spawn("mp_tdm_spawn_axis_start", 384, -64, 180);
  spawn("mp_tdm_spawn_axis_start", 384, 64, 180);
  // The north-west corner spawns keep clear of the burning barrel (-300, 300).
  spawn("mp_tdm_spawn", -384, 224, 315);
  spawn("mp_tdm_spawn", 320, 320, 225);
  spawn("mp_tdm_spawn", 320, -320, 135);
  spawn("mp_tdm_spawn", -320, -320, 45);
  spawn("mp_dm_spawn", 0, 384, 270);
  spawn("mp_dm_spawn", 0, -384, 90);
  // Domination: each side starts on its home flag (A west, C east), six
  // places within the flag's zone; later spawns use the corners and the
  // south, either side of the hedge.
  constexpr std::array<std::array<float, 2>, 6> kHomePlaces = {
      {{-320, -64}, {-320, 64}, {-256, -112}, {-256, 112}, {-192, -56}, {-192, 56}}};
  for (const auto& [x, y] : kHomePlaces) {
    spawn("mp_dom_spawn_allies_start", x, y, 0);
    spawn("mp_dom_spawn_axis_start", -x, y, 180);
  }
  spawn("mp_dom_spawn", -384, 224, 315);
  spawn("mp_dom_spawn", 320, 320, 225);
  spawn("mp_dom_spawn", 320, -320, 135);
  spawn("mp_dom_spawn", -320, -320, 45);
  spawn("mp_dom_spawn", -120, -400, 90);
  spawn("mp_dom_spawn", 160, -384, 90);
  // More free-for-all points, clear of the crate, the hedge, the course and the props:
  // a full free-for-all of eight never runs out of free ones.
  spawn("mp_dm_spawn", -384, 0, 0);
  spawn("mp_dm_spawn", 384, 0, 180);
  spawn("mp_dm_spawn", -192, 320, 300);
  spawn("mp_dm_spawn", 160, 300, 240);
  spawn("mp_dm_spawn", -256, -400, 60);
  spawn("mp_dm_spawn", 256, -400, 120);
  ents.push_back({{"classname", "mp_global_intermission"}, {"origin", "0 -400 160"}, {"angles", "20 90 0"}});
  ents.push_back({{"classname", "script_brushmodel"}, {"model", "*1"}, {"origin", "0 0 0"}});
  // The headquarters hub's obstacle course: trigger volumes of the brush
  // model's size moved by their origins (centres 100 inches apart, in the open).
  constexpr std::array<std::pair<const char*, std::array<int, 2>>, 6> kCourse = {{
      {"obstacle_course_start", {-100, -100}},
      {"start_course", {0, -100}},
      {"obstacleTraining_mantle", {100, -100}},
      {"obstacleTraining_prone", {200, -100}},
      {"obstacleTraining_sprint", {300, -100}},
      {"obstacle_course_end", {300, 0}},
  }};
  for (const auto& [name, centre] : kCourse)
    ents.push_back({{"classname", "trigger_multiple"}, {"targetname", name}, {"model", "*1"},
                    {"origin", fmt::format("{} {} 0", centre[0] + 224, centre[1] + 224)}});
  // The hub's rifle range on the strip south of the yard: the stall the
  // player shoots from (centred on 3300, -1100) and, 400 inches downrange, a
  // bullseye that always stands (the hub moves the brush model onto it).
  ents.push_back({{"classname", "trigger_multiple"}, {"targetname", "rifleTraining_stall"}, {"model", "*1"},
                  {"origin", "3524 -876 0"}});
  ents.push_back({{"classname", "script_brushmodel"}, {"targetname", "aim_down_target"}, {"model", "*1"},
                  {"origin", "3524 -476 0"}});
  // Opposite corners of the area the minimap (and the airstrike map) shows: the walls' outer edges.
  ents.push_back({{"classname", "script_origin"}, {"targetname", "minimap_corner"}, {"origin", "-512 512 0"}});
  ents.push_back({{"classname", "script_origin"}, {"targetname", "minimap_corner"}, {"origin", "512 -512 0"}});
  // The objective modes' places: two bomb sites and the bomb, three flags,
  // a headquarters site with its trigger, the two sabotage targets and
  // their bomb.
  ents.push_back({{"classname", "trigger_use_touch"}, {"targetname", "bombzone"}, {"script_label", "_a"},
                  {"origin", "-200 200 8"}});
  ents.push_back({{"classname", "trigger_use_touch"}, {"targetname", "bombzone"}, {"script_label", "_b"},
                  {"origin", "200 -200 8"}});
  ents.push_back({{"classname", "script_origin"}, {"targetname", "sd_bomb"}, {"origin", "-384 0 8"}});
  ents.push_back({{"classname", "flag_primary"}, {"targetname", "flag_primary"}, {"script_label", "_a"},
                  {"origin", "-256 0 8"}});
  ents.push_back({{"classname", "flag_primary"}, {"targetname", "flag_primary"}, {"script_label", "_b"},
                  {"origin", "0 256 8"}});
  ents.push_back({{"classname", "flag_primary"}, {"targetname", "flag_primary"}, {"script_label", "_c"},
                  {"origin", "256 0 8"}});
  ents.push_back({{"classname", "script_origin"}, {"targetname", "hq_hardpoint"}, {"origin", "0 -256 8"}});
  ents.push_back({{"classname", "trigger_radius"}, {"targetname", "radiotrigger"}, {"origin", "0 -256 40"}});
  ents.push_back({{"classname", "trigger_use_touch"}, {"targetname", "sab_bomb_allies"}, {"origin", "-300 -300 8"}});
  ents.push_back({{"classname", "trigger_use_touch"}, {"targetname", "sab_bomb_axis"}, {"origin", "300 300 8"}});
  ents.push_back({{"classname", "script_origin"}, {"targetname", "sab_bomb"}, {"origin", "0 -128 8"}});
  // Props: two barrels (one half as large again) and a can, in two batch cells.
  ents.push_back({{"classname", "script_model"}, {"model", "sample_barrel"}, {"origin", "-200 -300 0"}});
  ents.push_back({{"classname", "script_model"}, {"model", "sample_barrel"}, {"origin", "250 350 0"},
                  {"angles", "0 45 0"}, {"modelscale", "1.5"}});
  ents.push_back({{"classname", "script_model"}, {"model", "sample_can"}, {"origin", "-200 -340 0"}});
  add_heli_routes(ents);
  add_hub_life(ents);
  return tw::build_entity_string(ents);
}

tw::ClipMapSpec clip_spec() {
  tw::ClipMapSpec c;
  c.name = kBspName;
  c.materials = {{"sample/concrete", 0, 1}};
  // The box to stand on carries its six faces as side planes too.
  const Box& box = kWorldBrushes[5];
  c.planes = {{{1, 0, 0}, box.maxs[0]},   {{-1, 0, 0}, -box.mins[0]}, {{0, 1, 0}, box.maxs[1]},
              {{0, -1, 0}, -box.mins[1]}, {{0, 0, 1}, box.maxs[2]},   {{0, 0, -1}, -box.mins[2]}};
  for (std::uint32_t i = 0; i < 6; ++i) c.sides.push_back(tw::clip_side(i, 0));
  for (std::size_t i = 0; i < kWorldBrushes.size(); ++i) {
    c.brushes.push_back(tw::clip_brush(kWorldBrushes[i].mins, kWorldBrushes[i].maxs, 0, i == 5 ? 6 : 0));
  }
  c.brushes.push_back(tw::clip_brush(kBrushModel.mins, kBrushModel.maxs));
  // Node 0 holds the world's brushes, node 1 the brush model's.
  c.leaf_brush_nodes = {{{0, 1, 2, 3, 4, 5}, {}}, {{6}, {}}};
  const float radius = 0.5f * std::hypot(kHubWorldMaxs[0] - kHubWorldMins[0], kHubWorldMaxs[1] - kHubWorldMins[1],
                                         kHubWorldMaxs[2] - kHubWorldMins[2]);
  c.submodels = {{kHubWorldMins, kHubWorldMaxs, radius, 0}, {kBrushModel.mins, kBrushModel.maxs, 46, 1}};
  c.map_ents = std::pair<std::string, std::string>{kBspName, entity_text()};
  // Loose clutter in front of the allied start: a pushable can and a
  // breakable jar, each with its physics preset.
  tw::DynEntitySpec can;
  can.origin = {-250, 64, 0};
  can.model = clutter_model("sample_can", 3, 10);
  can.phys_preset = tw::PhysPresetSpec{"sample_can_preset", "sample_can", 0.5f, 0.4f, 0.5f};
  tw::DynEntitySpec jar;
  jar.type = 2;
  jar.health = 50;
  jar.origin = {-250, -64, 0};
  jar.model = clutter_model("sample_jar", 4, 12);
  jar.phys_preset = tw::PhysPresetSpec{"sample_jar_preset", "", 2.0f, 0.1f, 0.7f};
  c.dyn_entities = {can, jar};
  add_collision_content(c);
  add_movement_course(c);
  add_yard_cover(c);
  // The hub's floors and desks, world brushes after all of the yard's.
  for (const HubBox& box : hub_solid_boxes()) {
    c.brushes.push_back(tw::clip_brush(box.mins, box.maxs));
    c.leaf_brush_nodes[0].brushes.push_back(static_cast<std::uint16_t>(c.brushes.size() - 1));
  }
  return c;
}

std::vector<std::uint8_t> qzi_for(std::size_t m) {
  // 64 x 64 BGRA, a single level, with a darker checker so surfaces read as textured.
  std::vector<std::uint8_t> texels;
  texels.reserve(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool dark = ((x / 16) + (y / 16)) % 2 == 1;
      const auto& c = kImageColours[m];
      auto shade = [&](std::uint8_t v) { return static_cast<std::uint8_t>(dark ? v * 3 / 4 : v); };
      texels.insert(texels.end(), {shade(c[2]), shade(c[1]), shade(c[0]), 255});
    }
  return testing::write_bgra_qzi(64, 64, texels);
}

// 8 x 8 of one colour.
std::vector<std::uint8_t> solid_qzi(std::array<std::uint8_t, 3> rgb) { return testing::solid_colour_qzi({rgb[0], rgb[1], rgb[2], 255}); }

// The sky: an 8 x 8 cube, one level, block-compressed, every face one colour.
std::vector<std::uint8_t> sky_qzi() {
  testing::QziHeader h;
  h.version = 6;
  h.format = 11;  // DXT1
  h.flags = 2 | 4;
  h.width = 8;
  h.height = 8;
  // A block of one 5-6-5 colour (both end points equal, every index 0).
  const std::uint16_t colour = (110 >> 3) << 11 | (160 >> 2) << 5 | (215 >> 3);
  std::vector<std::uint8_t> body;
  for (int block = 0; block < 6 * 4; ++block)
    body.insert(body.end(), {std::uint8_t(colour & 0xFF), std::uint8_t(colour >> 8), std::uint8_t(colour & 0xFF),
                             std::uint8_t(colour >> 8), 0, 0, 0, 0});
  return testing::write_qzi(h, body);
}


// ---- sounds ------------------------------------------------------------------

constexpr std::uint32_t kSoundRate = 22050;

std::vector<float> sound_tone(float hz, float seconds) { return testing::audio::tone(1, kSoundRate, hz, seconds, 0.3f); }

// An alias list of one alias, from a loaded sound (raw 16-bit PCM in the zone)
// or from a file in the archive ("sound/<dir>/<name>").
struct SampleAlias {
  std::string name;
  std::vector<std::uint8_t> pcm;  // empty: streamed from the archive
  std::string dir, file;
  std::int32_t flags = 0;         // bit 0 looping; channel in bits 8..13
  float dist_min = 100, dist_max = 2000;
};

tw::GenStruct alias_list(const SampleAlias& a) {
  tw::GenStruct file("SoundFile");
  if (!a.pcm.empty()) {
    tw::GenStruct loaded("LoadedSound");
    loaded.text("name", a.name + ".wav").i32("sound::info::format", 1).i32("sound::info::rate", kSoundRate)
        .i32("sound::info::bits", 16).i32("sound::info::channels", 1)
        .i32("sound::info::data_len", static_cast<std::int32_t>(a.pcm.size()))
        .point("sound::data", tw::GenData::of_bytes(a.pcm));
    file.u8("type", 1).point("u::loadSnd", tw::GenData::of_asset({9, loaded, true}));
  } else {
    file.u8("type", 2).text("u::streamSnd::dir", a.dir).text("u::streamSnd::name", a.file);
  }
  tw::GenStruct alias("snd_alias_t");
  alias.text("aliasName", a.name).f32("volMin", 0.8f).f32("volMax", 1.0f).f32("pitchMin", 1.0f).f32("pitchMax", 1.0f)
      .f32("distMin", a.dist_min).f32("distMax", a.dist_max).f32("probability", 1.0f).i32("flags", a.flags)
      .point("soundFile", tw::GenData::of_structs({file}));
  tw::GenStruct list("snd_alias_list_t");
  list.text("aliasName", a.name).i32("count", 1).point("head", tw::GenData::of_structs({alias}));
  return list;
}

std::vector<std::uint8_t> pcm16(std::span<const float> samples) {
  auto wav = testing::audio::wav(1, kSoundRate, samples);
  return {wav.begin() + 44, wav.end()};  // the writer's plain 44-byte header
}

const std::vector<SampleAlias>& map_aliases() {
  static const std::vector<SampleAlias> a = {
      {"amb_drillyard_wind", {}, "ambient", "drillyard_wind.mp3", 1 | (27 << 8)},
      {"emt_drillyard_hum", pcm16(sound_tone(110.0f, 1.0f)), "", "", 1, 50, 600},
  };
  return a;
}
const std::vector<SampleAlias>& common_aliases() {
  static const std::vector<SampleAlias> a = {
      {"weap_sample_fire", {}, "weapons", "sample_fire.wav", 0, 200, 8000},
      {"mp_hit_alert", pcm16(sound_tone(1200.0f, 0.08f)), "", "", 27 << 8},
      {kMagOutNote, pcm16(sound_tone(700.0f, 0.06f)), "", "", 27 << 8},
      {kMagInNote, pcm16(sound_tone(900.0f, 0.06f)), "", "", 27 << 8},
  };
  return a;
}
const std::vector<SampleAlias>& localized_aliases() {
  static const std::vector<SampleAlias> a = {
      {"US_1mc_lead_taken", pcm16(sound_tone(330.0f, 0.5f)), "", "", 27 << 8},
  };
  return a;
}

std::vector<std::uint8_t> text_bytes(std::string_view s) { return {s.begin(), s.end()}; }

constexpr std::string_view kLevelScript = "main()\n{\n\tambientPlay(\"amb_drillyard_wind\");\n}\n";
// The map's art script: its fog starts 500 units out and is half strong 3000 further.
constexpr std::string_view kArtScript =
    "main()\n"
    "{\n"
    "\tsetdvar(\"scr_fog_disable\", \"0\"); // fog on\n"
    "\tsetExpFog(500, 3000, 0.5, 0.55, 0.6, 0);\n"
    "}\n";

// The map's vision set: a slightly warm, contrasty film and a soft glow;
// and the night-vision look.
constexpr std::string_view kVisionFile =
    "r_glow \"1\"\nr_glowRadius0 \"6\"\nr_glowBloomCutoff \"0.85\"\nr_glowBloomDesaturation \"0.2\"\n"
    "r_glowBloomIntensity0 \"0.6\"\nr_filmEnable \"1\"\nr_filmContrast \"1.1\"\nr_filmBrightness \"0\"\n"
    "r_filmDesaturation \"0.1\"\nr_filmInvert \"0\"\nr_filmLightTint \"1.05 1 0.92\"\nr_filmDarkTint \"0.9 0.95 1\"\n";
constexpr std::string_view kNightVisionFile =
    "r_glow \"1\"\nr_glowRadius0 \"4\"\nr_glowBloomCutoff \"0.5\"\nr_glowBloomIntensity0 \"1\"\n"
    "r_filmEnable \"1\"\nr_filmContrast \"1.6\"\nr_filmBrightness \"0.1\"\nr_filmDesaturation \"1\"\n"
    "r_filmLightTint \"0.6 1.6 0.5\"\nr_filmDarkTint \"0 0.3 0\"\n";

// The map's placed effects: a humming loop sound and a fire on the yard's static barrel.
constexpr std::string_view kEffectsScript =
    "main()\n{\n\tent = createLoopSound();\n\tent.v[ \"origin\" ] = ( 256, 128, 48 );\n"
    "\tent.v[ \"soundalias\" ] = \"emt_drillyard_hum\";\n"
    "\tent = maps\\mp\\_utility::createOneshotEffect( \"barrel_fire\" );\n"
    "\tent.v[ \"origin\" ] = ( -300, 300, 32 );\n\tent.v[ \"angles\" ] = ( 270, 0, 0 );\n"
    "\tent.v[ \"fxid\" ] = \"barrel_fire\";\n\tent.v[ \"delay\" ] = -2;\n}\n";
// The effect ids the placed effects name.
constexpr std::string_view kEffectIdsScript =
    "main()\n{\n\tlevel._effect[ \"barrel_fire\" ] = loadfx( \"fire/sample_barrel_fire\" );\n}\n";

}  // namespace

const std::vector<std::string>& sound_alias_names(SoundZone zone) {
  static const auto names = [] {
    std::array<std::vector<std::string>, 3> out;
    for (const auto& a : map_aliases()) out[0].push_back(a.name);
    for (const auto& a : common_aliases()) out[1].push_back(a.name);
    for (const auto& a : localized_aliases()) out[2].push_back(a.name);
    return out;
  }();
  return names[static_cast<std::size_t>(zone)];
}

std::vector<std::uint8_t> localized_common_mp_zone_image() {
  tw::ZoneWriter w;
  w.script_strings({});
  w.asset_list({{7}});
  for (const auto& a : localized_aliases()) tw::write_generic_asset(w, {7, alias_list(a)});
  return w.image();
}

namespace {
}  // namespace

// "sample_dummy": tag_origin at the feet, j_arm 40 inches up, j_hand 10
// inches further along x; a body panel on tag_origin and an arm panel on j_arm.
tw::ModelSpec dummy_model() {
  tw::ModelSpec m;
  m.name = "sample_dummy";
  m.num_bones = 3;
  m.num_root_bones = 1;
  m.bone_names = {kTagOrigin, kJArm, kJHand};
  m.parents = {1, 1};
  m.quats.assign(2, {0, 0, 0, 32767});
  m.trans = {{0, 0, 40}, {10, 0, 0}};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}, {{0, 0, 0, 1}, {0, 0, 40}}, {{0, 0, 0, 1}, {10, 0, 40}}};
  m.surfaces = {panel({-8, 0, 0}, {8, 0, 36}, 0), panel({0, -1, 36}, {12, -1, 44}, 1)};
  m.materials = {model_material("sample/dummy", kDummyImage), model_material("sample/dummy", kDummyImage)};
  m.lods = {{0, 2, 0}};
  m.mins = {-8, -1, 0};
  m.maxs = {12, 0, 44};
  return m;
}

// The dummy's clips: j_arm held at its rest offset (idle), or raised 30
// inches and swung forward over a second (wave, looping).
testing::WrittenXAnim dummy_clip(bool wave) {
  testing::XAnimSpec spec;
  spec.numframes = wave ? 11 : 2;
  spec.framerate = 10;
  spec.loop = true;
  testing::XAnimBoneSpec arm;
  arm.name = "j_arm";
  arm.translation = testing::XAnimTranslation::Constant;
  arm.constant = wave ? drelk::AnimVec3{10, 0, 30} : drelk::AnimVec3{0, 0, 0};
  spec.bones = {arm};
  return testing::write_xanim_parts(spec);
}

std::string sky_image_name() { return kSkyImage; }

const std::vector<std::string>& image_names() {
  static const std::vector<std::string> names(kImageNames.begin(), kImageNames.end());
  return names;
}

std::vector<std::uint8_t> map_zone_image() {
  tw::ZoneWriter w;
  const std::vector<std::string> strings = with_body_script_strings(kScriptStrings);
  w.script_strings(strings);
  std::vector<tw::AssetEntry> entries = {{11}, {14}, {16}, {7}, {7}, {31}, {31}, {31}, {31}, {31}, {31}, {3}, {2}, {2}};
  for (const tw::AssetEntry& e : body_asset_entries()) entries.push_back(e);
  w.asset_list(entries);
  tw::write_clip_map(w, clip_spec());
  tw::write_game_world_mp(w, kBspName);
  tw::write_world(w, world_spec());
  for (const auto& a : map_aliases()) tw::write_generic_asset(w, {7, alias_list(a)});
  tw::write_raw_file(w, fmt::format("maps/mp/{}.lsc", kMapKey), text_bytes(kLevelScript));
  tw::write_raw_file(w, fmt::format("maps/createfx/{}_fx.lsc", kMapKey), text_bytes(kEffectsScript));
  tw::write_raw_file(w, fmt::format("maps/createart/{}_art.lsc", kMapKey), text_bytes(kArtScript));
  tw::write_raw_file(w, fmt::format("vision/{}.vision", kMapKey), text_bytes(kVisionFile));
  tw::write_raw_file(w, "vision/default_night.vision", text_bytes(kNightVisionFile));
  tw::write_raw_file(w, fmt::format("maps/mp/{}_fx.lsc", kMapKey), text_bytes(kEffectIdsScript));
  tw::write_model(w, dummy_model());
  testing::write_xanim_zone_asset(w, kDummyIdle, dummy_clip(false));
  testing::write_xanim_zone_asset(w, kDummyWave, dummy_clip(true));
  write_body_assets(w, strings);
  return w.image();
}

namespace {

// The domination flags the world shows at each flag, by owner and faction: a pole and a
// cloth in the owner's colour, both panels seen from either side.
struct FlagLook {
  const char* model;
  const char* image;
  std::array<std::uint8_t, 3> rgb;
};
constexpr FlagLook kFlags[] = {{"prop_flag_neutral", "sample_flag_neutral_c", {230, 230, 230}},
                               {"prop_flag_american", "sample_flag_american_c", {50, 90, 200}},
                               {"prop_flag_brit", "sample_flag_brit_c", {60, 110, 210}},
                               {"prop_flag_opfor", "sample_flag_opfor_c", {200, 50, 40}},
                               {"prop_flag_russian", "sample_flag_russian_c", {190, 40, 40}}};

tw::SurfaceSpec two_sided_panel(Vec3f lo, Vec3f hi, std::uint16_t bone) {
  tw::SurfaceSpec s = panel(lo, hi, bone);
  s.triangles.push_back({0, 2, 1});
  s.triangles.push_back({0, 3, 2});
  s.rigid_lists[0].tri_count = 4;
  return s;
}

tw::ModelSpec flag_model(const FlagLook& look) {
  tw::ModelSpec m;
  m.name = look.model;
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.bone_names = {1};  // "tag_origin" of the shared zone's strings
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}};
  m.surfaces = {two_sided_panel({-1, 0, 0}, {1, 0, 96}, 0), two_sided_panel({1, 0, 62}, {37, 0, 94}, 0)};
  m.materials = {model_material("sample/flag_pole", kImageNames[kMetal]), model_material(look.image, look.image)};
  m.lods = {{0, 2, 0}};
  m.mins = {-1, 0, 0};
  m.maxs = {37, 0, 96};
  return m;
}

// The bomb modes' objects the world shows: the crate standing at each bomb
// site, its wreck once the site is destroyed, and the bomb lying free.
struct ObjectiveBox {
  const char* model;
  const char* image;
  std::array<std::uint8_t, 3> rgb;
  float half, depth, height;
};
constexpr ObjectiveBox kObjectiveBoxes[] = {
    {"com_bomb_objective", "sample_bomb_site_c", {150, 140, 80}, 20, 14, 40},
    {"com_bomb_objective_d", "sample_bomb_site_wreck_c", {50, 45, 40}, 24, 18, 8},
    {"mil_tntbomb_mp", "sample_bomb_c", {200, 60, 30}, 8, 5, 6}};

// A four-sided box (no top or bottom: seen from a standing height the sides suffice), its sides seen
// from either side.
tw::ModelSpec objective_box_model(const ObjectiveBox& box) {
  const float x = box.half, y = box.depth, z = box.height;
  auto side = [](Vec3f a, Vec3f b, Vec3f c, Vec3f d, Vec3f n) {
    tw::SurfaceSpec s;
    s.vertices = {model_vertex(a, n, 0, 1), model_vertex(b, n, 1, 1), model_vertex(c, n, 1, 0), model_vertex(d, n, 0, 0)};
    s.triangles = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
    s.rigid_lists = {{0, 4, 0, 4}};
    return s;
  };
  tw::ModelSpec m;
  m.name = box.model;
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.bone_names = {1};  // "tag_origin" of the shared zone's strings
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}};
  m.surfaces = {side({-x, -y, 0}, {x, -y, 0}, {x, -y, z}, {-x, -y, z}, {0, -1, 0}),
                side({x, y, 0}, {-x, y, 0}, {-x, y, z}, {x, y, z}, {0, 1, 0}),
                side({-x, y, 0}, {-x, -y, 0}, {-x, -y, z}, {-x, y, z}, {-1, 0, 0}),
                side({x, -y, 0}, {x, y, 0}, {x, y, z}, {x, -y, z}, {1, 0, 0})};
  // One material a surface.
  m.materials.assign(m.surfaces.size(), model_material(box.image, box.image));
  m.lods = {{0, 4, 0}};
  m.mins = {-x, -y, 0};
  m.maxs = {x, y, z};
  return m;
}

}  // namespace

std::vector<std::uint8_t> common_mp_zone_image() {
  tw::ZoneWriter w;
  // The weapons' bone name first, so its index holds; the guns' bones after.
  const std::vector<std::string> strings = with_gun_script_strings({"", kWeaponBoneName});
  w.script_strings(strings);
  std::vector<tw::AssetEntry> entries = {{22}, {22}, {32}};
  entries.insert(entries.end(), common_aliases().size(), tw::AssetEntry{7});
  const std::size_t first_effect = entries.size();
  for (const tw::AssetEntry& e : effect_asset_entries()) entries.push_back(e);
  const std::size_t guns = entries.size();
  for (const tw::AssetEntry& e : gun_asset_entries()) entries.push_back(e);
  const std::size_t first_weapon = entries.size();
  for (const tw::AssetEntry& e : sample_weapon_entries()) entries.push_back(e);
  const std::size_t sniper = entries.size();
  for (const tw::AssetEntry& e : sniper_asset_entries()) entries.push_back(e);
  const std::size_t items = entries.size();
  for (const tw::AssetEntry& e : hardpoint_asset_entries()) entries.push_back(e);
  for (const tw::AssetEntry& e : character_script_entries()) entries.push_back(e);
  for (const tw::AssetEntry& e : streak_vehicle_asset_entries()) entries.push_back(e);
  entries.insert(entries.end(), std::size(kFlags), tw::AssetEntry{3});
  entries.insert(entries.end(), std::size(kObjectiveBoxes), tw::AssetEntry{3});
  const std::vector<std::uint32_t> slots = w.asset_list(entries);
  tw::write_localize_entry(w, "MPUI_DRILLYARD", "Drill Yard");
  tw::write_localize_entry(w, "MPUI_TEAM_DEATHMATCH", "Team Deathmatch");
  tw::write_string_table(w, "mp/mapsTable.csv", 2, {"mp_drillyard", "MPUI_DRILLYARD"});
  for (const auto& a : common_aliases()) tw::write_generic_asset(w, {7, alias_list(a)});
  const auto effect_slots = std::span(slots).subspan(first_effect, guns - first_effect);
  write_effect_assets(w, effect_slots);
  write_gun_assets(w, std::span(slots).subspan(guns, first_weapon - guns), strings);
  write_sample_weapons(w, std::span(slots).subspan(first_weapon, sniper - first_weapon), effect_slots);
  write_sniper_assets(w, std::span(slots).subspan(sniper, items - sniper), strings, tw::ref(slots[first_weapon]));
  write_hardpoint_assets(w, std::span(slots).subspan(items, hardpoint_asset_entries().size()), strings);
  write_character_scripts(w);
  write_streak_vehicle_assets(w, strings);
  for (const FlagLook& look : kFlags) tw::write_model(w, flag_model(look));
  for (const ObjectiveBox& box : kObjectiveBoxes) tw::write_model(w, objective_box_model(box));
  return w.image();
}

base::Result<void> write_sample_install(const std::filesystem::path& dir) {
  std::error_code ec;
  const auto english = dir / "zone" / "english";
  std::filesystem::create_directories(english, ec);
  if (!ec) std::filesystem::create_directories(dir / "main", ec);
  if (ec) return base::fail("creating " + dir.string() + ": " + ec.message());

  std::vector<testing::QzdEntry> entries;
  for (std::size_t m = 0; m < kMaterialCount; ++m)
    entries.push_back({fmt::format("images/{}.qzi", kImageNames[m]), qzi_for(m), true});
  entries.push_back({fmt::format("images/{}.qzi", kSkyImage), sky_qzi(), true});
  entries.push_back({fmt::format("images/{}.qzi", kDummyImage), solid_qzi({200, 60, 40}), true});
  for (const FlagLook& look : kFlags) entries.push_back({fmt::format("images/{}.qzi", look.image), solid_qzi(look.rgb), true});
  for (const ObjectiveBox& box : kObjectiveBoxes)
    entries.push_back({fmt::format("images/{}.qzi", box.image), solid_qzi(box.rgb), true});
  entries.push_back({"sound/weapons/sample_fire.wav", testing::audio::wav(1, kSoundRate, sound_tone(180.0f, 0.3f)), true});
  entries.push_back({"sound/ambient/drillyard_wind.mp3", testing::audio::mp3(1, kSoundRate, sound_tone(90.0f, 2.0f)), true});
  for (auto& e : gun_archive_entries()) entries.push_back(std::move(e));
  for (auto& e : sniper_archive_entries()) entries.push_back(std::move(e));
  for (auto& e : body_archive_entries()) entries.push_back(std::move(e));
  for (auto& e : laser_unit_archive_entries()) entries.push_back(std::move(e));
  for (auto& e : effect_archive_entries()) entries.push_back(std::move(e));
  {
    const std::string table = mission_table_text();
    entries.push_back({"campaign/missions.txt", std::vector<std::uint8_t>(table.begin(), table.end()), true});
  }
  TW_TRY_VOID(base::atomic_write_file(dir / "main" / kArchiveName, testing::write_qzd(entries)));
  TW_TRY_VOID(base::atomic_write_file(english / "common_mp.ff", tw::make_harnak_fastfile(common_mp_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / "localized_common_mp.ff",
                                      tw::make_harnak_fastfile(localized_common_mp_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / (std::string(kMapKey) + ".ff"), tw::make_harnak_fastfile(map_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / (std::string(kCharacterZoneKey) + ".ff"),
                                      tw::make_harnak_fastfile(character_zone_image())));
  for (const char* zone : kLifeZones)
    TW_TRY_VOID(base::atomic_write_file(english / (std::string(zone) + ".ff"), tw::make_harnak_fastfile(life_zone_image(zone))));
  TW_TRY_VOID(write_sample_level(english));
  TW_TRY_VOID(write_sample_campaign(english));
  TW_TRY_VOID(write_sample_laser_unit(english));
  TW_TRY_VOID(base::atomic_write_file(english / (std::string(kWarrenKey) + ".ff"), tw::make_harnak_fastfile(warren_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / (std::string(kIronyardKey) + ".ff"),
                                      tw::make_harnak_fastfile(ironyard_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / (std::string(kSaltmarshKey) + ".ff"),
                                      tw::make_harnak_fastfile(saltmarsh_zone_image())));
  TW_TRY_VOID(base::atomic_write_file(english / (std::string(kOpenFieldKey) + ".ff"),
                                      tw::make_harnak_fastfile(open_field_zone_image())));
  TW_TRY_VOID(write_sample_ui(dir));
  TW_TRY_VOID(write_sample_video(dir));
  TW_TRY_VOID(write_sample_demo(dir));
  return {};
}

}  // namespace sample_install
