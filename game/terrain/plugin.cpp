/*
 * Indexes the clip map's leaf boxes when a match starts and answers which surface lies at a point.
 * On entering InGame, build_terrain_index takes the first zone's clip map, has build_index bucket
 * its leaves by cell, and puts the result in MapTerrainIndex. Queries run through
 * terrain_surface_at, which converts engine metres to map inches, and index_surface_at, which
 * searches one cell. Building and lookup must both use cell_of, or points would miss their boxes.
 */
#include "game/terrain/terrain_index.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/log.hpp"
#include "game/collision/collision.hpp"
#include "game/content/content.hpp"
#include "game/state/game_state.hpp"
#include "game/terrain/order_set.hpp"
#include "game/terrain/surfaces.hpp"

namespace terrain {

namespace {

bool contains(const SurfaceBox& b, const glm::vec3& g) {
  for (int k = 0; k < 3; ++k)
    if (!(g[k] >= b.min[k] - 2.0f && g[k] <= b.max[k] + 2.0f)) return false;
  return true;
}

float volume(const SurfaceBox& b) {
  float v = 1.0f;
  // A side counts as at least 1 inch, so a flat 10 x 10 x 0 box has volume 100 rather than 0 and
  // flat boxes still compare by area.
  for (int k = 0; k < 3; ++k) v *= std::max(b.max[k] - b.min[k], 1.0f);
  return v;
}

const drelk::ClipMapAsset* clip_map_of(const drelk::Zone& zone) {
  for (const drelk::ZoneAsset& a : zone.assets)
    if (const auto* clip = drelk::asset_if<drelk::ClipMapAsset>(&a.value)) return clip;
  return nullptr;
}

}  // namespace

std::size_t CellKeyHash::operator()(const CellKey& k) const noexcept {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::int32_t v : k) {
    // Casting to unsigned 32 bits first keeps a negative coordinate from sign-extending into the
    // upper half of the hash.
    h ^= static_cast<std::uint32_t>(v);
    h *= 0x100000001b3ull;
  }
  return static_cast<std::size_t>(h);
}

std::int32_t cell_of(float inches) {
  // The factor is exactly 1/256 and must agree with kCellInches. Floor, unlike truncation, puts -1
  // in cell -1 instead of cell 0.
  const float c = std::floor(inches * 0.00390625f);
  if (std::isnan(c)) return 0;
  // Saturating comes before the cast because converting an out-of-range float to an integer is
  // undefined.
  if (c <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (c >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(c);
}

TerrainIndex build_index(const drelk::ClipMapAsset& clip) {
  TerrainIndex index;
  for (const drelk::ClipAabbTree& node : clip.aabb_trees) {
    if (node.child_count != 0) continue;
    SurfaceBox box;
    // A material index past the list leaves the surface word at 0.
    if (node.material_index < clip.materials.size()) {
      const auto flags = static_cast<std::uint32_t>(clip.materials[node.material_index].surface_flags);
      box.surface = collision::surface_type_of(static_cast<std::int32_t>(flags)) | ((flags >> 28) << 8);
    }
    std::array<std::int32_t, 3> lo{}, hi{};
    std::uint64_t cells = 1;
    for (int k = 0; k < 3; ++k) {
      box.min[k] = node.origin[k] - node.half_size[k];
      box.max[k] = node.origin[k] + node.half_size[k];
      lo[k] = cell_of(box.min[k]);
      hi[k] = cell_of(box.max[k]);
      const std::int64_t span = std::int64_t(hi[k]) - std::int64_t(lo[k]) + 1;
      // Capping each span at 513 keeps the product from overflowing, while one overlong axis still
      // exceeds the limit. Spans of 8, 8 and 8 give 512 and stay; 8, 8 and 9 give 576 and are
      // dropped. An inverted axis makes the count 0.
      cells = span > 0 ? cells * static_cast<std::uint64_t>(std::min<std::int64_t>(span, kMaxCellsPerBox + 1)) : 0;
    }
    if (cells > kMaxCellsPerBox) continue;
    const auto at = static_cast<std::uint32_t>(index.boxes.size());
    index.boxes.push_back(box);
    if (cells == 0) continue;
    // The 64-bit counters let the loops end even when hi is saturated at the largest 32-bit value.
    for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
      for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
        for (std::int64_t z = lo[2]; z <= hi[2]; ++z)
          index.cells[{std::int32_t(x), std::int32_t(y), std::int32_t(z)}].push_back(at);
  }
  return index;
}

std::optional<std::string_view> index_surface_at(const TerrainIndex& index, const glm::vec3& g) {
  auto it = index.cells.find({cell_of(g.x), cell_of(g.y), cell_of(g.z)});
  if (it == index.cells.end()) return std::nullopt;
  const SurfaceBox* best = nullptr;
  float best_volume = 0.0f;
  for (std::uint32_t i : it->second) {
    const SurfaceBox& b = index.boxes[i];
    if (!contains(b, g)) continue;
    const float v = volume(b);
    if (!best || v < best_volume) {
      best = &b;
      best_volume = v;
    }
  }
  if (!best) return std::nullopt;
  // The mask drops the flag bits stored above the surface index.
  return surface_name(best->surface & 0xFF);
}

std::optional<std::string_view> terrain_surface_at(const eng::World& world, glm::vec3 p) {
  const auto* current = world.try_resource<MapTerrainIndex>();
  if (!current || !current->index) return std::nullopt;
  // Map y is negated engine z and map z is engine y: (2.54, 1.27, -5.08) m becomes (100, 200, 50)
  // inches.
  return index_surface_at(*current->index, {p.x / 0.0254f, p.z / -0.0254f, p.y / 0.0254f});
}

void build_terrain_index(eng::World& world) {
  auto& current = world.resource_mut<MapTerrainIndex>();
  const auto* content = world.try_resource<content::Content>();
  // Without a loaded map zone there is nothing to index for this match.
  if (!content || content->zone_count() == 0) {
    current.index = nullptr;
    return;
  }
  const drelk::ClipMapAsset* clip = clip_map_of(content->zone(0));
  if (!clip) {
    current.index = nullptr;
    return;
  }
  auto index = std::make_shared<const TerrainIndex>(build_index(*clip));
  // The count is read before the move, which leaves index null.
  const std::size_t boxes = index->boxes.size();
  current.index = std::move(index);
  eng::log::info_to("tarnwick::terrain", "terrain: {} surface boxes", boxes);
}

void TerrainPlugin::build(eng::App& app) {
  app.init_resource<MapTerrainIndex>();
  app.add_systems(eng::OnEnter(GameState::InGame), build_terrain_index)
      .in_set(MatchStartSet::Spawn)
      .reads<content::Content>()
      .writes<MapTerrainIndex>()
      .in_set(terrain::TerrainOrder::BuildTerrainIndex);
}

}  // namespace terrain
