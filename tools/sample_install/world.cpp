/*
 * Fills in-memory world and clip map specs with quads, one-panel models and generated images. One
 * path appends a puddle and a lamp to a spec the caller already holds; the other builds a whole
 * tiled benchmark map from a few counts, and map_zone_of turns it into a zone image for the
 * fastfile. Both append surfaces to shared vertex and index arrays, so each surface notes the
 * array sizes before it pushes its own corners. Placement is plain arithmetic on loop counters, so
 * equal sizes give equal maps.
 */
#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/world.hpp"

#include <fmt/format.h>

#include "base/fs.hpp"
#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "tools/sample_install/sample_install.hpp"
#include "tools/sample_install/world_builder.hpp"

namespace sample_install {
namespace {

namespace tw = testing::drelk;
using drelk::Vec3f;

// Needs the qualified call: the unqualified name would find only this two-argument function, which
// hides the three-argument one.
tw::MaterialSpec lit_material(const std::string& name, const std::string& image) {
  return sample_install::lit_material(name, image, 64);
}

// A vertex of a panel facing -y.
drelk::PackedVertex model_vertex(Vec3f p, float u, float v) { return packed_vertex(p, {0, -1, 0}, {1, 0, 0}, u, v); }

// A one-bone model of one panel facing -y, its bone named by script string `bone`.
tw::ModelSpec panel_model(const std::string& name, const std::string& material, const std::string& image,
                          Vec3f lo, Vec3f hi, std::uint16_t bone) {
  tw::ModelSpec m;
  m.name = name;
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.bone_names = {bone};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}};
  tw::SurfaceSpec s;
  // Corners run bottom left, bottom right, top right, top left as seen from -y, with v = 1 at the
  // bottom. All four take lo's y, so the panel is flat and hi's y reaches only the bounds.
  s.vertices = {model_vertex({lo[0], lo[1], lo[2]}, 0, 1), model_vertex({hi[0], lo[1], lo[2]}, 1, 1),
                model_vertex({hi[0], lo[1], hi[2]}, 1, 0), model_vertex({lo[0], lo[1], hi[2]}, 0, 0)};
  s.triangles = {{0, 1, 2}, {0, 2, 3}};
  s.rigid_lists = {{0, 4, 0, 2}};
  m.surfaces = {s};
  m.materials = {lit_material(material, image)};
  m.lods = {{0, 1, 0}};
  m.mins = lo;
  m.maxs = hi;
  return m;
}

// Normal of the flat quads here. pack_x, their tangent, has the same bytes with 0xFE moved from
// the third lowest to the lowest; it points along +x, the way u grows.
std::uint32_t pack_up() { return 0x3FFE7F7Fu; }
std::uint32_t pack_x() { return 0x3F7F7FFEu; }

}  // namespace

namespace {

// A shallow puddle of water on the floor, drawn with a water technique.
void add_puddle(tw::WorldSpec& spec) {
  tw::MaterialSpec water = lit_material("sample/puddle", "sample_concrete_c");
  tw::TechniqueSetSpec ts;
  // Replaces the technique set that lit_material chose, while the rest of that material stays.
  ts.name = "wc_water_sample";
  water.technique_set = ts;
  water.constants = {{0, "waterColor", {0.2f, 0.3f, 0.32f, 1.0f}}};
  spec.materials.push_back(water);
  // Both offsets must be taken before anything is pushed, or the surface would start past its own
  // corners.
  const auto first = static_cast<std::int32_t>(spec.vertices.size());
  const auto base = static_cast<std::int32_t>(spec.indices.size());
  const Vec3f lo{200, -320, 1}, hi{360, -160, 1};
  for (int c = 0; c < 4; ++c) {
    drelk::WorldVertex v;
    const bool u = c == 1 || c == 2, w = c >= 2;
    v.position = {u ? hi[0] : lo[0], w ? hi[1] : lo[1], lo[2]};
    v.binormal_sign = 1;
    v.color = {255, 255, 255, 200};
    v.tex_coord = {u ? 1.0f : 0.0f, w ? 1.0f : 0.0f};
    v.lmap_coord = {u ? 0.9f : 0.1f, w ? 0.9f : 0.1f};
    v.normal = pack_up();
    v.tangent = pack_x();
    spec.vertices.push_back(v);
  }
  // Indices count from the surface's first_vertex, not from the start of the vertex array, so each
  // quad pushes the same six.
  for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) spec.indices.push_back(i);
  tw::WorldSurfaceSpec s;
  // Holds only because the water material was the last one pushed.
  s.material = spec.materials.size() - 1;
  s.first_vertex = first;
  s.vertex_count = 4;
  s.tri_count = 2;
  s.base_index = base;
  s.mins = lo;
  s.maxs = hi;
  spec.surfaces.push_back(s);  // past the world model's range, so the world's own
}

}  // namespace

// Call it once the world model has its surface count, as finish_world sets it; earlier, the puddle
// would be counted into that model.
void add_world_stage_content(tw::WorldSpec& spec) {
  add_puddle(spec);
  // A ceiling lamp by the north wall: script string 2 is "tag_origin".
  spec.static_models.push_back(
      {panel_model(kLampModel, "sample/lamp", "sample_metal_c", {-6, 0, -12}, {6, 0, 0}, 2), {0, 400, 180}});
}

// `materials` must not be 0 when there are tiles, nor `side` when there are brushes, as both are
// divisors. The model's surface count is 16 bits, so side can be at most 255 (65025 tiles).
std::vector<std::uint8_t> large_map_zone_image(const LargeMap& size) {
  tw::WorldSpec world;
  world.name = fmt::format("maps/mp/{}.d3dbsp", kLargeMapKey);
  world.base_name = kLargeMapKey;
  static const char* const kImages[] = {"sample_concrete_c", "sample_brick_c", "sample_crate_c", "sample_metal_c"};
  for (std::size_t m = 0; m < size.materials; ++m)
    world.materials.push_back(lit_material(fmt::format("bench/material{}", m), kImages[m % 4]));
  // Floor tiles of 64 inches, each its own surface (two triangles).
  const float tile = 64.0f;
  // Centres the map on the origin: 64 tiles of 64 inches reach from -2048 to 2048.
  const float half_extent = tile * static_cast<float>(size.side) / 2;
  for (std::size_t y = 0; y < size.side; ++y)
    for (std::size_t x = 0; x < size.side; ++x) {
      const auto first = static_cast<std::int32_t>(world.vertices.size());
      const auto base = static_cast<std::int32_t>(world.indices.size());
      const float x0 = static_cast<float>(x) * tile - half_extent, y0 = static_cast<float>(y) * tile - half_extent;
      for (int c = 0; c < 4; ++c) {
        drelk::WorldVertex v;
        const float u = (c == 1 || c == 2) ? 1.0f : 0.0f, w = c >= 2 ? 1.0f : 0.0f;
        v.position = {x0 + u * tile, y0 + w * tile, 0};
        v.binormal_sign = 1;
        v.color = {255, 255, 255, 255};
        v.tex_coord = {u, w};
        // One lightmap square stretches over the whole map, so neighbouring tiles meet at the same
        // coordinate.
        v.lmap_coord = {(static_cast<float>(x) + u) / static_cast<float>(size.side),
                        (static_cast<float>(y) + w) / static_cast<float>(size.side)};
        v.normal = pack_up();
        v.tangent = pack_x();
        world.vertices.push_back(v);
      }
      for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) world.indices.push_back(i);
      tw::WorldSurfaceSpec s;
      // Blocks of 4 x 4 tiles share a material. With 16 materials, tile (9, 13) gets 2 + 3 * 7 =
      // 23, so material 7.
      s.material = (x / 4 + y / 4 * 7) % size.materials;
      s.first_vertex = first;
      s.vertex_count = 4;
      s.tri_count = 2;
      s.base_index = base;
      s.lightmap_index = static_cast<std::uint8_t>((x + y) % 2);
      // The west half uses probe 1 and the east half probe 2: with side 64, x = 31 gives 1 + 62 /
      // 64 = 1 and x = 32 gives 2. The three probes pushed below must cover these indices.
      s.reflection_probe_index = static_cast<std::uint8_t>(1 + (x * 2 / size.side));
      s.mins = {x0, y0, 0};
      s.maxs = {x0 + tile, y0 + tile, 0};
      world.surfaces.push_back(s);
    }
  world.models = {{{-half_extent, -half_extent, -32}, {half_extent, half_extent, 256},
                   static_cast<std::uint16_t>(world.surfaces.size()), 0}};
  world.mins = {-half_extent, -half_extent, -32};
  world.maxs = {half_extent, half_extent, 256};
  for (int l = 0; l < 2; ++l) {
    tw::ImageSpec primary, secondary;
    primary.name = fmt::format("bench_lightmap_primary{}", l);
    secondary.name = fmt::format("bench_lightmap_secondary{}", l);
    for (tw::ImageSpec* s : {&primary, &secondary}) {
      s->width = s->height = 64;
      s->pixels = tw::ImagePixelsSpec{};
      s->pixels->dimensions = {64, 64, 1};
    }
    primary.pixels->format = 50;
    primary.pixels->data.assign(64 * 64, 200);
    secondary.pixels->format = 21;
    secondary.pixels->data.assign(64 * 64 * 4, 160);
    world.lightmaps.push_back({primary, secondary});
  }
  for (int p = 0; p < 3; ++p) {
    tw::ImageSpec probe;
    probe.name = fmt::format("bench_probe{}", p);
    probe.map_type = 5;
    probe.width = probe.height = 8;
    probe.pixels = tw::ImagePixelsSpec{};
    probe.pixels->level_count = 4;
    probe.pixels->dimensions = {8, 8, 1};
    probe.pixels->format = 21;
    // Six cube faces of four bytes a texel, over the four levels 8x8, 4x4, 2x2 and 1x1: 6 * 4 * 85
    // = 2040 bytes. A change of size or level_count must change this sum too.
    probe.pixels->data.assign(6 * 4 * (64 + 16 + 4 + 1), 128);
    world.probes.push_back({probe, {static_cast<float>(p - 1) * half_extent, 0, 96}});
  }
  world.sun_name = "bench_sun";
  world.sun_angles = {-50, 30, 0};
  for (std::size_t i = 0; i < size.static_models; ++i) {
    // Scatters the props without a random generator. On a 4096 inch map, prop 1 has 7919 % 1000 =
    // 919, so x = 0.919 * 4096 - 2048, about 1716.
    const float x = static_cast<float>((i * 7919) % 1000) / 1000.0f * 2 * half_extent - half_extent;
    const float y = static_cast<float>((i * 104729) % 1000) / 1000.0f * 2 * half_extent - half_extent;
    // Names repeat every eight props and images every four, so props of one name also share their
    // image. Bone string 1 is "tag_origin" in the list map_zone_of writes; the lamp's index 2
    // belongs to another zone's list.
    world.static_models.push_back(
        {panel_model(fmt::format("bench_prop{}", i % 8), fmt::format("bench/prop{}", i % 8), kImages[i % 4],
                     {-12, 0, 0}, {12, 0, 36}, 1),
         {x, y, 0}});
  }

  tw::ClipMapSpec clip;
  clip.name = world.name;
  clip.materials = {{"bench/clip", 0, 1}};
  std::vector<std::uint16_t> leaf;
  for (std::size_t b = 0; b < size.brushes; ++b) {
    // Puts the brush on a tile's low corner: with side 64, brush 1 takes column 37 and row 53, at
    // (320, 1344). There the places repeat every 64 brushes.
    const float x = static_cast<float>((b * 37) % size.side) * tile - half_extent;
    const float y = static_cast<float>((b * 53) % size.side) * tile - half_extent;
    clip.brushes.push_back(tw::clip_brush({x, y, 0}, {x + 32, y + 32, 48}));
    leaf.push_back(static_cast<std::uint16_t>(b));
  }
  // A single leaf lists every brush by 16-bit index, so the clip tree has no splits.
  clip.leaf_brush_nodes = {{leaf, {}}};
  clip.submodels = {{world.mins, world.maxs, 0, 0}};
  clip.map_ents = std::pair<std::string, std::string>{
      world.name, tw::build_entity_string({{{"classname", "worldspawn"}},
                                           {{"classname", "mp_tdm_spawn"}, {"origin", "0 0 8"}, {"angles", "0 0 0"}}})};

  return map_zone_of(clip, world);
}

base::Result<void> write_large_map(const std::filesystem::path& dir, const LargeMap& size) {
  // The sample install comes first; if it fails, its error is returned and the large map is not
  // written.
  TW_TRY_VOID(write_sample_install(dir));
  return base::atomic_write_file(dir / "zone" / "english" / (std::string(kLargeMapKey) + ".ff"),
                                 tw::make_harnak_fastfile(large_map_zone_image(size)));
}

}  // namespace sample_install
