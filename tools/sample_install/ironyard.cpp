/*
 * Builds a square map as a zone image: a grid of floor tiles ringed by walls. The same tile and
 * wall measures feed both the drawn world and the clip map, so what is seen and what is solid
 * agree. The entities join the clip map as text, and the last step combines both specs into the
 * returned bytes.
 */
#include "tools/sample_install/ironyard.hpp"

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

constexpr float kHalf = kIronyardTiles * kIronyardTile / 2;
// The walls fill what the tiles leave of the map's half size, so the tiles must span less than the
// map.
constexpr float kWall = kIronyardMapHalf - kHalf, kHeight = 192.0f, kDip = 2.0f;

// A tile sinks only where both its indices are listed: two different listed numbers give four sunk
// tiles.
bool sunk(int i, int j) {
  auto in = [](int k) {
    for (int r : kIronyardDipRows)
      if (r == k) return true;
    return false;
  };
  return in(i) && in(j);
}

std::string entity_text() {
  std::vector<EntityFields> ents;
  ents.push_back({{"classname", "worldspawn"}, {"ambient", ".3"}, {"_color", "1 1 1"}});
  add_square_spawns(ents, kHalf - 72, 8);
  ents.push_back({{"classname", "mp_global_intermission"}, {"origin", "0 0 300"}, {"angles", "60 0 0"}});
  add_minimap_corners(ents, kIronyardMapHalf);
  return tw::build_entity_string(ents);
}

}  // namespace

std::vector<std::uint8_t> ironyard_zone_image() {
  const std::string bsp = fmt::format("maps/mp/{}.d3dbsp", kIronyardKey);
  WorldBuilder b;
  b.spec.name = bsp;
  b.spec.base_name = kIronyardKey;
  b.spec.materials = {lit_material("ironyard/concrete", "sample_concrete_c", 64),
                      lit_material("ironyard/brick", "sample_brick_c", 64)};
  std::vector<std::pair<Vec3f, Vec3f>> floor;
  for (int i = 0; i < kIronyardTiles; ++i)
    for (int j = 0; j < kIronyardTiles; ++j) {
      const float x = -kHalf + static_cast<float>(i) * kIronyardTile, y = -kHalf + static_cast<float>(j) * kIronyardTile;
      const float top = sunk(i, j) ? -kDip : 0.0f;
      // Solid from -32 up to the height of the drawn quad: 0, or -2 where sunk.
      floor.push_back({{x, y, -32}, {x + kIronyardTile, y + kIronyardTile, top}});
      b.quad(0, {x, y, top}, {kIronyardTile, 0, 0}, {0, kIronyardTile, 0}, pack_axis(2, 1), pack_axis(0, 1));
    }
  const auto walls = square_walls(kHalf, kWall, -32, kHeight);
  for (const auto& [lo, hi] : walls) b.box(1, lo, hi);
  const Vec3f lo = {-kHalf - kWall, -kHalf - kWall, -32}, hi = {kHalf + kWall, kHalf + kWall, 256};
  finish_world(b, "ironyard", lo, hi, {-40, 120, 0});

  tw::ClipMapSpec clip;
  clip.name = bsp;
  // Same order as b.spec.materials: 0 is concrete, 1 is brick, as passed to add below.
  clip.materials = {{"ironyard/concrete", 5 << 20, 1}, {"ironyard/brick", 2 << 20, 1}};
  std::vector<std::uint16_t> leaf;
  auto add = [&](const Vec3f& mins, const Vec3f& maxs, std::int16_t m) {
    add_solid_brush(clip, leaf, mins, maxs, m);
  };

  for (const auto& [mins, maxs] : floor) add(mins, maxs, 0);
  for (const auto& [mins, maxs] : walls) add(mins, maxs, 1);
  // Takes the list that the add calls fill, so it has to follow both loops.
  clip.leaf_brush_nodes = {{leaf, {}}};
  clip.submodels = {{lo, hi, 0, 0}};
  clip.map_ents = std::pair<std::string, std::string>{bsp, entity_text()};

  return map_zone_of(clip, b.spec);
}

}  // namespace sample_install
