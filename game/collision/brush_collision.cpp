/*
 * Turns the brushes and triangles of a clip map into collider entities for the physics engine.
 * build_brush_collision drives it: it sorts each brush into a layer by its content bits,
 * intersects the brush's planes to find corners, and spawns a convex hull from them. Geometry
 * stays in the map's inches and axes until just before a shape is made, when to_engine converts it
 * to metres. Triangles follow after the brushes, as one mesh per layer, leaving out those that
 * belong to submodels 1 and up. Map indices are range-checked before use, so bad references are
 * skipped or replaced by a default.
 */
#include "game/collision/brush_collision.hpp"

#include <algorithm>
#include <optional>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>

#include "drelk/zone/brushes.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"

namespace collision {

namespace {

// Nodes deeper than this are not expanded, though a leaf at any depth reached is still read.
constexpr std::uint32_t kMaxTreeDepth = 63;

glm::vec3 vec(const drelk::Vec3f& v) { return {v[0], v[1], v[2]}; }

eng::physics::CollisionLayers member_of(Layer layer) { return {bits(layer), 0}; }

// A static collider with an identity transform.
eng::EntityCommands spawn_collider(eng::Commands& commands, eng::physics::Shape shape, Layer layer) {
  return commands.spawn(eng::Transform{}, eng::physics::Collider{std::move(shape)}, member_of(layer),
                        eng::physics::RigidBody{});
}

// Takes points in inches and scales them here, so callers must not convert first. Three or fewer
// points cannot enclose a volume, and the hull builder may still refuse a larger set; both cases
// give nullopt.
std::optional<eng::physics::Shape> hull_of(const std::vector<glm::vec3>& inches) {
  if (inches.size() <= 3) return std::nullopt;
  std::vector<glm::vec3> metres;
  metres.reserve(inches.size());
  for (const glm::vec3& p : inches) metres.push_back(to_engine(p));
  auto hull = eng::physics::Shape::convex_hull(metres);
  if (!hull) return std::nullopt;
  return *std::move(hull);
}

}  // namespace

static_assert(kMaxBrushPlanes == drelk::kMaxBrushPlanes, "the collision and the zone reader cap brushes alike");

// Swaps the axes so that the map's z becomes the engine's y, and scales inches to metres. For
// example (100, 200, 40) becomes (2.54, 1.016, -5.08). The minus sign keeps this a rotation rather
// than a mirroring, so triangle winding survives.
glm::vec3 to_engine(const glm::vec3& p) { return glm::vec3(p.x, p.z, -p.y) * 0.0254f; }

// Keeps the order and length of clip.verts, because triangle indices are used unchanged against
// the result.
std::vector<glm::vec3> clip_vertices_in_metres(const drelk::ClipMapAsset& clip) {
  std::vector<glm::vec3> out;
  out.reserve(clip.verts.size());
  for (const drelk::Vec3f& v : clip.verts) out.push_back(to_engine(vec(v)));
  return out;
}

// Describes the brush as half-spaces where dot(normal, point) <= dist, with outward normals. The
// six box faces come first, then the extra sides. Minimum faces negate the bound: mins[0] = -16
// gives normal (-1, 0, 0) and dist 16, meaning x >= -16.
std::vector<Plane> brush_planes(std::span<const drelk::ClipPlane> planes, const drelk::ClipBrush& b) {
  std::vector<Plane> out = {
      {{1, 0, 0}, b.maxs[0]},  {{-1, 0, 0}, -b.mins[0]}, {{0, 1, 0}, b.maxs[1]},
      {{0, -1, 0}, -b.mins[1]}, {{0, 0, 1}, b.maxs[2]},  {{0, 0, -1}, -b.mins[2]},
  };
  for (std::uint32_t index : b.side_planes) {
    // Sides past the cap are dropped. Losing a plane can only leave the volume the same or larger,
    // since each one cuts space away.
    if (out.size() >= kMaxBrushPlanes) break;
    if (index < planes.size()) out.push_back({vec(planes[index].normal), planes[index].dist});
  }
  return out;
}

// Finds the corners of a convex volume by intersecting each triple of planes and keeping the
// points that no other plane cuts off. The work grows with the fourth power of the plane count, so
// the cap on n matters. An empty result means no triple met inside the volume.
std::vector<glm::vec3> plane_corners(std::span<const Plane> p) {
  std::vector<glm::vec3> out;
  const std::size_t n = std::min(p.size(), kMaxBrushPlanes);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const glm::dvec3 ni(p[i].normal), nj(p[j].normal);
      const glm::dvec3 ij = glm::cross(ni, nj);
      for (std::size_t k = j + 1; k < n; ++k) {
        const glm::dvec3 nk(p[k].normal);
        const glm::dvec3 jk = glm::cross(nj, nk), ki = glm::cross(nk, ni);
        const double det = glm::dot(ni, jk);
        // A determinant near zero means at least two planes are parallel or all three share a
        // direction, so there is no single meeting point. The negated comparison also rejects NaN.
        if (!(std::fabs(det) >= 1e-6)) continue;
        // Cramer's rule for three planes. With x = 16, y = 8 and z = 4 the determinant is 1 and
        // the cross products are the unit axes, giving (16, 8, 4).
        const glm::dvec3 point = (double(p[i].dist) * jk + double(p[j].dist) * ki + double(p[k].dist) * ij) / det;
        bool inside = true;
        // The 0.01 slack keeps corners that rounding places just outside one of their own planes.
        for (std::size_t l = 0; l < n && inside; ++l)
          if (glm::dot(glm::dvec3(p[l].normal), point) - double(p[l].dist) > 0.01) inside = false;
        if (!inside) continue;
        const glm::vec3 corner(point);
        bool known = false;
        // Where more than three planes meet, several triples yield the same corner. Points closer
        // than 0.1 units count as one, as the test compares squared distance with 0.01.
        for (const glm::vec3& q : out) {
          const glm::vec3 d = q - corner;
          if (glm::dot(d, d) < 0.01f) {
            known = true;
            break;
          }
        }
        if (!known) out.push_back(corner);
      }
    }
  }
  return out;
}

std::vector<glm::vec3> brush_vertices(std::span<const drelk::ClipPlane> planes, const drelk::ClipBrush& brush) {
  return plane_corners(brush_planes(planes, brush));
}

// True when any material on the brush, on an extra side or a box face, has at least one bit of
// mask. Negative axial indices mean no material and are tested before the cast, which would turn
// them into huge values.
bool brush_has_surface_flag(const drelk::ClipMapAsset& clip, const drelk::ClipBrush& brush, std::uint32_t mask) {
  auto has = [&](std::uint64_t index) {
    return index < clip.materials.size() && (static_cast<std::uint32_t>(clip.materials[index].surface_flags) & mask);
  };
  for (std::uint32_t m : brush.side_materials)
    if (has(m)) return true;
  for (std::int16_t m : brush.axial_materials)
    if (m >= 0 && has(static_cast<std::uint64_t>(m))) return true;
  return false;
}

// Picks a surface type for each of the six box faces, in the order of axial_materials. A negative
// index takes the type of the first extra side, or 0 if there is none; an index past the material
// list gives 0 and ignores that fallback.
Surfaces brush_surfaces(const drelk::ClipMapAsset& clip, const drelk::ClipBrush& brush) {
  std::uint8_t fallback = 0;
  if (!brush.side_materials.empty() && brush.side_materials.front() < clip.materials.size())
    fallback = surface_type_of(clip.materials[brush.side_materials.front()].surface_flags);
  Surfaces s;
  for (std::size_t face = 0; face < 6; ++face) {
    const std::int16_t m = brush.axial_materials[face];
    if (m < 0)
      s.faces[face] = fallback;
    else if (static_cast<std::size_t>(m) >= clip.materials.size())
      s.faces[face] = 0;
    else
      s.faces[face] = surface_type_of(clip.materials[static_cast<std::size_t>(m)].surface_flags);
  }
  return s;
}

bool near_sorrel_glass_pane(const SorrelGlass& glass, const drelk::Vec3f& mins, const drelk::Vec3f& maxs) {
  if (!glass.is_sorrel) return false;
  for (const drelk::Vec3f& p : glass.centres) {
    bool inside = true;
    // The box is grown by 2 units on each side, so for bounds 10 to 12 a centre at 8.5 matches and
    // one at 7.9 does not. A NaN coordinate fails the test.
    for (int k = 0; k < 3; ++k)
      if (!(p[k] >= mins[k] - 2.0f && p[k] <= maxs[k] + 2.0f)) inside = false;
    if (inside) return true;
  }
  return false;
}

// Walks the submodel's bounding-box trees with an explicit stack and gathers the triangles of
// their leaves. The result is unordered, may hold duplicates, and its indices are not checked
// against the triangle list; callers have to tolerate that.
std::vector<std::uint32_t> submodel_triangles(const drelk::ClipMapAsset& clip, std::size_t submodel) {
  std::vector<std::uint32_t> out;
  if (submodel >= clip.submodels.size()) return out;
  const drelk::ClipSubModel& sm = clip.submodels[submodel];
  const std::size_t nodes = clip.aabb_trees.size();
  std::vector<std::pair<std::size_t, std::uint32_t>> stack;
  for (std::size_t i = 0; i < sm.aabb_count; ++i) stack.emplace_back(std::size_t(sm.first_aabb) + i, 0);
  // Nodes may share children (or name their own ancestors); a tree visits each
  // node once, so visits beyond a few times the node count are a broken file.
  std::size_t budget = 4 * nodes + 64;
  while (!stack.empty() && budget > 0) {
    --budget;
    auto [index, depth] = stack.back();
    stack.pop_back();
    // Children and roots are pushed unchecked, so this is where out-of-range node indices are
    // dropped.
    if (index >= nodes) continue;
    const drelk::ClipAabbTree& node = clip.aabb_trees[index];
    // One field serves two purposes: with children it is the first child's node index, without
    // them it is a partition index.
    if (node.child_count > 0) {
      if (depth > kMaxTreeDepth) continue;
      const std::size_t first = node.first_child_or_partition < 0 ? 0 : std::size_t(node.first_child_or_partition);
      for (std::size_t c = 0; c < node.child_count; ++c) stack.emplace_back(first + c, depth + 1);
    } else if (node.first_child_or_partition >= 0 &&
               std::size_t(node.first_child_or_partition) < clip.partitions.size()) {
      const drelk::ClipPartition& part = clip.partitions[std::size_t(node.first_child_or_partition)];
      const std::uint32_t first = part.first_tri < 0 ? 0u : static_cast<std::uint32_t>(part.first_tri);
      for (std::uint32_t t = 0; t < part.tri_count; ++t) out.push_back(first + t);
    }
  }
  return out;
}

std::unordered_set<std::uint32_t> submodel_triangle_set(const drelk::ClipMapAsset& clip) {
  std::unordered_set<std::uint32_t> out;
  // Starts at 1, so triangles reached only through submodel 0 stay part of the world.
  for (std::size_t i = 1; i < clip.submodels.size(); ++i)
    for (std::uint32_t t : submodel_triangles(clip, i)) out.insert(t);
  return out;
}

namespace {
// The triangle's three vertex indices when all lie in the vertex list.
std::optional<std::array<std::uint32_t, 3>> triangle_at(const drelk::ClipMapAsset& clip, std::size_t t) {
  if (3 * t + 2 >= clip.tri_indices.size()) return std::nullopt;
  std::array<std::uint32_t, 3> tri = {clip.tri_indices[3 * t], clip.tri_indices[3 * t + 1], clip.tri_indices[3 * t + 2]};
  for (std::uint32_t v : tri)
    if (v >= clip.verts.size()) return std::nullopt;
  return tri;
}
}  // namespace

// Gathers the triangles not in excluded, whatever their contents, and drops those that name a
// missing vertex.
std::vector<std::array<std::uint32_t, 3>> collect_world_triangles(const drelk::ClipMapAsset& clip,
                                                                  const std::unordered_set<std::uint32_t>& excluded) {
  std::vector<std::array<std::uint32_t, 3>> out;
  const std::size_t count = clip.tri_indices.size() / 3;
  for (std::size_t t = 0; t < count; ++t) {
    if (excluded.contains(static_cast<std::uint32_t>(t))) continue;
    if (auto tri = triangle_at(clip, t)) out.push_back(*tri);
  }
  return out;
}

namespace {

// Spawns one collider for the whole list; an empty list spawns nothing and leaves the count alone.
void spawn_triangle_mesh(eng::Commands& commands, const std::vector<glm::vec3>& vertices,
                         const std::vector<std::array<std::uint32_t, 3>>& triangles, Layer layer,
                         BrushCollisionCounts& counts) {
  if (triangles.empty()) return;
  auto mesh = eng::physics::Shape::triangle_mesh(vertices, triangles);
  if (!mesh) return;  // every triangle degenerate
  spawn_collider(commands, *std::move(mesh), layer);
  ++counts.triangle_meshes;
}

void build_world_triangles(eng::Commands& commands, const drelk::ClipMapAsset& clip, const SorrelGlass& glass,
                           BrushCollisionCounts& counts) {
  const std::size_t count = clip.tri_indices.size() / 3;
  if (count == 0) return;
  const std::vector<glm::vec3> vertices = clip_vertices_in_metres(clip);
  const std::unordered_set<std::uint32_t> excluded = submodel_triangle_set(clip);
  if (!glass.is_sorrel) {
    spawn_triangle_mesh(commands, vertices, collect_world_triangles(clip, excluded), Layer::World, counts);
    return;
  }
  // Sequel maps keep their triangles' contents in the AABB leaves' materials.
  std::vector<std::uint32_t> contents(count, kContentSolid);
  for (const drelk::ClipAabbTree& node : clip.aabb_trees) {
    if (node.child_count > 0 || node.first_child_or_partition < 0 ||
        std::size_t(node.first_child_or_partition) >= clip.partitions.size())
      continue;
    const std::uint32_t value = node.material_index < clip.materials.size()
                                    ? static_cast<std::uint32_t>(clip.materials[node.material_index].content_flags)
                                    : kContentSolid;
    const drelk::ClipPartition& part = clip.partitions[std::size_t(node.first_child_or_partition)];
    const std::size_t first = part.first_tri < 0 ? 0 : std::size_t(part.first_tri);
    // Clamps the leaf's range to the triangles that exist: first 10 with 8 triangles out of 12
    // writes only 10 and 11. If leaves overlap, the later one wins.
    const std::size_t end = std::min(first + part.tri_count, count);
    for (std::size_t t = first; t < end; ++t) contents[t] = value;
  }
  std::vector<std::array<std::uint32_t, 3>> world, player_clip, shot_clip;
  for (std::size_t t = 0; t < count; ++t) {
    if (excluded.contains(static_cast<std::uint32_t>(t))) continue;
    auto tri = triangle_at(clip, t);
    if (!tri) continue;
    // The first match decides, so a triangle that is both solid and player clip goes to the world
    // only. One with none of these bits gets no collider.
    if (contents[t] & (kContentSolid | kContentGlass))
      world.push_back(*tri);
    else if (contents[t] & kContentPlayerClip)
      player_clip.push_back(*tri);
    else if (contents[t] & kContentShotClip)
      shot_clip.push_back(*tri);
  }
  spawn_triangle_mesh(commands, vertices, world, Layer::World, counts);
  spawn_triangle_mesh(commands, vertices, player_clip, Layer::PlayerClip, counts);
  spawn_triangle_mesh(commands, vertices, shot_clip, Layer::ShotClip, counts);
}

}  // namespace

BrushCollisionCounts build_brush_collision(eng::Commands& commands, const drelk::ClipMapAsset& clip,
                                           const SorrelGlass& glass) {
  BrushCollisionCounts counts;
  BrushPlanes planes;
  const std::unordered_set<std::uint32_t> brush_models = drelk::submodel_brush_set(clip);
  for (std::size_t index = 0; index < clip.brushes.size(); ++index) {
    const drelk::ClipBrush& brush = clip.brushes[index];
    if (brush_models.contains(static_cast<std::uint32_t>(index))) {
      ++counts.other_skipped;
      continue;
    }
    const auto contents = static_cast<std::uint32_t>(brush.contents);
    // Mantle is tested before every other content bit, so a brush that is also solid gets just the
    // mantle collider, without surfaces, ladder or stored planes.
    if (contents & kContentMantle) {
      if (auto hull = hull_of(brush_vertices(clip.planes, brush))) {
        spawn_collider(commands, *std::move(hull), Layer::Mantle)
            .insert(MantleSurface{brush_has_surface_flag(clip, brush, kSurfaceClimbOver)});
        ++counts.mantles;
      }
      continue;
    }
    // Skips brushes that are glass but not solid when a known pane centre lies in or near them.
    // Glass brushes with no pane nearby carry on to the World layer.
    if (glass.is_sorrel && (contents & (kContentSolid | kContentGlass)) == kContentGlass &&
        near_sorrel_glass_pane(glass, brush.mins, brush.maxs)) {
      ++counts.other_skipped;
      continue;
    }
    Layer layer;
    // The order sets the priority when several bits are present. These counts rise before the hull
    // is built, so they include brushes whose hull fails, whereas mantles counts only spawned
    // ones.
    if (contents & (kContentSolid | kContentGlass)) {
      layer = Layer::World;
      ++counts.solid;
    } else if (contents & kContentPlayerClip) {
      layer = Layer::PlayerClip;
      ++counts.player_clip;
    } else if (contents & kContentShotClip) {
      layer = Layer::ShotClip;
      ++counts.shot_clip;
    } else if (contents & (kContentBlocksSight | kContentFoliage)) {
      layer = Layer::SightBlock;
      ++counts.sight_blocking;
    } else {
      ++counts.other_skipped;
      continue;
    }
    auto hull = hull_of(brush_vertices(clip.planes, brush));
    if (!hull) continue;
    auto entity = spawn_collider(commands, *std::move(hull), layer);
    entity.insert(brush_surfaces(clip, brush));
    if (brush_has_surface_flag(clip, brush, kSurfaceLadder)) entity.insert(Ladder{});
    std::vector<glm::vec4> engine_planes;
    // The normal gets the same axis swap as to_engine but no scaling, because it is a direction;
    // only the distance turns into metres. A top face at z = 40 becomes normal (0, 1, 0) with
    // distance 1.016.
    for (const Plane& p : brush_planes(clip.planes, brush))
      engine_planes.emplace_back(p.normal.x, p.normal.z, -p.normal.y, p.dist * 0.0254f);
    planes.planes.emplace(entity.id(), std::move(engine_planes));
  }
  // Has to come after the loop, which fills the map by entity id. Mantle brushes and triangle
  // meshes have no entry, so a lookup must allow for a missing id.
  commands.insert_resource(std::move(planes));
  build_world_triangles(commands, clip, glass, counts);
  eng::log::info_to("tarnwick::collision", "collision: {} solid brushes, {} player clip, {} shot clip, {} sight-blocking, {} other skipped",
                 counts.solid, counts.player_clip, counts.shot_clip, counts.sight_blocking, counts.other_skipped);
  return counts;
}

}  // namespace collision
