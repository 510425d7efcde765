/*
 * Collects line segments into a list and turns that list into triangles once per run. The shape
 * methods all reduce to `line`, which only appends, so nothing is drawn until `draw_gizmo_lines`
 * takes the list. That function passes the segments through `line_mesh` and overwrites one mesh
 * asset, which a single long-lived entity displays. `GizmoPlugin` sets up the shared resource and
 * schedules the function.
 */
#include "engine/render/lines.hpp"

#include <cmath>

#include "engine/core/hierarchy.hpp"
#include "engine/core/transform.hpp"
#include "engine/core/world.hpp"
#include "engine/render/render_plugin.hpp"

namespace eng {

void Gizmos::line(glm::vec3 a, glm::vec3 b, glm::vec4 color) { segments.push_back({a, b, color}); }

void Gizmos::box(glm::vec3 centre, glm::quat rotation, glm::vec3 size, glm::vec4 color) {
  const glm::vec3 h = size * 0.5f;
  auto corner = [&](int i) {
    // Bits 0, 1 and 2 of `i` choose the sign along x, y and z: corner 5 (binary 101) is +x, -y,
    // +z. The offset is rotated before the centre is added, so the box turns about its own centre.
    return centre + rotation * glm::vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
  };
  // An edge joins two corners whose numbers differ in one bit. Starting only where that bit is
  // clear yields each edge once: 8 * 3 / 2 = 12.
  for (int i = 0; i < 8; ++i)
    for (int bit : {1, 2, 4})
      if (!(i & bit)) line(corner(i), corner(i | bit), color);
}

void Gizmos::circle(glm::vec3 centre, glm::quat rotation, float radius, std::uint32_t count, glm::vec4 color) {
  if (count == 0) return;
  constexpr float kTau = 6.28318530717959f;
  auto at = [&](std::uint32_t i) {
    const float a = kTau * static_cast<float>(i) / static_cast<float>(count);
    return centre + rotation * glm::vec3(std::cos(a) * radius, std::sin(a) * radius, 0.0f);
  };
  // The last segment ends at `at(count)`, a full turn, which closes the ring up to rounding.
  for (std::uint32_t i = 0; i < count; ++i) line(at(i), at(i + 1), color);
}

void Gizmos::sphere(glm::vec3 centre, float radius, std::uint32_t count, glm::vec4 color) {
  // The unrotated circle lies in xy; quarter turns about x and y put the others in xz and yz.
  // `count` applies per circle, so 32 adds 96 segments.
  circle(centre, glm::quat(1, 0, 0, 0), radius, count, color);
  circle(centre, glm::angleAxis(1.5707964f, glm::vec3(1, 0, 0)), radius, count, color);
  circle(centre, glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0)), radius, count, color);
}

void Gizmos::cross(glm::vec3 centre, glm::quat rotation, float half, glm::vec4 color) {
  for (const glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)}) {
    const glm::vec3 d = rotation * axis * half;
    line(centre - d, centre + d, color);
  }
}

void Gizmos::arrow(glm::vec3 start, glm::vec3 end, float tip, glm::vec4 color) {
  line(start, end, color);
  const glm::vec3 d = end - start;
  const float len = glm::length(d);
  // Written as a negation so that a NaN length also stops here, before the division. The shaft is
  // already stored, so a zero-length arrow leaves one segment.
  if (!(len > 0.0f)) return;
  const glm::vec3 dir = d / len;
  // Two directions square to the shaft.
  const glm::vec3 any = std::fabs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  // `any` must not be parallel to `dir`, or the cross product would be zero and could not be
  // normalized; hence the switch to x for steep shafts.
  const glm::vec3 u = glm::normalize(glm::cross(dir, any)), v = glm::cross(dir, u);
  // `tip` is measured along the shaft: with 0.1, the head lines end 0.1 behind the point and 0.05
  // out to each side.
  const glm::vec3 back = end - dir * tip;
  for (const glm::vec3 side : {u, -u, v, -v}) line(end, back + side * (tip * 0.5f), color);
}

Mesh line_mesh(std::span<const LineSegment> segments, float width) {
  Mesh m;
  std::vector<std::uint32_t> indices;
  const float h = width * 0.5f;
  for (const LineSegment& s : segments) {
    const glm::vec3 d = s.b - s.a;
    const float len = glm::length(d);
    // Zero, NaN and infinite lengths are skipped, since dividing by them gives no usable
    // direction.
    if (!(len > 0.0f) || !std::isfinite(len)) continue;
    const glm::vec3 dir = d / len;
    const glm::vec3 any = std::fabs(dir.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 u = glm::normalize(glm::cross(dir, any)), v = glm::cross(dir, u);
    // The two ribbons stand at right angles around the segment, so when one is seen edge-on from
    // the side the other still shows its width.
    for (const glm::vec3 side : {u, v}) {
      // Taken before the four corners are pushed, so the indices refer to this quad: the second
      // quad of a mesh uses 4, 5, 6, 4, 6, 7.
      const auto base = static_cast<std::uint32_t>(m.positions.size());
      const glm::vec3 normal = glm::cross(dir, side);
      for (const glm::vec3 p : {s.a - side * h, s.a + side * h, s.b + side * h, s.b - side * h}) {
        m.positions.push_back(p);
        m.normals.push_back(normal);
        m.colors.push_back(s.color);
      }
      for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
    }
  }
  m.indices = std::move(indices);
  return m;
}

namespace {

// Kept between runs: `entity` is empty until the first spawn, and `mesh` names the asset that
// later runs overwrite.
struct LineEntity {
  std::optional<Entity> entity;
  Handle<Mesh> mesh;
};

}  // namespace

void draw_gizmo_lines(World& world) {
  auto* gizmos = world.try_resource_mut<Gizmos>();
  if (!gizmos) return;
  // The list is taken before the stores are checked, so segments do not pile up when there is no
  // mesh or material store.
  std::vector<LineSegment> segments = std::move(gizmos->segments);
  gizmos->segments.clear();
  const float width = gizmos->width;
  auto* meshes = world.try_resource_mut<Assets<Mesh>>();
  auto* materials = world.try_resource_mut<Assets<StandardMaterial>>();
  if (!meshes || !materials) return;
  LineEntity& state = world.local<LineEntity>();
  // Also true when the entity has been despawned since the last run; mesh, material and entity are
  // then made anew.
  if (!state.entity || !world.is_alive(*state.entity)) {
    StandardMaterial mat;
    mat.unlit = true;
    mat.alpha_mode = AlphaMode::blend();
    // The ribbons are single flat quads, so both faces have to be drawn.
    mat.cull_mode = CullMode::None;
    mat.fog_enabled = false;
    // A zero-size placeholder gives the entity a mesh handle to hold; its contents are replaced
    // below once there are segments.
    state.mesh = meshes->add(Mesh::quad(0.0f, 0.0f));
    const auto material = materials->add(mat);
    state.entity = world.spawn(Name{"gizmo lines"}, GizmoLines{}, Mesh3d{state.mesh}, MeshMaterial3d{material},
                               Transform{}, Visibility::Hidden, RenderLayers::layer(0));
  }
  const bool any = !segments.empty();
  // An empty frame keeps the last mesh, hidden.
  if (Mesh* mesh = any ? meshes->get_mut(state.mesh) : nullptr) *mesh = line_mesh(segments, width);
  world.set_if_changed(*state.entity, any ? Visibility::Inherited : Visibility::Hidden);
}

void GizmoPlugin::build(App& app) {
  app.init_resource<Gizmos>();
  // It spawns its line entity once (every component written) and swaps the
  // mesh each frame, after the frame's asset events went out.
  app.add_systems(Last, draw_gizmo_lines)
      .after(AssetSystems::Events)
      .writes<Gizmos, Assets<Mesh>, Assets<StandardMaterial>>()
      .writes<Name, GizmoLines, Mesh3d, MeshMaterial3d, Transform, GlobalTransform, Visibility, InheritedVisibility,
              RenderLayers>();
}

}  // namespace eng
