/*
 * Builds the zone image of an island map in memory. The island and hull boxes feed both the drawn
 * world and the collision map, so what is seen and what is solid agree, while the sea is only
 * drawn. One writer then puts out script strings, asset list and assets, in that order.
 */
#include "tools/sample_install/saltmarsh.hpp"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "testing/drelk/zone/zone_writer.hpp"
#include "tools/sample_install/bodies.hpp"
#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/world_builder.hpp"

namespace sample_install {
namespace {

namespace tw = testing::drelk;
using drelk::Vec3f;

constexpr float kTop = 8.0f;  // the island's sand over the water

std::string entity_text() {
  std::vector<EntityFields> ents;
  ents.push_back({{"classname", "worldspawn"}, {"ambient", ".3"}, {"_color", "1 1 1"}});
  add_square_spawns(ents, kSaltmarshIsland - 96, kTop + 8);
  ents.push_back({{"classname", "mp_global_intermission"}, {"origin", "0 0 400"}, {"angles", "40 0 0"}});
  add_minimap_corners(ents, kSaltmarshMapHalf);
  return tw::build_entity_string(ents);
}

// The sea: one flat sheet drawn with a water technique, outside the world
// model's surfaces so the loader keeps it as the map's water.
void add_sea(WorldBuilder& b) {
  tw::MaterialSpec water = lit_material("saltmarsh/sea", "sample_concrete_c", 64);
  tw::TechniqueSetSpec ts;
  ts.name = "wc_water_saltmarsh";
  water.technique_set = ts;
  water.constants = {{0, "waterColor", {0.1f, 0.25f, 0.3f, 1.0f}}};
  b.spec.materials.push_back(water);
  const float s = kSaltmarshSea;
  // The index is taken after the push, so it names the sea's material whatever the list held
  // before. The sheet spans -2400 to 2400 at z 0, 8 inches under the sand.
  b.quad(b.spec.materials.size() - 1, {-s, -s, 0}, {2 * s, 0, 0}, {0, 2 * s, 0}, pack_axis(2, 1), pack_axis(0, 1));
}

}  // namespace

std::vector<tw::PrimaryLightSpec> saltmarsh_lamps() {
  // The same inset that entity_text passes for the spawns, 480 - 96 = 384; change both together to
  // keep the lamps over them.
  const float c = kSaltmarshIsland - 96;
  std::vector<tw::PrimaryLightSpec> lamps;
  for (const auto& [x, y] : {std::pair{-c, -c}, {c, c}, {-c, c}, {c, -c}, {0.0f, 0.0f}}) {
    tw::PrimaryLightSpec l;
    l.type = 3;
    l.color = {1.0f, 0.85f, 0.6f};
    l.origin = {x, y, 160};
    l.radius = x == 0.0f ? 600.0f : 400.0f;  // the middle one reaches the whole island
    lamps.push_back(l);
  }
  tw::PrimaryLightSpec spot;
  spot.type = 2;
  spot.color = {0.8f, 0.9f, 1.0f};
  spot.origin = {0, -c, 220};
  spot.dir = {0, 0, -1};
  spot.radius = 500;
  // Cosines of half angles: 0.5 is 60 degrees, 0.8 about 37. From 212 inches above the sand the
  // outer cone covers a circle of about 367 inches radius.
  spot.cos_half_fov_outer = 0.5f;
  spot.cos_half_fov_inner = 0.8f;
  lamps.push_back(spot);
  return lamps;
}

std::vector<std::uint8_t> saltmarsh_zone_image() {
  const std::string bsp = fmt::format("maps/mp/{}.d3dbsp", kSaltmarshKey);
  WorldBuilder b;
  b.spec.name = bsp;
  b.spec.base_name = kSaltmarshKey;
  b.spec.materials = {lit_material("saltmarsh/sand", "sample_concrete_c", 64),
                      lit_material("saltmarsh/hull", "sample_brick_c", 64)};
  const Vec3f island_lo{-kSaltmarshIsland, -kSaltmarshIsland, -64}, island_hi{kSaltmarshIsland, kSaltmarshIsland, kTop};
  const Vec3f hull_lo{kSaltmarshHullLo[0], kSaltmarshHullLo[1], kSaltmarshHullLo[2]};
  const Vec3f hull_hi{kSaltmarshHullHi[0], kSaltmarshHullHi[1], kSaltmarshHullHi[2]};
  b.box(0, island_lo, island_hi);
  b.box(1, hull_lo, hull_hi);
  // Must enclose everything, including the hull's z range of -200 to 260; the collision submodel
  // reuses these bounds.
  const Vec3f lo = {-kSaltmarshSea, -kSaltmarshSea, -256}, hi = {kSaltmarshSea, kSaltmarshSea, 512};
  finish_world(b, "saltmarsh", lo, hi, {-35, 60, 0});
  // Comes after finish_world, which keeps the sheet out of the world model's surfaces.
  add_sea(b);

  tw::ClipMapSpec clip;
  clip.name = bsp;
  // Sand first, hull second, as in the drawn materials.
  clip.materials = {{"saltmarsh/sand", 5 << 20, 1}, {"saltmarsh/hull", 2 << 20, 1}};
  std::vector<std::uint16_t> leaf;
  add_solid_brush(clip, leaf, island_lo, island_hi, 0);
  add_solid_brush(clip, leaf, hull_lo, hull_hi, 1);
  clip.leaf_brush_nodes = {{leaf, {}}};
  clip.submodels = {{lo, hi, 0, 0}};
  clip.map_ents = std::pair<std::string, std::string>{bsp, entity_text()};

  tw::ZoneWriter w;
  const std::vector<std::string> strings = with_body_script_strings({"", "tag_origin"});
  w.script_strings(strings);
  // The writes below follow this order, with the characters' entries last.
  std::vector<tw::AssetEntry> entries = {{11}, {12}, {16}};
  for (const tw::AssetEntry& e : sea_map_character_entries()) entries.push_back(e);
  w.asset_list(entries);
  tw::write_clip_map(w, clip);
  tw::write_com_world(w, bsp, saltmarsh_lamps());
  tw::write_world(w, b.spec);
  write_sea_map_characters(w, strings);
  return w.image();
}

}  // namespace sample_install
