/*
 * Builds the zone image of a flat walled field, once as drawn geometry and once as collision. Both
 * halves take their sizes from the same constants and the same list of walls, so what is seen and
 * what is solid stay aligned. The entity text with the spawn points travels inside the clip map,
 * and the two specs are joined into one image at the end.
 */
#include "tools/sample_install/open_field.hpp"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "testing/drelk/zone/kinds_writer.hpp"
#include "testing/drelk/zone/zone_writer.hpp"
#include "tools/sample_install/lit_material.hpp"
#include "tools/sample_install/world_builder.hpp"

namespace sample_install {
namespace {

namespace tw = testing::drelk;
using drelk::Vec3f;

constexpr float kWall = 16.0f, kHeight = 128.0f, kFloorDepth = 32.0f;
// The floor's quads: the one brush is drawn in tiles so no quad is too large.
constexpr int kTiles = 8;

std::string entity_text() {
  std::vector<EntityFields> ents;
  ents.push_back({{"classname", "worldspawn"}, {"ambient", ".3"}, {"_color", "1 1 1"}});
  // Each spawn's yaw turns it towards the middle: at 0 -64 it is 90, along +y, and at 64 64 it is
  // 225.
  constexpr float c = kOpenFieldSpawn;
  auto spawn = [&](const char* cls, float x, float y, float yaw) {
    ents.push_back(
        {{"classname", cls}, {"origin", fmt::format("{} {} 8", x, y)}, {"angles", fmt::format("0 {} 0", yaw)}});
  };
  // One start point a side, so a run always begins at the same place.
  spawn("mp_tdm_spawn_allies_start", 0, -c, 90);
  spawn("mp_tdm_spawn_axis_start", 0, c, 270);
  spawn("mp_tdm_spawn", -c, 0, 0);
  spawn("mp_tdm_spawn", c, 0, 180);
  spawn("mp_dm_spawn", -c, -c, 45);
  spawn("mp_dm_spawn", c, c, 225);
  // The view looks down from z 400, which is above the walls but under the world's upper bound of
  // 512.
  ents.push_back({{"classname", "mp_global_intermission"}, {"origin", "0 0 400"}, {"angles", "60 0 0"}});
  return tw::build_entity_string(ents);
}

}  // namespace

std::vector<std::uint8_t> open_field_zone_image() {
  const std::string bsp = fmt::format("maps/mp/{}.d3dbsp", kOpenFieldKey);
  constexpr float half = kOpenFieldHalf;
  WorldBuilder b;
  b.spec.name = bsp;
  b.spec.base_name = kOpenFieldKey;
  b.spec.materials = {lit_material("openfield/concrete", "sample_concrete_c", 64),
                      lit_material("openfield/brick", "sample_brick_c", 64)};
  // 4800 / 8 gives tiles of 600 inches; the loops lay them from the corner at -half, so 64 quads
  // cover the floor exactly.
  constexpr float tile = 2 * half / kTiles;
  for (int i = 0; i < kTiles; ++i)
    for (int j = 0; j < kTiles; ++j)
      b.quad(0, {-half + i * tile, -half + j * tile, 0}, {tile, 0, 0}, {0, tile, 0}, pack_axis(2, 1), pack_axis(0, 1));
  // The walls reach from the floor brush's underside to 128, so no gap opens at the floor's edge.
  const auto walls = square_walls(half, kWall, -kFloorDepth, kHeight);
  for (const auto& [lo, hi] : walls) b.box(1, lo, hi);
  const Vec3f lo = {-half - kWall, -half - kWall, -kFloorDepth}, hi = {half + kWall, half + kWall, 512};
  finish_world(b, "openfield", lo, hi, {-50, 60, 0});

  tw::ClipMapSpec clip;
  clip.name = bsp;
  // Same order as the drawn materials: index 0 is concrete for the floor, 1 is brick for the
  // walls.
  clip.materials = {{"openfield/concrete", 5 << 20, 1}, {"openfield/brick", 2 << 20, 1}};
  std::vector<std::uint16_t> leaf;
  add_solid_brush(clip, leaf, {-half, -half, -kFloorDepth}, {half, half, 0}, 0);
  for (const auto& [mins, maxs] : walls) add_solid_brush(clip, leaf, mins, maxs, 1);
  // Set after the floor and walls have been added, when `leaf` is complete.
  clip.leaf_brush_nodes = {{leaf, {}}};
  clip.submodels = {{lo, hi, 0, 0}};
  clip.map_ents = std::pair<std::string, std::string>{bsp, entity_text()};
  return map_zone_of(clip, b.spec);
}

}  // namespace sample_install
