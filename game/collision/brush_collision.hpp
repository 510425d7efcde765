#pragma once
// Static world colliders from the map's clip map: one convex collider per
// clip brush of a handled class, mantle colliders, ladder markers, the
// brushes' planes, and triangle meshes for the terrain and patch triangles.
//
// Inputs are in the outside game's inches and axes; colliders are built in
// engine metres, world space, on entities with an identity transform.
//
//   collision::build_brush_collision(commands, clip, collision::SorrelGlass{is_sorrel, centres});
//
// The helpers below are also what the brush-model and static-model builders
// (model_collision.hpp) use.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include "drelk/zone/kinds.hpp"
#include "engine/core/world.hpp"
#include "game/collision/collision.hpp"

namespace collision {

// A bounding plane of a brush (inches): inside when dot(normal, p) - dist <= 0.
struct Plane {
  glm::vec3 normal{0.0f};
  float dist = 0.0f;
  friend bool operator==(const Plane&, const Plane&) = default;
};

// Planes considered per brush: six bounds, then side planes up to this many
// in all (as the zone reader's brush walk caps them). Corner finding is
// quartic in the plane count, so a brush with thousands of sides must not
// reach it whole.
inline constexpr std::size_t kMaxBrushPlanes = 256;

// The six axial bounds (+x, -x, +y, -y, +z, -z), then one plane per side
// plane index in side order; side indices past the plane list are skipped,
// and side planes past kMaxBrushPlanes in all are dropped.
std::vector<Plane> brush_planes(std::span<const drelk::ClipPlane> planes, const drelk::ClipBrush& brush);
// The brush's corner points (inches), in order of discovery, from every
// triple of its planes whose intersection lies inside all of them.
std::vector<glm::vec3> brush_vertices(std::span<const drelk::ClipPlane> planes, const drelk::ClipBrush& brush);
// The corner points of a plane list (the algorithm behind brush_vertices).
std::vector<glm::vec3> plane_corners(std::span<const Plane> planes);

// Whether a side material (tested first, in order) or an axial material of
// the brush is a valid material with any bit of `mask` in its surface flags.
bool brush_has_surface_flag(const drelk::ClipMapAsset& clip, const drelk::ClipBrush& brush, std::uint32_t mask);
// The six face surface types of a brush: a negative axial index takes the
// first side material's type, an index past the materials gives 0.
Surfaces brush_surfaces(const drelk::ClipMapAsset& clip, const drelk::ClipBrush& brush);

// Whether the map came from the sequel's install and, then, its glass panes'
// centres (inches). The map load passes the process-wide values it published.
struct SorrelGlass {
  bool is_sorrel = false;
  std::vector<drelk::Vec3f> centres;
};
// False unless the map is a sequel map; else whether a pane centre lies in
// the box widened by 2 inches on every side.
bool near_sorrel_glass_pane(const SorrelGlass& glass, const drelk::Vec3f& mins, const drelk::Vec3f& maxs);

// Triangle indices of one sub-model's AABB tree (in no significant order);
// empty for a sub-model index past the list.
std::vector<std::uint32_t> submodel_triangles(const drelk::ClipMapAsset& clip, std::size_t submodel);
// Triangles of sub-models 1 and up (the brush models).
std::unordered_set<std::uint32_t> submodel_triangle_set(const drelk::ClipMapAsset& clip);
// The clip map's triangles in order, without the excluded ones and ones with
// a vertex index past the vertex list.
std::vector<std::array<std::uint32_t, 3>> collect_world_triangles(const drelk::ClipMapAsset& clip,
                                                                  const std::unordered_set<std::uint32_t>& excluded);

// Inches and outside-game axes to engine metres.
glm::vec3 to_engine(const glm::vec3& inches);
std::vector<glm::vec3> clip_vertices_in_metres(const drelk::ClipMapAsset& clip);

// What build_brush_collision spawned and skipped (also logged).
struct BrushCollisionCounts {
  std::size_t solid = 0, player_clip = 0, shot_clip = 0, sight_blocking = 0, other_skipped = 0;
  std::size_t mantles = 0, triangle_meshes = 0;
};

// Spawns the world's brush, mantle and triangle colliders through the
// command queue and inserts BrushPlanes (also through it), then logs
// "collision: {} solid brushes, {} player clip, {} shot clip, {} sight-blocking, {} other skipped".
BrushCollisionCounts build_brush_collision(eng::Commands& commands, const drelk::ClipMapAsset& clip,
                                           const SorrelGlass& glass = {});

}  // namespace collision
