#include "testing/tosvik/sample_map.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "base/fs.hpp"
#include "testing/tosvik/asset_writer.hpp"
#include "testing/tosvik/gun_install.hpp"
#include "testing/drelk/zone/packed_vertex.hpp"

namespace testing::tosvik {

namespace {
constexpr std::uint32_t kMaterialType = 5, kImageType = 10, kTechniqueType = 9, kMapEntsType = 19,
                        kGameWorldMpType = 18, kComWorldType = 16, kGfxWorldType = 21, kRawFileType = 36,
                        kClipMapType = 15, kFxWorldType = 20;

// World triangles in surfaces: each surface a run of quads, its indices
// counted from its first vertex.
struct Mesh {
  std::vector<WorldVertexSpec> verts;
  std::vector<std::uint16_t> indices;
  std::vector<SurfaceSpec> surfaces;
  // A new surface drawn with the material of index `material` in the map
  // zone's list (held in material_pointer until the zone is written).
  void begin(Vec3 mins, Vec3 maxs, std::uint32_t material = 0) {
    SurfaceSpec s;
    s.material_pointer = material;
    s.first_vertex = static_cast<std::uint32_t>(verts.size());
    s.base_index = static_cast<std::uint32_t>(indices.size());
    s.mins = mins;
    s.maxs = maxs;
    surfaces.push_back(s);
  }
  // The quad from `o` along `u` and `v` (u x v its face's outward side); the
  // texture repeats every `repeat` inches (0: once over the quad).
  void quad(Vec3 o, Vec3 u, Vec3 v, std::uint32_t normal, float repeat = 0) {
    SurfaceSpec& s = surfaces.back();
    const auto first = static_cast<std::uint16_t>(verts.size() - s.first_vertex);
    auto length = [](Vec3 d) { return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]); };
    const float su = repeat > 0 ? length(u) / repeat : 1, sv = repeat > 0 ? length(v) / repeat : 1;
    for (auto [a, b] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}}) {
      WorldVertexSpec w;
      for (int i = 0; i < 3; ++i) w.xyz[i] = o[i] + a * u[i] + b * v[i];
      w.uv = {a * su, b * sv};
      w.normal = normal;
      verts.push_back(w);
    }
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(first + i));
    s.vertex_count = static_cast<std::uint16_t>(s.vertex_count + 4);
    s.tri_count = static_cast<std::uint16_t>(s.tri_count + 2);
  }
  // A box's top and four sides as one surface.
  void box(const SorrelBox& b, std::uint32_t material = 0) {
    const Vec3 lo = b.mins, hi = b.maxs;
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    begin(lo, hi, material);
    quad({lo[0], lo[1], hi[2]}, {dx, 0, 0}, {0, dy, 0}, testing::drelk::pack_axis(2, 1), 128);
    quad({lo[0], lo[1], lo[2]}, {dx, 0, 0}, {0, 0, dz}, testing::drelk::pack_axis(1, -1), 128);
    quad({hi[0], lo[1], lo[2]}, {0, dy, 0}, {0, 0, dz}, testing::drelk::pack_axis(0, 1), 128);
    quad({hi[0], hi[1], lo[2]}, {-dx, 0, 0}, {0, 0, dz}, testing::drelk::pack_axis(1, 1), 128);
    quad({lo[0], hi[1], lo[2]}, {0, -dy, 0}, {0, 0, dz}, testing::drelk::pack_axis(0, -1), 128);
  }
};

// The map zone around the world's triangles and the clip map's brushes: the
// material stub, the entities, the game world, the sun, the world, the level
// script, the collision and one pane of glass on the centre box's east edge.
// A stub for each of `more_materials` follows the first (materials come
// before the world that points at them); surfaces of material index 1, 2,
// ... take them.
std::vector<std::uint8_t> map_zone_of(const std::string& entities, Mesh mesh, ClipMapSpec clip, Vec3 mins, Vec3 maxs,
                                      const std::vector<std::string>& more_materials = {}) {
  const std::string bsp = fmt::format("maps/mp/{}.d3dbsp", kSampleSorrelMap);
  SorrelZoneWriter w;
  w.script_strings({"tag_origin"});
  // The material stub names the shared zone's material; the world's surfaces
  // point at the stub's entry.
  std::vector<AssetEntry> entries(1 + more_materials.size(), AssetEntry{kMaterialType});
  for (std::uint32_t t : {kMapEntsType, kGameWorldMpType, kComWorldType, kGfxWorldType, kRawFileType, kClipMapType,
                          kFxWorldType})
    entries.push_back({t});
  const auto fields = w.asset_list(entries);
  const std::uint32_t map_ents_field = fields[1 + more_materials.size()];
  MaterialSpec stub;
  stub.name = std::string(",") + kSampleSorrelMaterial;
  write_material(w, stub);
  for (const std::string& name : more_materials) {
    MaterialSpec more;
    more.name = "," + name;
    write_material(w, more);
  }
  write_map_ents(w, bsp, entities);
  write_game_world_mp(w, bsp);
  write_com_world(w, bsp, {LightSpec{1, {1.4f, 1.26f, 1.12f}, {0.5f, 0, -0.8f}}});
  GfxWorldSpec g;
  g.name = bsp;
  g.base_name = kSampleSorrelMap;
  g.vertices = std::move(mesh.verts);
  g.indices = std::move(mesh.indices);
  g.surfaces = std::move(mesh.surfaces);
  for (SurfaceSpec& s : g.surfaces) s.material_pointer = ref(fields[s.material_pointer]);
  const auto n = static_cast<std::uint16_t>(g.surfaces.size());
  g.models = {{mins, maxs, n, 0}};
  g.mins = mins;
  g.maxs = maxs;
  g.ranges = {0, n, n, n, n, n};
  write_gfx_world(w, g);
  write_raw_file(w, fmt::format("maps/mp/{}.lsc", kSampleSorrelMap),
                 fmt::format("main()\n{{\n\tsetupMiniMap(\"compass_map_{}\");\n"
                             "\tsetDvar(\"r_lightGridEnableTweaks\", 1);\n\tsetDvar(\"r_lightGridIntensity\", 1.2);\n}}\n",
                             kSampleSorrelMap));
  clip.name = bsp;
  clip.materials = {{"sorrel/gantry_concrete", 1}};
  clip.mins = mins;
  clip.maxs = maxs;
  clip.map_ents_pointer = ref(map_ents_field);
  write_clip_map(w, clip);
  // One window pane of glass standing on the box's edge, facing +x.
  FxWorldSpec fx;
  fx.name = bsp;
  fx.defs = {{.half_thickness = 0.25f, .tex_vecs = {1.0f / 1024, 0, 0, 1.0f / 1024}, .material_pointer = ref(fields[0])}};
  const float half = 0.70710678f;
  fx.pieces = {{.frame = {0, half, 0, half}, .origin = {64, 0, 48}, .def_index = 0, .vert_count = 4}};
  fx.geo = {{0, -1024}, {-1536, -1024}, {-1536, 1024}, {0, 1024}};
  write_fx_world(w, fx);
  return w.image();
}

// The entities: the sun's keys, the spawn points, the intermission view and `more`.
std::string entities_with(const std::vector<std::vector<std::pair<std::string, std::string>>>& more) {
  using Entity = std::vector<std::pair<std::string, std::string>>;
  std::vector<Entity> ents;
  ents.push_back({{"classname", "worldspawn"}, {"suncolor", "1 0.9 0.8"}, {"sunlight", "1.4"},
                  {"sundirection", "-40 120 0"}, {"ambient", "0.2"}});
  auto spawn = [&](const char* cls, float x, float y, float yaw) {
    ents.push_back({{"classname", cls}, {"origin", fmt::format("{} {} 8", x, y)}, {"angles", fmt::format("0 {} 0", yaw)}});
  };
  spawn("mp_tdm_spawn_allies_start", -384, 0, 0);
  spawn("mp_tdm_spawn_axis_start", 384, 0, 180);
  spawn("mp_tdm_spawn", -320, 320, 315);
  spawn("mp_tdm_spawn", 320, -320, 135);
  spawn("mp_dm_spawn", 0, 384, 270);
  spawn("mp_dm_spawn", 0, -384, 90);
  ents.push_back({{"classname", "mp_global_intermission"}, {"origin", "0 -400 160"}, {"angles", "20 90 0"}});
  for (const auto& e : more) ents.push_back(e);
  return entity_string(ents);
}

}  // namespace

std::string sample_sorrel_entities() { return entities_with({}); }

std::vector<SorrelColourImage> sample_sorrel_colour_images() {
  // 16 x 16 texels: two tones in blocks of `block` texels, each texel
  // lightened or darkened a little by a fixed hash, as worn paint and stone are.
  const auto image = [](const char* name, std::array<int, 3> a, std::array<int, 3> b, int block) {
    SorrelColourImage img{name, 16, 16, {}};
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const auto& c = ((x / block + y / block) % 2 == 0) ? a : b;
        const int grain = int((std::uint32_t(x * 73856093) ^ std::uint32_t(y * 19349663)) % 17u) - 8;
        for (int k = 0; k < 3; ++k) img.rgba.push_back(static_cast<std::uint8_t>(std::clamp(c[k] + grain, 0, 255)));
        img.rgba.push_back(255);
      }
    return img;
  };
  return {image("sorrel_gantry_concrete_col", {150, 146, 138}, {128, 125, 118}, 8),
          image("sorrel_gantry_asphalt_col", {70, 72, 76}, {92, 94, 98}, 4),
          image("sorrel_gantry_container_col", {150, 60, 40}, {118, 46, 32}, 2)};
}

// The readers' fixture: a floor and a box's top, each a surface, the box
// solid through two planes of its own.
std::vector<std::uint8_t> sample_sorrel_map_zone() {
  Mesh m;
  m.begin({-512, -512, 0}, {512, 512, 0});
  m.quad({-512, -512, 0}, {1024, 0, 0}, {0, 1024, 0}, 0x7F7FFF7Fu);
  m.begin({-64, -64, 48}, {64, 64, 48});
  m.quad({-64, -64, 48}, {128, 0, 0}, {0, 128, 0}, 0x7F7FFF7Fu);
  // Collision: the floor slab and the box, axial brushes held by one node.
  ClipMapSpec clip;
  clip.planes = {{{0, 0, 1}, 48}, {{0, 0, -1}, 0}};
  clip.sides = {{0, 0}, {1, 0}};
  clip.brushes = {{{-512, -512, -16}, {512, 512, 0}, 1, 0, 0}, {{-64, -64, 0}, {64, 64, 48}, 1, 0, 2}};
  return map_zone_of(sample_sorrel_entities(), std::move(m), std::move(clip), {-512, -512, -16}, {512, 512, 192});
}

const std::vector<SorrelBox>& sample_sorrel_yard_boxes() {
  constexpr float h = kSampleSorrelYardHalf, t = kSampleSorrelYardWall, top = kSampleSorrelYardWallTop;
  static const std::vector<SorrelBox> boxes = {
      {{-h, -h, -16}, {h, h, 0}},                  // the floor
      {{-h - t, h, -16}, {h + t, h + t, top}},     // the walls: north, south, east, west
      {{-h - t, -h - t, -16}, {h + t, -h, top}},
      {{h, -h, -16}, {h + t, h, top}},
      {{-h - t, -h, -16}, {-h, h, top}},
      {{-64, -64, 0}, {64, 64, 48}},               // the box with the pane
      {{-384, 160, 0}, {-128, 224, 96}},           // two long containers
      {{128, -224, 0}, {384, -160, 96}},
      {{-224, -160, 0}, {-160, -96, 48}},          // crates
      {{160, 96, 0}, {224, 160, 48}},
      {{-352, -352, 0}, {-288, -288, 64}},
      {{288, 288, 0}, {352, 352, 64}},
      {{-80, 300, 0}, {80, 316, 40}},              // low walls north and south of the middle
      {{-80, -316, 0}, {80, -300, 40}},
  };
  return boxes;
}

std::string sample_sorrel_yard_entities() {
  const float c = kSampleSorrelYardHalf + kSampleSorrelYardWall;
  return entities_with({{{"classname", "script_origin"}, {"targetname", "minimap_corner"}, {"origin", fmt::format("{} {} 0", -c, c)}},
                        {{"classname", "script_origin"}, {"targetname", "minimap_corner"}, {"origin", fmt::format("{} {} 0", c, -c)}}});
}

std::vector<std::uint8_t> sample_sorrel_yard_zone() {
  const auto& boxes = sample_sorrel_yard_boxes();
  Mesh m;
  // The floor shows its top alone.
  const SorrelBox& floor = boxes.front();
  m.begin({floor.mins[0], floor.mins[1], 0}, {floor.maxs[0], floor.maxs[1], 0}, 1);
  m.quad({floor.mins[0], floor.mins[1], 0}, {floor.maxs[0] - floor.mins[0], 0, 0}, {0, floor.maxs[1] - floor.mins[1], 0},
         testing::drelk::pack_axis(2, 1), 128);
  ClipMapSpec clip;
  // The box with the pane keeps the fixture's two planes of its own.
  clip.planes = {{{0, 0, 1}, 48}, {{0, 0, -1}, 0}};
  clip.sides = {{0, 0}, {1, 0}};
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const bool centre = boxes[i].mins[0] == -64 && boxes[i].maxs[2] == 48;
    // The containers and crates (between the walls and the low walls) are painted metal.
    const bool crate = i >= 6 && i + 2 < boxes.size();
    if (i > 0) m.box(boxes[i], crate ? 2 : 0);
    clip.brushes.push_back({boxes[i].mins, boxes[i].maxs, 1, 0, static_cast<std::uint16_t>(centre ? 2 : 0)});
  }
  const float c = kSampleSorrelYardHalf + kSampleSorrelYardWall;
  return map_zone_of(sample_sorrel_yard_entities(), std::move(m), std::move(clip), {-c, -c, -16},
                     {c, c, kSampleSorrelYardWallTop}, {kSampleSorrelFloorMaterial, kSampleSorrelCrateMaterial});
}

std::vector<std::uint8_t> sample_sorrel_common_zone() {
  SorrelZoneWriter w;
  w.script_strings(sorrel_gun_script_strings());
  std::vector<AssetEntry> entries = {{kMaterialType}, {kTechniqueType}};
  for (const AssetEntry& e : sorrel_gun_asset_entries()) entries.push_back(e);
  const std::size_t guns_end = entries.size();
  entries.push_back({kMaterialType});
  entries.push_back({kMaterialType});
  std::vector<std::uint32_t> fields = w.asset_list(entries);
  // A shared lit material with one colour texture whose zone copy is 4 x 4
  // texels (`pixels`, RGBA); the install's archive holds the full image.
  const auto lit = [](const char* name, const char* image, std::vector<std::uint8_t> pixels) {
    MaterialSpec m;
    m.name = name;
    m.technique_pointer = kInline;
    m.technique = "sorrel_lit";
    TextureSpec colour;
    colour.name_hash = 0xA0AB1041u;
    colour.semantic = 2;
    colour.image.name = image;
    colour.image.pixels = std::move(pixels);
    m.textures.push_back(colour);
    return m;
  };
  // The floor's and the crates' copies: two tones in blocks of two texels.
  const auto two_tone = [](std::array<std::uint8_t, 3> a, std::array<std::uint8_t, 3> b) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const auto& c = ((x / 2 + y / 2) % 2 == 0) ? a : b;
        pixels.insert(pixels.end(), {c[0], c[1], c[2], 255});
      }
    return pixels;
  };
  write_material(w, lit(kSampleSorrelMaterial, "sorrel_gantry_concrete_col", std::vector<std::uint8_t>(4 * 4 * 4, 128)));
  write_technique_set(w, "sorrel_unlit", 1);
  write_sorrel_gun_assets(w, std::vector<std::uint32_t>(fields.begin() + 2, fields.begin() + std::ptrdiff_t(guns_end)));
  write_material(w, lit(kSampleSorrelFloorMaterial, "sorrel_gantry_asphalt_col", two_tone({70, 72, 76}, {96, 98, 100})));
  write_material(w, lit(kSampleSorrelCrateMaterial, "sorrel_gantry_container_col", two_tone({150, 60, 40}, {120, 48, 34})));
  return w.image();
}

bool write_sorrel_zone_file(const std::filesystem::path& install, std::string_view name,
                            const std::vector<std::uint8_t>& image) {
  std::error_code ec;
  std::filesystem::path dir = install / "zone" / "english";
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;
  return base::atomic_write_file(dir / (std::string(name) + ".ff"), make_signed_fastfile(image)).has_value();
}

bool write_sample_sorrel_install(const std::filesystem::path& install) {
  return write_sorrel_gun_archive(install) &&
         write_sorrel_zone_file(install, "common_mp", sample_sorrel_common_zone()) &&
         write_sorrel_zone_file(install, "code_post_gfx_mp", sorrel_gun_code_zone()) &&
         write_sorrel_zone_file(install, "localized_code_post_gfx_mp", sorrel_gun_strings_zone()) &&
         write_sorrel_zone_file(install, kSampleSorrelMap, sample_sorrel_yard_zone());
}

}  // namespace testing::tosvik
