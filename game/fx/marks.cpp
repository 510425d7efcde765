// Impact marks: each queued mark finds the surface under it with short ray
// casts, takes its material from the loaded zones (once per name) and joins
// the shared mesh of that material, or rides on the moving body it landed
// on. At most 512 static marks exist; the oldest goes first.
#include <cmath>

#include <fmt/format.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "drelk/zone/zone.hpp"
#include "engine/core/hierarchy.hpp"
#include "engine/core/log.hpp"
#include "engine/core/state.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/plugin.hpp"
#include "game/collision/layers.hpp"
#include "game/content/content.hpp"
#include "game/content/material.hpp"
#include "game/fx/runtime.hpp"
#include "game/state/game_state.hpp"

namespace fx {
namespace {

constexpr std::uint32_t kMaterialAssetType = 4;
// What a shot hits of the map: the world and the static models' solid shapes.
constexpr std::uint32_t kSurfaceMask = collision::kMaskWorldShotClip;

// Zero, NaN and infinite lengths give nullopt, and the callers supply a fallback direction.
std::optional<glm::vec3> unit(glm::vec3 v) {
  const float l = glm::length(v);
  if (!(l > 1e-12f) || !std::isfinite(l)) return std::nullopt;
  return v / l;
}

// Misses are stored as well as finds, so a name without a material is searched for once and then
// answered from the map.
std::optional<eng::Handle<eng::StandardMaterial>> resolve_mark_material(FxState& state, content::Content* content,
                                                                        const FxAssets& assets, const std::string& name) {
  if (auto it = state.mark_materials.find(name); it != state.mark_materials.end()) return it->second;
  std::optional<eng::Handle<eng::StandardMaterial>> found;
  const std::string_view bare = trim_commas(name);
  if (content && assets.materials && assets.images)
    for (std::size_t z = 0; z < content->zone_count() && !found; ++z) {
      const auto at = drelk::zone_find_asset(content->zone(z), bare);
      // An asset of the same name but another type doesn't end the search; the next zone is tried.
      if (!at || content->zone(z).assets[*at].type != kMaterialAssetType) continue;
      const content::ConvertedMaterial cm =
          content::convert_zone_material(*content, z, *at, *assets.materials, *assets.images, assets.records.materials);
      if (cm.material) found = *cm.material;
      // The first zone that has the material decides, even if its conversion gave nothing.
      break;
    }
  state.mark_materials[name] = found;
  return found;
}

// Text for the debug log; a material that isn't in the asset store reads "None".
std::string blend_summary(const FxAssets& assets, const eng::Handle<eng::StandardMaterial>& h) {
  const eng::StandardMaterial* m = assets.materials ? assets.materials->get(h) : nullptr;
  if (!m) return "None";
  switch (m->alpha_mode.kind) {
    case eng::AlphaModeKind::Opaque: return "Opaque";
    case eng::AlphaModeKind::Mask: return fmt::format("Mask({})", m->alpha_mode.cutoff);
    case eng::AlphaModeKind::Blend: return "Blend";
    case eng::AlphaModeKind::Premultiplied: return "Premultiplied";
    case eng::AlphaModeKind::Add: return "Add";
    case eng::AlphaModeKind::Multiply: return "Multiply";
    case eng::AlphaModeKind::AlphaToCoverage: return "AlphaToCoverage";
  }
  return "None";
}

MarkFrame frame_of(const MarkInstance& m) { return {m.x, m.y, m.z, m.position, m.color}; }

// Writes the whole mesh from the batch's marks, so the order of the marks in the batch is the
// order of the quads.
void rebuild(MarkBatch& b, const FxAssets& assets) {
  if (!assets.meshes) return;
  std::vector<MarkFrame> frames;
  frames.reserve(b.marks.size());
  for (const MarkInstance& m : b.marks) frames.push_back(frame_of(m));
  if (auto* mesh = assets.meshes->get_mut(b.mesh)) *mesh = marks_mesh(frames, b.ordinal);
}

}  // namespace

// Each mark becomes four vertices and two triangles. Its x and y axes carry the full side lengths,
// and the corners go half a length each way from its position.
eng::Mesh marks_mesh(const std::vector<MarkFrame>& marks, std::uint64_t ordinal) {
  eng::Mesh m;
  std::vector<std::uint32_t> idx;
  static constexpr glm::vec2 kCorners[4] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
  static constexpr glm::vec2 kUvs[4] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
  for (const MarkFrame& f : marks) {
    const auto v = static_cast<std::uint32_t>(m.positions.size());
    const glm::vec3 n = unit(f.z).value_or(glm::vec3(0.0f));
    for (int k = 0; k < 4; ++k) {
      m.positions.push_back(kCorners[k].x * f.x + kCorners[k].y * f.y + f.t);
      m.normals.push_back(n);
      m.uv0.push_back(kUvs[k]);
      m.colors.push_back(f.color);
    }
    // The indices are relative to the mark's first vertex: the second mark starts at 4 and gets 4,
    // 5, 6 and 4, 6, 7.
    idx.insert(idx.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
  }
  // No index refers to this vertex, so it draws nothing. It keeps the vertex arrays from being
  // empty when there are no marks, and its height differs per ordinal: 3 gives -1997000. All four
  // arrays must get an entry, or their lengths would no longer match.
  m.positions.emplace_back(0.0f, 1000.0f * static_cast<float>(ordinal) - 2000000.0f, 0.0f);
  m.normals.emplace_back(0.0f, 1.0f, 0.0f);
  m.uv0.emplace_back(0.0f);
  m.colors.emplace_back(0.0f);
  m.indices = std::move(idx);
  return m;
}

// Returns two axes in the surface and its normal, all of unit length and at right angles. With an
// up normal, a tangent of (1, 0, 0) and an angle of a quarter turn, the first axis is (0, 0, -1)
// and the second (-1, 0, 0).
std::array<glm::vec3, 3> mark_axes(glm::vec3 normal, glm::vec3 tangent, float angle) {
  const glm::vec3 n = unit(normal).value_or(glm::vec3(0, 1, 0));
  glm::vec3 t;
  // Takes out the part of the tangent along the normal. If nothing is left, the else branch
  // crosses the normal with a world axis that can't be nearly parallel to it.
  if (auto u = unit(tangent - glm::dot(tangent, n) * n)) t = *u;
  else t = glm::normalize(std::abs(n.x) < 0.9f ? glm::cross(n, glm::vec3(1, 0, 0)) : glm::cross(n, glm::vec3(0, 1, 0)));
  // t is already perpendicular to n, so these two terms are the whole rotation about n; the angle
  // is in radians.
  t = t * std::cos(angle) + glm::cross(n, t) * std::sin(angle);
  return {t, glm::cross(n, t), n};
}

void place_marks(FxState& state, eng::World& world, content::Content* content, const FxAssets& assets) {
  if (state.pending_marks.empty()) return;
  // The queue is taken over whole, so a request that finds no surface or no material is dropped
  // and not tried again.
  const std::vector<MarkRequest> queue = std::exchange(state.pending_marks, {});
  const auto& spatial = world.resource<eng::physics::SpatialQuery>();
  const auto filter = eng::physics::QueryFilter::layers(kSurfaceMask);
  for (const MarkRequest& r : queue) {
    const std::string name(trim_commas(r.material));
    const glm::vec3 n = unit(r.direction).value_or(glm::vec3(0, 1, 0));
    // Sizes under 4 count as 4, and the extra inch makes up for the start being set back. A size
    // of 2 gives a ray of 5 inches, which ends 4 inches past the mark's position.
    const float reach = std::max(r.size, 4.0f) * kInch + kInch;
    // The surface: the nearer of the rays along -n and +n, else straight down.
    std::optional<eng::physics::RayHit> hit;
    glm::vec3 from{0.0f};
    for (const glm::vec3 d : {-n, n}) {
      // Starting an inch back lets a surface exactly at the position be hit at a distance above
      // zero.
      const glm::vec3 start = r.position - d * kInch;
      auto h = spatial.cast_ray({start, d, reach}, filter);
      // Hits at distance zero don't count. At equal distances the ray along -n wins, as it goes
      // first and the comparison is strict.
      if (h && h->distance > 0.0f && (!hit || h->distance < hit->distance)) {
        hit = h;
        from = start;
      }
    }
    if (!hit) {
      const glm::vec3 start = r.position + glm::vec3(0, kInch, 0);
      if (auto h = spatial.cast_ray({start, {0, -1, 0}, 1.8542f}, filter)) {
        hit = h;
        from = start;
      }
    }
    if (!hit) {
      eng::log::debug("fx: mark {} found no surface", name);
      continue;
    }
    glm::vec3 normal = unit(hit->normal).value_or(n);
    // Turns the normal towards the side the ray came from, so the mark faces out of the surface
    // that was hit.
    if (glm::dot(normal, from - hit->point) < 0.0f) normal = -normal;
    // Lifts the mark slightly off the surface so the two don't fight over depth.
    const glm::vec3 centre = hit->point + normal * 0.00254f;

    // Looked up after the surface is found, so marks that hit nothing cost no zone search.
    const auto material = resolve_mark_material(state, content, assets, name);
    if (!material) {
      eng::log::debug("fx: mark material {} not found", name);
      continue;
    }
    eng::log::debug("fx: mark {} at [{}, {}, {}] size {} colour [{}, {}, {}, {}] {}", name, hit->point.x, hit->point.y,
                    hit->point.z, r.size, r.color[0], r.color[1], r.color[2], r.color[3],
                    blend_summary(assets, *material));

    const auto axes = mark_axes(normal, r.tangent, r.angle);
    // The size is half a side: 4 gives a mark 8 inches wide.
    const float width = 2.0f * r.size * kInch;
    MarkInstance mark;
    mark.x = axes[0] * width;
    mark.y = axes[1] * width;
    mark.z = axes[2];
    mark.position = centre;
    // Red, green and blue go from sRGB bytes to linear values, while alpha is just scaled to 0..1.
    mark.color = {srgb_to_linear(r.color[0] / 255.0f), srgb_to_linear(r.color[1] / 255.0f),
                  srgb_to_linear(r.color[2] / 255.0f), r.color[3] / 255.0f};

    // A mark on a moving body rides on it as its own entity.
    const eng::Entity body = hit->entity;
    const auto kind = spatial.world().kind(body);
    // A hit entity that is dead or has no global transform can't be a parent; such a mark joins
    // the static batches below.
    const auto* parent_global = world.is_alive(body) ? world.get<eng::GlobalTransform>(body) : nullptr;
    if (parent_global && kind && (*kind == eng::physics::BodyKind::Kinematic || *kind == eng::physics::BodyKind::Dynamic)) {
      // Built from unit axes, with the width put into the mesh instead. The local pose is the
      // mark's world pose seen from the body, so the mark starts where it was hit and then follows
      // the body.
      const glm::mat4 mark_world = glm::mat4(glm::vec4(axes[0], 0), glm::vec4(axes[1], 0), glm::vec4(axes[2], 0),
                                             glm::vec4(centre, 1));
      const glm::mat4 local = glm::inverse(parent_global->matrix) * mark_world;
      eng::Transform tf = eng::Transform::from_matrix(local);
      eng::Handle<eng::Mesh> mesh;
      if (assets.meshes)
        mesh = assets.meshes->add(marks_mesh({MarkFrame{glm::vec3(width, 0, 0), glm::vec3(0, width, 0),
                                                        glm::vec3(0, 0, 1), glm::vec3(0.0f), mark.color}},
                                             0));
      const eng::Entity e = world.spawn(eng::Name{"impact mark (moving)"}, eng::Mesh3d{mesh},
                                        eng::MeshMaterial3d{*material}, tf, eng::GlobalTransform{mark_world},
                                        eng::Visibility::Inherited, eng::NotShadowCaster{}, eng::ChildOf{body});
      state.moving_marks.push_back(e);
      while (state.moving_marks.size() > kMaxMovingMarks) {
        const eng::Entity old = state.moving_marks.front();
        state.moving_marks.pop_front();
        // The mark may already be gone, for instance along with its body, so it is checked before
        // it is despawned.
        if (world.is_alive(old)) world.despawn(old);
      }
      // Moving marks have their own limit and never enter mark_order.
      continue;
    }

    // Batches are keyed by the material and not by its name, so two names with the same material
    // share one mesh.
    const eng::AssetId key = material->id();
    auto it = state.mark_batches.find(key);
    if (it == state.mark_batches.end()) {
      MarkBatch b;
      // The count before insertion serves as the ordinal, and as no batch is erased here, each one
      // gets its own.
      b.ordinal = state.mark_batches.size();
      if (assets.meshes) b.mesh = assets.meshes->add(marks_mesh({}, b.ordinal));
      b.entity = world.spawn(eng::Name{"impact marks"}, eng::Mesh3d{b.mesh}, eng::MeshMaterial3d{*material},
                             eng::Transform{}, eng::GlobalTransform{}, eng::Visibility::Inherited, eng::NotShadowCaster{},
                             eng::DespawnOnExit{GameState::InGame});
      it = state.mark_batches.emplace(key, std::move(b)).first;
    }
    it->second.marks.push_back(mark);
    it->second.dirty = true;
    // mark_order holds one key per static mark, oldest first, and each batch holds its marks in
    // the same order. Removing the front key together with the front mark of that batch therefore
    // removes the oldest mark: with A, B, A it is the first of A. Whoever adds or removes marks
    // must change both.
    state.mark_order.push_back(key);
    // One mark is added per turn, so removing one is enough to stay within the limit.
    if (state.mark_order.size() > kMaxMarks) {
      const eng::AssetId old = state.mark_order.front();
      state.mark_order.pop_front();
      if (auto o = state.mark_batches.find(old); o != state.mark_batches.end() && !o->second.marks.empty()) {
        o->second.marks.pop_front();
        o->second.dirty = true;
      }
    }
  }
  // Runs after the whole queue, so ten new marks of one material cost one rebuild. Batches that
  // just lost their oldest mark are rebuilt here too.
  for (auto& [key, b] : state.mark_batches)
    if (b.dirty) {
      b.dirty = false;
      rebuild(b, assets);
    }
}

}  // namespace fx
