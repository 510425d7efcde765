#include "testing/tosvik/sample_map.hpp"

#include <fmt/format.h>

#include "base/fs.hpp"
#include "testing/tosvik/asset_writer.hpp"
#include "testing/tosvik/gun_install.hpp"

namespace testing::tosvik {

namespace {
constexpr std::uint32_t kMaterialType = 5, kImageType = 10, kTechniqueType = 9, kMapEntsType = 19,
                        kGameWorldMpType = 18, kComWorldType = 16, kGfxWorldType = 21, kRawFileType = 36,
                        kClipMapType = 15, kFxWorldType = 20;

// A floor of 1024 x 1024 inches and a box to stand on, as world triangles.
struct Mesh {
  std::vector<WorldVertexSpec> verts;
  std::vector<std::uint16_t> indices;
  void quad(Vec3 o, Vec3 u, Vec3 v) {
    for (auto [a, b] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}}) {
      WorldVertexSpec s;
      for (int i = 0; i < 3; ++i) s.xyz[i] = o[i] + a * u[i] + b * v[i];
      s.uv = {a, b};
      s.normal = 0x7F7FFF7Fu;
      verts.push_back(s);
    }
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(i);  // from the surface's first vertex
  }
};
}  // namespace

std::string sample_sorrel_entities() {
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
  return entity_string(ents);
}

std::vector<std::uint8_t> sample_sorrel_map_zone() {
  SorrelZoneWriter w;
  w.script_strings({"tag_origin"});
  // The material stub names the shared zone's material; the world's surfaces
  // point at the stub's entry.
  auto fields = w.asset_list({{kMaterialType}, {kMapEntsType}, {kGameWorldMpType}, {kComWorldType}, {kGfxWorldType},
                              {kRawFileType}, {kClipMapType}, {kFxWorldType}});
  MaterialSpec stub;
  stub.name = std::string(",") + kSampleSorrelMaterial;
  write_material(w, stub);
  write_map_ents(w, fmt::format("maps/mp/{}.d3dbsp", kSampleSorrelMap), sample_sorrel_entities());
  write_game_world_mp(w, fmt::format("maps/mp/{}.d3dbsp", kSampleSorrelMap));
  write_com_world(w, fmt::format("maps/mp/{}.d3dbsp", kSampleSorrelMap), {LightSpec{1, {1.4f, 1.26f, 1.12f}, {0.5f, 0, -0.8f}}});
  Mesh m;
  m.quad({-512, -512, 0}, {1024, 0, 0}, {0, 1024, 0});
  m.quad({-64, -64, 48}, {128, 0, 0}, {0, 128, 0});
  GfxWorldSpec g;
  g.name = fmt::format("maps/mp/{}.d3dbsp", kSampleSorrelMap);
  g.base_name = kSampleSorrelMap;
  g.vertices = m.verts;
  g.indices = m.indices;
  for (std::uint32_t q = 0; q < 2; ++q) {
    SurfaceSpec s;
    s.first_vertex = 4 * q;
    s.vertex_count = 4;
    s.tri_count = 2;
    s.base_index = 6 * q;
    s.material_pointer = ref(fields[0]);
    s.mins = q == 0 ? Vec3{-512, -512, 0} : Vec3{-64, -64, 48};
    s.maxs = q == 0 ? Vec3{512, 512, 0} : Vec3{64, 64, 48};
    g.surfaces.push_back(s);
  }
  g.models = {{{-512, -512, -16}, {512, 512, 192}, 2, 0}};
  g.mins = {-512, -512, -16};
  g.maxs = {512, 512, 192};
  g.ranges = {0, 2, 2, 2, 2, 2};
  write_gfx_world(w, g);
  write_raw_file(w, fmt::format("maps/mp/{}.lsc", kSampleSorrelMap),
                 "main()\n{\n\tsetDvar(\"r_lightGridEnableTweaks\", 1);\n\tsetDvar(\"r_lightGridIntensity\", 1.2);\n}\n");
  // Collision: the floor slab and the box, axial brushes held by one node.
  ClipMapSpec clip;
  clip.name = fmt::format("maps/mp/{}.d3dbsp", kSampleSorrelMap);
  clip.materials = {{"sorrel/gantry_concrete", 1}};
  clip.planes = {{{0, 0, 1}, 48}, {{0, 0, -1}, 0}};
  clip.sides = {{0, 0}, {1, 0}};
  clip.brushes = {{{-512, -512, -16}, {512, 512, 0}, 1, 0, 0}, {{-64, -64, 0}, {64, 64, 48}, 1, 0, 2}};
  clip.mins = {-512, -512, -16};
  clip.maxs = {512, 512, 192};
  clip.map_ents_pointer = ref(fields[1]);
  write_clip_map(w, clip);
  // One window pane of glass standing on the box's edge, facing +x.
  FxWorldSpec fx;
  fx.name = fmt::format("maps/mp/{}.d3dbsp", kSampleSorrelMap);
  fx.defs = {{.half_thickness = 0.25f, .tex_vecs = {1.0f / 1024, 0, 0, 1.0f / 1024}, .material_pointer = ref(fields[0])}};
  const float half = 0.70710678f;
  fx.pieces = {{.frame = {0, half, 0, half}, .origin = {64, 0, 48}, .def_index = 0, .vert_count = 4}};
  fx.geo = {{0, -1024}, {-1536, -1024}, {-1536, 1024}, {0, 1024}};
  write_fx_world(w, fx);
  return w.image();
}

std::vector<std::uint8_t> sample_sorrel_common_zone() {
  SorrelZoneWriter w;
  w.script_strings(sorrel_gun_script_strings());
  std::vector<AssetEntry> entries = {{kMaterialType}, {kTechniqueType}};
  for (const AssetEntry& e : sorrel_gun_asset_entries()) entries.push_back(e);
  std::vector<std::uint32_t> fields = w.asset_list(entries);
  MaterialSpec mat;
  mat.name = kSampleSorrelMaterial;
  mat.technique_pointer = kInline;
  mat.technique = "sorrel_lit";
  TextureSpec colour;
  colour.name_hash = 0xA0AB1041u;
  colour.semantic = 2;
  colour.image.name = "sorrel_gantry_concrete_col";
  colour.image.pixels.assign(4 * 4 * 4, 128);
  mat.textures.push_back(colour);
  write_material(w, mat);
  write_technique_set(w, "sorrel_unlit", 1);
  write_sorrel_gun_assets(w, std::vector<std::uint32_t>(fields.begin() + 2, fields.end()));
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
         write_sorrel_zone_file(install, kSampleSorrelMap, sample_sorrel_map_zone());
}

}  // namespace testing::tosvik
