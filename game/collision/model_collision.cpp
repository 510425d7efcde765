/*
 * Builds the colliders of placed brush models and static models, queueing each spawn on the given
 * commands through spawn_static. Brush models keep their points in model space and let the
 * placement's transform pose them. Static model triangles are instead moved to world space point
 * by point, while their boxes take a pose. Input that is out of range or degenerate is skipped, so
 * one bad brush or surface does not stop the rest.
 */
#include "game/collision/model_collision.hpp"

#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "drelk/zone/brushes.hpp"
#include "engine/core/log.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/brush_collision.hpp"
#include "game/collision/collision.hpp"
#include "game/models/units.hpp"
#include "game/terrain/surfaces.hpp"

namespace collision {

namespace {

// A brush with none of these flags gets no collider; one that is only shot clip (0x2000), for
// example, is passed over.
constexpr std::uint32_t kBrushModelContents = kContentSolid | kContentGlass | kContentPlayerClip;

eng::Transform placed(const BrushModelPlacement& p) {
  eng::Transform t;
  t.translation = p.position;
  t.rotation = p.rotation;
  return t;
}

// Filters stay 0 because the collider never queries anything itself. The returned commands let the
// caller add surfaces, a tag or another body kind to the same entity.
eng::EntityCommands spawn_static(eng::Commands& commands, eng::Transform transform, eng::physics::Shape shape,
                                 Layer layer) {
  return commands.spawn(std::move(transform), eng::physics::Collider{std::move(shape)},
                        eng::physics::CollisionLayers{bits(layer), 0}, eng::physics::RigidBody{});
}

}  // namespace

BrushModelCounts build_brush_model_collision(eng::Commands& commands, const drelk::ClipMapAsset& clip,
                                             std::span<const BrushModelPlacement> placements,
                                             const std::unordered_set<std::uint64_t>& script_models,
                                             const TagScriptPart& tag) {
  BrushModelCounts counts;
  // Counts the skipped placements too: sub-models 1 and 9 in a map without a sub-model 9 still
  // give 2.
  counts.placements = placements.size();
  for (const BrushModelPlacement& placement : placements) {
    if (placement.submodel >= clip.submodels.size()) continue;
    const auto submodel = static_cast<std::size_t>(placement.submodel);
    // An empty `tag` leaves the colliders of script models static and untagged.
    const bool tagged = tag && script_models.contains(placement.submodel);
    // A script's part moves with its entity: a kinematic body, so that
    // what lands on it (an impact mark) goes with it.
    auto spawned = [&](eng::EntityCommands entity) {
      ++counts.colliders;
      if (!tagged) return;
      tag(entity, placement.submodel);
      // Replaces the static body from spawn_static.
      entity.insert(eng::physics::RigidBody{eng::physics::BodyKind::Kinematic});
    };
    // The brushes its leaf brush tree reaches, repeats included.
    for (std::uint16_t index : drelk::submodel_brush_indices(clip, submodel)) {
      if (index >= clip.brushes.size()) continue;
      const drelk::ClipBrush& brush = clip.brushes[index];
      const auto contents = static_cast<std::uint32_t>(brush.contents);
      if (!(contents & kBrushModelContents)) continue;
      const std::vector<glm::vec3> corners = brush_vertices(clip.planes, brush);
      // Three points or fewer cannot enclose a volume.
      if (corners.size() <= 3) continue;
      std::vector<glm::vec3> metres;
      metres.reserve(corners.size());
      for (const glm::vec3& c : corners) metres.push_back(to_engine(c));
      auto hull = eng::physics::Shape::convex_hull(metres);
      if (!hull) continue;
      // Solid or glass wins over player clip: contents 0x10001 go to World, 0x10000 alone to
      // PlayerClip.
      const Layer layer = (contents & (kContentSolid | kContentGlass)) ? Layer::World : Layer::PlayerClip;
      auto entity = spawn_static(commands, placed(placement), *std::move(hull), layer);
      entity.insert(brush_surfaces(clip, brush));
      spawned(entity);
    }
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (std::uint32_t t : submodel_triangles(clip, submodel)) {
      // Triangle 5 reads indices 15 to 17. Widening before the multiplication keeps a large index
      // from wrapping at 32 bits.
      const std::size_t at = 3 * std::size_t(t);
      if (at + 2 >= clip.tri_indices.size()) continue;
      const std::array<std::uint32_t, 3> tri = {clip.tri_indices[at], clip.tri_indices[at + 1], clip.tri_indices[at + 2]};
      if (tri[0] >= clip.verts.size() || tri[1] >= clip.verts.size() || tri[2] >= clip.verts.size()) continue;
      triangles.push_back(tri);
    }
    if (!triangles.empty()) {
      // The indices count from the start of the clip map's vertices, so the whole vertex list is
      // passed, not just the points these triangles use.
      auto mesh = eng::physics::Shape::triangle_mesh(clip_vertices_in_metres(clip), triangles);
      if (mesh) spawned(spawn_static(commands, placed(placement), *std::move(mesh), Layer::World));
    }
  }
  eng::log::info_to("tarnwick::collision", "collision: {} brushes and meshes of {} brush entities", counts.colliders, counts.placements);
  return counts;
}

StaticModelCounts build_static_model_collision(eng::Commands& commands, const drelk::Zone& zone,
                                               const drelk::ClipMapAsset& clip, const ModelRemoved& removed) {
  StaticModelCounts counts;
  for (const drelk::ClipStaticModel& instance : clip.static_models) {
    // The emptiness test must come first, as the index is dereferenced right after it.
    if (instance.model.empty() || *instance.model.index >= zone.assets.size()) continue;
    const auto* model = drelk::asset_if<drelk::XModelAsset>(&zone.assets[*instance.model.index].value);
    if (!model) continue;
    // Comes before the counting, so a removed model appears in no total.
    if (removed && removed(model->name, instance.origin)) continue;
    const auto model_contents = static_cast<std::uint32_t>(model->contents);
    // The model's own contents decide whether it collides at all: with neither flag it is dropped,
    // even if one of its surfaces is solid. Solid wins, so 0x3 counts as solid.
    if (model_contents & kContentSolid)
      ++counts.solid;
    else if (model_contents & kContentFoliage)
      ++counts.foliage;
    else
      continue;

    // The stored rows are the axes divided by the scale, so a row's length is 1 / scale, and
    // multiplying by scale twice gives the axis times the scale. For scale 2, row (0, 0.5, 0) has
    // length 0.5 and becomes (0, 2, 0). The first row's length serves all three, which assumes a
    // uniform scale.
    const auto& a = instance.inv_scaled_axis;
    glm::vec3 row[3] = {{a[0], a[1], a[2]}, {a[3], a[4], a[5]}, {a[6], a[7], a[8]}};
    const float l = glm::length(row[0]);
    // Written as a negation so that a NaN length is skipped as well as a zero one.
    if (!(l > 1e-6f)) continue;
    const float scale = 1.0f / l;
    for (glm::vec3& r : row) r *= scale * scale;
    const glm::vec3 origin(instance.origin[0], instance.origin[1], instance.origin[2]);
    // Takes a model-space point in inches to engine metres, with scale, turn and origin applied;
    // it needs the rows already rescaled.
    auto place = [&](const drelk::Vec3f& v) { return to_engine(origin + v[0] * row[0] + v[1] * row[1] + v[2] * row[2]); };
    const glm::vec3 forward = glm::normalize(row[0]), up = glm::normalize(row[2]);
    // Up cross forward gives left, so the three axes form a right-handed set, as a rotation needs.
    const glm::vec3 left = glm::normalize(glm::cross(up, forward));
    const glm::quat rotation = models::game_axis_to_quat(
        {forward.x, forward.y, forward.z, left.x, left.y, left.z, up.x, up.y, up.z});

    for (const drelk::CollSurface& surface : model->coll_surfs) {
      // A surface without contents of its own inherits the model's, so a solid model can still
      // carry a foliage surface.
      const auto flags = static_cast<std::uint32_t>(surface.contents != 0 ? surface.contents : model->contents);
      std::string_view base;
      if (flags & kContentSolid)
        base = "default";
      else if (flags & kContentFoliage)
        base = "foliage";
      else
        continue;
      // Types 1 to 28 name the surface: flags of 9 << 20 give type 9. Type 0 and types 29 to 31
      // fall back to the base name.
      const std::uint8_t t = surface_type_of(surface.surface_flags);
      const std::string_view name = (t >= 1 && t <= 28) ? terrain::kSurfaceNames[t] : base;
      const std::uint8_t byte = terrain::surface_index(name).value_or(0);
      // All six faces share one type, so a hit reads the same surface whatever its normal.
      const Surfaces faces{{byte, byte, byte, byte, byte, byte}};
      const Layer layer = (flags & kContentSolid) ? Layer::ShotClip : Layer::SightBlock;

      if (!surface.triangles.empty()) {
        std::vector<glm::vec3> points;
        std::vector<std::array<std::uint32_t, 3>> tris;
        for (const auto& tri : surface.triangles) {
          const auto first = static_cast<std::uint32_t>(points.size());
          for (const drelk::Vec3f& p : tri) points.push_back(place(p));
          tris.push_back({first, first + 1, first + 2});
        }
        auto mesh = eng::physics::Shape::triangle_mesh(points, tris);
        // The points are already in world space, so the transform must stay identity or the pose
        // would apply twice.
        if (mesh) spawn_static(commands, eng::Transform{}, *std::move(mesh), layer).insert(faces);
        counts.triangles += surface.triangles.size();
        continue;
      }
      // A surface without triangles becomes a box from its bounds. Zero, negative, NaN or infinite
      // extents are skipped, but a thin positive one is kept.
      glm::vec3 e;
      for (int k = 0; k < 3; ++k) e[k] = (surface.maxs[k] - surface.mins[k]) * scale;
      if (!(e.x > 0 && e.y > 0 && e.z > 0) || !std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.z))
        continue;
      // Engine y is up, so the height moves to the second place; the half size needs no sign for
      // the flipped axis. Bounds of 10 x 20 x 4 inches at scale 2 give 20 x 40 x 8, hence halves
      // of 0.254, 0.1016 and 0.508 metres.
      const glm::vec3 half = glm::vec3(e.x, e.z, e.y) * (0.0254f * 0.5f);
      const drelk::Vec3f mid = {(surface.mins[0] + surface.maxs[0]) / 2, (surface.mins[1] + surface.maxs[1]) / 2,
                                (surface.mins[2] + surface.maxs[2]) / 2};
      // The bounds need not be centred on the model's origin, so their midpoint is placed like any
      // other point.
      const glm::vec3 centre = place(mid);
      eng::Transform transform;
      transform.translation = centre;
      transform.rotation = rotation;
      // Position and Rotation repeat the transform's pose, so a change to one must be made to the
      // other.
      spawn_static(commands, transform, eng::physics::Shape::box(half), layer)
          .insert(faces, eng::physics::Position{centre}, eng::physics::Rotation{rotation});
      ++counts.boxes;
    }
  }
  eng::log::info_to("tarnwick::collision", "collision: {} solid and {} foliage static models: {} triangles, {} boxes (bullets and sight only)",
                 counts.solid, counts.foliage, counts.triangles, counts.boxes);
  return counts;
}

}  // namespace collision
