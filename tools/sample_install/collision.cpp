#include "tools/sample_install/collision.hpp"

#include <array>
#include <cstdint>

namespace sample_install {
namespace {
namespace tw = testing::drelk;
using drelk::Vec3f;

// Surface types, as stored in bits 20 to 24 of a material's surface flags.
enum Surface : std::int32_t { kBrick = 2, kConcrete = 5, kDirt = 6, kFoliage = 8, kMetal = 13, kWood = 21 };
constexpr std::int32_t surface(Surface s) { return s << 20; }

constexpr std::int32_t kSolid = 0x1, kFoliageContents = 0x2, kPlayerClip = 0x10000, kMantle = 0x1000000;
constexpr std::int32_t kLadderFlag = 0x8;

// Clip materials: the first one is the concrete the map already names.
enum ClipMaterial : std::int16_t { mConcrete, mBrick, mWood, mMetal, mLadder, mDirt, mClip };

std::array<std::int16_t, 6> all_faces(ClipMaterial m) { return {m, m, m, m, m, m}; }

// A flat square patch of n x n cells at height z, two triangles a cell.
void patch(tw::ClipMapSpec& c, Vec3f lo, float size, int n, float z) {
  const auto first = static_cast<std::uint16_t>(c.verts.size());
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) c.verts.push_back({lo[0] + size * i / n, lo[1] + size * j / n, z});
  auto at = [&](int i, int j) { return static_cast<std::uint16_t>(first + j * (n + 1) + i); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      c.tri_indices.insert(c.tri_indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      c.tri_indices.insert(c.tri_indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
}

// A leaf node over triangles [first, first + count) of one partition.
void leaf(tw::ClipMapSpec& c, Vec3f mins, Vec3f maxs, ClipMaterial m, std::int32_t first, std::uint8_t count) {
  c.partitions.push_back({first, count});
  c.aabb_trees.push_back({{(mins[0] + maxs[0]) / 2, (mins[1] + maxs[1]) / 2, (mins[2] + maxs[2]) / 2},
                          {(maxs[0] - mins[0]) / 2, (maxs[1] - mins[1]) / 2, (maxs[2] - mins[2]) / 2},
                          static_cast<std::uint16_t>(m), 0, static_cast<std::int32_t>(c.partitions.size() - 1)});
}

tw::ModelSpec collision_model(const char* name, std::int32_t contents) {
  tw::ModelSpec m;
  m.name = name;
  m.num_bones = 1;
  m.num_root_bones = 1;
  m.bone_names = {0};
  m.base_mats = {{{0, 0, 0, 1}, {0, 0, 0}}};
  m.contents = contents;
  return m;
}

}  // namespace

void add_collision_content(tw::ClipMapSpec& c) {
  c.materials = {{"sample/concrete", surface(kConcrete), kSolid}, {"sample/brick", surface(kBrick), kSolid},
                 {"sample/crate", surface(kWood), kSolid},        {"sample/metal", surface(kMetal), kSolid},
                 {"sample/ladder", surface(kMetal) | kLadderFlag, kSolid},
                 {"sample/dirt", surface(kDirt), kSolid},         {"sample/clip", 0, kPlayerClip}};
  // The floor, the four walls, the box to stand on, then the brush model.
  c.brushes[0].axial_materials = all_faces(mConcrete);
  for (std::size_t i = 1; i <= 4; ++i) c.brushes[i].axial_materials = all_faces(mBrick);
  c.brushes[5].axial_materials = all_faces(mWood);
  c.brushes[6].axial_materials = all_faces(mMetal);

  // World brushes: a ladder against the west wall, a mantle ledge along the
  // box's west edge and a player-clip ceiling over the yard.
  auto brush = [&](Vec3f mins, Vec3f maxs, std::int32_t contents, ClipMaterial m) {
    tw::ClipBrushSpec b = tw::clip_brush(mins, maxs);
    b.contents = contents;
    b.axial_materials = all_faces(m);
    c.brushes.push_back(b);
    c.leaf_brush_nodes[0].brushes.push_back(static_cast<std::uint16_t>(c.brushes.size() - 1));
  };
  brush({-480, -32, 0}, {-472, 32, 160}, kSolid, mLadder);
  brush({96, 96, 32}, {104, 192, 40}, kMantle, mWood);
  brush({-512, -512, 192}, {512, 512, 256}, kPlayerClip, mClip);

  // Terrain: a dirt patch on the floor in the south-west corner (two leaves
  // under one inner node), and a metal patch on the brush model's top.
  const auto dirt_first = static_cast<std::int32_t>(c.tri_indices.size() / 3);
  patch(c, {-448, -448, 0}, 192, 4, 0);
  const Vec3f dirt_lo = {-448, -448, 0}, dirt_hi = {-256, -256, 0};
  c.aabb_trees.push_back({{-352, -352, 0}, {96, 96, 0}, 0, 2, 1});
  leaf(c, dirt_lo, {-256, -352, 0}, mDirt, dirt_first, 16);
  leaf(c, {-448, -352, 0}, dirt_hi, mDirt, dirt_first + 16, 16);
  const auto top_first = static_cast<std::int32_t>(c.tri_indices.size() / 3);
  patch(c, {-256, -256, 24}, 64, 1, 24);
  leaf(c, {-256, -256, 24}, {-192, -192, 24}, mMetal, top_first, 2);
  c.submodels[0].first_aabb = 0;
  c.submodels[0].aabb_count = 1;
  c.submodels[1].first_aabb = 3;
  c.submodels[1].aabb_count = 1;

  // Static models: sandbags (a solid box) east of the box to stand on, and a
  // shrub (foliage triangles) in the north-east corner.
  tw::ModelSpec sandbags = collision_model(kSandbagsModel, kSolid);
  sandbags.coll_surfs.push_back({{}, {-24, -8, 0}, {24, 8, 32}, 0, surface(kConcrete)});
  sandbags.mins = {-24, -8, 0};
  sandbags.maxs = {24, 8, 32};
  c.static_models.push_back({sandbags, {288, 144, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {264, 136, 0}, {312, 152, 32}});

  tw::ModelSpec shrub = collision_model(kShrubModel, kFoliageContents);
  tw::CollSurfaceSpec leaves;
  leaves.triangles = {tw::coll_tri_planes({{{-16, 0, 0}, {16, 0, 0}, {0, 0, 48}}}),
                      tw::coll_tri_planes({{{0, -16, 0}, {0, 16, 0}, {0, 0, 48}}})};
  leaves.mins = {-16, -16, 0};
  leaves.maxs = {16, 16, 48};
  leaves.surface_flags = surface(kFoliage);
  shrub.coll_surfs.push_back(leaves);
  shrub.mins = leaves.mins;
  shrub.maxs = leaves.maxs;
  c.static_models.push_back({shrub, {384, 384, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {368, 368, 0}, {400, 400, 48}});
}

}  // namespace sample_install
