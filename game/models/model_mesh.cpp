/*
 * Converts one stored surface into an engine mesh, optionally with joints and weights, and adds
 * finished meshes to the store along with their boxes. Vertices keep their stored order
 * throughout, which the skinning data and callers that add per-vertex values rely on.
 */
#include "game/models/model_mesh.hpp"

#include <algorithm>
#include <cmath>

#include "drelk/zone/zone.hpp"
#include "game/mesh_bounds/mesh_bounds.hpp"
#include "game/models/units.hpp"

namespace models {

// The low three bytes are components centred on 127 and the top byte is a shared scale: a top byte
// of 63 gives 1/127, so 254 becomes 1 and 0 becomes -1.
glm::vec3 unpack_unit_vector(std::uint32_t p) {
  const float b0 = float(p & 0xFF), b1 = float((p >> 8) & 0xFF), b2 = float((p >> 16) & 0xFF), b3 = float(p >> 24);
  const float scale = (b3 + 192.0f) / 32385.0f;
  return {(b0 - 127.0f) * scale, (b1 - 127.0f) * scale, (b2 - 127.0f) * scale};
}

namespace {

// The bone number sits above the low six bits: 192 is bone 3. A number past the model's bones
// falls back to bone 0, so no joint points outside the skeleton.
std::uint16_t bone_of(std::uint16_t stored, std::uint8_t num_bones) {
  const std::uint16_t b = stored >> 6;
  return b < num_bones ? b : 0;
}

void add_skin(const drelk::XModelAsset& model, const drelk::ModelSurface& s, eng::Mesh& mesh) {
  const std::size_t n = mesh.positions.size();
  mesh.joints.assign(n, glm::u16vec4(0));
  // Vertices that the data below does not reach stay fully on bone 0.
  mesh.weights.assign(n, glm::vec4(1, 0, 0, 0));
  // Rigid lists take consecutive runs of vertices, one bone each, and when present the blend data
  // is not read.
  if (!s.rigid_lists.empty()) {
    std::size_t at = 0;
    for (const auto& list : s.rigid_lists) {
      if (list.vert_count == 0) continue;
      const std::uint16_t bone = bone_of(list.bone_offset, model.num_bones);
      for (std::size_t k = 0; k < list.vert_count && at < n; ++k) mesh.joints[at++].x = bone;
      if (at >= n) break;
    }
    return;
  }
  // Four groups: vertices with 1, 2, 3, 4 bones, (1 + 2 * extra) values each.
  const auto& data = s.blend_data;
  std::size_t pos = 0, vert = 0;
  for (int group = 0; group < 4; ++group) {
    const int count = std::max<int>(0, s.blend_counts[static_cast<std::size_t>(group)]);
    // A vertex with three bones takes five values: bone, bone, weight, bone, weight.
    const std::size_t width = 1 + 2 * static_cast<std::size_t>(group);
    for (int k = 0; k < count; ++k) {
      if (vert >= n || pos + width > data.size()) return;
      glm::u16vec4 j(0);
      glm::vec4 w(0);
      j[0] = bone_of(data[pos], model.num_bones);
      float rest = 0;
      for (int b = 1; b <= group; ++b) {
        j[b] = bone_of(data[pos + 2 * static_cast<std::size_t>(b) - 1], model.num_bones);
        w[b] = float(data[pos + 2 * static_cast<std::size_t>(b)]) / 65536.0f;
        rest += w[b];
      }
      // The first bone's weight is not stored but is what the others leave: 16384 and 32768 are
      // 0.25 and 0.5, leaving 0.25.
      w[0] = std::max(0.0f, 1.0f - rest);
      mesh.joints[vert] = j;
      mesh.weights[vert] = w;
      pos += width;
      ++vert;
    }
  }
}

}  // namespace

std::optional<eng::Mesh> surface_to_mesh(const drelk::XModelAsset& model, std::size_t surface, bool skinned) {
  if (surface >= model.surfaces.size()) return std::nullopt;
  const drelk::ModelSurface& s = model.surfaces[surface];
  if (s.vertices.empty() || s.triangles.empty()) return std::nullopt;
  eng::Mesh mesh;
  const std::size_t n = s.vertices.size();
  mesh.positions.reserve(n);
  mesh.normals.reserve(n);
  mesh.uv0.reserve(n);
  for (const auto& v : s.vertices) {
    mesh.positions.push_back(game_pos_to_engine(v.position));
    const glm::vec3 g = unpack_unit_vector(v.normal);
    glm::vec3 nrm = game_dir_to_engine(g.x, g.y, g.z);
    const float inv = 1.0f / std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z);
    // A zero normal makes the inverse infinite; it becomes straight up instead of NaN.
    mesh.normals.push_back(std::isfinite(inv) && inv > 0.0f ? nrm * inv : glm::vec3(0, 1, 0));
    const auto [u, vv] = drelk::half2_to_float2(v.tex_coord);
    mesh.uv0.emplace_back(u, vv);
  }
  // Triangles whose corners lie past the vertices are dropped, not drawn.
  std::vector<std::uint32_t> idx;
  idx.reserve(s.triangles.size() * 3);
  for (const auto& t : s.triangles) {
    if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
    // Swapping the last two corners reverses the winding.
    idx.insert(idx.end(), {t[0], t[2], t[1]});
  }
  mesh.indices = std::move(idx);
  // Runs after the positions are filled, since their count sizes the joints and weights.
  if (skinned) add_skin(model, s, mesh);
  return mesh;
}

eng::Handle<eng::Mesh> add_mesh_with_bounds(eng::Assets<eng::Mesh>& meshes, mesh_bounds::MeshBoxes* boxes,
                                            eng::Mesh mesh) {
  std::optional<mesh_bounds::MeshAabb> box;
  if (!mesh.positions.empty()) {
    glm::vec3 lo = mesh.positions[0], hi = lo;
    for (const auto& p : mesh.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // Stored as centre and half size: a span from -1 to 3 becomes 1 and 2. It is measured before
    // the mesh is moved away, but recorded afterwards because the id comes from the store.
    box = mesh_bounds::MeshAabb{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
  }
  auto h = meshes.add(std::move(mesh));
  if (box && boxes) boxes->add(h.id(), *box);
  return h;
}

}  // namespace models
