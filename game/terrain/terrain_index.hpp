#pragma once
// The surface-box index of the map's terrain and patch triangles: the clip
// map's AABB leaves with their materials' surface types, bucketed in a grid
// of 256-inch cells, so that `terrain_surface_at` can tell what the ground at
// a point is made of. One index per loaded map, kept in the app's
// MapTerrainIndex resource.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/zone/kinds.hpp"
#include "engine/core/app.hpp"

namespace terrain {

// A leaf's box (inches, outside-game axes) and its surface word (low byte:
// the surface index; bits 8 to 11: the top four bits of the material's
// surface flags, which nothing reads).
struct SurfaceBox {
  std::array<float, 3> min{}, max{};
  std::uint32_t surface = 0;
  friend bool operator==(const SurfaceBox&, const SurfaceBox&) = default;
};

using CellKey = std::array<std::int32_t, 3>;
struct CellKeyHash {
  std::size_t operator()(const CellKey& k) const noexcept;
};

inline constexpr float kCellInches = 256.0f;
// Leaves touching more cells than this are left out of the index.
inline constexpr std::uint64_t kMaxCellsPerBox = 512;

struct TerrainIndex {
  std::vector<SurfaceBox> boxes;
  // The boxes touching each cell, in increasing box order.
  std::unordered_map<CellKey, std::vector<std::uint32_t>, CellKeyHash> cells;
};

// The cell of a coordinate in inches: floor(c / 256), saturated, NaN gives 0.
std::int32_t cell_of(float inches);

// The index of a clip map's AABB leaves.
TerrainIndex build_index(const drelk::ClipMapAsset& clip);
// The surface name at a point in inches (outside-game axes): the smallest
// box of the point's cell holding it within 2 inches; none outside every box
// or for a surface index above 28.
std::optional<std::string_view> index_surface_at(const TerrainIndex& index, const glm::vec3& inches);

// Resource: the index of the map last entered; none before the first map
// or for a map without a clip map. Systems that ask terrain_surface_at
// declare that they read it.
struct MapTerrainIndex {
  std::shared_ptr<const TerrainIndex> index;
};

// The surface name at a world point in engine metres, from this app's
// current map index; none before the first map, without the resource or off
// the index.
std::optional<std::string_view> terrain_surface_at(const eng::World& world, glm::vec3 engine_metres);

// System (entering a match, after the map load): rebuilds the index from the
// map zone's clip map in content::Content; a map without one clears it.
void build_terrain_index(eng::World& world);

struct TerrainPlugin : eng::Plugin {
  void build(eng::App& app) override;
};

}  // namespace terrain
